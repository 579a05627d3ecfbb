#include "platform/gtk/gtk_host.hpp"

namespace tremora::platform::gtk {

// GNotification rather than libnotify: no extra library, and like Windows
// toasts it is fire-and-forget. It is sent under g_get_application_name();
// on org.freedesktop.Notifications the priority becomes the "urgency" hint
// (URGENT -> 2 "critical", NORMAL -> 1).
void send_notification(GApplication* app, const std::string& title, const std::string& body, Urgency urgency,
                       GIcon* icon) {
  auto notification = util::adopt(g_notification_new(title.c_str()));
  g_notification_set_body(notification.get(), body.c_str());
  g_notification_set_priority(notification.get(), urgency == Urgency::critical ? G_NOTIFICATION_PRIORITY_URGENT
                                                                               : G_NOTIFICATION_PRIORITY_NORMAL);
  if (icon != nullptr) g_notification_set_icon(notification.get(), icon);
  // No id: every notification is a new one rather than replacing the last.
  g_application_send_notification(app, nullptr, notification.get());
}

}  // namespace tremora::platform::gtk
