/*
 * Tracks page-owned resources under one mutex. Each web-view label has a page counter that
 * page_replaced bumps, and add stores a resource only while the caller's Owner still matches that
 * counter. Callers take current_page first and add later, so a page change in between makes add
 * refuse. Removed resources go into locals declared before the lock, and their destructors run
 * after it is released.
 */
#include "resource_table.h"

#include <vector>

namespace appshell {

ResourceTable::Owner ResourceTable::current_page(const std::string& webview_label) const {
  std::lock_guard lock(mutex_);
  auto page = pages_.find(webview_label);
  return {webview_label, page == pages_.end() ? 0 : page->second};
}

std::uint32_t ResourceTable::add(std::shared_ptr<Resource> resource, const Owner& owner) {
  std::lock_guard lock(mutex_);
  auto page = pages_.find(owner.webview_label);
  // A label never replaced counts as page 0, the same value current_page reports for it.
  if ((page == pages_.end() ? 0 : page->second) != owner.page) return 0;
  // Ids are handed out from 1 upward, leaving 0 to signal refusal.
  std::uint32_t rid = next_++;
  resources_.emplace(rid, Entry{std::move(resource), owner.webview_label});
  return rid;
}

bool ResourceTable::close(std::uint32_t rid) {
  std::shared_ptr<Resource> dropped;  // destroyed outside the lock
  std::lock_guard lock(mutex_);
  auto it = resources_.find(rid);
  if (it == resources_.end()) return false;
  dropped = std::move(it->second.resource);
  resources_.erase(it);
  return true;
}

void ResourceTable::page_replaced(const std::string& webview_label) {
  std::vector<std::shared_ptr<Resource>> dropped;  // destroyed outside the lock
  std::lock_guard lock(mutex_);
  // The counter rises before the sweep, so a label seen for the first time goes from 0 to 1, and
  // any add still holding the old page now fails.
  ++pages_[webview_label];
  for (auto it = resources_.begin(); it != resources_.end();) {
    if (it->second.webview_label != webview_label) {
      ++it;
      continue;
    }
    dropped.push_back(std::move(it->second.resource));
    it = resources_.erase(it);
  }
}

// Hands back a shared copy taken under the lock, so the caller keeps the resource even if it is
// closed right after.
std::shared_ptr<Resource> ResourceTable::find(std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(rid);
  return it == resources_.end() ? nullptr : it->second.resource;
}

std::string ResourceTable::invalid_text(std::uint32_t rid) {
  return "resource id " + std::to_string(rid) + " is invalid";
}

std::string ResourceTable::wrong_kind_text(std::uint32_t rid, std::string_view is, std::string_view wanted) {
  return "resource id " + std::to_string(rid) + " is " + std::string(is) + ", not " + std::string(wanted);
}

}  // namespace appshell
