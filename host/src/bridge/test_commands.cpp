#include "bridge/test_commands.hpp"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "bridge/command_error.hpp"
#include "bridge/utf8.hpp"

namespace tremora::bridge {
namespace {

std::optional<std::string> utf8_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !g_utf8_validate(value, -1, nullptr)) return std::nullopt;
  return std::string(value);
}

constexpr const char* kNotRegularFile = "the test log is not a regular file";

[[noreturn]] void fail_with_errno(int error) { throw CommandError(g_strerror(error)); }

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail_with_errno(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

std::optional<std::string> startup_test_scenario() {
  const auto value = utf8_env(kScenarioVariable);
  if (!value) return std::nullopt;
  std::string trimmed = trim_unicode_white_space(*value);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

std::string test_log_path() {
  if (auto value = utf8_env(kTestLogVariable)) return *value;
  return (std::filesystem::path(g_get_tmp_dir()) / kDefaultTestLogName).string();
}

void append_test_log(std::string_view line) {
  // One call is one line of the JSON Lines file; a break inside would split it.
  if (line.find_first_of("\r\n") != std::string_view::npos) {
    throw CommandError("argument \"line\" must not contain a line break");
  }
  const std::string path = test_log_path();

  const auto parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) throw CommandError(ec.message());
  }

  // Only a regular file (a directory fails to open with its own error): opening a named pipe without a reader, or a
  // device, could hold up the window thread. O_NONBLOCK keeps the open itself from waiting if something else appears at
  // the path after the check.
  struct stat before {};
  if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode) && !S_ISDIR(before.st_mode))
    throw CommandError(kNotRegularFile);
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  if (fd < 0) fail_with_errno(errno);
  std::string record(line);
  record += '\n';
  try {
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) fail_with_errno(errno);
    if (!S_ISREG(opened.st_mode)) throw CommandError(kNotRegularFile);
    // One write call, so concurrent appenders interleave whole lines at most.
    write_all(fd, record);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) fail_with_errno(errno);
}

}  // namespace tremora::bridge
