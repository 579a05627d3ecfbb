#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>

namespace tremora::platform {

// Our notifications still on the desktop: the desktop's id for each and the
// page's event id it announced. Bounded, oldest out first, so a desktop that
// never reports a notification closed cannot make it grow.
class RecentNotifications {
 public:
  static constexpr std::size_t kDefaultCapacity = 64;

  explicit RecentNotifications(std::size_t capacity = kDefaultCapacity);

  // A desktop may reuse an id once its notification is gone: the newest wins.
  void remember(std::uint32_t id, std::string event_id);
  // The event id when `id` is one of ours, otherwise nothing.
  std::optional<std::string> find(std::uint32_t id) const;
  void forget(std::uint32_t id);
  std::size_t size() const { return entries_.size(); }

 private:
  std::size_t capacity_;
  std::deque<std::pair<std::uint32_t, std::string>> entries_;  // oldest first
};

}  // namespace tremora::platform
