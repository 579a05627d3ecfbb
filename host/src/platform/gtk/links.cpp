/*
 * Launches through GIO and turns its GError into a C++ exception.
 */
#include "bridge/command_error.hpp"
#include "platform/gtk/gtk_host.hpp"

namespace tremora::platform::gtk {

void launch_default_handler(const std::string& url) {
  util::ErrorSlot error;
  // Null launch context: no display or startup-notification details go along.
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, error.out())) {
    throw bridge::CommandError(error.message());
  }
}

}  // namespace tremora::platform::gtk
