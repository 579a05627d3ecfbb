#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/notifications.hpp"
#include "platform/gtk/status_item.hpp"
#include "platform/host.hpp"
#include "util/glib_handles.hpp"

namespace tremora::platform::gtk {

// The page's private origin. Secure and CORS-enabled; never "local", which
// would block module scripts.
inline constexpr const char* kScheme = "tremora";
inline constexpr const char* kOrigin = "tremora://app";

// Name of the script message handler the transport posts to.
inline constexpr const char* kMessageHandler = "tremora";

// GTK 3 + WebKitGTK 4.1 backend.
class GtkHost final : public Host {
 public:
  GtkHost();
  ~GtkHost() override;

  std::string transport_script() const override;

 protected:
  int run_impl(const HostConfig& config, MessageHandler on_message) override;
  void set_size_impl(int width, int height) override;
  void set_min_size_impl(int width, int height) override;
  void notify_impl(const NotificationRequest& request, NotifyDone done) override;
  void open_url_impl(const std::string& url) override;
  void run_child_impl(const ChildProcess& child, ChildDone done) override;
  void set_status_item_impl(const StatusItemState& state) override;

 private:
  // Ends the process with a message naming the failure and status 1.
  void fatal(const std::string& what);
  void close_window();
  void create_window();
  void load_icon();
  // One of our notifications was activated: the window to the front, and the
  // page told which event it announced.
  void on_notification_activated(const std::string& event_id);
  // Deiconified, shown if hidden, and brought to the front.
  void show_window();
  void on_status_item_action(StatusItem::MenuAction action);
  // The status item came or went: a hidden window must not stay out of reach.
  void on_status_item_availability(bool available);
  // Hands the page one event (see bridge/page_event.hpp).
  void send_page_event(const char* name, const nlohmann::json& detail);
  // When an instance already runs on the session bus: hands this start over
  // to it (raise, leave be, or quit) and returns the exit status.
  static std::optional<int> hand_over_to_running_instance(const HostConfig& config);

  static void on_activate(GApplication* app, gpointer self);
  static void on_window_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_window_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_quit_action(GSimpleAction* action, GVariant* parameter, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager* manager, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, const gchar* uri, GError* error,
                                 gpointer self);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer self);
  static void on_uri_scheme_request(WebKitURISchemeRequest* request, gpointer self);

  // The start script, after `prefix` (what the page is told about a restart).
  void install_start_script(const std::string& prefix);
  void paint_ground(const std::string& colour);
  // A new web process for the page, unless it keeps crashing.
  void restart_page(const char* what);
  static gboolean load_start_page(gpointer self);

  // Whether a bridge message came from our page's top frame: only the start
  // script, injected there alone, knows the key; subframes post without it.
  bool from_our_page(JSCValue* message, std::string& request) const;

  const HostConfig* config_ = nullptr;
  const std::string bridge_key_;  // random per process
  MessageHandler on_message_;
  util::GObjectPtr<GtkApplication> app_;
  util::GObjectPtr<WebKitWebContext> context_;
  std::string icon_path_;  // empty when the icon could not be written out
  std::unique_ptr<DesktopNotifications> notifications_;
  std::unique_ptr<StatusItem> status_item_;
  GtkWindow* window_ = nullptr;    // owned by GTK; null once destroyed
  WebKitWebView* view_ = nullptr;  // inside window_
  util::GObjectPtr<WebKitUserContentManager> content_;
  std::vector<gint64> crashes_;  // monotonic times of recent web process ends
  bool restart_script_ = false;  // the start script carries the restart notice
  bool page_loaded_ = false;
  bool closing_ = false;
  int exit_status_ = 0;
};

// Answers one request on the private scheme from the packaged-file table.
void serve_packaged_file(WebKitURISchemeRequest* request, const assets::Table& files);

// Runs a child process on the thread-default main context (see Host::run_child).
void start_child(const ChildProcess& child, ChildDone done);

// Opens a URL with the desktop's default handler; throws bridge::CommandError.
void launch_default_handler(const std::string& url);

}  // namespace tremora::platform::gtk
