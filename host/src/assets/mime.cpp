/*
 * Picks a content type by comparing the lower-cased text after the last dot of the file name with
 * a fixed table. Anything not found there is reported as plain bytes, application/octet-stream.
 */
#include "assets/mime.hpp"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace tremora::assets {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"ico", "image/x-icon"},
    {"json", "application/json"},
    {"geojson", "application/geo+json"},
    {"map", "application/json"},
    {"txt", "text/plain"},
    {"wasm", "application/wasm"},
    {"woff2", "font/woff2"},
    {"woff", "font/woff"},
}};

}  // namespace

std::string_view content_type_for(std::string_view path) noexcept {
  // Cutting at the last slash keeps a dot in a folder name from counting: "/v1.2/readme" has no
  // extension.
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.rfind('.');
  // A name ending in a dot has no extension either.
  if (dot == std::string_view::npos || dot + 1 == name.size()) return "application/octet-stream";
  std::string extension(name.substr(dot + 1));
  // The cast matters because tolower is undefined for negative values other than EOF.
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [ext, type] : kTypes) {
    if (ext == extension) return type;
  }
  return "application/octet-stream";
}

}  // namespace tremora::assets
