#include "app/options.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace tremora::app {
namespace {

struct EndpointOption {
  std::string_view name;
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

// scheme "://" host...; nothing that could not be a URL (spaces, controls).
bool has_scheme_and_host(std::string_view url, const std::array<std::string_view, 2>& schemes) {
  const auto separator = url.find("://");
  if (separator == std::string_view::npos) return false;
  std::string scheme(url.substr(0, separator));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (std::find(schemes.begin(), schemes.end(), scheme) == schemes.end()) return false;
  const auto rest = url.substr(separator + 3);
  if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return false;
  return std::none_of(url.begin(), url.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

const EndpointOption* find_option(std::string_view name) {
  for (const auto& option : kEndpointOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

}  // namespace

Command parse_command_line(const std::vector<std::string>& args) {
  RunRequest run;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--version") return VersionRequest{};
    if (arg == "--help" || arg == "-h") return HelpRequest{};

    const auto equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const EndpointOption* option = arg.rfind("--", 0) == 0 ? find_option(name) : nullptr;
    if (option == nullptr) {
      if (arg.rfind("-", 0) == 0) return UsageError{"unknown option: " + name};
      return UsageError{"unexpected argument: " + arg};
    }
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      return UsageError{name + " needs a URL"};
    }
    if (!has_scheme_and_host(value, option->schemes)) {
      return UsageError{name + ": \"" + value + "\" is not a " + std::string(option->schemes[0]) + ":// or " +
                        std::string(option->schemes[1]) + ":// URL"};
    }
    run.endpoints.*(option->field) = value;
  }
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
    line.resize(std::max<std::size_t>(line.size() + 1, 24), ' ');
    text +=
        line + std::string(option.help) + "\n" + std::string(24, ' ') + "(default " + defaults.*(option.field) + ")\n";
  }
  text += "\n  --help, -h            show this help and exit\n"
          "  --version             print the version and exit\n";
  return text;
}

}  // namespace tremora::app
