/*
 * Turns a request text into a command call and its outcome into a reply text. Commands of both
 * kinds sit in one map as asynchronous ones, and handle() parses the message, checks it and passes
 * the command a Completion. The copies of that Completion share one State, which holds the request
 * id and the reply callback and lets only the first answer through. The argument readers at the
 * end throw CommandError, which handle() turns into a rejection when a command lets it escape.
 */
#include "bridge/dispatcher.hpp"

#include <cmath>

namespace tremora::bridge {

using nlohmann::json;

void Dispatcher::add(std::string name, Command command) {
  // The wrapper resolves as soon as the command returns; if it throws, nothing has been answered
  // yet and handle() rejects.
  add_async(std::move(name),
            [command = std::move(command)](const json& args, Completion done) { done.resolve(command(args)); });
}

// Adding a name again replaces the earlier command.
void Dispatcher::add_async(std::string name, AsyncCommand command) { commands_[std::move(name)] = std::move(command); }

bool Dispatcher::has(std::string_view name) const { return commands_.find(name) != commands_.end(); }

std::vector<std::string> Dispatcher::names() const {
  std::vector<std::string> out;
  for (const auto& entry : commands_) out.push_back(entry.first);
  return out;
}

namespace {

std::string reply_text(const json& id, bool ok, json payload) {
  json out = {{"id", id}, {"ok", ok}};
  out[ok ? "value" : "error"] = std::move(payload);
  // Replacement keeps a reply valid even if an error text has broken UTF-8.
  return out.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

struct Dispatcher::Completion::State {
  // Stays null until handle() has read a valid id, so the rejection of an unparsable message
  // carries a null id.
  json id = nullptr;
  Reply reply;
  bool answered = false;

  void answer(bool ok, json payload) noexcept {
    if (answered) return;
    // Set before the reply runs, so a callback that throws or answers again cannot cause a second
    // reply.
    answered = true;
    std::string text;
    try {
      text = reply_text(id, ok, std::move(payload));
    } catch (...) {
      // Only reachable when building a reply itself fails (out of memory).
      text = R"({"id":null,"ok":false,"error":"internal error"})";
    }
    try {
      reply(text);
    } catch (...) {
    }
  }

  // Runs when the last Completion copy is gone; after an earlier answer the call does nothing.
  ~State() {
    try {
      answer(false, "the command ended without an answer");
    } catch (...) {
    }
  }
};

void Dispatcher::Completion::resolve(json value) const { state_->answer(true, std::move(value)); }

void Dispatcher::Completion::reject(const std::string& error) const { state_->answer(false, error); }

namespace {

// A reply that cannot even be built is left to the completion's destructor.
void reject_quietly(const Dispatcher::Completion& done, const char* prefix, const char* what) noexcept {
  try {
    done.reject(std::string(prefix) + what);
  } catch (...) {
  }
}

}  // namespace

void Dispatcher::handle(std::string_view message, Reply reply) const noexcept {
  std::shared_ptr<Completion::State> state;
  try {
    state = std::make_shared<Completion::State>();
    state->reply = std::move(reply);
  } catch (...) {
    return;  // out of memory before anything could answer
  }
  const Completion done(state);
  try {
    const json request = json::parse(message);
    if (!request.is_object()) throw CommandError("request must be an object");
    // The id is stored before the command and arguments are checked, so their rejections reach the
    // right request.
    if (auto it = request.find("id"); it != request.end() && (it->is_number() || it->is_string())) state->id = *it;
    else throw CommandError("request has no id");

    const auto cmd = request.find("cmd");
    if (cmd == request.end() || !cmd->is_string()) throw CommandError("request has no command name");
    const auto command = commands_.find(cmd->get<std::string>());
    if (command == commands_.end()) throw CommandError("unknown command: " + cmd->get<std::string>());

    const auto args = request.find("args");
    if (args != request.end() && !args->is_object()) throw CommandError("arguments must be an object");
    // Absent args become an empty object, while an explicit null was already refused above. An
    // asynchronous command must copy what it needs from args, which do not outlive this call.
    command->second(args == request.end() ? json::object() : *args, done);
  } catch (const json::exception& error) {
    // Must precede the std::exception handler, its base class. JSON errors thrown by a command's
    // own body end up here too and get the same prefix.
    reject_quietly(done, "malformed request: ", error.what());
  } catch (const std::exception& error) {
    reject_quietly(done, "", error.what());
  } catch (...) {
    reject_quietly(done, "", "command failed");
  }
}

std::string string_arg(const json& args, const char* key) {
  const auto it = args.find(key);
  if (it == args.end()) throw CommandError(std::string("missing argument \"") + key + "\"");
  if (!it->is_string()) throw CommandError(std::string("argument \"") + key + "\" must be a string");
  return it->get<std::string>();
}

std::string optional_string_arg(const json& args, const char* key, std::string fallback) {
  const auto it = args.find(key);
  // An explicit null counts as absent; a value of another wrong type still throws.
  if (it == args.end() || it->is_null()) return fallback;
  if (!it->is_string()) throw CommandError(std::string("argument \"") + key + "\" must be a string");
  return it->get<std::string>();
}

bool optional_bool_arg(const json& args, const char* key, bool fallback) {
  const auto it = args.find(key);
  if (it == args.end() || it->is_null()) return fallback;
  if (!it->is_boolean()) throw CommandError(std::string("argument \"") + key + "\" must be a boolean");
  return it->get<bool>();
}

long long integer_arg(const json& args, const char* key) {
  const auto it = args.find(key);
  if (it == args.end()) throw CommandError(std::string("missing argument \"") + key + "\"");
  // Checked while still unsigned, because a value above the long long maximum would not survive
  // the conversion below.
  if (it->is_number_unsigned() && it->get<unsigned long long>() > 9000000000000000ull) {
    throw CommandError(std::string("argument \"") + key + "\" is out of range");
  }
  if (it->is_number_integer()) return it->get<long long>();
  // JSON from the page may spell whole numbers as 760.0.
  if (it->is_number_float()) {
    const double value = it->get<double>();
    // 760.0 passes and gives 760, while 760.5 falls through to the error. The magnitude limit
    // keeps the cast within long long.
    if (std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 9.0e15) {
      return static_cast<long long>(value);
    }
  }
  throw CommandError(std::string("argument \"") + key + "\" must be an integer");
}

}  // namespace tremora::bridge
