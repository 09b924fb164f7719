#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "appshell/app_context.h"

// Packs decoded image rows (any row stride, 3 or 4 channels of red, green, blue[, alpha]) into the
// window icon's tight RGBA layout; an image without alpha becomes opaque. Nothing for bad geometry.
std::optional<appshell::WindowIcon> pack_icon_pixels(const std::uint8_t* pixels, int width, int height, int rowstride,
                                                     int channels);

// The window icon from a PNG; absent when there is none or it does not decode.
std::optional<appshell::WindowIcon> load_window_icon(std::string_view png);

// The window icon from a PNG among the program's registered resources; absent when there is none at `path`.
std::optional<appshell::WindowIcon> load_window_icon_resource(const std::string& path);

// Registers the icons compiled into the program (once per process) under the identifier's icon resource path,
// where the shell has the icon theme look for the window's icon by name.
void register_window_icons();

// The largest of the registered icons, decoded; absent when the build has none.
std::optional<appshell::WindowIcon> compiled_in_window_icon();
