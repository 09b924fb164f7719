// A page's request address: the table keys it tries, the answer it gets, and the table lookup of any text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "appshell/file_request.h"
#include "fuzz_check.h"

extern const appshell::EmbeddedFiles fixture_files;

namespace {

// The same answer as the perfect hash, by looking at every entry.
const appshell::EmbeddedFile* scan(std::string_view path) {
  for (const auto& entry : fixture_files.table.entries)
    if (entry.path == path) return &entry;
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const appshell::FileTable& table = fixture_files.table;

  FUZZ_CHECK(appshell::find_file(table, text) == scan(text));

  const auto candidates = appshell::request_candidates(text);
  FUZZ_CHECK(candidates.size() == 4 && candidates.back() == "/index.html");
  for (const std::string& key : candidates) {
    // An absolute key of non-empty parts, none of them ".": nothing but an exact table path can match.
    FUZZ_CHECK(key.size() > 1 && key.front() == '/' && key.back() != '/');
    FUZZ_CHECK(key.find("//") == std::string::npos && key.find("/./") == std::string::npos);
    FUZZ_CHECK(!key.ends_with("/."));
  }

  const appshell::EmbeddedFile* expected = nullptr;
  for (const std::string& key : candidates)
    if ((expected = scan(key))) break;
  FUZZ_CHECK(expected);  // the start page is always there
  const appshell::FileAnswer answer = appshell::answer_file_request(table, text);
  FUZZ_CHECK(answer.status == 200 && !answer.content_type.empty());
  FUZZ_CHECK(answer.body == appshell::decompress_file(*expected));
  return 0;
}
