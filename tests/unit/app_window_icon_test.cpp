#include <gtest/gtest.h>

#include <string>

#include "appshell/permissions.h"
#include "context/context_builder.h"
#include "context/window_icon.h"

TEST(WindowIconPixels, RowsArePackedAndOpaqueWithoutAlpha) {
  // 2 x 2 RGB with two bytes of row padding.
  const std::uint8_t rgb[] = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE};
  const auto icon = pack_icon_pixels(rgb, 2, 2, 8, 3);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 2u);
  EXPECT_EQ(icon->height, 2u);
  EXPECT_EQ(icon->rgba, (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}));

  const std::uint8_t rgba[] = {1, 2, 3, 0, 4, 5, 6, 128};
  EXPECT_EQ(pack_icon_pixels(rgba, 2, 1, 8, 4)->rgba, (std::vector<std::uint8_t>(rgba, rgba + 8)));
}

TEST(WindowIconPixels, BadGeometryGivesNoIcon) {
  const std::uint8_t pixels[16] = {};
  EXPECT_FALSE(pack_icon_pixels(pixels, 0, 1, 4, 4));
  EXPECT_FALSE(pack_icon_pixels(pixels, 1, 0, 4, 4));
  EXPECT_FALSE(pack_icon_pixels(pixels, 2, 1, 4, 4));  // row stride shorter than a row
  EXPECT_FALSE(pack_icon_pixels(pixels, 1, 1, 4, 2));
  EXPECT_FALSE(pack_icon_pixels(nullptr, 1, 1, 4, 4));
  EXPECT_FALSE(load_window_icon(""));
  EXPECT_FALSE(load_window_icon("not a png"));
}

TEST(AppContext, CarriesTheProgramsValues) {
  const auto context = app_context(embedded_files);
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
}

// The icons the window takes by name lie where the icon theme looks among the program's resources: each hicolor
// size in its folder, named after the identifier, and the largest at the root, which also gives the context its
// pixels.
TEST(AppContext, CompilesTheWindowIconsInUnderTheIdentifiersResourcePath) {
  const auto context = app_context(embedded_files);
  ASSERT_TRUE(context.default_window_icon);
  EXPECT_EQ(context.default_window_icon->width, 512u);
  EXPECT_EQ(context.default_window_icon->height, 512u);

  const std::string root = appshell::icon_resource_path(context.config.identifier);
  EXPECT_EQ(root, "/de/halvorine/pemblovelmora/icons");
  for (int size : {16, 24, 32, 48, 64, 256}) {
    const std::string path =
        root + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/" + context.config.identifier + ".png";
    const auto icon = load_window_icon_resource(path);
    ASSERT_TRUE(icon) << path;
    EXPECT_EQ(icon->width, static_cast<std::uint32_t>(size)) << path;
  }
  EXPECT_FALSE(load_window_icon_resource(root + "/512x512/apps/" + context.config.identifier + ".png"));
}
