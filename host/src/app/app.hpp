#pragma once

#include <functional>

#include "app/options.hpp"
#include "assets/table.hpp"
#include "bridge/dispatcher.hpp"
#include "platform/host.hpp"

namespace tremora::app {

// Adds commands beyond the application's own (test executables only).
using ExtraCommands = std::function<void(bridge::Dispatcher&, platform::Host&)>;

// Parses the command line, then runs the one window until it closes.
// Returns the process exit status.
int run_application(int argc, char** argv, const assets::Table& files, const ExtraCommands& extra = {});

}  // namespace tremora::app
