#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "appshell/application.h"
#include "appshell/default_handler.h"
#include "appshell/outcome.h"

namespace appshell {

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

  void open(const std::string& url, Opened opened) const { opener_(url, std::move(opened)); }

 private:
  UrlOpener opener_;
  std::function<bool(std::string_view url)> in_scope_;
};

// Answers a page's call once the opening has finished: with null, or with why it failed.
Opened answer_when_opened(Responder responder);

// The url-opener group added to the application, if any.
UrlOpenerGroup* url_opener_of(const App& app);

}  // namespace appshell
