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
class ResourceTable {
 public:
  std::uint32_t add(std::shared_ptr<Resource> resource);
  bool close(std::uint32_t rid);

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
  std::shared_ptr<Resource> find(std::uint32_t rid) const;
  static std::string wrong_kind_text(std::uint32_t rid, std::string_view is, std::string_view wanted);

  mutable std::mutex mutex_;
  std::map<std::uint32_t, std::shared_ptr<Resource>> resources_;
  std::uint32_t next_ = 1;
};

}  // namespace appshell
