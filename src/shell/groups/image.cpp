#include "image.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include "appshell/gobject_ptr.h"

namespace appshell {
namespace {

using ImageResult = Result<std::shared_ptr<Image>>;

ImageResult from_pixbuf(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (auto refusal = image_size_refusal(width, height)) return ImageResult::failure(*refusal);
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

// A pixbuf loader that refuses an image over the pixel limit as soon as the format's header gives its size:
// asked for a size of 0 x 0 then, the format's loader stops before it takes memory for the pixels.
class BoundedLoader {
 public:
  BoundedLoader() : loader_(GObjectPtr<GdkPixbufLoader>::adopt(gdk_pixbuf_loader_new())) {
    g_signal_connect(loader_.get(), "size-prepared", G_CALLBACK(on_size), this);
  }
  BoundedLoader(const BoundedLoader&) = delete;
  BoundedLoader& operator=(const BoundedLoader&) = delete;
  // A loader must be closed before it goes, also when it failed or was never finished.
  ~BoundedLoader() { gdk_pixbuf_loader_close(loader_.get(), nullptr); }

  // False once the loader has failed or refused: nothing more need be read then.
  bool write(std::span<const std::uint8_t> chunk) {
    if (failure_) return false;
    g_autoptr(GError) error = nullptr;
    if (!chunk.empty() && !gdk_pixbuf_loader_write(loader_.get(), chunk.data(), chunk.size(), &error))
      failure_ = reason_of(error);
    return !failure_;
  }

  // The image, or why there is none: the refusal, or `what_failed` with the loader's reason.
  ImageResult finish(const std::string& what_failed) {
    if (!failure_) {
      g_autoptr(GError) error = nullptr;
      if (!gdk_pixbuf_loader_close(loader_.get(), &error)) failure_ = reason_of(error);
    }
    if (refusal_) return ImageResult::failure(*refusal_);
    if (failure_) return ImageResult::failure(what_failed + ": " + *failure_);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader_.get());
    if (!pixbuf) return ImageResult::failure("not an image");
    return from_pixbuf(pixbuf);
  }

 private:
  static std::string reason_of(const GError* error) { return error ? error->message : "unknown format"; }

  static void on_size(GdkPixbufLoader* loader, int width, int height, gpointer self) {
    auto refusal = image_size_refusal(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    if (!refusal) return;
    static_cast<BoundedLoader*>(self)->refusal_ = std::move(refusal);
    gdk_pixbuf_loader_set_size(loader, 0, 0);
  }

  GObjectPtr<GdkPixbufLoader> loader_;
  std::optional<std::string> failure_;  // the loader's reason
  std::optional<std::string> refusal_;
};

}  // namespace

std::optional<std::string> image_size_refusal(std::uint64_t width, std::uint64_t height) {
  if (width * height <= kMaxImagePixels) return std::nullopt;
  return "an image of " + std::to_string(width) + " x " + std::to_string(height) + " pixels is too large: at most " +
         std::to_string(kMaxImagePixels) + " pixels are allowed";
}

ImageResult image_from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  if (auto refusal = image_size_refusal(width, height)) return ImageResult::failure(*refusal);
  if (static_cast<std::uint64_t>(width) * height * 4 != rgba.size())
    return ImageResult::failure("image data is " + std::to_string(rgba.size()) + " bytes, but " +
                                std::to_string(width) + " x " + std::to_string(height) + " RGBA needs " +
                                std::to_string(static_cast<std::uint64_t>(width) * height * 4));
  return std::make_shared<Image>(width, height, std::move(rgba));
}

ImageResult decode_image(std::span<const std::uint8_t> bytes) {
  BoundedLoader loader;
  loader.write(bytes);
  return loader.finish("cannot decode the image");
}

// Read in chunks: a refused image is not read further.
ImageResult load_image_file(const std::string& path) {
  const std::string what_failed = "cannot load the image " + path;
  g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
  g_autoptr(GError) error = nullptr;
  g_autoptr(GFileInputStream) stream = g_file_read(file, nullptr, &error);
  BoundedLoader loader;
  std::vector<std::uint8_t> chunk(64 * 1024);
  while (stream) {
    gssize got = g_input_stream_read(G_INPUT_STREAM(stream), chunk.data(), chunk.size(), nullptr, &error);
    if (got <= 0 || !loader.write({chunk.data(), static_cast<std::size_t>(got)})) break;
  }
  if (error) return ImageResult::failure(what_failed + ": " + error->message);
  return loader.finish(what_failed);
}

}  // namespace appshell
