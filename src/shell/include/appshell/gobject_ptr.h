#pragma once
#include <glib-object.h>

#include <utility>

namespace appshell {

// Holds one reference to a reference-counted GLib object and drops it when the handle goes. A copy takes a reference
// of its own, so a handle may travel in a std::function.
template <class T, auto take_reference, auto drop_reference>
class RefPtr {
 public:
  RefPtr() = default;
  // Takes over a reference the caller owns: a new object, or a return value the callee transfers in full.
  static RefPtr adopt(T* object) {
    RefPtr handle;
    handle.object_ = object;
    return handle;
  }
  // Takes a reference of its own to an object someone else owns.
  static RefPtr share(T* object) { return adopt(object ? static_cast<T*>(take_reference(object)) : nullptr); }

  RefPtr(const RefPtr& other) : object_(other.object_ ? static_cast<T*>(take_reference(other.object_)) : nullptr) {}
  RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  RefPtr& operator=(RefPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~RefPtr() {
    if (object_) drop_reference(object_);
  }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

template <class T>
using GObjectPtr = RefPtr<T, g_object_ref, g_object_unref>;

}  // namespace appshell
