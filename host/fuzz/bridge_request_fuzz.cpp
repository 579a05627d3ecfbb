// The bridge's request parsing and argument readers: every request text gets
// exactly one reply, and that reply is JSON naming the request's id.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "bridge/dispatcher.hpp"

namespace {

using nlohmann::json;
using tremora::bridge::Dispatcher;

const Dispatcher& dispatcher() {
  static const Dispatcher instance = [] {
    Dispatcher d;
    // One command per argument reader, shaped like the application's own.
    d.add("text", [](const json& args) { return json(tremora::bridge::string_arg(args, "line")); });
    d.add("size", [](const json& args) {
      return json::array({tremora::bridge::integer_arg(args, "width"), tremora::bridge::integer_arg(args, "height")});
    });
    d.add("notify", [](const json& args) {
      return json::array({tremora::bridge::optional_string_arg(args, "body", ""),
                          tremora::bridge::optional_bool_arg(args, "requireInteraction", false)});
    });
    d.add_async("later", [](const json&, Dispatcher::Completion) {});  // dropped unanswered
    d.add("throws", [](const json&) -> json { throw std::runtime_error("x"); });
    return d;
  }();
  return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view message(reinterpret_cast<const char*>(data), size);
  int replies = 0;
  std::string reply;
  dispatcher().handle(message, [&](const std::string& text) {
    ++replies;
    reply = text;
  });
  if (replies != 1) std::abort();
  const json parsed = json::parse(reply, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("id") || !parsed["ok"].is_boolean()) {
    std::abort();
  }
  return 0;
}
