#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/host.hpp"
#include "platform/recent_notifications.hpp"
#include "util/glib_handles.hpp"

namespace tremora::platform::gtk {

// How long the notification daemon has to answer Notify before the page is
// told it failed: one that never answers must not hold the popup's result.
inline constexpr int kNotifyTimeoutMs = 5000;

// What every notification of the application carries.
struct NotificationLook {
  std::string app_name;       // g_get_application_name()
  std::string desktop_entry;  // the application id, the desktop entry's name
  std::string icon_path;      // empty when the icon could not be written out
};

// The page's text for a failed Notify call.
std::string notify_failure_text(const GError* error);

// Notify's parameters (floating): one "default" action, urgency 1 or 2, the
// desktop entry and the icon as hints, the daemon's own expiry.
GVariant* notify_parameters(const NotificationLook& look, const NotificationRequest& request);

// org.freedesktop.Notifications called directly rather than through
// GNotification, which never says whether a daemon took the notification.
class DesktopNotifications {
 public:
  // The user activated one of ours; its event id as the page sent it.
  using Activated = std::function<void(const std::string& event_id)>;

  // `bus` may be null (no session bus): every notification then fails.
  DesktopNotifications(GDBusConnection* bus, NotificationLook look, Activated on_activated);
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;
  ~DesktopNotifications();

  // Returns at once; `done` runs on this thread with the daemon's answer.
  void send(const NotificationRequest& request, NotifyDone done);

  struct State;

 private:
  static void on_notify_reply(GObject* source, GAsyncResult* result, gpointer data);
  static void on_signal(GDBusConnection* bus, const gchar* sender, const gchar* path, const gchar* interface,
                        const gchar* signal, GVariant* parameters, gpointer data);

  std::shared_ptr<State> state_;
};

}  // namespace tremora::platform::gtk
