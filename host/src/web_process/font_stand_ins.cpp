// Loaded into the web process by WebKit, before the page: the fonts it lays
// out with are looked up there (platform/gtk/font_stand_ins.hpp).
#include "platform/gtk/font_stand_ins.hpp"

#include <webkit2/webkit-web-extension.h>

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  if (!tremora::platform::add_font_stand_ins()) g_warning("fontconfig refused the font stand-in rules");
}
