#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "bridge/dispatcher.hpp"

namespace {

using nlohmann::json;
using tremora::bridge::CommandError;
using tremora::bridge::Dispatcher;

Dispatcher echo_dispatcher() {
  Dispatcher dispatcher;
  dispatcher.add("echo", [](const json& args) { return json{{"line", tremora::bridge::string_arg(args, "line")}}; });
  dispatcher.add("size", [](const json& args) { return json(tremora::bridge::integer_arg(args, "width") * 2); });
  dispatcher.add("nothing", [](const json&) { return json(nullptr); });
  dispatcher.add("fails", [](const json&) -> json { throw CommandError("Permission denied"); });
  dispatcher.add("throws_other", [](const json&) -> json { throw 42; });
  return dispatcher;
}

struct Answer {
  const char* name;
  const char* request;
  json reply;
};

class Answers : public ::testing::TestWithParam<Answer> {};

TEST_P(Answers, CarryTheValueAndTheSameId) {
  EXPECT_EQ(json::parse(echo_dispatcher().handle(GetParam().request)), GetParam().reply);
}

const Answer kAnswers[] = {
    {"value", R"({"id":7,"cmd":"echo","args":{"line":"地震"}})",
     json{{"id", 7}, {"ok", true}, {"value", {{"line", "地震"}}}}},
    {"no_value_is_null", R"({"id":"a","cmd":"nothing"})", json{{"id", "a"}, {"ok", true}, {"value", nullptr}}},
    // JSON from the page may spell whole numbers as 760.0.
    {"whole_number_as_float", R"({"id":1,"cmd":"size","args":{"width":760.0}})",
     json{{"id", 1}, {"ok", true}, {"value", 1520}}},
};

INSTANTIATE_TEST_SUITE_P(Table, Answers, ::testing::ValuesIn(kAnswers),
                         [](const auto& test) { return std::string(test.param.name); });

struct Rejection {
  const char* name;
  const char* request;
  json id;
  const char* error;
};

class Rejections : public ::testing::TestWithParam<Rejection> {};

TEST_P(Rejections, AnswerEveryRequestWithAnError) {
  const auto reply = json::parse(echo_dispatcher().handle(GetParam().request));
  EXPECT_EQ(reply["id"], GetParam().id);
  EXPECT_EQ(reply["ok"], false);
  ASSERT_TRUE(reply["error"].is_string());
  EXPECT_NE(reply["error"].get<std::string>().find(GetParam().error), std::string::npos) << reply["error"];
}

INSTANTIATE_TEST_SUITE_P(
    Table, Rejections,
    ::testing::Values(
        Rejection{"unknown", R"({"id":1,"cmd":"fs_read","args":{}})", 1, "unknown command: fs_read"},
        Rejection{"missing_arg", R"({"id":2,"cmd":"echo","args":{}})", 2, "missing argument \"line\""},
        Rejection{"mistyped_arg", R"({"id":3,"cmd":"echo","args":{"line":5}})", 3, "\"line\" must be a string"},
        Rejection{"null_arg", R"({"id":3,"cmd":"echo","args":{"line":null}})", 3, "\"line\" must be a string"},
        Rejection{"fraction", R"({"id":4,"cmd":"size","args":{"width":1.5}})", 4, "\"width\" must be an integer"},
        Rejection{"huge", R"({"id":4,"cmd":"size","args":{"width":18446744073709551615}})", 4, "out of range"},
        Rejection{"args_not_object", R"({"id":5,"cmd":"echo","args":["x"]})", 5, "arguments must be an object"},
        Rejection{"command_error", R"({"id":6,"cmd":"fails"})", 6, "Permission denied"},
        Rejection{"foreign_exception", R"({"id":6,"cmd":"throws_other"})", 6, "command failed"},
        Rejection{"no_command", R"({"id":8,"args":{}})", 8, "no command name"},
        Rejection{"no_id", R"({"cmd":"nothing"})", nullptr, "no id"},
        Rejection{"not_json", "{id:1", nullptr, "malformed request"},
        Rejection{"not_object", "[1,2]", nullptr, "must be an object"},
        Rejection{"empty", "", nullptr, "malformed request"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Dispatcher, ListsOnlyWhatWasAdded) {
  EXPECT_EQ(echo_dispatcher().names(), (std::vector<std::string>{"echo", "fails", "nothing", "size", "throws_other"}));
}

}  // namespace
