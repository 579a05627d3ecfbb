#pragma once

#include <glib.h>
#include <signal.h>

#include <array>
#include <functional>

namespace tremora::platform::gtk {

// SIGTERM, SIGINT, SIGHUP and SIGQUIT, each turned into one call of
// `on_signal` on the thread-default main context, so that every way of asking
// the process to end gets the same clean close. (GLib's own signal sources
// do not take SIGQUIT.) One instance at a time; the previous handlers come
// back when it goes.
class QuitSignals {
 public:
  static constexpr std::array<int, 4> kSignals{SIGTERM, SIGINT, SIGHUP, SIGQUIT};

  explicit QuitSignals(std::function<void()> on_signal);
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

 private:
  static gboolean on_readable(gint fd, GIOCondition condition, gpointer self);

  std::function<void()> on_signal_;
  int pipe_[2] = {-1, -1};
  GSource* source_ = nullptr;
  std::array<struct sigaction, kSignals.size()> previous_{};
};

}  // namespace tremora::platform::gtk
