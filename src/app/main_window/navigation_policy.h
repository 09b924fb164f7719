#pragma once
#include <functional>
#include <string>

#include "appshell/url.h"

// Hands an address to the user's default browser; its outcome does not matter to the policy.
using OpenInBrowser = std::function<void(const std::string& url)>;

// Decides one top-level navigation of the main web view: true lets it proceed. External web
// addresses go to the default browser and never load inside the window.
bool navigation_policy(const appshell::Url& target, const OpenInBrowser& open_in_browser);
