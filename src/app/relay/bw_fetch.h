#pragma once
#include <string_view>

#include "appshell/command.h"
#include "appshell/result.h"
#include "portal_exchange.h"

// Answers one bw_fetch call through its responder: reads url, method, body and headers, refuses any URL outside
// the portal with "nicht erlaubt", makes the exchange and resolves with the relay reply. Blocks on the network:
// run it on a worker, never on the main thread.
void bw_fetch(const appshell::CommandRequest& request);

// The same against another portal base (an https origin with its trailing "/"), for tests of a loopback portal.
void bw_fetch(const appshell::CommandRequest& request, std::string_view portal_base_url);

// The exchange a call asks for: url, method, body and headers read in that order (the first failure is the shell's
// argument error), then "nicht erlaubt" for a url outside the portal.
appshell::Result<PortalRequest> read_portal_request(const nlohmann::json& args, std::string_view portal_base_url);

// Whether `url` begins with the whole of `portal_base_url`, byte by byte (letter case counts).
bool is_portal_url(std::string_view url, std::string_view portal_base_url);
