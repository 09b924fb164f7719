#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "appshell/permissions.h"
#include "context/context_builder.h"

// What a start hands the shell: the program's own file table by reference, a package info that agrees with the
// configuration (the window's title is the product name, the version is the build's), the program's permission set
// (the main window's local pages may open URLs, another window's may not), and no icon pixels: the window takes its
// icon from the theme by name.
TEST(AppContext, HandsTheShellTheProgramAsBuilt) {
  const auto built = build_app_context(embedded_files);
  ASSERT_TRUE(built) << built.error();
  const auto& context = built.value();

  ASSERT_TRUE(context.files);
  EXPECT_EQ(context.files->table.entries.data(), embedded_files.table.entries.data());
  EXPECT_EQ(context.files->script_hashes.data(), embedded_files.script_hashes.data());

  EXPECT_EQ(context.package_info.name, context.config.product_name);
  EXPECT_EQ(context.config.version, PROJECT_VERSION_TEXT);
  const auto parsed = appshell::parse_version(context.config.version);
  ASSERT_TRUE(parsed) << parsed.error();
  const auto& version = context.package_info.version;
  EXPECT_EQ(std::tie(version.major, version.minor, version.patch, version.pre_release, version.build_metadata),
            std::tie(parsed.value().major, parsed.value().minor, parsed.value().patch, parsed.value().pre_release,
                     parsed.value().build_metadata));

  ASSERT_TRUE(context.permissions);
  const auto page_of = [](const char* window) {
    return appshell::CommandOrigin{
        .page_uri = "appshell://localhost/index.html", .local = true, .window_label = window, .webview_label = window};
  };
  const std::string open_url = "plugin:" + std::string(appshell::kUrlOpenerGroup) + "|open_url";
  EXPECT_TRUE(appshell::permits(*context.permissions, open_url, page_of(kMainWindowLabel)));
  EXPECT_FALSE(appshell::permits(*context.permissions, open_url, page_of("other")));

  EXPECT_FALSE(context.default_window_icon);
}

// The icons the window takes by name lie where the icon theme looks among the program's resources once the
// context is built: each hicolor size in its folder, named after the identifier, and the largest at the root.
TEST(AppContext, CompilesTheWindowIconsInUnderTheIdentifiersResourcePath) {
  const auto built = build_app_context(embedded_files);
  ASSERT_TRUE(built) << built.error();
  const auto& context = built.value();
  const std::string root = appshell::icon_resource_path(context.config.identifier);
  EXPECT_EQ(root, "/de/halvorine/pemblovelmora/icons");
  const auto width_of = [](const std::string& path) {
    g_autoptr(GdkPixbuf) icon = gdk_pixbuf_new_from_resource(path.c_str(), nullptr);
    return icon ? gdk_pixbuf_get_width(icon) : 0;
  };
  for (int size : {16, 24, 32, 48, 64, 256}) {
    const std::string path =
        root + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + context.config.identifier + ".png";
    EXPECT_EQ(width_of(path), size) << path;
  }
  EXPECT_EQ(width_of(root + "/" + context.config.identifier + ".png"), 512);
  EXPECT_EQ(width_of(root + "/512x512/apps/" + context.config.identifier + ".png"), 0);
}
