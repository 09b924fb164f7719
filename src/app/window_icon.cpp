/*
 * Turns a PNG into the window icon's tight RGBA pixels. load_window_icon decodes it with
 * GdkPixbuf, and pack_icon_pixels copies the decoded rows, skipping each row's padding and adding
 * full alpha when the image has none.
 */
#include "window_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

std::optional<appshell::WindowIcon> pack_icon_pixels(const std::uint8_t* pixels, int width, int height, int rowstride,
                                                     int channels) {
  // Each row must hold at least width × channels bytes: a 2-pixel RGB image needs a stride of 6 or
  // more, and any extra bytes, as with a stride of 8, are skipped.
  if (!pixels || width < 1 || height < 1 || (channels != 3 && channels != 4) || rowstride < width * channels)
    return std::nullopt;
  appshell::WindowIcon icon{{}, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  icon.rgba.reserve(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + static_cast<std::size_t>(y) * rowstride;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = row + x * channels;
      icon.rgba.insert(icon.rgba.end(), {p[0], p[1], p[2], channels == 4 ? p[3] : std::uint8_t{255}});
    }
  }
  return icon;
}

std::optional<appshell::WindowIcon> load_window_icon(std::string_view png) {
  if (png.empty()) return std::nullopt;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  std::optional<appshell::WindowIcon> icon;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    // Only 8 bits per sample are packed, since each channel is read as one byte.
    if (GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader);
        image && gdk_pixbuf_get_bits_per_sample(image) == 8)
      icon = pack_icon_pixels(gdk_pixbuf_read_pixels(image), gdk_pixbuf_get_width(image), gdk_pixbuf_get_height(image),
                              gdk_pixbuf_get_rowstride(image), gdk_pixbuf_get_n_channels(image));
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return icon;
}
