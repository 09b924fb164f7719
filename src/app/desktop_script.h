#pragma once
#include <string>

// The script injected into the main frame of every page: link routing, the portal fetch bridge and the
// desktop restyle. Its portal origin comes from PORTAL_BASE_URL, so both sides always name the same portal.
std::string desktop_adaptation_script();
