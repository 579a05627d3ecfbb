#pragma once

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/command_error.hpp"

namespace tremora::bridge {

// Routes page requests {id, cmd, args} to the allow-listed commands.
// Every request gets exactly one reply, so no page promise is left hanging:
//   {"id": <id>, "ok": true, "value": <result>}
//   {"id": <id>, "ok": false, "error": "<text>"}
class Dispatcher {
 public:
  // Receives the reply text of one request.
  using Reply = std::function<void(const std::string& reply)>;

  // The answer to one request, given now or later on the same thread. Copies
  // share the answer: the first resolve/reject wins, later ones are ignored,
  // and when the last copy goes away unanswered the request is rejected.
  class Completion {
   public:
    void resolve(nlohmann::json value) const;
    void reject(const std::string& error) const;

   private:
    friend class Dispatcher;
    struct State;
    explicit Completion(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  // Answers before returning; a thrown exception becomes the rejection.
  using Command = std::function<nlohmann::json(const nlohmann::json& args)>;
  // Answers through `done`, possibly after returning (work that must not hold
  // up the window). An exception thrown before answering rejects.
  using AsyncCommand = std::function<void(const nlohmann::json& args, Completion done)>;

  void add(std::string name, Command command);
  void add_async(std::string name, AsyncCommand command);
  bool has(std::string_view name) const;
  std::vector<std::string> names() const;

  // The one boundary per call: results and exceptions both become replies.
  // `reply` is called exactly once, before or after handle() returns.
  void handle(std::string_view message, Reply reply) const noexcept;

 private:
  std::map<std::string, AsyncCommand, std::less<>> commands_;
};

// Argument readers for command bodies; they throw CommandError naming the key.
std::string string_arg(const nlohmann::json& args, const char* key);
std::string optional_string_arg(const nlohmann::json& args, const char* key, std::string fallback);
bool optional_bool_arg(const nlohmann::json& args, const char* key, bool fallback);
long long integer_arg(const nlohmann::json& args, const char* key);

}  // namespace tremora::bridge
