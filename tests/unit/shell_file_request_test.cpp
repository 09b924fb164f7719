/*
 * request_candidates turns an app-origin URI into an ordered list of keys for the embedded table.
 * answer_file_request serves the first key that is found, falling back to the start page.
 * content_type_for chooses the type from the body's leading bytes before the path's extension. The
 * tests use the fixture table fixture_files and its index, folder and data pages.
 */
#include <gtest/gtest.h>

#include "appshell/file_request.h"

extern const appshell::EmbeddedFiles fixture_files;

// Each URI yields four keys in this order: the decoded path, the path plus ".html", the path plus
// "/index.html", then "/index.html". Query and fragment are dropped, "%2F" decodes into a
// separator, and a malformed escape stays literal. Because only one trailing "/" goes, "//a/./b//"
// gives "/a/b/.html" as its second key.
TEST(RequestCandidates, Table) {
  struct Case {
    const char* uri;
    std::vector<std::string> keys;
  } cases[] = {
      {"appshell://localhost/", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      {"appshell://localhost", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      {"appshell://localhost/folder/", {"/folder", "/folder.html", "/folder/index.html", "/index.html"}},
      {"appshell://localhost/a/b.js?v=2#top", {"/a/b.js", "/a/b.js.html", "/a/b.js/index.html", "/index.html"}},
      {"appshell://localhost/Gr%C3%BC%C3%9Fe%20x", {"/Grüße x", "/Grüße x.html", "/Grüße x/index.html", "/index.html"}},
      {"appshell://localhost/a%2Fb", {"/a/b", "/a/b.html", "/a/b/index.html", "/index.html"}},
      {"appshell://localhost/bad%zzescape%",
       {"/bad%zzescape%", "/bad%zzescape%.html", "/bad%zzescape%/index.html", "/index.html"}},
      // Only one trailing "/" is dropped; empty and "." parts vanish from the key.
      {"appshell://localhost//a/./b//", {"/a/b", "/a/b/.html", "/a/b/index.html", "/index.html"}},
      // Dot-dot stays a plain key part: the lookup is in the table only, so it finds nothing.
      {"appshell://localhost/%2E%2E/%2E%2E/etc/passwd",
       {"/../../etc/passwd", "/../../etc/passwd.html", "/../../etc/passwd/index.html", "/index.html"}},
  };
  for (const auto& c : cases) EXPECT_EQ(appshell::request_candidates(c.uri), c.keys) << c.uri;
}

TEST(AnswerFileRequest, ServesFilesFoldersAndFallsBackToTheStartPage) {
  const auto& table = fixture_files.table;
  // The query and fragment are ignored, and ".json" gives application/json.
  const auto data = appshell::answer_file_request(table, "appshell://localhost/data.json?x#y");
  EXPECT_EQ(data.status, 200);
  EXPECT_EQ(data.content_type, "application/json");
  EXPECT_NE(data.body.find("from the table"), std::string::npos);

  // A folder URI is served through its "/folder/index.html" candidate.
  const auto folder = appshell::answer_file_request(table, "appshell://localhost/folder/");
  EXPECT_NE(folder.body.find("<title>Folder page</title>"), std::string::npos);
  EXPECT_EQ(folder.content_type, "text/html; charset=utf-8");

  // Unknown paths, the dot-dot path and a name that differs only in case all fall back to the
  // start page with status 200, not 404.
  for (const char* unknown : {"appshell://localhost/nowhere", "appshell://localhost/%2E%2E/%2E%2E/etc/passwd",
                              "appshell://localhost/INDEX.HTML"}) {
    const auto answer = appshell::answer_file_request(table, unknown);
    EXPECT_EQ(answer.status, 200) << unknown;
    EXPECT_NE(answer.body.find("<title>Shell fixture</title>"), std::string::npos) << unknown;
  }
}

TEST(AnswerFileRequest, WithoutAStartPageTheAnswerIs500) {
  // An empty table has no start page to fall back on; the body names the first candidate, without
  // the query.
  const auto answer = appshell::answer_file_request(appshell::FileTable{}, "appshell://localhost/x?y");
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.body, "asset not found: /x");
}

TEST(ContentType, SignatureBeforeExtension) {
  // The PNG signature wins over a ".bin" extension, while the ".png" extension is still used when
  // the body has no known signature.
  EXPECT_EQ(appshell::content_type_for("/a.bin", "\x89PNG\r\n\x1a\n...."), "image/png");
  EXPECT_EQ(appshell::content_type_for("/logo.png", "not really a png"), "image/png");
  EXPECT_EQ(appshell::content_type_for("/font.woff", "wOFF...."), "font/woff");
  EXPECT_EQ(appshell::content_type_for("/app.webmanifest", "{}"), "application/manifest+json");
  EXPECT_EQ(appshell::content_type_for("/z.js", "x"), "text/javascript; charset=utf-8");
  // With no known signature and no extension, the type is application/octet-stream.
  EXPECT_EQ(appshell::content_type_for("/LICENSE", "text"), "application/octet-stream");
}
