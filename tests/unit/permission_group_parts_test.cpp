/*
 * Unit tests for the shell's helper parts: path_ops string paths, image decoding with its pixel
 * limit, the EventHub that routes events to listening documents, the menu model with its depth,
 * cycle and size limits, and the ResourceTable that ties resources to the page that made them. The
 * image tests build PNG and BMP bytes by hand with zlib, so a file can claim a huge size while
 * staying small, then check that peak memory did not grow. The menu tests share submenus to show
 * that limits count every place an item shows in.
 */
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <fstream>

#include "event_hub.h"
#include "image.h"
#include "menu_export.h"
#include "menu_model.h"
#include "path_ops.h"

using nlohmann::json;
namespace po = appshell::path_ops;

// Empty normalises to ".". ".." above the root stays at the root but is kept for relative paths. A
// trailing slash survives normalize but not dirname or basename, and a leading dot alone is no
// extension.
TEST(PathOps, Table) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {po::normalize(""), "."},
      {po::normalize("/"), "/"},
      {po::normalize("/a/../../b"), "/b"},
      {po::normalize("../a/../../b"), "../../b"},
      {po::normalize("a/b/"), "a/b/"},
      {po::normalize("./"), "./"},
      {po::join({"", ""}), "."},
      {po::join({"a", "", "b"}), "a/b"},
      {po::resolve({"a", "b"}, "/cwd"), "/cwd/a/b"},
      {po::resolve({"/x/", ".."}, "/cwd"), "/"},
      {po::dirname("a"), "."},
      {po::dirname("/a"), "/"},
      {po::dirname("/a/b//"), "/a"},
      {po::dirname("/"), "/"},
      {po::basename("/a/b/"), "b"},
      {po::basename("/"), ""},
      {po::basename("x.txt", "x.txt"), "x.txt"},
      {po::extname(".bashrc"), ""},
      {po::extname("a."), "."},
      {po::extname("a.b/c"), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// The byte count must equal width × height × 4; a size over the pixel limit is refused first, as
// the empty buffer of the huge case shows.
TEST(Images, RgbaMustFitTheSize) {
  EXPECT_TRUE(appshell::image_from_rgba(std::vector<std::uint8_t>(8), 2, 1));
  auto wrong = appshell::image_from_rgba(std::vector<std::uint8_t>(7), 2, 1);
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error(), "image data is 7 bytes, but 2 x 1 RGBA needs 8");
  auto huge = appshell::image_from_rgba({}, 100000, 100000);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error(), "an image of 100000 x 100000 pixels is too large: at most 67108864 pixels are allowed");
}

TEST(Images, PixelLimit) {
  // 8192 × 8192 and 67108864 × 1 both equal the limit and pass, and one more column is refused.
  // UINT32_MAX squared, far past 32 bits, is refused too.
  EXPECT_FALSE(appshell::image_size_refusal(8192, 8192));
  EXPECT_FALSE(appshell::image_size_refusal(67108864, 1));
  EXPECT_TRUE(appshell::image_size_refusal(8193, 8192));
  EXPECT_TRUE(appshell::image_size_refusal(UINT32_MAX, UINT32_MAX));
}

namespace {

// Most significant byte first when big_endian is set, as PNG stores numbers; least significant
// first otherwise, as BMP does.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t value, bool big_endian) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (big_endian ? 24 - 8 * i : 8 * i)));
}

// A PNG chunk is its data length, then type and data, then a CRC-32 over type and data together,
// which body gathers.
void put_chunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
  put_u32(png, static_cast<std::uint32_t>(data.size()), true);
  std::vector<std::uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  png.insert(png.end(), body.begin(), body.end());
  put_u32(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))), true);
}

// A whole, valid PNG of side x side black pixels, one bit each: a few kilobytes however large it claims to be.
std::vector<std::uint8_t> black_png(std::uint32_t side) {
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  put_u32(header, side, true);
  put_u32(header, side, true);
  header.insert(header.end(), {1, 0, 0, 0, 0});  // 1-bit grey, no interlace
  put_chunk(png, "IHDR", header);
  // Each row is a filter byte and side bits rounded up to bytes, all zero, so it compresses to
  // little: for 20000 that is 20000 × 2501 bytes, about 50 MB, before compression.
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(side) * (1 + (side + 7) / 8));  // filter byte 0 per row
  // compressBound is the most compress2 can need; compress2 sets size to the real length, to which
  // the vector is trimmed.
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(size);
  EXPECT_EQ(compress2(packed.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 9), Z_OK);
  packed.resize(size);
  put_chunk(png, "IDAT", packed);
  put_chunk(png, "IEND", {});
  return png;
}

// The 54-byte header of a 24-bit BMP of side x side pixels, without its pixels.
std::vector<std::uint8_t> bmp_header(std::uint32_t side) {
  std::vector<std::uint8_t> bmp = {'B', 'M'};
  // The file size field counts 54 header bytes plus three per pixel; for side 20000 that is 1 200
  // 000 054, which fits 32 bits.
  put_u32(bmp, 54 + side * side * 3, false);
  put_u32(bmp, 0, false);
  // Pixels would start at offset 54, after the 14-byte file header and the 40-byte info header
  // written next.
  put_u32(bmp, 54, false);
  put_u32(bmp, 40, false);
  put_u32(bmp, side, false);
  put_u32(bmp, side, false);
  // One plane and 24 bits per pixel, each as a little-endian 16-bit value; the six zero words
  // leave compression, image size, resolutions and palette counts unset.
  bmp.insert(bmp.end(), {1, 0, 24, 0});
  for (int i = 0; i < 6; ++i) put_u32(bmp, 0, false);
  return bmp;
}

}  // namespace

TEST(Images, OversizedImagesAreRefusedFromTheirHeader) {
  auto small = appshell::decode_image(black_png(64));
  ASSERT_TRUE(small) << small.error();
  // A grey PNG has no alpha, so the first pixel's alpha byte comes out opaque.
  EXPECT_EQ(small.value()->rgba()[3], 255);
  const std::string refusal = "an image of 20000 x 20000 pixels is too large: at most 67108864 pixels are allowed";
  const auto png = black_png(20000);
  const std::string path = testing::TempDir() + "/huge.png";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  // ru_maxrss is the peak resident size, in kilobytes on Linux; comparing the peak before and
  // after shows whether any decode took memory.
  auto peak_kib = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
  };
  const long peak_before = peak_kib();
  // Decoded, each would take 1.2 GB of pixels: the refusal comes before any of them.
  for (const auto& image :
       {appshell::decode_image(png), appshell::decode_image(bmp_header(20000)), appshell::load_image_file(path)}) {
    ASSERT_FALSE(image);
    EXPECT_EQ(image.error(), refusal);
  }
  g_remove(path.c_str());
  // Decoding would need 20000 × 20000 × 3 bytes, 1.2 GB; the peak may rise by less than 100 MiB,
  // so the refusal came from the header alone.
  EXPECT_LT(peak_kib() - peak_before, 100 * 1024);
}

TEST(Images, DecodesPngWithAndWithoutAlpha) {
  for (bool alpha : {true, false}) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, alpha, 8, 3, 2);
    // gdk_pixbuf_fill takes the colour as 0xRRGGBBAA; without alpha the last byte is dropped and
    // decode_image reports 255.
    gdk_pixbuf_fill(pixbuf, 0x11223344);
    gchar* buffer = nullptr;
    gsize size = 0;
    ASSERT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
    auto image = appshell::decode_image({reinterpret_cast<const std::uint8_t*>(buffer), size});
    g_free(buffer);
    g_object_unref(pixbuf);
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image.value()->width(), 3u);
    EXPECT_EQ(image.value()->height(), 2u);
    const auto& px = image.value()->rgba();
    // 3 × 2 pixels of 4 bytes make 24, and bytes 20 to 23 are the last pixel.
    ASSERT_EQ(px.size(), 24u);
    EXPECT_EQ((std::vector<int>{px[20], px[21], px[22], px[23]}),
              (std::vector<int>{0x11, 0x22, 0x33, alpha ? 0x44 : 255}));
  }
  std::vector<std::uint8_t> junk = {1, 2, 3, 4};
  // Bytes no loader knows and a missing file both give an error result.
  EXPECT_FALSE(appshell::decode_image(junk));
  EXPECT_FALSE(appshell::load_image_file("/no/such/image.png"));
}

TEST(EventHub, RoutesToListeningWebviewsOnly) {
  appshell::EventHub hub;
  auto a = hub.listen("main", "doc-a", "ping");
  auto b = hub.listen("side", "doc-b", "ping");
  // A listener is tied to a web-view label, a document token and an event. Each Target is a
  // web-view label, then a window label. The last route argument picks by window label, so tools
  // reaches web view side. The idle web view never listens, so it gets nothing.
  ASSERT_TRUE(a && b);
  hub.listen("side", "doc-b", "other").value();
  std::vector<appshell::EventHub::Target> views = {{"main", "main"}, {"side", "tools"}, {"idle", "main"}};
  EXPECT_EQ(hub.route("ping", 1, views).deliveries.size(), 2u);
  auto to_tools = hub.route("ping", 1, views, "tools");  // by window label
  ASSERT_EQ(to_tools.deliveries.size(), 1u);
  EXPECT_EQ(to_tools.deliveries[0].webview_label, "side");
  EXPECT_TRUE(hub.route("ping", 1, views, "nobody").deliveries.empty());
  EXPECT_TRUE(hub.unlisten("main", "doc-a", "ping", a.value()));
  EXPECT_EQ(hub.route("ping", 1, views).deliveries.size(), 1u);
  // forget drops every listener of the web view side.
  hub.forget("side");
  EXPECT_TRUE(hub.route("ping", 1, views).deliveries.empty());
  // An empty event name and one holding a space are both refused.
  EXPECT_FALSE(hub.listen("main", "doc-a", "").operator bool());
  EXPECT_FALSE(hub.listen("main", "doc-a", "a b").operator bool());
}

// However many listeners a page has, the event goes to it once, with their ids in the order they were made and
// the payload written once; a document that replaced another in the same web view gets only its own.
TEST(EventHub, OneDeliveryPerDocumentWithItsListenerIds) {
  appshell::EventHub hub;
  std::vector<std::uint32_t> current_ids;
  const auto before = hub.listen("main", "doc-before", "ping").value();
  // doc-now gets 64 ping and 64 other listeners; only the ping ids must come back, in the order
  // they were made.
  for (int i = 0; i < 64; i++) {
    current_ids.push_back(hub.listen("main", "doc-now", "ping").value());
    hub.listen("main", "doc-now", "other").value();
  }
  const auto side = hub.listen("side", "doc-side", "ping").value();
  // doc-before is still registered in main beside doc-now, so main gives two deliveries and side
  // one.
  const auto routed = hub.route("ping", json{{"big", std::string(1000, 'x')}}, {{"main", "main"}, {"side", "side"}});
  EXPECT_EQ(routed.event, "ping");
  EXPECT_EQ(json::parse(routed.payload), (json{{"big", std::string(1000, 'x')}}));
  ASSERT_EQ(routed.deliveries.size(), 3u);
  EXPECT_EQ(routed.deliveries[0].document_token, "doc-before");
  EXPECT_EQ(routed.deliveries[0].listener_ids, std::vector<std::uint32_t>{before});
  EXPECT_EQ(routed.deliveries[1].document_token, "doc-now");
  EXPECT_EQ(routed.deliveries[1].listener_ids, current_ids);
  EXPECT_EQ(routed.deliveries[2].webview_label, "side");
  EXPECT_EQ(routed.deliveries[2].listener_ids, std::vector<std::uint32_t>{side});
  // Nobody listens: nothing to deliver and nothing written.
  const auto unheard = hub.route("nobody", json{{"big", std::string(1000, 'x')}}, {{"main", "main"}});
  EXPECT_TRUE(unheard.deliveries.empty());
  EXPECT_TRUE(unheard.payload.empty());
}

TEST(EventHub, AListenerBelongsToItsDocument) {
  appshell::EventHub hub;
  const auto id = hub.listen("main", "doc-a", "ping").value();
  EXPECT_FALSE(hub.unlisten("main", "doc-b", "ping", id));  // a later page in the same web view
  EXPECT_FALSE(hub.unlisten("side", "doc-a", "ping", id));
  EXPECT_FALSE(hub.unlisten("main", "doc-a", "pong", id));
  EXPECT_TRUE(hub.unlisten("main", "doc-a", "ping", id));
  // Once removed, the id is gone, and a second unlisten fails.
  EXPECT_FALSE(hub.unlisten("main", "doc-a", "ping", id));
}

TEST(EventHub, PayloadIsValidUtf8JsonText) {
  appshell::EventHub hub;
  hub.listen("main", "doc", "say").value();
  // The text holds a quote, a script end tag, U+2028 and a backslash, and bad holds a lone 0xff
  // byte; the payload must still parse back to the same values.
  json payload = {{"text", "\");alert(1);//</script>\u2028\\"}, {"bad", "\xff"}};
  auto out = hub.route("say", payload, {{"main", "main"}});
  ASSERT_EQ(out.deliveries.size(), 1u);
  // Invalid UTF-8 is replaced: the text must be a valid GVariant string.
  payload["bad"] = "\ufffd";
  EXPECT_EQ(json::parse(out.payload), payload);
}

TEST(MenuModel, BuildErrorsAndDepth) {
  appshell::ResourceTable table;
  std::uint32_t next = 1;
  appshell::MenuMaker maker{table, table.current_page("main"), next};
  struct Case {
    json description;
    const char* error;
  } cases[] = {
      {json::array(), "a menu item must be described by an object"},
      {{{"kind", "tray"}}, "unknown menu item kind 'tray'"},
      {{{"kind", "normal"}, {"items", json::array()}}, "only menus and submenus hold items"},
      {{{"kind", "menu"}, {"items", {"x"}}}, "menu items must be descriptions or resource ids"},
      {{{"kind", "menu"}, {"items", {99}}}, "resource id 99 is invalid"},
      {{{"text", 5}}, "menu item 'text' must be a text"},
  };
  for (const auto& c : cases) {
    // Each description fails with its own text; id 99 names nothing in the empty table.
    auto item = appshell::build_menu_item(c.description, maker);
    ASSERT_FALSE(item) << c.description;
    EXPECT_EQ(item.error(), c.error);
  }
  json deep = {{"kind", "submenu"}, {"id", "leaf"}};
  // Wrapping the leaf kMaxMenuDepth times makes a menu the builder refuses, while the part two
  // wrappings down is accepted.
  for (int i = 0; i < appshell::kMaxMenuDepth; ++i) deep = {{"kind", "submenu"}, {"items", {deep}}};
  EXPECT_FALSE(appshell::build_menu_item(deep, maker));
  auto fifteen_below = appshell::build_menu_item(deep["items"][0]["items"][0], maker);
  ASSERT_TRUE(fifteen_below);
  EXPECT_EQ(fifteen_below.value()->levels_below(), appshell::kMaxMenuDepth - 1);
  // An existing menu named by its id counts with all its levels.
  json holder = {{"kind", "menu"}, {"items", {fifteen_below.value()->rid}}};
  EXPECT_TRUE(appshell::build_menu_item(holder, maker));
  // Wrapping holder once more passes the limit through the existing menu's own levels.
  auto too_deep = appshell::build_menu_item({{"kind", "menu"}, {"items", {holder}}}, maker);
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error(), "menus nest at most 16 levels deep");
}

namespace {

// A bare submenu with an optional id, for building structures by hand.
std::shared_ptr<appshell::MenuItem> submenu(std::string id = {}) {
  auto item = std::make_shared<appshell::MenuItem>();
  item->type = appshell::MenuItem::Kind::submenu;
  item->id = std::move(id);
  return item;
}

// Sixteen levels of a submenu that holds the next one 50 times: 50^15 ways down. The bottom level comes first.
std::vector<std::shared_ptr<appshell::MenuItem>> shared_levels() {
  std::vector<std::shared_ptr<appshell::MenuItem>> levels{submenu("bottom")};
  for (int i = 1; i < appshell::kMaxMenuDepth; ++i) {
    auto holder = submenu("level-" + std::to_string(i));
    // Children(50, levels.back()) holds the same pointer 50 times, so each level shares one
    // submenu below it.
    holder->insert_children(0, appshell::MenuItem::Children(50, levels.back()));
    levels.push_back(holder);
  }
  return levels;
}

}  // namespace

TEST(MenuModel, EveryNestingIsBoundedAndCycleFree) {
  // A chain grown downwards (into its deepest menu) and one grown upwards (into a new top) stop at the same depth.
  for (bool downwards : {true, false}) {
    std::vector<std::shared_ptr<appshell::MenuItem>> chain{submenu()};
    std::optional<std::string> refused;
    while (!refused && chain.size() < 100) {
      auto next = submenu();
      auto& holder = downwards ? chain.back() : next;
      auto& held = downwards ? next : chain.back();
      // refusal is asked before each insert. The refused round still adds next to chain, so chain
      // ends with kMaxMenuDepth + 1 entries, the last one never linked.
      refused = holder->refusal(*held);
      if (!refused) holder->insert_children(0, {held});
      chain.push_back(next);
    }
    EXPECT_EQ(refused, "menus nest at most 16 levels deep") << downwards;
    EXPECT_EQ(chain.size(), static_cast<std::size_t>(appshell::kMaxMenuDepth + 1)) << downwards;
    // With the last entry unlinked, the entry before it is the deepest menu when growing down and
    // the newest top when growing up.
    const auto& top = downwards ? chain.front() : chain[chain.size() - 2];
    const auto& bottom = downwards ? chain[chain.size() - 2] : chain.front();
    EXPECT_EQ(top->levels_below(), appshell::kMaxMenuDepth);
    EXPECT_EQ(bottom->levels_above(), appshell::kMaxMenuDepth);
    // Nothing below a menu may take it in, nor may it take itself.
    EXPECT_EQ(bottom->refusal(*top), "a menu cannot hold itself");
    EXPECT_EQ(top->refusal(*top), "a menu cannot hold itself");
  }
  // Taking an item out frees its levels again; a menu that goes takes itself out of its items.
  auto top = submenu(), middle = submenu(), leaf = submenu();
  middle->insert_children(0, {leaf});
  top->insert_children(0, {middle});
  EXPECT_EQ(leaf->levels_above(), 3);
  // remove_child returns the item it takes out; leaf then counts only itself above.
  EXPECT_EQ(middle->remove_child(0), leaf);
  EXPECT_EQ(leaf->levels_above(), 1);
  middle->insert_children(0, {leaf, leaf});
  // Dropping the last reference to top takes it out of middle's parents, so middle counts only
  // itself. leaf keeps one parents entry for each of its two places in middle.
  top.reset();
  EXPECT_EQ(middle->levels_above(), 1);
  EXPECT_EQ(leaf->parents().size(), 2u);
}

TEST(MenuModel, SharedMenusAreWalkedOncePerLevel) {
  auto levels = shared_levels();  // found at once
  const auto& top = levels.back();
  EXPECT_EQ(top->levels_below(), appshell::kMaxMenuDepth);
  EXPECT_EQ(levels.front()->levels_above(), appshell::kMaxMenuDepth);
  // find and the level counts finish only because each shared level is walked once rather than
  // along all 50^15 paths.
  EXPECT_EQ(top->find("bottom"), levels.front());
  EXPECT_EQ(top->find("nowhere"), nullptr);
  EXPECT_EQ(levels.front()->refusal(*top), "a menu cannot hold itself");
}

TEST(MenuModel, ShownMenusHoldAtMostTenThousandEntries) {
  // Each item counts once for every place it shows in: a submenu of 99 leaves, shown 100 times, is 10 000 entries.
  auto shared = submenu("shared");
  for (int i = 0; i < 99; ++i) shared->insert_children(0, {std::make_shared<appshell::MenuItem>()});
  auto menu = submenu("menu");
  menu->insert_children(0, appshell::MenuItem::Children(100, shared));
  auto ignore = [](const std::shared_ptr<appshell::MenuItem>&) {};
  // Each showing is the submenu entry plus its 99 leaves, 100 entries, times 100 showings: exactly
  // 10000, which passes.
  EXPECT_EQ(appshell::menu_size_refusal(*menu), std::nullopt);
  auto exported = appshell::export_menu(*menu, "test.", ignore);
  ASSERT_TRUE(exported);
  EXPECT_EQ(g_menu_model_get_n_items(exported.value()->model.get()), 1);  // one section of the 100 submenus

  const std::string too_many = "a menu may show at most 10000 entries";
  auto separator = std::make_shared<appshell::MenuItem>();
  separator->type = appshell::MenuItem::Kind::separator;
  menu->insert_children(0, {separator});
  // One separator more makes 10001 entries, and the same text as export_menu's refusal is
  // returned.
  EXPECT_EQ(appshell::menu_size_refusal(*menu), too_many);
  // Refused at once, not expanded.
  auto refused = appshell::export_menu(*shared_levels().back(), "test.", ignore);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), too_many);
}

TEST(ResourceTable, ResourcesGoWithThePageThatMadeThem) {
  appshell::ResourceTable table;
  auto image = [] { return std::make_shared<appshell::Image>(0, 0, std::vector<std::uint8_t>{}); };
  // Resources are added against a page handle from current_page. page_replaced drops every
  // resource of that window's old page, and a handle taken before the replacement makes add return
  // 0.
  auto main_page = table.current_page("main");
  std::uint32_t kept = table.add(image(), table.current_page("side"));
  std::uint32_t dropped = table.add(image(), main_page);
  ASSERT_NE(dropped, 0u);
  table.page_replaced("main");
  EXPECT_FALSE(table.get<appshell::Image>(dropped, "an image"));
  EXPECT_TRUE(table.get<appshell::Image>(kept, "an image"));
  // Decoded after its page went: not kept.
  EXPECT_EQ(table.add(image(), main_page), 0u);
  // A fresh handle for main takes resources again.
  EXPECT_NE(table.add(image(), table.current_page("main")), 0u);
}
