#pragma once

#include <functional>
#include <map>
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
  using Command = std::function<nlohmann::json(const nlohmann::json& args)>;

  void add(std::string name, Command command);
  bool has(std::string_view name) const;
  std::vector<std::string> names() const;

  // The one boundary per call: results and exceptions both become replies.
  std::string handle(std::string_view message) const noexcept;

 private:
  std::map<std::string, Command, std::less<>> commands_;
};

// Argument readers for command bodies; they throw CommandError naming the key.
std::string string_arg(const nlohmann::json& args, const char* key);
std::string optional_string_arg(const nlohmann::json& args, const char* key, std::string fallback);
long long integer_arg(const nlohmann::json& args, const char* key);

}  // namespace tremora::bridge
