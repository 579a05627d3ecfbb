#pragma once

#include <string>
#include <vector>

#include "platform/host.hpp"

namespace tremora::fakes {

// The platform seam for unit tests: records what commands asked of the window
// and the desktop, one line per call, and never opens anything. Children are
// not started: a test ends each one itself through `children`.
class RecordingHost : public platform::Host {
 public:
  struct Child {
    platform::ChildProcess process;
    platform::ChildDone done;
  };

  std::vector<std::string> calls;
  std::vector<Child> children;
  // Notifications are taken at once unless held; a test then answers each
  // itself through `held_notifications`.
  bool hold_notifications = false;
  std::vector<platform::NotifyDone> held_notifications;

  std::string transport_script() const override { return "null"; }

 protected:
  int run_impl(const platform::HostConfig&, platform::MessageHandler) override { return 0; }
  void set_size_impl(int w, int h) override { calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h)); }
  void set_min_size_impl(int w, int h) override {
    calls.push_back("min " + std::to_string(w) + "x" + std::to_string(h));
  }
  void notify_impl(const platform::NotificationRequest& request, platform::NotifyDone done) override {
    calls.push_back("notify " + request.title + "|" + request.body +
                    (request.urgency == platform::Urgency::critical ? "|critical" : "|normal") +
                    (request.event_id.empty() ? "" : "|" + request.event_id));
    if (hold_notifications) held_notifications.push_back(std::move(done));
    else done(std::nullopt);
  }
  void open_url_impl(const std::string& url) override { calls.push_back("open " + url); }
  void set_status_item_impl(const platform::StatusItemState& state) override {
    static constexpr const char* kIcons[] = {"normal", "offline", "alert"};
    calls.push_back("status " + state.title + "|" + state.body + "|" + kIcons[static_cast<int>(state.icon)] +
                    (state.muted ? "|muted" : "") + (state.hide_on_close ? "|hide" : ""));
  }
  void run_child_impl(const platform::ChildProcess& child, platform::ChildDone done) override {
    calls.push_back("child " + child.argv.front());
    children.push_back({child, std::move(done)});
  }
};

}  // namespace tremora::fakes
