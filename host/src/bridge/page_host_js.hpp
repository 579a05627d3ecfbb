#pragma once

namespace tremora::bridge {

// Text of page_host.js: one function expression
// `(window, transport) => void` that installs the page side of the host.
extern const char* const kPageHostScript;

}  // namespace tremora::bridge
