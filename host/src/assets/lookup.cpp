/*
 * Maps a request path to an entry of the packaged-file table. The path is decoded into a key, and
 * the key is tried as it is and with two page suffixes before the main page is used. Keys are only
 * compared with the table, so ".." has no special meaning here.
 */
#include "assets/lookup.hpp"

#include <optional>

namespace tremora::assets {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Both hex digits must be present: "%4" at the end fails the whole decode.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    const char decoded = static_cast<char>(high * 16 + low);
    // An encoded NUL or separator would make a different key than the URL shows.
    if (decoded == '\0' || decoded == '/') return std::nullopt;
    // Decoding happens once: "%2541" gives "%41", not "A".
    out += decoded;
    i += 2;
  }
  return out;
}

}  // namespace

std::string request_key(std::string_view request_path) {
  // One bad escape drops the whole decoded text, so a key is never half decoded.
  std::string key = percent_decode(request_path).value_or(std::string(request_path));
  if (key.empty() || key.front() != '/') key.insert(key.begin(), '/');
  return key;
}

const Entry* resolve(const Table& table, std::string_view request_path) {
  const std::string key = request_key(request_path);
  // For "/about" this tries "/about", "/about.html" and "/about/index.html", in that order.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html"}) {
    if (const Entry* entry = table.find(candidate)) return entry;
  }
  return table.find("/index.html");
}

}  // namespace tremora::assets
