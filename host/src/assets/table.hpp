#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tremora::assets {

// One packaged file: its bytes live brotli-compressed in the table's blob.
struct Entry {
  std::string_view key;  // "/index.html", "/sounds/x.mp3"
  std::string_view mime;
  std::size_t offset;
  std::size_t compressed_size;
  std::size_t size;
};

// Read-only map path -> file, generated at build time. Entries are sorted by
// key (byte order) so lookups are a binary search.
class Table {
 public:
  constexpr Table(const Entry* entries, std::size_t count, const unsigned char* blob) noexcept
      : entries_(entries), count_(count), blob_(blob) {}

  const Entry* find(std::string_view key) const noexcept;
  std::size_t size() const noexcept { return count_; }
  const Entry* begin() const noexcept { return entries_; }
  const Entry* end() const noexcept { return entries_ + count_; }

  // Decompresses one entry; throws std::runtime_error if the stored bytes are damaged.
  std::string read(const Entry& entry) const;

 private:
  const Entry* entries_;
  std::size_t count_;
  const unsigned char* blob_;
};

}  // namespace tremora::assets
