/*
 * Maps a request URI to files in the embedded table and builds the response for it.
 * request_candidates reduces the URI to a decoded path and lists four table keys to try. They run
 * from the exact file, through the .html and /index.html forms, to the root index.html.
 * answer_file_request returns the first key that exists, decompressed, with a type from
 * content_type_for. A corrupt or missing file gets status 500 and a plain-text reason.
 */
#include "appshell/file_request.h"

#include <optional>

namespace appshell {
namespace {

std::string_view path_of(std::string_view uri) {
  uri = uri.substr(0, uri.find_first_of("?#"));
  if (const auto scheme_end = uri.find("://"); scheme_end != std::string_view::npos) {
    const auto path_start = uri.find('/', scheme_end + 3);
    return path_start == std::string_view::npos ? std::string_view() : uri.substr(path_start);
  }
  return uri;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" without two hex digits after it stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound keeps both digits inside the text: a trailing "%4" is copied as is, while "%41"
    // becomes "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// "/" + the non-empty, non-"." parts joined by "/".
std::string table_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  // Runs one step past the last slash so the final part is seen too; "a//./b/" yields "/a/b".
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") key.append("/").append(part);
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

struct Signature {
  std::size_t offset;
  std::string_view magic;
  const char* type;
};

constexpr Signature kSignatures[] = {
    {0, "\x89PNG\r\n\x1a\n", "image/png"},
    {0, "\xff\xd8\xff", "image/jpeg"},
    {0, "GIF87a", "image/gif"},
    {0, "GIF89a", "image/gif"},
    {8, "WEBP", "image/webp"},
    {0, std::string_view("\0\0\1\0", 4), "image/vnd.microsoft.icon"},
    {0, "wOFF", "font/woff"},
    {0, "wOF2", "font/woff2"},
    {0, "%PDF-", "application/pdf"},
    {4, "ftyp", "video/mp4"},
    {0, "\x1a\x45\xdf\xa3", "video/webm"},
    {0, "OggS", "audio/ogg"},
    {0, std::string_view("\0asm", 4), "application/wasm"},
};

struct Extension {
  std::string_view suffix;
  const char* type;
};

constexpr Extension kExtensions[] = {
    {".html", "text/html; charset=utf-8"},
    {".htm", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".svg", "image/svg+xml"},
    {".txt", "text/plain; charset=utf-8"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".gif", "image/gif"},
    {".webp", "image/webp"},
    {".ico", "image/vnd.microsoft.icon"},
    {".woff", "font/woff"},
    {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},
    {".otf", "font/otf"},
    {".mp4", "video/mp4"},
    {".webm", "video/webm"},
    {".mp3", "audio/mpeg"},
    {".wav", "audio/wav"},
    {".wasm", "application/wasm"},
    {".pdf", "application/pdf"},
};

}  // namespace

std::vector<std::string> request_candidates(std::string_view uri) {
  std::string_view raw = path_of(uri);
  // One trailing slash is dropped, so "/docs/" tries "/docs", "/docs.html" and "/docs/index.html".
  if (!raw.empty() && raw.back() == '/') raw.remove_suffix(1);
  std::string path = percent_decode(raw);
  if (table_key(path) == "/") path = "index.html";
  // Every key goes through table_key, so "." parts and doubled slashes match the table's form; the
  // last key lets any path without its own file fall back to /index.html.
  return {table_key(path), table_key(path + ".html"), table_key(path + "/index.html"), "/index.html"};
}

FileAnswer answer_file_request(const FileTable& table, std::string_view uri) {
  for (const std::string& key : request_candidates(uri)) {
    const EmbeddedFile* file = find_file(table, key);
    if (!file) continue;
    std::optional<std::string> bytes = decompress_file(*file);
    // A file that is found but fails to decode ends the search instead of moving on to later keys.
    if (!bytes) return {500, "text/plain; charset=utf-8", "asset corrupt: " + key};
    std::string type = content_type_for(key, *bytes);
    return {200, std::move(type), std::move(*bytes)};
  }
  // Reached only when even /index.html is missing from the table.
  return {500, "text/plain; charset=utf-8", "asset not found: " + std::string(path_of(uri))};
}

std::string content_type_for(std::string_view path, std::string_view bytes) {
  for (const auto& s : kSignatures)
    if (bytes.size() >= s.offset + s.magic.size() && bytes.substr(s.offset, s.magic.size()) == s.magic) return s.type;
  for (const auto& e : kExtensions)
    if (path.size() > e.suffix.size() && path.ends_with(e.suffix)) return e.type;
  return "application/octet-stream";
}

}  // namespace appshell
