#include <memory>

#include "platform/gtk/gtk_host.hpp"

namespace tremora::platform::gtk {
namespace {

struct Job {
  util::GObjectPtr<GSubprocess> process;
  ChildDone done;
  guint timer = 0;
  bool timed_out = false;
};

gboolean on_time_limit(gpointer data) {
  auto* job = static_cast<Job*>(data);
  job->timer = 0;
  job->timed_out = true;
  // SIGKILL: a stuck engine gets no chance to linger. The wait below still
  // ends, so `done` runs once either way.
  g_subprocess_force_exit(job->process.get());
  return G_SOURCE_REMOVE;
}

void on_ended(GObject*, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<Job> job(static_cast<Job*>(data));
  if (job->timer != 0) g_source_remove(job->timer);
  GSubprocess* process = job->process.get();
  util::ErrorSlot error;
  g_subprocess_wait_finish(process, result, error.out());  // no cancellable: it cannot fail

  ChildEnd end{ChildEnd::How::killed};
  if (job->timed_out) {
    end.how = ChildEnd::How::timed_out;
  } else if (g_subprocess_get_if_exited(process)) {
    end.how = ChildEnd::How::exited;
    end.exit_status = g_subprocess_get_exit_status(process);
  } else if (g_subprocess_get_if_signaled(process)) {
    end.exit_status = g_subprocess_get_term_sig(process);
  }
  try {
    job->done(end);
  } catch (...) {
    // A completion must not unwind into GLib's C frames.
  }
}

}  // namespace

void start_child(const ChildProcess& child, ChildDone done) {
  std::vector<const char*> argv;
  for (const auto& arg : child.argv) argv.push_back(arg.c_str());
  argv.push_back(nullptr);

  // Standard input stays /dev/null; standard error is inherited, so an
  // engine's own complaint lands next to the page console.
  auto launcher = util::adopt(g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_SILENCE));
  util::ErrorSlot error;
  auto process = util::adopt(g_subprocess_launcher_spawnv(launcher.get(), argv.data(), error.out()));
  if (!process) {
    done(ChildEnd{ChildEnd::How::not_started, 0, error.message()});
    return;
  }
  auto job = std::make_unique<Job>();
  job->process = std::move(process);
  job->done = std::move(done);
  job->timer = g_timeout_add(static_cast<guint>(child.time_limit.count()), on_time_limit, job.get());
  GSubprocess* raw = job->process.get();
  g_subprocess_wait_async(raw, nullptr, on_ended, job.release());
}

}  // namespace tremora::platform::gtk
