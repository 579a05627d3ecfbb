#pragma once

#include <string>

#include "app/options.hpp"

namespace tremora::app {

// `window.__TREMORA_ENDPOINTS__ = Object.freeze({...});` with the settings
// encoded as JSON that cannot end the statement or the script early.
std::string endpoints_script(const Endpoints& endpoints);

// The whole document-start script: endpoints, then the page side of the host
// wired to the backend's transport expression.
std::string document_start_script(const Endpoints& endpoints, const std::string& transport_expression);

}  // namespace tremora::app
