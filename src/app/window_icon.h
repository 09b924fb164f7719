#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

#include "appshell/app_context.h"

// Packs decoded image rows (any row stride, 3 or 4 channels of red, green, blue[, alpha]) into the
// window icon's tight RGBA layout; an image without alpha becomes opaque. Nothing for bad geometry.
std::optional<appshell::WindowIcon> pack_icon_pixels(const std::uint8_t* pixels, int width, int height, int rowstride,
                                                     int channels);

// The window icon from the PNG compiled into the program; absent when there is none or it does not decode.
std::optional<appshell::WindowIcon> load_window_icon(std::string_view png);
