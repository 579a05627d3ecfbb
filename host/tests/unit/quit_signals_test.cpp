#include <glib.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/gtk/quit_signals.hpp"

namespace {

using tremora::platform::gtk::QuitSignals;

// Each of the four signals reaches the main loop as one call, and the process
// is still alive to handle it; afterwards the old dispositions are back.
TEST(QuitSignals, EverySignalBecomesOneCallOnTheMainLoop) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  struct sigaction before {};
  sigaction(SIGQUIT, nullptr, &before);
  {
    int calls = 0;
    const QuitSignals signals([&calls] { ++calls; });
    for (const int signal : QuitSignals::kSignals) {
      const int expected = calls + 1;
      ASSERT_EQ(raise(signal), 0);
      const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
      while (calls < expected && g_get_monotonic_time() < deadline) g_main_context_iteration(context, FALSE);
      EXPECT_EQ(calls, expected) << strsignal(signal);
    }
  }
  struct sigaction after {};
  sigaction(SIGQUIT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

}  // namespace
