#pragma once

#include <glib-object.h>

#include <memory>

namespace tremora::util {

// Owning handles for GLib pointers, taken the moment a pointer arrives so no
// control-flow path has to remember a g_free or g_object_unref.

struct GFreeDeleter {
  void operator()(gpointer p) const noexcept { g_free(p); }
};
struct GErrorDeleter {
  void operator()(GError* p) const noexcept { g_error_free(p); }
};
struct GObjectDeleter {
  void operator()(gpointer p) const noexcept { g_object_unref(p); }
};

using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter>;

// Takes over a reference the caller already owns ("transfer full").
template <typename T>
GObjectPtr<T> adopt(T* object) noexcept {
  return GObjectPtr<T>(object);
}

// Collects a GError out-parameter: `f(..., error.out())`.
class ErrorSlot {
 public:
  GError** out() noexcept { return &raw_; }
  explicit operator bool() const noexcept { return raw_ != nullptr; }
  const char* message() const noexcept { return raw_ ? raw_->message : ""; }
  ~ErrorSlot() {
    if (raw_) g_error_free(raw_);
  }

 private:
  GError* raw_ = nullptr;
};

}  // namespace tremora::util
