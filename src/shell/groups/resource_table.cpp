#include "resource_table.h"

namespace appshell {

std::uint32_t ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  std::uint32_t rid = next_++;
  resources_.emplace(rid, std::move(resource));
  return rid;
}

bool ResourceTable::close(std::uint32_t rid) {
  std::shared_ptr<Resource> dropped;  // destroyed outside the lock
  std::lock_guard lock(mutex_);
  auto it = resources_.find(rid);
  if (it == resources_.end()) return false;
  dropped = std::move(it->second);
  resources_.erase(it);
  return true;
}

std::shared_ptr<Resource> ResourceTable::find(std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = resources_.find(rid);
  return it == resources_.end() ? nullptr : it->second;
}

std::string ResourceTable::invalid_text(std::uint32_t rid) {
  return "resource id " + std::to_string(rid) + " is invalid";
}

std::string ResourceTable::wrong_kind_text(std::uint32_t rid, std::string_view is, std::string_view wanted) {
  return "resource id " + std::to_string(rid) + " is " + std::string(is) + ", not " + std::string(wanted);
}

}  // namespace appshell
