/*
 * Unpacks a packaged file onto disk, touching the target only when its content differs. The entry
 * is decompressed first, so a missing or damaged one throws before any directory or file is made.
 */
#include "assets/write_out.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace tremora::assets {
namespace fs = std::filesystem;

namespace {

bool holds(const fs::path& path, const std::string& bytes) {
  std::error_code ec;
  // Equal sizes are also a precondition of the comparison below, which has no end iterator for the
  // file and would read past a shorter one.
  if (fs::file_size(path, ec) != bytes.size() || ec) return false;
  std::ifstream in(path, std::ios::binary);
  return in && std::equal(bytes.begin(), bytes.end(), std::istreambuf_iterator<char>(in));
}

}  // namespace

void write_out(const Table& table, std::string_view key, const std::string& path) {
  const Entry* entry = table.find(key);
  if (entry == nullptr) throw std::runtime_error("no packaged file " + std::string(key));
  const std::string bytes = table.read(*entry);
  const fs::path target(path);
  if (holds(target, bytes)) return;

  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (ec) throw std::runtime_error("cannot create " + target.parent_path().string() + ": " + ec.message());
  // Written beside the target and renamed over it: a reader never sees half a
  // file. The random suffix keeps two instances of the program apart.
  fs::path partial = target;
  partial += ".partial-" + std::to_string(std::random_device{}());
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write error that shows up only then is still caught by the
    // check below.
    out.close();
    if (!out) {
      fs::remove(partial, ec);
      throw std::runtime_error("cannot write " + partial.string());
    }
  }
  fs::rename(partial, target, ec);
  if (ec) {
    // A second error code keeps the rename's message for the exception.
    std::error_code ignored;
    fs::remove(partial, ignored);
    throw std::runtime_error("cannot write " + target.string() + ": " + ec.message());
  }
}

}  // namespace tremora::assets
