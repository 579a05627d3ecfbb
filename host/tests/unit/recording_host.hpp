#pragma once

#include <string>
#include <vector>

#include "platform/host.hpp"

namespace tremora::fakes {

// The platform seam for unit tests: records what commands asked of the window
// and the desktop, one line per call, and never opens anything.
class RecordingHost : public platform::Host {
 public:
  std::vector<std::string> calls;

  std::string transport_script() const override { return "null"; }

 protected:
  int run_impl(const platform::HostConfig&, platform::MessageHandler) override { return 0; }
  void set_size_impl(int w, int h) override { calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h)); }
  void set_min_size_impl(int w, int h) override {
    calls.push_back("min " + std::to_string(w) + "x" + std::to_string(h));
  }
  void notify_impl(const std::string& title, const std::string& body) override {
    calls.push_back("notify " + title + "|" + body);
  }
  void open_url_impl(const std::string& url) override { calls.push_back("open " + url); }
};

}  // namespace tremora::fakes
