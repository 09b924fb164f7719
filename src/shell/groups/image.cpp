#include "image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace appshell {
namespace {

using ImageResult = Result<std::shared_ptr<Image>>;

ImageResult from_pixbuf(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < 3)
    return ImageResult::failure("unsupported pixel format");
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const guint8* in = pixels + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * channels;
      std::uint8_t* out = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      out[0] = in[0];
      out[1] = in[1];
      out[2] = in[2];
      out[3] = alpha ? in[3] : 255;
    }
  return std::make_shared<Image>(width, height, std::move(rgba));
}

}  // namespace

ImageResult image_from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  if (static_cast<std::uint64_t>(width) * height * 4 != rgba.size())
    return ImageResult::failure("image data is " + std::to_string(rgba.size()) + " bytes, but " +
                                std::to_string(width) + " x " + std::to_string(height) + " RGBA needs " +
                                std::to_string(static_cast<std::uint64_t>(width) * height * 4));
  return std::make_shared<Image>(width, height, std::move(rgba));
}

ImageResult decode_image(std::span<const std::uint8_t> bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) &&
            gdk_pixbuf_loader_close(loader, &error);
  ImageResult result = ImageResult::failure("not an image");
  if (!ok) {
    if (!error) gdk_pixbuf_loader_close(loader, nullptr);
    result = ImageResult::failure(std::string("cannot decode the image: ") + (error ? error->message : "unknown format"));
  } else if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) {
    result = from_pixbuf(pixbuf);
  }
  if (error) g_error_free(error);
  g_object_unref(loader);
  return result;
}

ImageResult load_image_file(const std::string& path) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (!pixbuf) {
    std::string text = "cannot load the image " + path + ": " + (error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return ImageResult::failure(text);
  }
  ImageResult result = from_pixbuf(pixbuf);
  g_object_unref(pixbuf);
  return result;
}

}  // namespace appshell
