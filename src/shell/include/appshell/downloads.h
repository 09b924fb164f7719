#pragma once
#include <webkit/webkit.h>

#include "appshell/download_texts.h"

namespace appshell {

// Every download of the session's web views goes to the user's download folder under a cleaned name and
// never replaces a file: a taken name gets the next free number. The view's notice strip says where the file
// went, or that the download failed, in the words of `texts`.
void save_downloads_safely(WebKitNetworkSession* session, DownloadTexts texts);

}  // namespace appshell
