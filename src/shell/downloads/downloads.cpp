/*
 * Gives each download of a web session a reserved file of its own and tells the user, through a
 * notice, how it ended. save_downloads_safely keeps one Downloads record on the session. Every
 * started download gets a Download record, shared by its decide-destination, failed and finished
 * handlers and deleted with the finished connection. decide-destination reserves the file and
 * holds its path, and failed marks the failure and shows a message. finished releases the path,
 * then either removes a still-empty file or announces the saved one.
 */
#include "appshell/downloads.h"

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "appshell/download_file.h"
#include "appshell/download_name.h"
#include "appshell/notice.h"

namespace appshell {
namespace {

// Paths that downloads of this process hold until they end. The engine may remove a reserved file for a
// moment before it writes it anew; meanwhile no other download of ours may take that name.
struct Downloads {
  DownloadTexts texts;
  std::set<std::string> held{};
};

struct Download {
  Downloads* all;
  std::string name{};  // the cleaned name that the page asked for
  std::optional<ReservedFile> file{};
  std::string refusal{};  // set when no file could be reserved
  // Set by the failed handler so that finished removes the empty file instead of reporting a save.
  bool failed = false;
};

std::string display_path(const std::string& path) {
  g_autofree gchar* text = g_filename_display_name(path.c_str());
  return text;
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer data) {
  auto* record = static_cast<Download*>(data);
  const std::string folder = download_folder();
  // A missing suggestion gives an empty name, which clean_download_name turns into the default
  // name.
  record->name = clean_download_name(suggested ? suggested : "");
  auto reserved = reserve_download_file(
      folder, record->name, [record](const std::string& path) { return record->all->held.count(path) > 0; });
  if (const auto* none = std::get_if<NoDownloadFile>(&reserved)) {
    std::fprintf(stderr, "appshell: download: %s\n", none->detail.c_str());
    const auto& texts = record->all->texts;
    record->refusal = none->reason == NoDownloadFile::Reason::names_used_up
                          ? texts.names_used_up(display_path(record->name), display_path(folder))
                          : texts.folder_unusable(display_path(folder));
    // The refusal kept above is what the failed handler shows instead of its generic message.
    webkit_download_cancel(download);
    return TRUE;
  }
  record->file = std::get<ReservedFile>(std::move(reserved));
  record->all->held.insert(record->file->path);
  // The file is ours and empty: the engine may write into it.
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, record->file->path.c_str());
  return TRUE;
}

void on_failed(WebKitDownload* download, GError*, gpointer data) {
  auto* record = static_cast<Download*>(data);
  record->failed = true;
  const auto& texts = record->all->texts;
  std::string text = record->refusal;
  if (text.empty()) text = record->name.empty() ? texts.not_saved_unnamed : texts.not_saved(display_path(record->name));
  show_notice(webkit_download_get_web_view(download), text);
}

void on_finished(WebKitDownload* download, gpointer data) {
  auto* record = static_cast<Download*>(data);
  // A download with no reserved file holds no path and has no file to remove or report.
  if (!record->file) return;
  record->all->held.erase(record->file->path);
  if (record->failed)
    remove_if_unwritten(*record->file);
  else
    show_notice(webkit_download_get_web_view(download), record->all->texts.saved(display_path(record->file->path)));
}

void on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
  // The record's all pointer stays valid because Downloads lives on the session that emits this
  // signal.
  auto* record = new Download{static_cast<Downloads*>(data)};
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), record);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), record);
  // Only the finished connection carries a destroy notify, so the record is deleted exactly once,
  // when that connection goes.
  g_signal_connect_data(
      download, "finished", G_CALLBACK(on_finished), record,
      [](gpointer data, GClosure*) { delete static_cast<Download*>(data); }, GConnectFlags{});
}

}  // namespace

void save_downloads_safely(WebKitNetworkSession* session, DownloadTexts texts) {
  auto* downloads = new Downloads{std::move(texts)};
  // Attached to the session, so the shared record is freed together with the session.
  g_object_set_data_full(G_OBJECT(session), "appshell-downloads", downloads,
                         [](gpointer data) { delete static_cast<Downloads*>(data); });
  g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), downloads);
}

}  // namespace appshell
