/*
 * Checks how the test scenario name is read from TREMORA_TEST_SCENARIO and how log lines are
 * appended to the file chosen by TREMORA_TEST_LOG. Each test sets the variable through ScopedEnv,
 * calls the bridge function, then compares the returned value, the error text or the bytes on
 * disk. Log tests work in a fresh directory per case under one directory per run, which is also
 * the default log location. Failing paths go through a shared helper that turns the thrown
 * CommandError into its message.
 */
#include <fcntl.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "bridge/command_error.hpp"
#include "bridge/test_commands.hpp"
#include "scoped_env.hpp"

namespace fs = std::filesystem;

namespace {

using tremora::bridge::append_test_log;
using tremora::bridge::CommandError;
using tremora::bridge::startup_test_scenario;
using tremora::bridge::test_log_path;
using tremora::fakes::ScopedEnv;

// Every run gets its own temporary directory, set before GLib first reads
// TMPDIR, so the default log path never touches the real /tmp file. Held by a
// pointer that is never freed: the exit handler runs after static destructors.
const fs::path& kTemp = *[] {
  // mkdtemp replaces the X characters in place, so it needs a writable string. The parent is
  // looked up before TMPDIR is changed below.
  std::string pattern = (fs::temp_directory_path() / "tremora-unit-XXXXXX").string();
  // Static, so that the exit handler can use it without a capture: atexit takes a plain function
  // pointer.
  static const fs::path* dir = new fs::path(mkdtemp(pattern.data()));
  setenv("TMPDIR", dir->c_str(), 1);
  std::atexit([] {
    // The error_code overload reports failure without throwing; an exception leaving an exit
    // handler would end the process through std::terminate.
    std::error_code ec;
    fs::remove_all(*dir, ec);
  });
  return dir;
}();

// Returns an empty string for a file that cannot be opened, so a missing file and an empty one
// look the same here. Binary mode keeps line endings exact.
std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// In `value`, nullopt stands for an unset variable, which is distinct from an empty one. In
// `expected` it means that no scenario is reported.
struct ScenarioCase {
  const char* name;
  std::optional<std::string> value;
  std::optional<std::string> expected;
};

class StartupScenario : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(StartupScenario, IsTrimmedOfUnicodeWhiteSpace) {
  ScopedEnv env("TREMORA_TEST_SCENARIO", GetParam().value);
  EXPECT_EQ(startup_test_scenario(), GetParam().expected);
}

// The last two rows are malformed in ways a lax decoder would accept: C0 A0 is an overlong form of
// U+0020, which could pass for a space to trim, and ED A0 80 encodes the surrogate U+D800.
const ScenarioCase kScenarios[] = {
    {"plain", "realtime-route", "realtime-route"},
    {"spaces", "  realtime-route  ", "realtime-route"},
    {"tabs_and_newlines", "\t\trealtime-route\n\r", "realtime-route"},
    {"ideographic_space", "\u3000realtime-route\u3000", "realtime-route"},
    {"mixed", " \t\u3000smoke\u3000 \t", "smoke"},
    {"nbsp_nel_line_separator", "\u00a0\u0085\u2028yamanashi-followup\u2029\u202f", "yamanashi-followup"},
    {"inner_space_kept", " tsunami sound\u3000guards ", "tsunami sound\u3000guards"},
    {"zero_width_space_is_not_white_space", "\u200bx\u200b", "\u200bx\u200b"},
    {"unknown_name_returned", "no-such-scenario", "no-such-scenario"},
    {"white_space_only", " \t\u3000\n", std::nullopt},
    {"empty", "", std::nullopt},
    {"unset", std::nullopt, std::nullopt},
    {"invalid_utf8", std::string("realtime-route\xff"), std::nullopt},
    {"overlong_utf8", std::string("\xc0\xa0x"), std::nullopt},
    {"surrogate_utf8", std::string("\xed\xa0\x80x"), std::nullopt},
};

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within the table.
INSTANTIATE_TEST_SUITE_P(Table, StartupScenario, ::testing::ValuesIn(kScenarios),
                         [](const auto& test) { return std::string(test.param.name); });

class AppendTestLog : public ::testing::Test {
 protected:
  AppendTestLog() {
    std::string pattern = (kTemp / "case-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  ~AppendTestLog() override { fs::remove_all(dir); }

  // Returns the message of the CommandError. If nothing is thrown, it records a failure and
  // returns an empty string, so the calling test carries on; other exception types pass through.
  std::string expect_rejection(const std::string& line) {
    try {
      append_test_log(line);
    } catch (const CommandError& error) {
      return error.what();
    }
    ADD_FAILURE() << "append_test_log did not reject";
    return {};
  }

  fs::path dir;
};

TEST_F(AppendTestLog, CreatesMissingDirectoriesAndTheFile) {
  const fs::path path = dir / "a" / "b" / "c" / "log.jsonl";
  ScopedEnv env("TREMORA_TEST_LOG", path.string());
  append_test_log(R"({"loggedAt":"2024-01-01T00:00:00.000Z","scenario":"realtime-route"})");
  EXPECT_EQ(contents(path), "{\"loggedAt\":\"2024-01-01T00:00:00.000Z\",\"scenario\":\"realtime-route\"}\n");
}

TEST_F(AppendTestLog, AppendsOneLineFeedPerCallAndNeverTruncates) {
  const fs::path path = dir / "log.jsonl";
  { std::ofstream(path) << "{\"earlier\":\"run\"}\n"; }
  ScopedEnv env("TREMORA_TEST_LOG", path.string());
  append_test_log(R"({"n":1})");
  append_test_log(R"({"n":2,"place":"能登半島沖"})");
  // An empty line still gets its line feed, hence the two line feeds at the end of the expected
  // text.
  append_test_log("");
  EXPECT_EQ(contents(path), "{\"earlier\":\"run\"}\n{\"n\":1}\n{\"n\":2,\"place\":\"能登半島沖\"}\n\n");
}

TEST_F(AppendTestLog, PathIsUsedUnchanged) {
  const fs::path path = dir / " spaced name ";
  ScopedEnv env("TREMORA_TEST_LOG", path.string());
  append_test_log("{}");
  EXPECT_EQ(contents(path), "{}\n");
}

TEST_F(AppendTestLog, BareFileNameIsRelativeToTheWorkingDirectory) {
  const auto previous = fs::current_path();
  fs::current_path(dir);
  ScopedEnv env("TREMORA_TEST_LOG", "bare.jsonl");
  append_test_log("{}");
  // The working directory belongs to the whole process, so it is put back before the file is
  // looked up through `dir`.
  fs::current_path(previous);
  EXPECT_EQ(contents(dir / "bare.jsonl"), "{}\n");
}

TEST_F(AppendTestLog, DefaultsToTheTemporaryDirectory) {
  ScopedEnv env("TREMORA_TEST_LOG", std::nullopt);
  const fs::path expected = fs::path(g_get_tmp_dir()) / "tremora-test.jsonl";
  EXPECT_EQ(test_log_path(), expected.string());
  EXPECT_EQ(expected.parent_path(), kTemp);
  // This path is shared by the whole run, not private to the case, so leftovers would break the
  // exact comparison below. Removing a file that does not exist is not an error.
  fs::remove(expected);
  append_test_log(R"({"run":1})");
  append_test_log(R"({"run":2})");
  EXPECT_EQ(contents(expected), "{\"run\":1}\n{\"run\":2}\n");
  fs::remove(expected);
}

TEST_F(AppendTestLog, InvalidUtf8PathCountsAsUnset) {
  // The byte FF cannot occur in UTF-8. Only the resolved path is checked; nothing is written.
  ScopedEnv env("TREMORA_TEST_LOG", (dir / "bad\xff.jsonl").string());
  EXPECT_EQ(test_log_path(), (fs::path(g_get_tmp_dir()) / "tremora-test.jsonl").string());
}

// Every file and directory under `root`, with the contents of the files.
std::map<std::string, std::string> tree(const fs::path& root) {
  // Sorted by path, so two snapshots compare equal whatever order the directory iterator uses.
  std::map<std::string, std::string> out;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    out[item.path().string()] = item.is_directory() ? "(directory)" : contents(item.path());
  }
  return out;
}

struct UnwritableLog {
  const char* name;
  // Prepares the case directory and returns the TREMORA_TEST_LOG value.
  std::string (*prepare)(const fs::path& dir);
  int error;
};

// WithParamInterface adds the table parameter to the existing fixture, which keeps its per-case
// directory and expect_rejection.
class UnwritableLogs : public AppendTestLog, public ::testing::WithParamInterface<UnwritableLog> {};

TEST_P(UnwritableLogs, RejectEveryCallWithTheSystemTextAndWriteNothing) {
  ScopedEnv env("TREMORA_TEST_LOG", GetParam().prepare(dir));
  // Taken after prepare has run, so files it creates, such as "plain", count as part of the
  // starting state.
  const auto before = tree(dir);
  EXPECT_EQ(expect_rejection("{}"), g_strerror(GetParam().error));
  // The second call shows that a failed attempt leaves nothing behind that changes the next
  // result.
  EXPECT_EQ(expect_rejection("{}"), g_strerror(GetParam().error));
  EXPECT_EQ(tree(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnwritableLogs,
    ::testing::Values(UnwritableLog{"directory", [](const fs::path& dir) { return dir.string(); }, EISDIR},
                      UnwritableLog{"empty", [](const fs::path&) { return std::string(); }, ENOENT},
                      UnwritableLog{"file_in_the_way",
                                    [](const fs::path& dir) {
                                      // The temporary stream closes at the end of this statement,
                                      // so "plain" exists as a regular file before a path beneath
                                      // it is used.
                                      std::ofstream(dir / "plain") << "x";
                                      return (dir / "plain" / "sub" / "log.jsonl").string();
                                    },
                                    ENOTDIR}),
    [](const auto& test) { return std::string(test.param.name); });

// A named pipe with no reader would block the window thread in open();
// with a reader, lines would go to whoever listens. Neither is a log file.
TEST_F(AppendTestLog, OnlyRegularFilesAreWritten) {
  const fs::path fifo = dir / "pipe.jsonl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo.string(), std::string("/dev/null")}) {
    ScopedEnv env("TREMORA_TEST_LOG", path);
    EXPECT_EQ(expect_rejection("{}"), "the test log is not a regular file") << path;
  }
  // A reader on the pipe gets nothing either.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ScopedEnv env("TREMORA_TEST_LOG", fifo.string());
  EXPECT_EQ(expect_rejection("{}"), "the test log is not a regular file");
  char byte = 0;
  // With no writer, read returns 0, and with an idle one it returns -1 because of O_NONBLOCK. Only
  // a byte that got through would give 1.
  EXPECT_LE(::read(reader, &byte, 1), 0);
  ::close(reader);
}

TEST_F(AppendTestLog, LineBreakInsideALineRejectsAndWritesNothing) {
  const fs::path path = dir / "log.jsonl";
  ScopedEnv env("TREMORA_TEST_LOG", path.string());
  // Comparing with "" is enough, since expect_rejection returns that only when nothing was thrown
  // or the message was empty.
  EXPECT_NE(expect_rejection("{\"a\":1}\n{\"b\":2}"), "");
  EXPECT_NE(expect_rejection("{}\r"), "");
  // The line is refused before the log is created, so not even an empty file appears.
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
