/*
 * Compares the files packed into the test table with the site directory they came from, and checks
 * how a request finds its entry. A request goes through resolve(), which answers with an entry of
 * the table or null, and read() turns that entry into the original bytes. The expected bytes come
 * straight from disk through source_file(), so the two sides share no code. The rest covers
 * write_out(), which puts a packed file at a path on disk, and the helpers that turn a request
 * into a key and a path into a content type.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "assets/lookup.hpp"
#include "assets/mime.hpp"
#include "assets/write_out.hpp"

namespace tremora::assets {
const Table& test_files();  // packed by the build from unit/data/site
}

namespace {

using tremora::assets::content_type_for;
using tremora::assets::request_key;
using tremora::assets::resolve;
using tremora::assets::test_files;

// Reads in binary so that the bytes compare exactly. A file that cannot be opened is recorded as a
// failure but does not stop the test: the result is then an empty string.
std::string source_file(const std::string& relative) {
  std::ifstream in(std::string(TREMORA_TEST_SITE) + "/" + relative, std::ios::binary);
  EXPECT_TRUE(in) << relative;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Lookup {
  const char* request;
  const char* served;
};

class LookupOrder : public ::testing::TestWithParam<Lookup> {};

TEST_P(LookupOrder, AnswersTheFirstEntryFound) {
  const auto* entry = resolve(test_files(), GetParam().request);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->key, GetParam().served);
}

// Each row relies on what the site holds. "/docs/index" shows that /docs/index.html exists too, so
// the "/docs" row really tests that the .html name is tried first. Likewise /sounds/x.mp3 is
// packed: if "%2F" were decoded to a separator, or the key cut at "%00", those rows would find the
// clip instead of falling back to the page. "%zz" is not a valid escape and gets the page as well.
const Lookup kLookups[] = {
    {"/", "/index.html"},                                    // no entry: the page
    {"/no/such/file.js", "/index.html"},                     // unknown: the page
    {"", "/index.html"},                                     //
    {"/assets/app.js", "/assets/app.js"},                    // P itself
    {"/notes", "/notes"},                                    // P itself, no extension
    {"/docs", "/docs.html"},                                 // P.html before P/index.html
    {"/guide", "/guide/index.html"},                         // P/index.html
    {"/docs/index", "/docs/index.html"},                     //
    {"/sounds/%E9%9C%87%E5%BA%A6.mp3", "/sounds/震度.mp3"},  // percent-encoded name
    {"/sounds%2Fx.mp3", "/index.html"},                      // an encoded "/" is not a separator
    {"/sounds/x.mp3%00", "/index.html"},
    {"/sounds/%zz.mp3", "/index.html"},
};

INSTANTIATE_TEST_SUITE_P(Table, LookupOrder, ::testing::ValuesIn(kLookups));

// The type comes from the entry that is served, not from the request: /sounds/missing.mp3 is
// answered as text/html.
TEST(PackagedFiles, RootAndUnknownPathsServeThePageAsHtml) {
  for (const char* path : {"/", "/missing", "/sounds/missing.mp3"}) {
    const auto* entry = resolve(test_files(), path);
    ASSERT_NE(entry, nullptr) << path;
    EXPECT_EQ(entry->mime, "text/html") << path;
    EXPECT_EQ(test_files().read(*entry), source_file("index.html")) << path;
  }
}

TEST(PackagedFiles, ClipComesBackByteForByteAsMpeg) {
  const auto* entry = resolve(test_files(), "/sounds/x.mp3");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->mime, "audio/mpeg");
  EXPECT_EQ(test_files().read(*entry), source_file("sounds/x.mp3"));
}

// Comparing the two sets catches a file that was not packed as well as an entry with no file
// behind it.
TEST(PackagedFiles, HoldEveryFileOfTheSiteAndDecompressToIt) {
  std::set<std::string> on_disk;
  for (const auto& file : std::filesystem::recursive_directory_iterator(TREMORA_TEST_SITE)) {
    if (file.is_regular_file()) {
      // Keys start with a slash and use forward slashes, so the relative path is brought into that
      // form before the comparison.
      on_disk.insert("/" + std::filesystem::relative(file.path(), TREMORA_TEST_SITE).generic_string());
    }
  }
  std::set<std::string> packed;
  for (const auto& entry : test_files()) {
    // substr(1) drops the key's leading slash, since source_file() puts its own between the site
    // directory and the name.
    EXPECT_EQ(test_files().read(entry), source_file(std::string(entry.key.substr(1)))) << entry.key;
    packed.insert(std::string(entry.key));
  }
  EXPECT_EQ(packed, on_disk);
}

TEST(PackagedFiles, DamagedEntryThrowsInsteadOfServingGarbage) {
  const unsigned char blob[] = {0xde, 0xad, 0xbe, 0xef};
  // The entry covers the whole four-byte blob, which does not decompress, so read() has to report
  // it by throwing.
  const tremora::assets::Entry entries[] = {{"/index.html", "text/html", 0, sizeof blob, 100}};
  const tremora::assets::Table table(entries, 1, blob);
  EXPECT_THROW(table.read(entries[0]), std::runtime_error);
}

// The fallback page is itself looked up in the table. Without it resolve() returns null, so
// callers must check the pointer.
TEST(PackagedFiles, TableWithoutPageResolvesToNothing) {
  const tremora::assets::Table empty(nullptr, 0, nullptr);
  EXPECT_EQ(resolve(empty, "/"), nullptr);
}

// Written out for programs that need a path (the speech voice, the icon).
TEST(PackagedFiles, WriteOutCreatesReplacesAndLeavesAnEqualFileAlone) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("tremora-write-out-" + std::to_string(::getpid()));
  // Neither dir nor "new" exists yet, so the first write also has to create the parent
  // directories.
  const fs::path target = dir / "new" / "x.mp3";
  const std::string clip = source_file("sounds/x.mp3");
  const auto read = [](const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };

  tremora::assets::write_out(test_files(), "/sounds/x.mp3", target.string());
  EXPECT_EQ(read(target), clip);
  const auto first_write = fs::last_write_time(target);
  // Same bytes: untouched, even when the clock would show a rewrite.
  fs::last_write_time(target, first_write - std::chrono::hours(1));
  tremora::assets::write_out(test_files(), "/sounds/x.mp3", target.string());
  EXPECT_EQ(fs::last_write_time(target), first_write - std::chrono::hours(1));
  // Other bytes of the same size: replaced, and nothing left beside it.
  std::ofstream(target, std::ios::binary) << std::string(clip.size(), 'x');
  tremora::assets::write_out(test_files(), "/sounds/x.mp3", target.string());
  EXPECT_EQ(read(target), clip);
  // Counts what is in the target's directory: one entry means the target alone, with no temporary
  // file left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), fs::directory_iterator()), 1);

  // Unlike resolve(), which would answer this key with the page, write_out() throws for an unknown
  // key.
  EXPECT_THROW(tremora::assets::write_out(test_files(), "/sounds/none.mp3", (dir / "none").string()),
               std::runtime_error);
  // A file where a directory must go.
  EXPECT_THROW(tremora::assets::write_out(test_files(), "/sounds/x.mp3", (target / "below").string()),
               std::runtime_error);
  fs::remove_all(dir);
}

TEST(RequestKey, AlwaysStartsWithSlash) {
  EXPECT_EQ(request_key("index.html"), "/index.html");
  EXPECT_EQ(request_key("/a%20b"), "/a b");
}

struct TypeCase {
  const char* path;
  const char* type;
};

class ContentTypes : public ::testing::TestWithParam<TypeCase> {};

TEST_P(ContentTypes, FollowTheExtension) { EXPECT_EQ(content_type_for(GetParam().path), GetParam().type); }

// The extension is compared without regard to case, as A.MP3 shows. A dot in a directory name does
// not count, so /dir.v2/notes has no extension, and a final dot with nothing after it falls to the
// generic type too.
INSTANTIATE_TEST_SUITE_P(
    Table, ContentTypes,
    ::testing::Values(TypeCase{"/index.html", "text/html"}, TypeCase{"/assets/index-Ab12.js", "text/javascript"},
                      TypeCase{"/assets/style-Xy.css", "text/css"}, TypeCase{"/sounds/a.mp3", "audio/mpeg"},
                      TypeCase{"/sounds/A.MP3", "audio/mpeg"}, TypeCase{"/videos/character/idle.mp4", "video/mp4"},
                      TypeCase{"/template.svg", "image/svg+xml"},
                      TypeCase{"/data/japan-coastline-gsi.geojson", "application/geo+json"},
                      TypeCase{"/data/japan-coastline-gsi-license.txt", "text/plain"},
                      TypeCase{"/notes", "application/octet-stream"},
                      TypeCase{"/dir.v2/notes", "application/octet-stream"},
                      TypeCase{"/trailing.", "application/octet-stream"}));

}  // namespace
