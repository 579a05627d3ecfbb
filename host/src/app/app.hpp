#pragma once

#include "assets/table.hpp"

namespace tremora::app {

// Parses the command line, then runs the one window until it closes.
// Returns the process exit status.
int run_application(int argc, char** argv, const assets::Table& files);

}  // namespace tremora::app
