/*
 * Turns a process signal into an ordinary callback on the main loop. The handler writes one byte
 * into a pipe; a GLib source on the read end then wakes, empties the pipe and runs the callback,
 * free of the limits on code inside a signal handler. The two halves share the atomic descriptor,
 * which is set before the handlers go in and cleared after the old ones are back.
 */
#include "platform/gtk/quit_signals.hpp"

#include <fcntl.h>
#include <glib-unix.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <stdexcept>

namespace tremora::platform::gtk {
namespace {

// The write end of the current instance's pipe; -1 when there is none.
std::atomic<int> g_wake_fd{-1};

// Async-signal-safe: one byte into a non-blocking pipe, errno preserved.
extern "C" void wake_main_loop(int) {
  const int saved = errno;
  const int fd = g_wake_fd.load();
  if (fd >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
  }
  errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> on_signal) : on_signal_(std::move(on_signal)) {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create the signal pipe");
  g_wake_fd.store(pipe_[1]);
  source_ = g_unix_fd_source_new(pipe_[0], G_IO_IN);
  g_source_set_callback(source_, reinterpret_cast<GSourceFunc>(reinterpret_cast<void (*)()>(on_readable)), this,
                        nullptr);
  g_source_attach(source_, g_main_context_get_thread_default());

  struct sigaction action {};
  action.sa_handler = wake_main_loop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

QuitSignals::~QuitSignals() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &previous_[i], nullptr);
  g_wake_fd.store(-1);
  g_source_destroy(source_);
  g_source_unref(source_);
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}

gboolean QuitSignals::on_readable(gint fd, GIOCondition, gpointer self) {
  char bytes[64];
  // Emptied before the callback, so signals that arrive close together may end in one call; the
  // non-blocking read ends the loop with -1.
  while (::read(fd, bytes, sizeof bytes) > 0) {
  }
  static_cast<QuitSignals*>(self)->on_signal_();
  return G_SOURCE_CONTINUE;
}

}  // namespace tremora::platform::gtk
