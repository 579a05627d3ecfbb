// The command line: NUL-separated arguments. Whatever is accepted is a URL the
// page can use, and each endpoint is its default or one of the given values.
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/endpoint_url.hpp"
#include "app/options.hpp"

// Only an accepted run is judged: a quit, version, help or usage-error result ends the run early
// with 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremora::app;
  // Starting with one empty string keeps args.back() valid. Each NUL opens a further argument, so
  // two NULs give three, and empty input gives one empty argument.
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) args.emplace_back();
    else args.back() += static_cast<char>(data[i]);
  }
  const Command command = parse_command_line(args);
  const auto* run = std::get_if<RunRequest>(&command);
  if (run == nullptr) return 0;
  const Endpoints defaults;
  // Matches a whole argument (`--usgs URL`) or the tail right after a "=" (`--usgs=URL`). The size
  // test runs first, so the index of the character before the tail cannot wrap below zero.
  const auto given = [&](const std::string& value) {
    for (const auto& arg : args) {
      if (arg == value ||
          (arg.size() > value.size() && arg.compare(arg.size() - value.size(), value.size(), value) == 0 &&
           arg[arg.size() - value.size() - 1] == '=')) {
        return true;
      }
    }
    return false;
  };
  // Rows pair with default_values by index, so both lists must keep the same order.
  const std::pair<const std::string*, std::vector<std::string_view>> fields[] = {
      {&run->endpoints.p2pquake_api, {"http", "https"}},
      {&run->endpoints.p2pquake_ws, {"ws", "wss"}},
      {&run->endpoints.usgs, {"http", "https"}},
      {&run->endpoints.geocoder, {"http", "https"}},
      {&run->endpoints.tiles, {"http", "https"}}};
  const std::string* default_values[] = {&defaults.p2pquake_api, &defaults.p2pquake_ws, &defaults.usgs,
                                         &defaults.geocoder, &defaults.tiles};
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    const std::string& value = *fields[i].first;
    // An untouched default is not checked against the arguments.
    if (value == *default_values[i]) continue;
    if (!given(value) || endpoint_url_problem(value, fields[i].second)) std::abort();
  }
  return 0;
}
