/*
 * Adapts the running App to the ShellAccess interface that the built-in command groups use, and
 * hands one shared instance to them. Windows and web views are both found by the window's label.
 * Package details come from the app's package info and its configured identifier.
 */
#include "appshell/application.h"
#include "appshell/url_opener.h"
#include "groups.h"

namespace appshell {
namespace {

std::string version_text(const Version& v) {
  // Gives "1.2.3", with "-" and "+" parts added only when present, as in "1.2.3-beta+7".
  std::string text = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre_release.empty()) text += "-" + v.pre_release;
  if (!v.build_metadata.empty()) text += "+" + v.build_metadata;
  return text;
}

// The groups' view of the running application: each window has one web view under the same label.
class AppAccess final : public ShellAccess {
 public:
  explicit AppAccess(App& app) : app_(app) {}

  std::vector<std::string> window_labels() const override { return app_.window_labels(); }
  GtkWindow* window(std::string_view label) const override { return app_.window(label); }

  std::vector<WebviewHandle> webviews() const override {
    std::vector<WebviewHandle> views;
    // The window label serves as the webview label too, so each entry pairs a window with its own
    // view.
    for (const std::string& label : app_.window_labels()) views.push_back({label, label, app_.webview(label)});
    return views;
  }

  PackageDetails package() const override {
    const PackageInfo& info = app_.package_info();
    return {info.name, version_text(info.version), app_.context().config.identifier};
  }

  void open_uri(const std::string& uri, Opened opened) override {
    UrlOpenerGroup* opener = url_opener_of(app_);
    // Without the url-opener group, the callback still gets an answer: a failure naming the
    // missing group.
    if (!opener) return opened(Outcome::failure("the url-opener group is not registered"));
    opener->open(uri, std::move(opened));
  }

 private:
  App& app_;
};

}  // namespace

std::vector<std::unique_ptr<CommandGroup>> builtin_groups(App& app) {
  auto access = std::make_shared<AppAccess>(app);
  return make_builtin_groups(std::make_shared<GroupServices>(*access, access));
}

}  // namespace appshell
