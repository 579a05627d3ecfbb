#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "assets/table.hpp"

namespace tremora::platform {

struct WindowConfig {
  std::string title;
  int width;
  int height;
  int min_width;
  int min_height;
};

struct HostConfig {
  std::string app_id;    // also names the per-user storage directories
  std::string app_name;  // shown with desktop notifications
  WindowConfig window;
  std::string start_path;    // inside the private origin, e.g. "/index.html"
  std::string start_script;  // runs before any page script; see app/page_script
  const assets::Table* files;
};

// Turns one page request into its reply text; never throws.
using MessageHandler = std::function<std::string(std::string_view)>;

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

  void notify(const std::string& title, const std::string& body);

  // Hands a URL to the system's default handler; only http, https, mailto
  // and tel are ever handed over, whatever the page asked.
  void open_url(const std::string& url);

 protected:
  virtual int run_impl(const HostConfig& config, MessageHandler on_message) = 0;
  virtual void set_size_impl(int width, int height) = 0;
  virtual void set_min_size_impl(int width, int height) = 0;
  virtual void notify_impl(const std::string& title, const std::string& body) = 0;
  virtual void open_url_impl(const std::string& url) = 0;
};

// The backend of this platform (GTK 3 + WebKitGTK on Linux).
std::unique_ptr<Host> create_host();

}  // namespace tremora::platform
