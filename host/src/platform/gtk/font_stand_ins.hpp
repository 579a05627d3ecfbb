// The page's style sheet asks first for the Japanese UI fonts of Windows and
// then for Noto Sans CJK JP. Where a family is missing, WebKit asks fontconfig
// for it again for every size and weight the page uses, and rejects the
// substitute it gets: on a machine without them that held the first layout
// for most of a second. A strong alias placed after each family tells WebKit
// that Noto Sans CJK JP stands in for it, so the search ends at the first
// family. A machine that has the family keeps using it.
#pragma once

#include <fontconfig/fontconfig.h>
#include <glib.h>

#include <string>
#include <vector>

#include "util/glib_handles.hpp"

namespace tremora::platform {

// The families before "Noto Sans CJK JP" in the page's font list, in its order.
inline const std::vector<std::string>& page_font_families() {
  static const std::vector<std::string> families{"Yu Gothic UI", "Meiryo", "Noto Sans JP"};
  return families;
}

inline constexpr const char* kFontStandIn = "Noto Sans CJK JP";

inline std::string font_stand_in_rules(const std::vector<std::string>& families, const std::string& stand_in) {
  const auto escaped = [](const std::string& text) {
    const util::GCharPtr markup(g_markup_escape_text(text.c_str(), -1));
    return std::string(markup.get());
  };
  std::string rules = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
  for (const auto& family : families) {
    rules += "  <alias binding=\"strong\"><family>" + escaped(family) + "</family><accept><family>" +
             escaped(stand_in) + "</family></accept></alias>\n";
  }
  return rules + "</fontconfig>\n";
}

// Adds the rules to `config` (null: the process's current one). False when fontconfig refused them.
inline bool add_font_stand_ins(FcConfig* config = nullptr) {
  const std::string rules = font_stand_in_rules(page_font_families(), kFontStandIn);
  if (config == nullptr) config = FcConfigGetCurrent();
  return FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcTrue) == FcTrue;
}

}  // namespace tremora::platform
