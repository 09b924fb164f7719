#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "appshell/result.h"

namespace appshell {

// Something a page holds by number (an image, a menu, a menu item) until it closes it.
class Resource {
 public:
  virtual ~Resource() = default;
  virtual std::string_view kind() const = 0;
};

// Page-held resources of the built-in groups. Image decoding adds from worker threads, hence the lock.
// A resource belongs to the page that made it: when its web view shows another page, it goes.
class ResourceTable {
 public:
  // A web view's page: the label and how many pages the web view showed before it.
  struct Owner {
    std::string webview_label;
    std::uint64_t page = 0;
  };

  // The page the web view shows now.
  Owner current_page(const std::string& webview_label) const;
  // The resource's new id; 0 when the owner's page has gone meanwhile, and the resource is dropped.
  std::uint32_t add(std::shared_ptr<Resource> resource, const Owner& owner);
  bool close(std::uint32_t rid);
  // The web view shows a new page: the resources of the pages before go.
  void page_replaced(const std::string& webview_label);

  template <class T>
  Result<std::shared_ptr<T>> get(std::uint32_t rid, std::string_view kind) const {
    std::shared_ptr<Resource> found = find(rid);
    if (!found) return Result<std::shared_ptr<T>>::failure(invalid_text(rid));
    auto typed = std::dynamic_pointer_cast<T>(found);
    if (!typed) return Result<std::shared_ptr<T>>::failure(wrong_kind_text(rid, found->kind(), kind));
    return typed;
  }

  static std::string invalid_text(std::uint32_t rid);

 private:
  struct Entry {
    std::shared_ptr<Resource> resource;
    std::string webview_label;
  };

  std::shared_ptr<Resource> find(std::uint32_t rid) const;
  static std::string wrong_kind_text(std::uint32_t rid, std::string_view is, std::string_view wanted);

  mutable std::mutex mutex_;
  std::map<std::uint32_t, Entry> resources_;
  std::map<std::string, std::uint64_t, std::less<>> pages_;  // by web-view label: pages shown before the current one
  std::uint32_t next_ = 1;
};

}  // namespace appshell
