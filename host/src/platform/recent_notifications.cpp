/*
 * Keeps pairs of id and event id in a bounded queue, where remembering an id again makes it the
 * newest.
 */
#include "platform/recent_notifications.hpp"

#include <algorithm>

namespace tremora::platform {

// At least 1: with 0, `remember` would pop from an empty deque.
RecentNotifications::RecentNotifications(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {}

void RecentNotifications::remember(std::uint32_t id, std::string event_id) {
  // Dropping the old entry first means a reused id in a full queue pushes out no other
  // notification.
  forget(id);
  if (entries_.size() == capacity_) entries_.pop_front();
  entries_.emplace_back(id, std::move(event_id));
}

std::optional<std::string> RecentNotifications::find(std::uint32_t id) const {
  const auto it = std::find_if(entries_.begin(), entries_.end(), [id](const auto& entry) { return entry.first == id; });
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

void RecentNotifications::forget(std::uint32_t id) {
  entries_.erase(
      std::remove_if(entries_.begin(), entries_.end(), [id](const auto& entry) { return entry.first == id; }),
      entries_.end());
}

}  // namespace tremora::platform
