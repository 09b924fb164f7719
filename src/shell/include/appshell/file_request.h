#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "appshell/file_table.h"

namespace appshell {

// The table keys tried for a request, in order: the path, the path + ".html", the path +
// "/index.html", and "/index.html". Query and fragment are ignored, one trailing "/" is dropped,
// percent escapes are decoded, and the path is rebuilt from its non-empty parts, so a key is always
// an absolute table path and never names anything outside the table.
std::vector<std::string> request_candidates(std::string_view uri);

struct FileAnswer {
  int status = 200;
  std::string content_type;
  std::string body;
};

// Answers one request from the table: the first candidate found, decompressed anew.
FileAnswer answer_file_request(const FileTable& table, std::string_view uri);

// By the bytes when they carry a known signature, else by the path's extension.
std::string content_type_for(std::string_view path, std::string_view bytes);

}  // namespace appshell
