#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks) of a byte stream that arrives in pieces:
// the text of the whole stream comes out as if it had been encoded at once.
class Base64Encoder {
 public:
  // Appends the text of every whole 3-byte group; up to two bytes wait for the next piece.
  void append(std::string& out, std::string_view bytes);
  // Appends the waiting bytes with their padding; the encoder is then empty again.
  void finish(std::string& out);

 private:
  unsigned char waiting_[2] = {};
  std::size_t waiting_count_ = 0;
};

// Characters of the base64 text of `size` bytes.
constexpr std::size_t base64_length(std::size_t size) { return (size + 2) / 3 * 4; }
