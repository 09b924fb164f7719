#pragma once
#include <functional>
#include <string>

#include "appshell/url.h"

// Hands an address to the user's default browser; its outcome does not matter to the policy.
using OpenInBrowser = std::function<void(const std::string& url)>;

// Decides one navigation of the main web view, the page's or a frame's, or one request for a new window: true lets
// it proceed. External web addresses go to the default browser and never load inside the window or its frames.
bool navigation_policy(const appshell::Url& target, const OpenInBrowser& open_in_browser);
