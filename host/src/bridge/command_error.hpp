#pragma once

#include <stdexcept>

namespace tremora::bridge {

// A command's failure: the text goes back to the page as the rejection
// message. A leaf on its own so that code below the bridge (the platform
// backends) can refuse an operation without knowing how requests are routed.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tremora::bridge
