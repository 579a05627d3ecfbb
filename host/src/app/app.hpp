#pragma once

#include "assets/table.hpp"

namespace tremora::app {

// Parses the command line, then runs the one window until it closes.
// `files` is served to the page; `host_files` holds what the host writes out
// for itself (the speech voice, the icon). Returns the process exit status.
int run_application(int argc, char** argv, const assets::Table& files, const assets::Table& host_files);

}  // namespace tremora::app
