/*
 * Tests the dispatcher on its own, with small commands made for the purpose. A request is JSON
 * text with an id, a command name and arguments; the dispatcher finds the command, runs it and
 * sends one JSON reply with the same id through the callback given to handle(). Commands added
 * with add() answer by returning or throwing. Those added with add_async() receive a Completion,
 * which can be copied, kept and answered after handle() has returned.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bridge/dispatcher.hpp"

namespace {

using nlohmann::json;
using tremora::bridge::CommandError;
using tremora::bridge::Dispatcher;

// The reply of a request that answers before handle() returns.
std::string answer_now(const Dispatcher& dispatcher, std::string_view request) {
  // Replies are collected in a list rather than a single string, so that a second answer to the
  // same request is noticed.
  std::vector<std::string> replies;
  dispatcher.handle(request, [&replies](const std::string& reply) { replies.push_back(reply); });
  EXPECT_EQ(replies.size(), 1u) << request;
  // Without a reply this still returns valid JSON, so that json::parse in the caller does not fail
  // on top of the recorded failure.
  return replies.empty() ? "null" : replies.front();
}

// A command for each way to finish: a value, null, a CommandError and a foreign exception. "size"
// doubles its argument to show that it arrived as a number, so 760.0 gives 1520.
Dispatcher echo_dispatcher() {
  Dispatcher dispatcher;
  dispatcher.add("echo", [](const json& args) { return json{{"line", tremora::bridge::string_arg(args, "line")}}; });
  dispatcher.add("size", [](const json& args) { return json(tremora::bridge::integer_arg(args, "width") * 2); });
  dispatcher.add("nothing", [](const json&) { return json(nullptr); });
  dispatcher.add("fails", [](const json&) -> json { throw CommandError("Permission denied"); });
  // An int does not derive from std::exception, so the dispatcher has to catch everything to turn
  // this into a reply.
  dispatcher.add("throws_other", [](const json&) -> json { throw 42; });
  return dispatcher;
}

struct Answer {
  const char* name;
  const char* request;
  json reply;
};

class Answers : public ::testing::TestWithParam<Answer> {};

// Compares the whole reply, so an extra or missing field fails as well as a wrong value.
TEST_P(Answers, CarryTheValueAndTheSameId) {
  EXPECT_EQ(json::parse(answer_now(echo_dispatcher(), GetParam().request)), GetParam().reply);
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

// The id is JSON because it may be null, and error is a part of the message, not all of it.
struct Rejection {
  const char* name;
  const char* request;
  json id;
  const char* error;
};

class Rejections : public ::testing::TestWithParam<Rejection> {};

TEST_P(Rejections, AnswerEveryRequestWithAnError) {
  const auto reply = json::parse(answer_now(echo_dispatcher(), GetParam().request));
  EXPECT_EQ(reply["id"], GetParam().id);
  EXPECT_EQ(reply["ok"], false);
  ASSERT_TRUE(reply["error"].is_string());
  EXPECT_NE(reply["error"].get<std::string>().find(GetParam().error), std::string::npos) << reply["error"];
}

// The reply keeps the request's id wherever one could be read, even when the command name is
// missing. It is null when there is no id, the text is not JSON or the top level is not an object.
// The number in "huge" is the largest unsigned 64-bit value, which does not fit a signed one.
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

// An asynchronous command keeps its completion and answers later, as the
// speech command does when its child process ends.
class LaterCommands : public ::testing::Test {
 protected:
  LaterCommands() {
    // Storing a copy keeps the request open: the parameter goes away when the command returns, and
    // a request is rejected once its last completion is gone.
    dispatcher.add_async("later", [this](const json&, Dispatcher::Completion done) { kept.push_back(done); });
    // Throws for the missing argument before it touches its completion.
    dispatcher.add_async("refuses_first",
                         [](const json& args, Dispatcher::Completion) { tremora::bridge::string_arg(args, "text"); });
  }

  // The callback adds to the fixture's list, not to a local, because it may run long after send()
  // has returned.
  void send(int id, const char* cmd, const json& args = json::object()) {
    dispatcher.handle(json{{"id", id}, {"cmd", cmd}, {"args", args}}.dump(),
                      [this](const std::string& reply) { replies.push_back(json::parse(reply)); });
  }

  Dispatcher dispatcher;
  std::vector<Dispatcher::Completion> kept;
  std::vector<json> replies;
};

// Answered in reverse, so each completion must remember the id of its own request.
TEST_F(LaterCommands, AnswerAfterHandleReturnsInTheirOwnOrder) {
  send(1, "later");
  send(2, "later");
  EXPECT_TRUE(replies.empty());
  kept[1].resolve("second");
  kept[0].reject("音声合成が時間内に終わりませんでした");
  EXPECT_EQ(replies,
            (std::vector<json>{{{"id", 2}, {"ok", true}, {"value", "second"}},
                               {{"id", 1}, {"ok", false}, {"error", "音声合成が時間内に終わりませんでした"}}}));
}

// The first answer counts. A later resolve, a reject and the loss of the last copy are all
// ignored.
TEST_F(LaterCommands, AnswerOnceWhateverHappensAfterwards) {
  send(1, "later");
  kept[0].resolve(1);
  kept[0].resolve(2);
  kept[0].reject("late");
  kept.clear();  // the last copy going away must not answer again
  EXPECT_EQ(replies, (std::vector<json>{{{"id", 1}, {"ok", true}, {"value", 1}}}));
}

// A command that forgets its completion still gets the page a reply, so no request is left
// waiting.
TEST_F(LaterCommands, RejectWhenDroppedUnanswered) {
  send(3, "later");
  kept.clear();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["id"], 3);
  EXPECT_EQ(replies[0]["ok"], false);
}

// The throw also drops the unanswered completion, yet there must be a single reply, and it must
// carry the exception's message.
TEST_F(LaterCommands, RejectWhenTheyThrowBeforeAnswering) {
  send(4, "refuses_first");
  EXPECT_EQ(replies, (std::vector<json>{{{"id", 4}, {"ok", false}, {"error", "missing argument \"text\""}}}));
}

// The names come back sorted, not in the order they were added.
TEST(Dispatcher, ListsOnlyWhatWasAdded) {
  EXPECT_EQ(echo_dispatcher().names(), (std::vector<std::string>{"echo", "fails", "nothing", "size", "throws_other"}));
}

}  // namespace
