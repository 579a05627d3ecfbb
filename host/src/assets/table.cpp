/*
 * Finds packaged files by key and unpacks them: find() yields a pointer into the entry array or
 * null, and read() decompresses such an entry's slice of the blob.
 */
#include "assets/table.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <stdexcept>

namespace tremora::assets {

const Entry* Table::find(std::string_view key) const noexcept {
  const auto* it =
      std::lower_bound(begin(), end(), key, [](const Entry& entry, std::string_view k) { return entry.key < k; });
  // lower_bound stops at the first key not below the wanted one, so a missing "/b" may land on
  // "/c".
  return it != end() && it->key == key ? it : nullptr;
}

std::string Table::read(const Entry& entry) const {
  std::string bytes(entry.size, '\0');
  std::size_t decoded = entry.size;
  const auto result = BrotliDecoderDecompress(entry.compressed_size, blob_ + entry.offset, &decoded,
                                              reinterpret_cast<std::uint8_t*>(bytes.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.size) {
    throw std::runtime_error("packaged file " + std::string(entry.key) + " is damaged");
  }
  return bytes;
}

}  // namespace tremora::assets
