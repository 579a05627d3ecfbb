#include "platform/gtk/gtk_host.hpp"

namespace tremora::platform::gtk {

// GNotification rather than libnotify: no extra library, and like Windows
// toasts it is fire-and-forget. It is sent under g_get_application_name().
void send_notification(GApplication* app, const std::string& title, const std::string& body) {
  auto notification = util::adopt(g_notification_new(title.c_str()));
  g_notification_set_body(notification.get(), body.c_str());
  // No id: every notification is a new one rather than replacing the last.
  g_application_send_notification(app, nullptr, notification.get());
}

}  // namespace tremora::platform::gtk
