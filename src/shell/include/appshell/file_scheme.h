#pragma once
#include <webkit/webkit.h>

#include "appshell/app_origin.h"
#include "appshell/file_table.h"

namespace appshell {

// Serves appshell://localhost/ from the table: each request is decompressed on a worker thread and
// answered on the main thread. `table` must outlive the context.
void register_file_scheme(WebKitWebContext* context, const FileTable& table);

}  // namespace appshell
