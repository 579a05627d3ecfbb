#pragma once

#include "assets/table.hpp"

namespace tremora::app {

// The default colour style's ground (ui/screens/styles.css): the window shows
// it from its first frame instead of white, before the page has painted.
inline constexpr const char* kDefaultGround = "#f9e3ec";

// Parses the command line, then runs the one window until it closes.
// `files` is served to the page; `host_files` holds what the host writes out
// for itself (the speech voice, the icon). Returns the process exit status.
int run_application(int argc, char** argv, const assets::Table& files, const assets::Table& host_files);

}  // namespace tremora::app
