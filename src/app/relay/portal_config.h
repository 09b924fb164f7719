#pragma once
#include <string_view>

// Compiled into each executable by portal_relay_config() (src/app/relay/CMakeLists.txt), so the product and the
// test builds can point at different portals without a run-time setting.

// The portal's https origin with its trailing "/"; bw_fetch relays only URLs that begin with it.
extern const std::string_view kPortalBaseUrl;
// The PEM root certificates the relay trusts; the system's store is never consulted.
extern const std::string_view kPortalRootStore;
