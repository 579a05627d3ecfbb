// The GTK backend's child processes: real programs on GLib's main context,
// no display needed.
#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/gtk_host.hpp"

namespace {

using tremora::platform::ChildEnd;
using tremora::platform::ChildProcess;
using How = tremora::platform::ChildEnd::How;
using namespace std::chrono_literals;

// Runs the main context until the child has ended.
ChildEnd run(std::vector<std::string> argv, std::chrono::milliseconds limit = 20s) {
  std::optional<ChildEnd> end;
  bool returned = false;
  tremora::platform::gtk::start_child(ChildProcess{std::move(argv), limit}, [&](const ChildEnd& e) {
    // A started child only ends through the main context, after start_child returned.
    EXPECT_TRUE(returned || e.how == How::not_started);
    end = e;
  });
  returned = true;
  while (!end) g_main_context_iteration(nullptr, TRUE);
  return *end;
}

TEST(ChildProcess, ReportsTheExitStatus) {
  EXPECT_EQ(run({"/bin/true"}).how, How::exited);
  const auto failed = run({"/bin/false"});
  EXPECT_EQ(failed.how, How::exited);
  EXPECT_EQ(failed.exit_status, 1);
}

TEST(ChildProcess, PassesArgumentsUnchangedWithoutAShell) {
  const std::string odd = "a b;$(touch x)|'\"*";
  EXPECT_EQ(run({"/usr/bin/test", odd, "=", odd}).exit_status, 0);
  EXPECT_EQ(run({"/usr/bin/test", odd, "=", "a"}).exit_status, 1);
}

TEST(ChildProcess, KillsAChildAtItsTimeLimit) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(run({"/bin/sleep", "30"}, 200ms).how, How::timed_out);
  // Ended by the limit, not by sleeping out its 30 s.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
}

TEST(ChildProcess, ReportsADeathBySignal) {
  const auto end = run({"/bin/sh", "-c", "kill -TERM $$"});
  EXPECT_EQ(end.how, How::killed);
  EXPECT_EQ(end.exit_status, SIGTERM);
}

TEST(ChildProcess, ReportsAProgramThatCannotStart) {
  const auto end = run({"/nonexistent/open_jtalk"});
  EXPECT_EQ(end.how, How::not_started);
  EXPECT_FALSE(end.message.empty());
}

}  // namespace
