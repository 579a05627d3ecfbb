#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tremora::bridge {

// JavaScript that hands the page one event from the host: page_host.js
// dispatches it on window as the DOM CustomEvent "tremora:<name>" with
// `detail`. A page that is not (yet) ours ignores it.
std::string page_event_script(std::string_view name, const nlohmann::json& detail);

// The event the page gets when the user activates one of its notifications:
// detail {"eventId": <the id it was sent with, or null>}.
inline constexpr const char* kNotificationActivated = "notification-activated";

// The user chose a mute entry of the status item's menu: detail {"action":
// "mute"} or {"action": "unmute"}, as the menu offered it.
inline constexpr const char* kStatusItemAction = "status-item-action";

// Closing the window hid it (a status item host is present): detail {}.
inline constexpr const char* kWindowHidden = "window-hidden";

}  // namespace tremora::bridge
