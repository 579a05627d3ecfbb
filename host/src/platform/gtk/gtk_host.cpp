#include "platform/gtk/gtk_host.hpp"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "assets/write_out.hpp"
#include "bridge/command_error.hpp"
#include "bridge/page_event.hpp"
#include "platform/gtk/gpu_policy.hpp"
#include "platform/gtk/quit_signals.hpp"
#include "util/allocator_trim.hpp"

namespace tremora::platform {

std::unique_ptr<Host> create_host() { return std::make_unique<gtk::GtkHost>(); }

namespace gtk {
namespace {

bool starts_with(const char* text, const char* prefix) {
  return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool is_app_url(const char* uri) { return starts_with(uri, kOrigin) && uri[std::strlen(kOrigin)] == '/'; }

// A page that dies this often in this long is not coming back by itself.
constexpr std::size_t kCrashLimit = 3;
constexpr gint64 kCrashWindowUs = 60 * G_USEC_PER_SEC;

std::string random_key() {
  unsigned char bytes[16];
  std::size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got < 0 && errno != EINTR) throw std::runtime_error("no random bytes for the bridge key");
    if (got > 0) filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (const unsigned char byte : bytes) {
    key += kHex[byte >> 4];
    key += kHex[byte & 0xf];
  }
  return key;
}

std::string storage_dir(const char* base, const std::string& app_id) {
  util::GCharPtr path(g_build_filename(base, app_id.c_str(), nullptr));
  return path.get();
}

// Where the build and the installation both put the web process's module:
// lib/tremora/web-process beside the executable's bin folder.
std::string web_process_extension_dir() {
  util::GCharPtr exe(g_file_read_link("/proc/self/exe", nullptr));
  if (!exe) return "";
  util::GCharPtr bin(g_path_get_dirname(exe.get()));
  util::GCharPtr dir(g_build_filename(bin.get(), "..", "lib", "tremora", "web-process", nullptr));
  return g_file_test(dir.get(), G_FILE_TEST_IS_DIR) ? dir.get() : "";
}

}  // namespace

GtkHost::GtkHost() : bridge_key_(random_key()) {}

GtkHost::~GtkHost() {
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
}

std::string GtkHost::transport_script() const {
  // Handler, postMessage and Reflect.apply are captured at document start, so
  // later code (or a frame reaching into this one) can neither swap them nor
  // read the key off a call.
  const std::string handler = std::string("window.webkit.messageHandlers.") + kMessageHandler;
  return "(function (handler, post, apply, key) { return function (request) {"
         " return apply(post, handler, [{ key: key, request: request }]); }; })(" +
         handler + ", " + handler + ".postMessage, Reflect.apply, \"" + bridge_key_ + "\")";
}

bool GtkHost::from_our_page(JSCValue* message, std::string& request) const {
  if (view_ == nullptr || !is_app_url(webkit_web_view_get_uri(view_)) || !jsc_value_is_object(message)) return false;
  auto key = util::adopt(jsc_value_object_get_property(message, "key"));
  auto text = util::adopt(jsc_value_object_get_property(message, "request"));
  if (!jsc_value_is_string(key.get()) || !jsc_value_is_string(text.get())) return false;
  util::GCharPtr key_text(jsc_value_to_string(key.get()));
  if (bridge_key_ != key_text.get()) return false;
  util::GCharPtr request_text(jsc_value_to_string(text.get()));
  request = request_text.get();
  return true;
}

int GtkHost::run_impl(const HostConfig& config, MessageHandler on_message) {
  config_ = &config;
  on_message_ = std::move(on_message);

  g_set_application_name(config.app_name.c_str());
  // One instance per session: a second start hands over to the first (no
  // display needed for that).
  if (const auto handed_over = hand_over_to_running_instance(config)) return *handed_over;
  // The desktop matches a window to its entry by WM_CLASS: both its parts
  // (program name and class) are the application id, the entry's name.
  g_set_prgname(config.app_id.c_str());
  if (!gtk_init_check(nullptr, nullptr)) {
    std::cerr << "tremora: fatal: cannot open the display (DISPLAY=" << (g_getenv("DISPLAY") ? g_getenv("DISPLAY") : "")
              << ")\n";
    return 1;
  }
  gdk_set_program_class(config.app_id.c_str());

  app_ = util::adopt(gtk_application_new(config.app_id.c_str(), static_cast<GApplicationFlags>(0)));
  g_signal_connect(app_.get(), "activate", G_CALLBACK(on_activate), this);
  // Exported on the bus with the application: `--quit` activates it.
  auto quit = util::adopt(g_simple_action_new("quit", nullptr));
  g_signal_connect(quit.get(), "activate", G_CALLBACK(on_quit_action), this);
  g_action_map_add_action(G_ACTION_MAP(app_.get()), G_ACTION(quit.get()));

  util::ErrorSlot error;
  if (!g_application_register(G_APPLICATION(app_.get()), nullptr, error.out())) {
    std::cerr << "tremora: fatal: cannot register the application: " << error.message() << "\n";
    return 1;
  }
  if (g_application_get_is_remote(G_APPLICATION(app_.get()))) {
    // Another start won the name since we asked: it shows its own window.
    std::cerr << "tremora: already running in this session\n";
    return 0;
  }

  // SIGTERM, SIGINT, SIGHUP and SIGQUIT close the window like the user would:
  // a clean exit 0.
  int status = 0;
  {
    const QuitSignals quit_signals([this] { close_window(); });
    char program[] = "tremora";
    char* argv[] = {program, nullptr};
    status = g_application_run(G_APPLICATION(app_.get()), 1, argv);
  }
  status_item_.reset();
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));
  return exit_status_ != 0 ? exit_status_ : status;
}

namespace {

enum class Answer { done, not_running, failed };

// Calls a method of the instance of `app_id` already on the session bus, at
// GApplication's own object path for the id. Synchronous: start-up waits for
// the answer anyway.
Answer call_running_instance(const std::string& app_id, const char* interface, const char* method,
                             GVariant* parameters) {
  util::Handle<GVariant, g_variant_unref> owned(g_variant_ref_sink(parameters));
  util::ErrorSlot error;
  auto bus = util::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, error.out()));
  if (!bus) {
    std::cerr << "tremora: no session bus: " << error.message() << "\n";
    return Answer::failed;
  }
  std::string path = "/" + app_id;
  std::replace(path.begin(), path.end(), '.', '/');
  std::replace(path.begin(), path.end(), '-', '_');
  util::Handle<GVariant, g_variant_unref> reply(
      g_dbus_connection_call_sync(bus.get(), app_id.c_str(), path.c_str(), interface, method, owned.get(), nullptr,
                                  G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, nullptr, error.out()));
  if (reply) return Answer::done;
  if (g_error_matches(*error.out(), G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
      g_error_matches(*error.out(), G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
    return Answer::not_running;
  }
  std::cerr << "tremora: the running Tremora did not answer: " << error.message() << "\n";
  return Answer::failed;
}

GVariant* no_platform_data() { return g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0); }

}  // namespace

std::optional<int> GtkHost::hand_over_to_running_instance(const HostConfig& config) {
  Answer answer = Answer::not_running;
  switch (config.launch) {
    case Launch::quit:
      answer = call_running_instance(
          config.app_id, "org.gtk.Actions", "Activate",
          g_variant_new("(s@av@a{sv})", "quit", g_variant_new_array(G_VARIANT_TYPE_VARIANT, nullptr, 0),
                        no_platform_data()));
      if (answer == Answer::not_running) std::cerr << "tremora: not running in this session\n";
      return answer == Answer::failed ? 1 : 0;
    case Launch::background:
      // An autostart while one runs leaves it as it is.
      answer = call_running_instance(config.app_id, "org.freedesktop.DBus.Peer", "Ping", nullptr);
      break;
    case Launch::shown:
      answer = call_running_instance(config.app_id, "org.freedesktop.Application", "Activate",
                                     g_variant_new("(@a{sv})", no_platform_data()));
      break;
  }
  if (answer != Answer::done) return std::nullopt;
  std::cerr << "tremora: already running in this session"
            << (config.launch == Launch::shown ? "; its window was brought to the front" : "") << "\n";
  return 0;
}

void GtkHost::fatal(const std::string& what) {
  std::cerr << "tremora: fatal: " << what << "\n";
  exit_status_ = 1;
  closing_ = true;
  if (app_) g_application_quit(G_APPLICATION(app_.get()));
}

void GtkHost::close_window() {
  closing_ = true;
  if (window_ != nullptr) gtk_widget_destroy(GTK_WIDGET(window_));  // the application ends with its last window
  else if (app_) g_application_quit(G_APPLICATION(app_.get()));
}

void GtkHost::on_activate(GApplication*, gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  // Again: another start of the application on this session.
  if (host->window_ != nullptr) {
    host->show_window();
    return;
  }
  host->create_window();
}

void GtkHost::on_quit_action(GSimpleAction*, GVariant*, gpointer self) { static_cast<GtkHost*>(self)->close_window(); }

gboolean GtkHost::on_window_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  // Hidden only where the user can find it again; otherwise the close quits.
  const bool hide = !host->closing_ && host->status_item_ && host->status_item_->available() &&
                    host->status_item_->state().hide_on_close;
  if (!hide) return FALSE;
  gtk_widget_hide(GTK_WIDGET(host->window_));
  host->send_page_event(bridge::kWindowHidden, nlohmann::json::object());
  return TRUE;
}

void GtkHost::show_window() {
  if (window_ == nullptr || closing_) return;
  gtk_window_deiconify(window_);
  gtk_window_present_with_time(window_, GDK_CURRENT_TIME);
}

void GtkHost::send_page_event(const char* name, const nlohmann::json& detail) {
  if (view_ == nullptr) return;
  const std::string script = bridge::page_event_script(name, detail);
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void GtkHost::on_status_item_action(StatusItem::MenuAction action) {
  switch (action) {
    case StatusItem::MenuAction::show:
      show_window();
      break;
    case StatusItem::MenuAction::mute:
    case StatusItem::MenuAction::unmute:
      send_page_event(bridge::kStatusItemAction,
                      {{"action", action == StatusItem::MenuAction::mute ? "mute" : "unmute"}});
      break;
    case StatusItem::MenuAction::quit:
      close_window();
      break;
  }
}

void GtkHost::on_status_item_availability(bool available) {
  if (!available && window_ != nullptr && !gtk_widget_get_visible(GTK_WIDGET(window_))) show_window();
}

void GtkHost::on_window_destroy(GtkWidget*, gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  host->closing_ = true;
  host->window_ = nullptr;
  host->view_ = nullptr;
}

// Written to the cache directory: notification daemons and the window
// manager take an icon by file. Without it both just go without.
void GtkHost::load_icon() {
  static constexpr const char* kIconKey = "/tremora.png";
  if (config_->host_files == nullptr || config_->host_files->find(kIconKey) == nullptr) return;
  const std::string path = storage_dir(g_get_user_cache_dir(), config_->app_id) + kIconKey;
  try {
    assets::write_out(*config_->host_files, kIconKey, path);
  } catch (const std::exception& error) {
    std::cerr << "tremora: no icon: " << error.what() << "\n";
    return;
  }
  icon_path_ = path;
  gtk_window_set_default_icon_from_file(path.c_str(), nullptr);
}

void GtkHost::on_notification_activated(const std::string& event_id) {
  if (window_ == nullptr || closing_) return;
  show_window();
  send_page_event(bridge::kNotificationActivated,
                  {{"eventId", event_id.empty() ? nlohmann::json(nullptr) : nlohmann::json(event_id)}});
}

void GtkHost::create_window() {
  const HostConfig& config = *config_;
  load_icon();
  // The application's own connection: registered before "activate", it is
  // null only without a session bus.
  notifications_ = std::make_unique<DesktopNotifications>(
      g_application_get_dbus_connection(G_APPLICATION(app_.get())),
      NotificationLook{config.app_name, config.app_id, icon_path_},
      [this](const std::string& event_id) { on_notification_activated(event_id); });
  GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(app_.get()));
  // The themed name only where the theme has it (installed); the pictures always.
  const bool themed = gtk_icon_theme_has_icon(gtk_icon_theme_get_default(), config.app_id.c_str());
  status_item_ = std::make_unique<StatusItem>(
      bus, StatusItemLook{config.app_id, config.app_name, themed ? config.app_id : "", icon_path_},
      [this](StatusItem::MenuAction action) { on_status_item_action(action); },
      [this](bool available) { on_status_item_availability(available); });

  // Persistent per-user storage: localStorage must survive restarts.
  const std::string data_dir = storage_dir(g_get_user_data_dir(), config.app_id);
  const std::string cache_dir = storage_dir(g_get_user_cache_dir(), config.app_id);
  auto manager = util::adopt(webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                             "base-cache-directory", cache_dir.c_str(), nullptr));
  context_ = util::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
  if (!context_) {
    fatal("cannot create the web view's context");
    return;
  }
  // Speech WAVs and packed files pass through the host in bursts too; its
  // whole heap is about 10 MB, so a few free ones are already a storm's.
  util::start_giving_back_free_pages(std::size_t{4} << 20);
  // Without the module the web process works the same, only holds more memory after a storm.
  const std::string web_process_dir = web_process_extension_dir();
  if (!web_process_dir.empty()) {
    webkit_web_context_set_web_extensions_directory(context_.get(), web_process_dir.c_str());
  }
  webkit_web_context_register_uri_scheme(context_.get(), kScheme, on_uri_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  auto content = util::adopt(webkit_user_content_manager_new());
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), kMessageHandler,
                                                                              nullptr)) {
    fatal("cannot register the command bridge");
    return;
  }
  const std::string signal = std::string("script-message-with-reply-received::") + kMessageHandler;
  g_signal_connect(content.get(), signal.c_str(), G_CALLBACK(on_script_message), this);
  content_ = util::adopt(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content.get())));
  install_start_script("");

  auto settings = util::adopt(webkit_settings_new());
  g_object_set(settings.get(),
               // The page console on stdout is the tests' oracle and the only log.
               "enable-write-console-messages-to-stdout", TRUE,
               // Alarms must sound when data arrives, before any click.
               "media-playback-requires-user-gesture", FALSE, "javascript-can-open-windows-automatically", FALSE,
               "enable-developer-extras", FALSE, nullptr);
  // Software GL: idle CPU, start-up time and memory all fall without compositing.
  if (!use_gpu_compositing(probe_gpu())) {
    g_object_set(settings.get(), "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER, nullptr);
  }
  auto policies = util::adopt(webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));

  auto* view = static_cast<WebKitWebView*>(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                                        "user-content-manager", content.get(), "settings",
                                                        settings.get(), "website-policies", policies.get(), nullptr));
  if (view == nullptr) {
    fatal("cannot create the web view");
    return;
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);

  // No position is set: the window manager places it.
  window_ = GTK_WINDOW(gtk_application_window_new(app_.get()));
  gtk_window_set_title(window_, config.window.title.c_str());
  gtk_window_set_default_size(window_, config.window.width, config.window.height);
  set_min_size_impl(config.window.min_width, config.window.min_height);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view));
  g_signal_connect(window_, "destroy", G_CALLBACK(on_window_destroy), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_window_delete), this);
  view_ = view;
  paint_ground(config.window.ground);
  gtk_widget_show_all(GTK_WIDGET(view));
  gtk_widget_grab_focus(GTK_WIDGET(view));
  // In the background: out of sight where a status item leads back to it,
  // else minimised so the task bar does.
  const bool background = config.launch == Launch::background;
  if (!background || !StatusItem::host_present(bus)) {
    if (background) gtk_window_iconify(window_);
    gtk_widget_show(GTK_WIDGET(window_));
  }

  const std::string start = std::string(kOrigin) + config.start_path;
  webkit_web_view_load_uri(view, start.c_str());
}

// Until the web process has painted, the view draws nothing and the window's
// own theme colour (near white) shows through: both get the ground instead.
void GtkHost::paint_ground(const std::string& colour) {
  GdkRGBA ground;
  if (!gdk_rgba_parse(&ground, colour.c_str())) return;
  webkit_web_view_set_background_color(view_, &ground);
  auto css = util::adopt(gtk_css_provider_new());
  const std::string rule = "window { background-color: " + colour + "; }";
  if (!gtk_css_provider_load_from_data(css.get(), rule.c_str(), -1, nullptr)) return;
  gtk_style_context_add_provider(gtk_widget_get_style_context(GTK_WIDGET(window_)), GTK_STYLE_PROVIDER(css.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void GtkHost::install_start_script(const std::string& prefix) {
  webkit_user_content_manager_remove_all_scripts(content_.get());
  const std::string source = prefix + config_->start_script;
  const util::Handle<WebKitUserScript, webkit_user_script_unref> script(
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  webkit_user_content_manager_add_script(content_.get(), script.get());
  restart_script_ = !prefix.empty();
}

void GtkHost::restart_page(const char* what) {
  const gint64 now = g_get_monotonic_time();
  crashes_.erase(
      std::remove_if(crashes_.begin(), crashes_.end(), [now](gint64 at) { return now - at > kCrashWindowUs; }),
      crashes_.end());
  crashes_.push_back(now);
  if (crashes_.size() >= kCrashLimit) {
    fatal(std::string(what) + " (" + std::to_string(crashes_.size()) + " times within " +
          std::to_string(kCrashWindowUs / G_USEC_PER_SEC) + " s)");
    return;
  }
  std::cerr << "tremora: " << what << "; loading the page again\n";
  // The page rebuilds its state from the services; it only needs to know it
  // was restarted, to tell the user.
  install_start_script(
      "window.__TREMORA_PAGE_RESTART__ = Object.freeze({ restarts: " + std::to_string(crashes_.size()) + " });\n");
  // Not from inside WebKit's own notification.
  g_idle_add(load_start_page, this);
}

gboolean GtkHost::load_start_page(gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  if (host->view_ != nullptr && !host->closing_) {
    const std::string start = std::string(kOrigin) + host->config_->start_path;
    webkit_web_view_load_uri(host->view_, start.c_str());
  }
  return G_SOURCE_REMOVE;
}

namespace {

// Keeps one page request's reply channel alive until the command answers.
class PendingReply {
 public:
  PendingReply(JSCContext* context, WebKitScriptMessageReply* reply)
      : context_(JSC_CONTEXT(g_object_ref(context))), reply_(webkit_script_message_reply_ref(reply)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }

  void send(const std::string& answer) {
    auto value = util::adopt(jsc_value_new_string(context_, answer.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  JSCContext* context_;
  WebKitScriptMessageReply* reply_;
};

}  // namespace

gboolean GtkHost::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  std::string request;
  if (!host->from_our_page(value, request)) {
    // A subframe (srcdoc or not) or a document other than our page: no command runs.
    webkit_script_message_reply_return_error_message(reply, "refused: only the application's page may call the host");
    return TRUE;
  }
  // Commands run here, on the window thread, in arrival order; slow ones
  // (speech) answer later through the kept reply, from this thread too.
  auto pending = std::make_shared<PendingReply>(jsc_value_get_context(value), reply);
  host->on_message_(request, [pending](const std::string& answer) { pending->send(answer); });
  return TRUE;
}

gboolean GtkHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The window only ever shows the packaged page: no second window, no
  // outside site, no dropped file:// document.
  const bool inside = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
                      (is_app_url(uri) || g_strcmp0(uri, "about:blank") == 0 || g_strcmp0(uri, "about:srcdoc") == 0);
  if (inside) webkit_policy_decision_use(decision);
  else webkit_policy_decision_ignore(decision);
  return TRUE;
}

void GtkHost::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  if (event != WEBKIT_LOAD_FINISHED) return;
  host->page_loaded_ = true;
  // The notice is for the restarted page only, not for later loads.
  if (host->restart_script_) host->install_start_script("");
}

gboolean GtkHost::on_load_failed(WebKitWebView*, WebKitLoadEvent, const gchar* uri, GError* error, gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  // A navigation our policy refused (a file dropped early, a stray link) or one
  // cancelled by a newer load says nothing about the start page.
  const bool not_ours =
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED);
  if (!not_ours && !host->page_loaded_ && !host->closing_) {
    host->fatal(std::string("cannot load the start page ") + (uri ? uri : "") + ": " + error->message);
  }
  return TRUE;  // never show WebKit's error page
}

void GtkHost::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* host = static_cast<GtkHost*>(self);
  if (host->closing_) return;
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      host->restart_page("the web process crashed");
      break;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      host->restart_page("the web process exceeded its memory limit");
      break;
    default:
      host->restart_page("the web process was terminated");
      break;
  }
}

void GtkHost::on_uri_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  serve_packaged_file(request, *static_cast<GtkHost*>(self)->config_->files);
}

void GtkHost::set_size_impl(int width, int height) {
  if (window_ == nullptr) throw bridge::CommandError("the window is closed");
  // Asynchronous: the page sees the new size with its next resize event.
  gtk_window_resize(window_, width, height);
}

void GtkHost::set_min_size_impl(int width, int height) {
  if (window_ == nullptr) throw bridge::CommandError("the window is closed");
  GdkGeometry geometry{};
  geometry.min_width = width;
  geometry.min_height = height;
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
}

void GtkHost::notify_impl(const NotificationRequest& request, NotifyDone done) {
  if (!notifications_) throw bridge::CommandError("the window is closed");
  notifications_->send(request, std::move(done));
}

void GtkHost::run_child_impl(const ChildProcess& child, ChildDone done) { start_child(child, std::move(done)); }

void GtkHost::set_status_item_impl(const StatusItemState& state) {
  if (!status_item_) throw bridge::CommandError("the window is closed");
  status_item_->update(state);
}

void GtkHost::open_url_impl(const std::string& url) { launch_default_handler(url); }

}  // namespace gtk
}  // namespace tremora::platform
