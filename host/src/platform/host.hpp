#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/table.hpp"

namespace tremora::platform {

struct WindowConfig {
  std::string title;
  int width;
  int height;
  int min_width;
  int min_height;
  // What the view shows until the page paints (a CSS colour); the default is
  // WebKit's white.
  std::string ground;
};

// How this start treats an instance already running on the session (the
// application id is unique there): a plain start raises it, a background
// start leaves it be, a quit request ends it.
enum class Launch {
  shown,       // open the window
  background,  // window hidden while a status item host is present, else minimised
  quit,        // end the running instance; start nothing
};

struct HostConfig {
  std::string app_id;    // also names the per-user storage directories
  std::string app_name;  // shown with desktop notifications
  WindowConfig window;
  std::string start_path;    // inside the private origin, e.g. "/index.html"
  std::string start_script;  // runs before any page script; see app/page_script
  const assets::Table* files;
  // Files the host itself writes out (the icon "/tremora.png"); may be null.
  const assets::Table* host_files = nullptr;
  Launch launch = Launch::shown;
};

// Hands one reply text back to the page; callable once, later if need be.
using ReplyFunction = std::function<void(const std::string& reply)>;
// Answers one page request through `reply`, now or later; never throws.
using MessageHandler = std::function<void(std::string_view request, ReplyFunction reply)>;

enum class Urgency { normal, critical };

// One desktop notification as the page asked for it.
struct NotificationRequest {
  std::string title;
  std::string body;
  Urgency urgency = Urgency::normal;
  // The page's name for what was announced, handed back when the user
  // activates the notification; empty when there is none.
  std::string event_id;
};

// Runs once on the window thread: no failure text when the desktop took the
// notification, otherwise why it did not.
using NotifyDone = std::function<void(const std::optional<std::string>& failure)>;

// The picture the status item shows; the page picks it.
enum class StatusIcon {
  normal,
  offline,  // the connection to the bulletins is lost
  alert,    // a tsunami bulletin or a fresh strong earthquake is in force
};

// What the page wants the status item (and the close button) to be. The host
// keeps only the last one it was given.
struct StatusItemState {
  std::string title;  // tooltip title
  std::string body;   // tooltip text, may be empty
  StatusIcon icon = StatusIcon::normal;
  bool muted = false;         // the menu then offers to resume rather than to mute
  bool hide_on_close = true;  // closing hides while a status item host is present
};

// Longest tooltip text the page may send; its own are a line or two.
inline constexpr std::size_t kMaxStatusTextBytes = 1024;

// Longest event id a notification carries; the page's ids are far shorter.
inline constexpr std::size_t kMaxEventIdBytes = 256;

// A program run with its arguments as given (never through a shell), standard
// input from nowhere and standard output discarded.
struct ChildProcess {
  std::vector<std::string> argv;  // argv[0]: path of the program
  std::chrono::milliseconds time_limit;
};

struct ChildEnd {
  enum class How {
    exited,       // exit_status holds the status
    killed,       // ended by a signal it did not ask for
    timed_out,    // killed by us at the time limit
    not_started,  // message holds the system's reason
  };
  ChildEnd(How how_, int exit_status_ = 0, std::string message_ = "")
      : how(how_), exit_status(exit_status_), message(std::move(message_)) {}

  How how;
  int exit_status;  // the status when exited, the signal when killed
  std::string message;
};

using ChildDone = std::function<void(const ChildEnd&)>;

// What the platform gives the application: one window with a web view, and the
// desktop services the page may use. Public methods check their arguments
// once; backends implement the *_impl methods (one backend per platform).
class Host {
 public:
  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;
  virtual ~Host() = default;

  // Opens the window, loads the page and runs until the window closes.
  // Returns the process exit status.
  int run(const HostConfig& config, MessageHandler on_message);

  // JavaScript expression of the backend's transport: a function taking the
  // request text and returning a promise of the reply text.
  virtual std::string transport_script() const = 0;

  // Window operations; they throw bridge::CommandError when refused.
  void set_size(long long width, long long height);
  void set_min_size(long long width, long long height);

  // Hands the notification to the desktop and returns at once; `done` runs
  // when the desktop has answered, or failed to within a few seconds. When the
  // user activates it, the window comes to the front and the page gets the
  // "notification-activated" event with the request's event id.
  void notify(const NotificationRequest& request, NotifyDone done);

  // Starts a child process and returns at once; `done` runs once on the
  // window thread when the child has ended (at the latest at its time limit).
  void run_child(const ChildProcess& child, ChildDone done);

  // Hands a URL to the system's default handler; only http, https, mailto
  // and tel are ever handed over, whatever the page asked.
  void open_url(const std::string& url);

  // Updates the status item's tooltip, icon and menu and the close button's
  // behaviour. The menu's mute entries reach the page as the
  // "status-item-action" event; show and quit are the host's own.
  void set_status_item(const StatusItemState& state);

 protected:
  virtual int run_impl(const HostConfig& config, MessageHandler on_message) = 0;
  virtual void set_size_impl(int width, int height) = 0;
  virtual void set_min_size_impl(int width, int height) = 0;
  virtual void notify_impl(const NotificationRequest& request, NotifyDone done) = 0;
  virtual void run_child_impl(const ChildProcess& child, ChildDone done) = 0;
  virtual void open_url_impl(const std::string& url) = 0;
  virtual void set_status_item_impl(const StatusItemState& state) = 0;
};

// The backend of this platform (GTK 3 + WebKitGTK on Linux).
std::unique_ptr<Host> create_host();

}  // namespace tremora::platform
