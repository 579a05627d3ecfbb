#pragma once

#include <glib-object.h>

#include <memory>

namespace tremora::util {

// Owning handles for GLib pointers, taken the moment a pointer arrives so no
// control-flow path has to remember a g_free or an unref.

// Deleter calling one C release function, e.g. FreeWith<g_bytes_unref>.
template <auto Free>
struct FreeWith {
  template <typename T>
  void operator()(T* p) const noexcept {
    Free(p);
  }
};

// A pointer released with `Free`. Backends name their own library's types the
// same way: Handle<WebKitUserScript, webkit_user_script_unref>.
template <typename T, auto Free>
using Handle = std::unique_ptr<T, FreeWith<Free>>;

using GCharPtr = Handle<gchar, g_free>;
using GErrorPtr = Handle<GError, g_error_free>;
using GBytesPtr = Handle<GBytes, g_bytes_unref>;

template <typename T>
using GObjectPtr = Handle<T, g_object_unref>;

// Takes over a reference the caller already owns ("transfer full").
template <typename T>
GObjectPtr<T> adopt(T* object) noexcept {
  return GObjectPtr<T>(object);
}

// Collects a GError out-parameter: `f(..., error.out())`. Not copyable: two
// holders would free the same error.
class ErrorSlot {
 public:
  ErrorSlot() = default;
  ErrorSlot(const ErrorSlot&) = delete;
  ErrorSlot& operator=(const ErrorSlot&) = delete;
  ~ErrorSlot() {
    if (raw_) g_error_free(raw_);
  }

  GError** out() noexcept { return &raw_; }
  explicit operator bool() const noexcept { return raw_ != nullptr; }
  const char* message() const noexcept { return raw_ ? raw_->message : ""; }

 private:
  GError* raw_ = nullptr;
};

}  // namespace tremora::util
