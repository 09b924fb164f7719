#pragma once
#include <cstdint>

#include "portal_request.h"

// At most this many redirects are followed; one more redirect answer is an error.
inline constexpr int kMaxRedirects = 4;

// 300 to 398: the answers that count against kMaxRedirects, with or without a Location.
constexpr bool is_redirect_status(std::uint16_t status) { return status >= 300 && status <= 398; }

// Turns `request` into the follow-up of a redirect answer and returns true; false when the answer is to be
// returned as it is (no usable Location, a status we do not follow, or 307/308 for a method with a body).
// A Location that is not https fails with the relay's error text: the page's headers never travel in the clear.
appshell::Result<bool> follow_redirect(OutgoingRequest& request, const IncomingResponse& response);
