/*
 * Checks the arguments of a window or desktop request, then passes them to the backend's matching
 * *_impl method, so a backend can rely on the limits kept here. Sizes, URLs and texts out of
 * bounds throw bridge::CommandError, while a missing callback, file table, program or time limit
 * throws std::invalid_argument. Either way the throw comes before the backend is called.
 */
#include "platform/host.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

#include "bridge/command_error.hpp"

namespace tremora::platform {
namespace {

// X11 cannot make a window larger than this in either direction.
constexpr long long kMaxWindowSide = 32767;

// The range test runs on the long long values before the casts, so a huge number is refused rather
// than wrapped into a plausible int: 32767 passes, 0 and 32768 throw.
std::pair<int, int> checked_size(long long width, long long height) {
  if (width < 1 || height < 1 || width > kMaxWindowSide || height > kMaxWindowSide) {
    throw bridge::CommandError("window size " + std::to_string(width) + "x" + std::to_string(height) +
                               " is out of range");
  }
  return {static_cast<int>(width), static_cast<int>(height)};
}

bool is_openable_url(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  static const std::array<std::string_view, 4> allowed{"http", "https", "mailto", "tel"};
  if (std::find(allowed.begin(), allowed.end(), scheme) == allowed.end()) return false;
  // Control characters and spaces never belong in a URL handed to another program.
  return std::none_of(url.begin(), url.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7f;
  });
}

}  // namespace

int Host::run(const HostConfig& config, MessageHandler on_message) {
  if (config.files == nullptr || !on_message)
    throw std::invalid_argument("the host needs a file table and a message handler");
  return run_impl(config, std::move(on_message));
}

void Host::set_size(long long width, long long height) {
  const auto [w, h] = checked_size(width, height);
  set_size_impl(w, h);
}

void Host::set_min_size(long long width, long long height) {
  const auto [w, h] = checked_size(width, height);
  set_min_size_impl(w, h);
}

void Host::notify(const NotificationRequest& request, NotifyDone done) {
  if (!done) throw std::invalid_argument("a notification needs a completion");
  if (request.event_id.size() > kMaxEventIdBytes) {
    throw bridge::CommandError("event id longer than " + std::to_string(kMaxEventIdBytes) + " bytes");
  }
  notify_impl(request, std::move(done));
}

void Host::run_child(const ChildProcess& child, ChildDone done) {
  if (child.argv.empty() || child.argv.front().empty() || child.time_limit.count() <= 0 || !done) {
    throw std::invalid_argument("a child needs a program, a time limit and a completion");
  }
  run_child_impl(child, std::move(done));
}

void Host::open_url(const std::string& url) {
  if (!is_openable_url(url)) throw bridge::CommandError("refusing to open " + url);
  open_url_impl(url);
}

void Host::set_status_item(const StatusItemState& state) {
  // The limit counts bytes, not characters: a title of 341 three-byte characters takes 1023 and
  // passes, 342 take 1026 and throw. The body may be empty.
  if (state.title.empty() || state.title.size() > kMaxStatusTextBytes || state.body.size() > kMaxStatusTextBytes) {
    throw bridge::CommandError("a status item needs a title, and texts of at most " +
                               std::to_string(kMaxStatusTextBytes) + " bytes");
  }
  set_status_item_impl(state);
}

}  // namespace tremora::platform
