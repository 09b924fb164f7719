#pragma once
#include <string>
#include <string_view>

#include "portal_exchange.h"

// The relay reply, written by hand: {"status":…,"headers":{…},"body":"<base64>"}, no white space. The base64
// text needs no escapes, so its buffer becomes the reply's: a 64 MiB body is never copied again.
std::string write_relay_reply(PortalAnswer answer);

// Appends `text` as a JSON string (RFC 8259 escapes, lower-case \u00xx; everything else unchanged).
void append_json_string(std::string& out, std::string_view text);
