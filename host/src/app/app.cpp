/*
 * Turns the command line into either a short printed answer or a running host. Version, help and
 * usage errors return before a host exists; run and quit requests both go on to create one. The
 * bridge commands are registered on a dispatcher, and the host then passes each page message to it
 * along with a reply function.
 */
#include "app/app.hpp"

#include <iostream>

#include "app/commands.hpp"
#include "app/options.hpp"
#include "app/page_script.hpp"
#include "bridge/dispatcher.hpp"
#include "platform/host.hpp"
#include "speech/synthesizer.hpp"

namespace tremora::app {
namespace {

// Bad command line: the conventional usage-error status.
constexpr int kUsageStatus = 2;

}  // namespace

int run_application(int argc, char** argv, const assets::Table& files, const assets::Table& host_files) {
  // Skips the program name, but only when there is one: with argc 0 the range is empty.
  const Command command = parse_command_line(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (std::holds_alternative<VersionRequest>(command)) {
    std::cout << version_text() << "\n";
    return 0;
  }
  if (std::holds_alternative<HelpRequest>(command)) {
    std::cout << help_text();
    return 0;
  }
  if (const auto* error = std::get_if<UsageError>(&command)) {
    std::cerr << "tremora: " << error->message << "\nTry 'tremora --help' for the options.\n";
    return kUsageStatus;
  }
  const bool quit = std::holds_alternative<QuitRequest>(command);
  // A quit request holds no RunRequest, and std::get would throw on it, so default settings stand
  // in.
  const RunRequest run = quit ? RunRequest{} : std::get<RunRequest>(command);
  const auto& endpoints = run.endpoints;

  // The host is declared before the dispatcher because the commands keep a reference to it; locals
  // are destroyed in reverse order, so the dispatcher goes first.
  auto host = platform::create_host();
  bridge::Dispatcher dispatcher;
  add_application_commands(dispatcher, *host, SpeechSetup{&host_files, speech::default_voice_file(kAppId)});

  platform::HostConfig config{
      kAppId,
      kProductName,
      {kProductName, 1480, 920, 1280, 800, kDefaultGround},
      "/index.html",
      document_start_script(endpoints, host->transport_script()),
      &files,
      &host_files,
      quit             ? platform::Launch::quit
      : run.background ? platform::Launch::background
                       : platform::Launch::shown,
  };
  return host->run(config, [&dispatcher](std::string_view message, platform::ReplyFunction reply) {
    dispatcher.handle(message, std::move(reply));
  });
}

}  // namespace tremora::app
