#pragma once
#include <string>
#include <string_view>

#include "portal_exchange.h"

// The relay reply, written by hand into one buffer: {"status":…,"headers":{…},"body":"<base64>"}, no white space.
std::string write_relay_reply(const PortalAnswer& answer);

// Appends `text` as a JSON string (RFC 8259 escapes, lower-case \u00xx; everything else unchanged).
void append_json_string(std::string& out, std::string_view text);
