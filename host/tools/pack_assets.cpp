// Packs directories into a brotli-compressed file table for the host.
//
//   tremora_pack_assets --function NAME --blob OUT.bin --source OUT.cpp --root DIR [--root DIR...]
//                       [--require KEY...]
//
// Each --require names a key the table must have (default: "/index.html",
// the page; a table of the host's own files requires those instead).
// Every regular file under each root becomes the key "/" + its path relative
// to that root (so ui-dist/index.html -> "/index.html" and
// assets/sounds/x.mp3 -> "/sounds/x.mp3"). The compressed bytes go to one blob
// that the generated source pulls in with .incbin; the source itself holds
// only a small sorted index, so it compiles quickly whatever the blob's size.

#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "assets/mime.hpp"

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string function;
  fs::path blob;
  fs::path source;
  std::vector<fs::path> roots;
  std::vector<std::string> required;
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) throw std::runtime_error("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--function") options.function = value;
    else if (arg == "--blob") options.blob = value;
    else if (arg == "--source") options.source = value;
    else if (arg == "--root") options.roots.emplace_back(value);
    else if (arg == "--require") options.required.push_back(value);
    else throw std::runtime_error("unknown option " + arg);
  }
  if (options.function.empty() || options.blob.empty() || options.source.empty() || options.roots.empty()) {
    throw std::runtime_error("usage: --function NAME --blob OUT.bin --source OUT.cpp --root DIR...");
  }
  const auto valid_identifier = std::all_of(options.function.begin(), options.function.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
  if (!valid_identifier) throw std::runtime_error("--function must be a C++ identifier");
  if (options.required.empty()) options.required.emplace_back("/index.html");
  return options;
}

bool hidden(const fs::path& relative) {
  return std::any_of(relative.begin(), relative.end(),
                     [](const fs::path& part) { return part.string().rfind('.', 0) == 0; });
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool already_compressed(std::string_view mime) {
  return mime.rfind("audio/", 0) == 0 || mime.rfind("video/", 0) == 0 || mime == "image/png" ||
         mime.rfind("font/", 0) == 0;
}

std::string compress(const std::string& bytes, std::string_view mime) {
  // Clips barely shrink; the top quality would only slow every build.
  const int quality = already_compressed(mime) ? 5 : BROTLI_MAX_QUALITY;
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

// Any byte string as a C++ string literal (octal escapes for the rest).
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\%03o", c);
      out += buffer;
    }
  }
  return out + "\"";
}

std::string assembler_string(const std::string& text) {
  std::string out = "\\\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += "\\\\\\";
    out += c;
  }
  return out + "\\\"";
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

struct Packed {
  std::string key;
  std::string mime;
  std::size_t offset;
  std::size_t compressed_size;
  std::size_t size;
};

}  // namespace

int main(int argc, char** argv) try {
  const Options options = parse(argc, argv);

  std::map<std::string, fs::path> files;  // sorted by key, byte order
  for (const auto& root : options.roots) {
    if (!fs::is_directory(root)) continue;  // an empty assets tree may be absent
    for (const auto& item : fs::recursive_directory_iterator(root)) {
      if (!item.is_regular_file()) continue;
      const fs::path relative = fs::relative(item.path(), root);
      if (hidden(relative)) continue;
      const std::string key = "/" + relative.generic_string();
      const auto [it, inserted] = files.emplace(key, item.path());
      if (!inserted) {
        throw std::runtime_error("both " + it->second.string() + " and " + item.path().string() + " would be " + key);
      }
    }
  }
  for (const auto& key : options.required) {
    if (files.count(key) != 0) continue;
    if (key == "/index.html")
      throw std::runtime_error("no index.html in the packed roots: the page has to be built first");
    throw std::runtime_error("no " + key + " in the packed roots");
  }

  std::string blob;
  std::vector<Packed> entries;
  for (const auto& [key, path] : files) {
    const std::string bytes = read_file(path);
    const std::string mime(tremora::assets::content_type_for(key));
    const std::string compressed = compress(bytes, mime);
    entries.push_back({key, mime, blob.size(), compressed.size(), bytes.size()});
    blob += compressed;
  }
  write_file(options.blob, blob);

  const std::string symbol = "tremora_table_" + options.function + "_blob";
  std::ostringstream source;
  source << "// Generated by tremora_pack_assets; do not edit.\n"
         << "#include \"assets/table.hpp\"\n\n"
         << "__asm__(\n"
         << "    \".pushsection .rodata." << symbol << ", \\\"a\\\", @progbits\\n\"\n"
         << "    \".balign 16\\n\"\n"
         << "    \".globl " << symbol << "\\n\"\n"
         << "    \".hidden " << symbol << "\\n\"\n"
         << "    \"" << symbol << ":\\n\"\n"
         << "    \".incbin " << assembler_string(fs::absolute(options.blob).string()) << "\\n\"\n"
         << "    \".byte 0\\n\"\n"  // an empty blob still needs an address
         << "    \".popsection\\n\");\n\n"
         << "extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char " << symbol << "[];\n\n"
         << "namespace tremora::assets {\n"
         << "namespace {\n"
         << "constexpr Entry kEntries[] = {\n";
  for (const auto& e : entries) {
    source << "    {" << literal(e.key) << ", " << literal(e.mime) << ", " << e.offset << "u, " << e.compressed_size
           << "u, " << e.size << "u},\n";
  }
  source << "};\n"
         << "}  // namespace\n\n"
         << "const Table& " << options.function << "() {\n"
         << "  static const Table table(kEntries, " << entries.size() << "u, " << symbol << ");\n"
         << "  return table;\n"
         << "}\n\n"
         << "}  // namespace tremora::assets\n";
  write_file(options.source, source.str());

  std::cout << "packed " << entries.size() << " files, " << blob.size() << " bytes compressed\n";
  return 0;
} catch (const std::exception& error) {
  std::cerr << "tremora_pack_assets: " << error.what() << "\n";
  return 1;
}
