// The stand-in rules against the machine's real fontconfig: what WebKit is
// told for each family the page asks for first.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/gtk/font_stand_ins.hpp"

namespace {

using tremora::platform::font_stand_in_rules;
using tremora::platform::kFontStandIn;
using tremora::platform::page_font_families;

// Fontconfig objects must go back to their own destroy functions. These deleters let unique_ptr do
// that on every way out, including a skipped test.
struct ConfigFree {
  void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};
struct PatternFree {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Config = std::unique_ptr<FcConfig, ConfigFree>;
using Pattern = std::unique_ptr<FcPattern, PatternFree>;

// Loads a separate configuration with the system's fonts and adds the rules on top, leaving the
// process's current configuration as it was. Rules that do not parse are recorded as a failure.
Config system_config_with(const std::string& rules) {
  Config config(FcInitLoadConfigAndFonts());
  EXPECT_TRUE(FcConfigParseAndLoadFromMemory(config.get(), reinterpret_cast<const FcChar8*>(rules.c_str()), FcTrue));
  return config;
}

// Lists the fonts that have this family name. FcFontMatch would not do here, since it answers an
// unknown family with the nearest font.
bool installed(FcConfig* config, const std::string& family) {
  Pattern pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> fields(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                     &FcObjectSetDestroy);
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(FcFontList(config, pattern.get(), fields.get()),
                                                                &FcFontSetDestroy);
  return fonts && fonts->nfont > 0;
}

struct Lookup {
  Pattern asked;  // after the configuration's substitutions
  std::string matched;
};

Lookup look_up(FcConfig* config, const std::string& family) {
  Pattern asked(FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str())));
  // The configuration's rules must run before the defaults are filled in, and both before the
  // match, which expects a pattern prepared this way.
  FcConfigSubstitute(config, asked.get(), FcMatchPattern);
  FcDefaultSubstitute(asked.get());
  FcResult result = FcResultNoMatch;
  Pattern match(FcFontMatch(config, asked.get(), &result));
  FcChar8* name = nullptr;
  std::string matched;
  // The name points into the matched pattern, so it is copied before that pattern is freed. If
  // nothing matches, the result stays empty.
  if (match && FcPatternGetString(match.get(), FC_FAMILY, 0, &name) == FcResultMatch)
    matched = reinterpret_cast<char*>(name);
  return {std::move(asked), matched};
}

TEST(FontStandIns, EachPageFamilyIsFollowedByTheStandInBoundStrongly) {
  const Config config = system_config_with(font_stand_in_rules(page_font_families(), kFontStandIn));
  if (!installed(config.get(), kFontStandIn)) GTEST_SKIP() << kFontStandIn << " is not installed";
  for (const auto& family : page_font_families()) {
    SCOPED_TRACE(family);
    const Lookup lookup = look_up(config.get(), family);
    FcValue value;
    FcValueBinding binding = FcValueBindingWeak;
    // Index 0 is the family that was asked for, so index 1 is what the rule put right behind it.
    // The value still belongs to the pattern, which lookup keeps alive.
    ASSERT_EQ(FcPatternGetWithBinding(lookup.asked.get(), FC_FAMILY, 1, &value, &binding), FcResultMatch);
    EXPECT_STREQ(reinterpret_cast<const char*>(value.u.s), kFontStandIn);
    EXPECT_EQ(binding, FcValueBindingStrong);
    // WebKit takes the match for the family only when the two are the same or strongly aliased.
    EXPECT_EQ(lookup.matched, installed(config.get(), family) ? family : std::string(kFontStandIn));
  }
}

TEST(FontStandIns, AnInstalledFamilyKeepsItsOwnFont) {
  // Any family the machine has other than the stand-in, given the same rule as the page's families.
  const Config plain(FcInitLoadConfigAndFonts());
  // Asks the unchanged configuration for a family this machine really has, so the test names no
  // particular font.
  const std::string family = look_up(plain.get(), "sans-serif:lang=en").matched;
  ASSERT_FALSE(family.empty());
  if (family == kFontStandIn) GTEST_SKIP() << "the only sans-serif family is the stand-in";
  const Config config = system_config_with(font_stand_in_rules({family}, kFontStandIn));
  EXPECT_EQ(look_up(config.get(), family).matched, family);
}

// An unescaped "&" or "<" would break the XML, so the rules are checked as text and then loaded by
// fontconfig.
TEST(FontStandIns, FamilyNamesAreEscapedInTheRules) {
  const std::string rules = font_stand_in_rules({"A&B <C>"}, kFontStandIn);
  EXPECT_NE(rules.find("<family>A&amp;B &lt;C&gt;</family>"), std::string::npos) << rules;
  const Config config = system_config_with(rules);  // parses
}

}  // namespace
