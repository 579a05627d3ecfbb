#include <libsoup/soup.h>

#include <memory>
#include <string>

#include "assets/lookup.hpp"
#include "platform/gtk/gtk_host.hpp"

namespace tremora::platform::gtk {
namespace {

void finish_with_error(WebKitURISchemeRequest* request, GIOErrorEnum code, const std::string& message) {
  util::GErrorPtr error(g_error_new_literal(G_IO_ERROR, code, message.c_str()));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

}  // namespace

void serve_packaged_file(WebKitURISchemeRequest* request, const assets::Table& files) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  const assets::Entry* entry = assets::resolve(files, path != nullptr ? path : "/");
  if (entry == nullptr) {
    finish_with_error(request, G_IO_ERROR_NOT_FOUND, std::string("no packaged file for ") + (path ? path : "/"));
    return;
  }

  // Decompressed per request, no cache: most entries are clips played once.
  std::unique_ptr<std::string> bytes;
  try {
    bytes = std::make_unique<std::string>(files.read(*entry));
  } catch (const std::exception& error) {
    finish_with_error(request, G_IO_ERROR_FAILED, error.what());
    return;
  }
  const auto size = static_cast<gint64>(bytes->size());
  // The stream reads the decompressed bytes in place; GBytes frees them.
  util::GBytesPtr data(g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, bytes.get()));
  bytes.release();
  auto stream = util::adopt(g_memory_input_stream_new_from_bytes(data.get()));

  const std::string mime(entry->mime);
  auto response = util::adopt(webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
  // fetch() only sees a Content-Type that is also among the HTTP headers. The
  // response takes the headers over (transfer full).
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace tremora::platform::gtk
