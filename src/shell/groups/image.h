#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "appshell/result.h"
#include "resource_table.h"

namespace appshell {

// Straight (not premultiplied) RGBA pixels, rows top to bottom.
class Image final : public Resource {
 public:
  Image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> rgba)
      : width_(width), height_(height), rgba_(std::move(rgba)) {}
  std::string_view kind() const override { return "an image"; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }

 private:
  std::uint32_t width_, height_;
  std::vector<std::uint8_t> rgba_;
};

// The most pixels an image may have (256 MiB as RGBA), whichever way it is made.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 26;
// Why an image of that size cannot be made, or nothing when it can.
std::optional<std::string> image_size_refusal(std::uint64_t width, std::uint64_t height);

Result<std::shared_ptr<Image>> image_from_rgba(std::vector<std::uint8_t> rgba, std::uint32_t width,
                                               std::uint32_t height);
// PNG, JPEG, ICO and the other formats the image loaders know. An image over the pixel limit is refused
// as soon as its header gives the size, before its pixels are decoded.
Result<std::shared_ptr<Image>> decode_image(std::span<const std::uint8_t> bytes);
Result<std::shared_ptr<Image>> load_image_file(const std::string& path);

}  // namespace appshell
