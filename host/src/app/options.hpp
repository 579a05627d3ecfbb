#pragma once

#include <string>
#include <variant>
#include <vector>

namespace tremora::app {

inline constexpr const char* kProductName = "Tremora";
inline constexpr const char* kAppId = TREMORA_APP_ID;
inline constexpr const char* kVersion = TREMORA_VERSION;

// Outside services; the page reads them as window.__TREMORA_ENDPOINTS__.
struct Endpoints {
  std::string p2pquake_api = "https://api.p2pquake.net";
  std::string p2pquake_ws = "wss://api.p2pquake.net/v2/ws";
  std::string usgs = "https://earthquake.usgs.gov";
  std::string geocoder = "https://nominatim.openstreetmap.org";
  std::string tiles = "https://{s}.basemaps.cartocdn.com/dark_all/{z}/{x}/{y}{r}.png";
};

struct RunRequest {
  Endpoints endpoints;
  bool background = false;  // --background: start out of sight
};
// --quit: end the instance running on this session.
struct QuitRequest {};
struct VersionRequest {};
struct HelpRequest {};
struct UsageError {
  std::string message;
};

using Command = std::variant<RunRequest, QuitRequest, VersionRequest, HelpRequest, UsageError>;

// Reads the command line (argv[0] excluded). Options take `--name URL` or
// `--name=URL`.
Command parse_command_line(const std::vector<std::string>& args);

std::string version_text();  // "Tremora 0.2.0"
std::string help_text();

}  // namespace tremora::app
