#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <string>

#include "appshell/permissions.h"
#include "context/context_builder.h"

TEST(AppContext, CarriesTheProgramsValues) {
  const auto built = build_app_context(embedded_files);
  ASSERT_TRUE(built) << built.error();
  const auto& context = built.value();
  EXPECT_EQ(context.config.product_name, "Pemblo Velmora");
  EXPECT_EQ(context.config.identifier, "de.halvorine.pemblovelmora");
  EXPECT_EQ(context.config.version, PROJECT_VERSION_TEXT);
  EXPECT_EQ(context.package_info.name, "Pemblo Velmora");
  const auto& version = context.package_info.version;
  EXPECT_EQ(std::to_string(version.major) + "." + std::to_string(version.minor) + "." + std::to_string(version.patch),
            PROJECT_VERSION_TEXT);
  EXPECT_TRUE(version.pre_release.empty());
  EXPECT_EQ(context.package_info.description, "Pemblo App \u2013 Halvorine");
  ASSERT_TRUE(context.files);
  EXPECT_NE(appshell::find_file(context.files->table, "/index.html"), nullptr);
  ASSERT_TRUE(context.permissions);
  // The window's icon comes from the theme by name: no pixels are decoded at start.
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
