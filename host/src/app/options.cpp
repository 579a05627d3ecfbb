/*
 * Parses the arguments into one Command and builds the version and help texts. A single table ties
 * each endpoint option to its field, its schemes and its help line, so parsing and help cannot
 * drift apart. Parsing goes from left to right and checks each URL with endpoint_url_problem
 * before storing it. A new endpoint option needs a row here and a member in Endpoints.
 */
#include "app/options.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/endpoint_url.hpp"

namespace tremora::app {
namespace {

struct EndpointOption {
  std::string_view name;
  // A pointer to member, so the same row can write into a run's endpoints and read the default for
  // the help text.
  std::string Endpoints::*field;
  std::array<std::string_view, 2> schemes;
  std::string_view help;
};

const std::array<EndpointOption, 5> kEndpointOptions{{
    {"--p2pquake-api", &Endpoints::p2pquake_api, {"http", "https"}, "P2PQuake REST base"},
    {"--p2pquake-ws", &Endpoints::p2pquake_ws, {"ws", "wss"}, "P2PQuake WebSocket URL"},
    {"--usgs", &Endpoints::usgs, {"http", "https"}, "USGS base"},
    {"--geocoder", &Endpoints::geocoder, {"http", "https"}, "Nominatim-compatible geocoder base"},
    {"--tiles", &Endpoints::tiles, {"http", "https"}, "map tile URL template"},
}};

// The result points into the constant table and stays valid for the whole run; null means the name
// is unknown.
const EndpointOption* find_option(std::string_view name) {
  for (const auto& option : kEndpointOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

}  // namespace

Command parse_command_line(const std::vector<std::string>& args) {
  RunRequest run;
  bool quit = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Version, help and errors return at once, so the first one met wins: "--help --bogus" shows
    // help, while "--bogus --help" is a usage error.
    if (arg == "--version") return VersionRequest{};
    if (arg == "--help" || arg == "-h") return HelpRequest{};
    if (arg == "--background") {
      run.background = true;
      continue;
    }
    if (arg == "--quit") {
      quit = true;
      continue;
    }

    const auto equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const EndpointOption* option = arg.rfind("--", 0) == 0 ? find_option(name) : nullptr;
    if (option == nullptr) {
      // The flags above match only as whole arguments, so "--version=1" ends up here as an unknown
      // option.
      if (arg.rfind("-", 0) == 0) return UsageError{"unknown option: " + name};
      return UsageError{"unexpected argument: " + arg};
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, and the index moves past it. In "--usgs
      // --quit" the value is "--quit", which the URL check refuses for having no scheme.
      value = args[++i];
    } else {
      return UsageError{name + " needs a URL"};
    }
    if (const auto problem = endpoint_url_problem(value, {option->schemes.begin(), option->schemes.end()})) {
      return UsageError{name + ": \"" + value + "\" is not a " + std::string(option->schemes[0]) + ":// or " +
                        std::string(option->schemes[1]) + ":// URL the page can use: it " + *problem};
    }
    // When an option is repeated, the last value stays.
    run.endpoints.*(option->field) = value;
  }
  // Decided only after the loop, so a bad argument beside --quit is still a usage error. Quit
  // overrides --background and any endpoints.
  if (quit) return QuitRequest{};
  return run;
}

std::string version_text() { return std::string(kProductName) + " " + kVersion; }

std::string help_text() {
  const Endpoints defaults;
  std::string text = "Usage: tremora [OPTION...]\n"
                     "Watches Japanese earthquake and tsunami bulletins.\n\n"
                     "Service endpoints (--name URL or --name=URL):\n";
  for (const auto& option : kEndpointOptions) {
    std::string line = "  " + std::string(option.name) + " URL";
    // Pads to column 24, where the help text starts: "  --p2pquake-api URL" has 20 characters and
    // gets 4 spaces. A longer name still gets one space.
    line.resize(std::max<std::size_t>(line.size() + 1, 24), ' ');
    text +=
        line + std::string(option.help) + "\n" + std::string(24, ' ') + "(default " + defaults.*(option.field) + ")\n";
  }
  text += "\n  --background          start with the window hidden in the panel's status area (minimised\n"
          "                        when the desktop has none); the login autostart entry uses it\n"
          "  --quit                end the Tremora running in this session and exit\n"
          "  --help, -h            show this help and exit\n"
          "  --version             print the version and exit\n";
  text += "\nOnly one Tremora runs per session: starting it again brings the running\n"
          "window to the front. Closing the window hides it while the desktop shows\n"
          "status items (Tremora keeps watching; quit from the item's menu, 終了, or\n"
          "with --quit; the settings drawer can turn the hiding off); without one,\n"
          "closing the window quits.\n";
  const std::string id = kAppId;
  text += "\nSettings are kept in the web view's storage, $XDG_DATA_HOME/" + id + "\n(~/.local/share/" + id +
          " when XDG_DATA_HOME is unset). To reset them, quit\nTremora and delete that folder.\n";
  return text;
}

}  // namespace tremora::app
