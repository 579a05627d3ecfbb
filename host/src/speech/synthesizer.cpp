/*
 * Turns a text into a WAV by running an external engine on files in a scratch directory, and hands
 * the result to the page as base64. A request cleans the text, locates program, dictionary and
 * voice, writes the text file and starts the child; the rest happens in the child's completion.
 * Trouble before the child starts is thrown as bridge::CommandError, except a missing engine,
 * which rejects the completion, as do failures of the child itself.
 */
#include "speech/synthesizer.hpp"

#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "assets/write_out.hpp"
#include "bridge/command_error.hpp"
#include "bridge/utf8.hpp"
#include "util/glib_handles.hpp"

namespace tremora::speech {
namespace fs = std::filesystem;
using nlohmann::json;

std::string speakable_text(std::string_view text) {
  std::string line(text);
  // The engine reads only the first line; other control characters mean nothing to it.
  for (char& c : line) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = ' ';
  }
  line = bridge::trim_unicode_white_space(line);
  if (line.empty()) throw bridge::CommandError("読み上げる文章が空です");
  // Both limits are needed because they count different things: 300 three-byte characters take 900
  // bytes and pass, while 251 four-byte ones take 1004 and are refused though under the character
  // limit.
  if (line.size() > kMaxBytes ||
      g_utf8_strlen(line.data(), static_cast<gssize>(line.size())) > static_cast<glong>(kMaxCharacters)) {
    throw bridge::CommandError("読み上げる文章が長すぎます（" + std::to_string(kMaxCharacters) + "文字まで）");
  }
  return line;
}

std::optional<Engine> find_engine(const std::string& program, const std::string& dictionary, const std::string& voice) {
  const auto is = [](const std::string& path, GFileTest test) {
    return !path.empty() && g_file_test(path.c_str(), test);
  };
  // GLib's executable test also holds for directories that can be searched, so the program must be
  // a regular file too. An empty path, which is how the callers report a missing part, fails at
  // once.
  if (!is(program, G_FILE_TEST_IS_REGULAR) || !is(program, G_FILE_TEST_IS_EXECUTABLE)) return std::nullopt;
  if (!is((fs::path(dictionary) / "sys.dic").string(), G_FILE_TEST_IS_REGULAR)) return std::nullopt;
  if (!is(voice, G_FILE_TEST_IS_REGULAR)) return std::nullopt;
  return Engine{program, dictionary, voice};
}

std::vector<std::string> engine_argv(const Engine& engine, const std::string& text_file, const std::string& wav_file) {
  return {engine.program, "-x", engine.dictionary, "-m", engine.voice, "-r", kRate, "-ow", wav_file, text_file};
}

std::optional<std::string> failure_text(const platform::ChildEnd& end) {
  using How = platform::ChildEnd::How;
  switch (end.how) {
    case How::exited:
      if (end.exit_status == 0) return std::nullopt;
      return "音声合成に失敗しました（終了コード " + std::to_string(end.exit_status) + "）";
    case How::killed:
      return "音声合成に失敗しました（シグナル " + std::to_string(end.exit_status) + "）";
    case How::timed_out:
      return std::string(kTimedOut);
    case How::not_started:
      // Present but not runnable is, for the user, no engine at all.
      return std::string(kUnavailable);
  }
  return std::string(kUnavailable);
}

bool is_riff_wave(std::string_view bytes) {
  // The form type stands at byte 8, after the four-byte tag and four-byte size. More than 44 bytes
  // are asked for because a plain PCM header alone takes 44, so a file without samples is refused.
  return bytes.size() > 44 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE";
}

std::string default_voice_file(const std::string& app_id) {
  // kVoiceKey starts with a slash, and joining an absolute path would discard the directories
  // before it; filename() leaves just the last part.
  return (fs::path(g_get_user_cache_dir()) / app_id / "speech" / fs::path(kVoiceKey).filename()).string();
}

Synthesizer::Synthesizer(platform::Host& host, const assets::Table* files, Places places)
    : host_(host), files_(files), places_(std::move(places)) {}

std::string Synthesizer::voice_file() {
  if (files_ == nullptr || files_->find(kVoiceKey) == nullptr) return "";
  // The flag starts false, so the first request writes the voice even if an earlier run left a
  // file there. It is set only after a successful write, so a failed one is tried again at the
  // next request.
  if (!voice_written_ || !fs::exists(places_.voice_file)) {
    try {
      assets::write_out(*files_, kVoiceKey, places_.voice_file);
    } catch (const std::exception& error) {
      throw bridge::CommandError(std::string("音声合成の準備に失敗しました: ") + error.what());
    }
    voice_written_ = true;
  }
  return places_.voice_file;
}

namespace {

std::string engine_program() {
  // Read at every call, like the other test variables.
  if (const char* path = std::getenv(kProgramVariable)) return path;
  util::GCharPtr found(g_find_program_in_path(kProgramName));
  return found ? found.get() : "";
}

// One request's scratch directory: the text in, the WAV out. Gone with the request.
class WorkDir {
 public:
  WorkDir() {
    util::ErrorSlot error;
    util::GCharPtr dir(g_dir_make_tmp("tremora-speech-XXXXXX", error.out()));
    if (!dir) throw bridge::CommandError(std::string("音声合成の準備に失敗しました: ") + error.message());
    path_ = dir.get();
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;
  ~WorkDir() { remove(); }
  void remove() noexcept {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  std::string file(const char* name) const { return (fs::path(path_) / name).string(); }

 private:
  std::string path_;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as empty, which is_riff_wave then refuses.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string base64(const std::string& bytes) {
  util::GCharPtr text(g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
  return text.get();
}

}  // namespace

void Synthesizer::synthesize(std::string_view text, bridge::Dispatcher::Completion done) {
  // Comes first, so an unusable text throws before the voice is written or a directory made.
  const std::string line = speakable_text(text);
  const auto engine = find_engine(engine_program(), places_.dictionary, voice_file());
  if (!engine) {
    done.reject(kUnavailable);
    return;
  }

  // Shared because the completion is a std::function, which must be copyable, and WorkDir is not.
  // The copy held there keeps the directory alive while the child runs; if starting it throws, the
  // last owner goes and the directory with it.
  auto work = std::make_shared<WorkDir>();
  const std::string text_file = work->file("text.txt");
  const std::string wav_file = work->file("speech.wav");
  {
    // The inner scope closes the stream, flushing the text to the file before the engine opens it.
    std::ofstream out(text_file, std::ios::binary);
    out << line << '\n';
    if (!out) throw bridge::CommandError("音声合成の準備に失敗しました: " + text_file);
  }
  host_.run_child({engine_argv(*engine, text_file, wav_file), kTimeLimit},
                  [work, wav_file, done](const platform::ChildEnd& end) {
                    const auto failure = failure_text(end);
                    const std::string wav = failure ? "" : read_file(wav_file);
                    // The WAV is already in memory, so the directory can go before the page is
                    // answered. The destructor's second removal then finds nothing to do.
                    work->remove();
                    if (failure) done.reject(*failure);
                    else if (!is_riff_wave(wav)) done.reject("音声合成に失敗しました（音声ができませんでした）");
                    else done.resolve(json{{"wavBase64", base64(wav)}});
                  });
}

}  // namespace tremora::speech
