#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tremora::bridge {

// Test-support commands. Both read the environment at every call, never cached.

inline constexpr const char* kScenarioVariable = "TREMORA_TEST_SCENARIO";
inline constexpr const char* kTestLogVariable = "TREMORA_TEST_LOG";
inline constexpr const char* kDefaultTestLogName = "tremora-test.jsonl";

// The trimmed scenario name, or nothing when unset, not UTF-8 or blank.
std::optional<std::string> startup_test_scenario();

// Where append_test_log writes: TREMORA_TEST_LOG unchanged, else the default
// file in the temporary directory (also when the variable is not UTF-8).
std::string test_log_path();

// Appends `line` and one line feed. Throws CommandError with the system's
// error text when the directories or the file cannot be made or written.
void append_test_log(std::string_view line);

}  // namespace tremora::bridge
