// Loaded into the web process by WebKit: the page cannot reach this process's
// allocator, so the module checks it on a timer (util/allocator_trim.hpp).
#include "util/allocator_trim.hpp"

#include <webkit2/webkit-web-extension.h>

#include <cstddef>

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  // Its heap idles near 100 MB; a few tens of them free are its ordinary churn.
  tremora::util::start_giving_back_free_pages(std::size_t{32} << 20);
}
