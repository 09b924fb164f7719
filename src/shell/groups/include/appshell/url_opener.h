#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "appshell/application.h"
#include "appshell/outcome.h"

namespace appshell {

// Opens an address with the system's default handler.
using UrlOpener = std::function<Outcome(const std::string& url)>;

// The default opener: GIO's handler for the address's scheme.
Outcome open_with_default_handler(const std::string& url);

// The url-opener command group that the program adds on the builder. Native code opens any address through open();
// pages call "plugin:url-opener|open_url" with {url}, which opens only addresses in the permission set's URL scope.
// Its link-click script, in every page, sends links that open in a new tab or are clicked with Ctrl or Shift to that
// command. (The group's file commands come with the shell's built-in groups, under the same group name.)
class UrlOpenerGroup : public CommandGroup {
 public:
  explicit UrlOpenerGroup(UrlOpener opener = open_with_default_handler);

  std::string_view name() const override;
  bool invoke(std::string_view command, CommandRequest& request) override;
  Outcome set_up(App& app) override;
  std::string page_script() const override;

  Outcome open(const std::string& url) const { return opener_(url); }

 private:
  UrlOpener opener_;
  std::function<bool(std::string_view url)> in_scope_;
};

// The url-opener group added to the application, if any.
UrlOpenerGroup* url_opener_of(const App& app);

}  // namespace appshell
