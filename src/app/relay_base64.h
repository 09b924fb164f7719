#pragma once
#include <string>
#include <string_view>

// Appends the standard base64 (RFC 4648 alphabet, "=" padding, no line breaks) of `bytes` to `out`.
void append_base64(std::string& out, std::string_view bytes);

// Characters that append_base64 writes for `size` bytes.
constexpr std::size_t base64_length(std::size_t size) { return (size + 2) / 3 * 4; }
