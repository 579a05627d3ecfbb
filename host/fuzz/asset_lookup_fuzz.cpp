// The packaged-file lookup with hostile paths ("..", percent-encoding, NUL):
// every path resolves to an entry of the table, and only to the entry its
// decoded key names or to the page.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "assets/lookup.hpp"

namespace tremora::assets {
const Table& test_files();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tremora::assets;
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const Table& table = test_files();
  const std::string key = request_key(path);
  if (key.empty() || key.front() != '/') std::abort();
  const Entry* entry = resolve(table, path);
  if (entry == nullptr) std::abort();
  const bool expected = entry == table.find(key) || entry == table.find(key + ".html") ||
                        entry == table.find(key + "/index.html") || entry == table.find("/index.html");
  if (!expected) std::abort();
  return 0;
}
