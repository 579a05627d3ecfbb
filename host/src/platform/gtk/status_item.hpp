#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/host.hpp"

namespace tremora::platform::gtk {

// What the item looks like whatever the page says.
struct StatusItemLook {
  std::string id;         // the application id
  std::string title;      // the product name
  std::string icon_name;  // the themed icon for the normal state; empty when the theme has none
  std::string icon_path;  // the PNG the state pictures are drawn from; empty: no picture
};

// The panel's status item, spoken directly over D-Bus: an
// org.kde.StatusNotifierItem with a com.canonical.dbusmenu menu, registered
// with org.kde.StatusNotifierWatcher whenever one appears on the bus.
//
// Anyone on the session bus may call the menu, as anyone there may start
// `tremora --quit`: the menu does nothing a user's own program could not.
class StatusItem {
 public:
  enum class MenuAction { show, mute, unmute, quit };
  using ActionHandler = std::function<void(MenuAction)>;
  // Called when `available()` changes.
  using AvailabilityHandler = std::function<void(bool available)>;

  // `bus` may be null (no session bus): the item is then never available.
  StatusItem(GDBusConnection* bus, StatusItemLook look, ActionHandler on_action, AvailabilityHandler on_availability);
  StatusItem(const StatusItem&) = delete;
  StatusItem& operator=(const StatusItem&) = delete;
  ~StatusItem();

  void update(const StatusItemState& state);
  const StatusItemState& state() const;

  // A status item host shows our item: a watcher owns its name, says a host
  // is registered, and took our registration.
  bool available() const;

  // Asks the bus once, synchronously (at most a second): is a watcher with a
  // registered host there now? For deciding how to start, before the item
  // has registered.
  static bool host_present(GDBusConnection* bus);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace tremora::platform::gtk
