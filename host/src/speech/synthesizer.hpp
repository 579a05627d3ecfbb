#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/table.hpp"
#include "bridge/dispatcher.hpp"
#include "platform/host.hpp"

namespace tremora::speech {

// Japanese speech for the page: Open JTalk's `open_jtalk` program, run as a
// child per request, with the voice packaged in the executable.

// The page shows this text when there is no engine, whatever is missing.
inline constexpr const char* kUnavailable = "音声合成を利用できません";
inline constexpr const char* kTimedOut = "音声合成が時間内に終わりませんでした";

inline constexpr std::size_t kMaxCharacters = 300;
// open_jtalk reads one line into a 1024-byte buffer and silently drops the
// rest, so a longer text would be cut off mid-sentence.
inline constexpr std::size_t kMaxBytes = 1000;
inline constexpr std::chrono::milliseconds kTimeLimit{10000};

// Test-only: the engine program to run instead of the one on PATH.
inline constexpr const char* kProgramVariable = "TREMORA_TEST_OPEN_JTALK";
inline constexpr const char* kProgramName = "open_jtalk";
// Debian's open-jtalk-mecab-naist-jdic.
inline constexpr const char* kDictionary = "/var/lib/mecab/dic/open-jtalk/naist-jdic";
// Key in the host's own file table; the same CC BY voice as the character clips.
inline constexpr const char* kVoiceKey = "/tohoku-f01-neutral.htsvoice";
// Alert speech goes a little slower than the voice's own pace.
inline constexpr const char* kRate = "0.92";

// The text as one line for the engine: control characters become spaces and
// surrounding white space goes. Throws bridge::CommandError when nothing is
// left or it is longer than kMaxCharacters / kMaxBytes.
std::string speakable_text(std::string_view text);

struct Engine {
  std::string program;
  std::string dictionary;
  std::string voice;
};

// The engine when all three parts are there: an executable program, a
// dictionary directory holding sys.dic, a voice file.
std::optional<Engine> find_engine(const std::string& program, const std::string& dictionary, const std::string& voice);

// The engine's command line: reads `text_file`, writes a RIFF WAV to `wav_file`.
std::vector<std::string> engine_argv(const Engine& engine, const std::string& text_file, const std::string& wav_file);

// The rejection text for how the child ended, or nothing when it exited 0.
std::optional<std::string> failure_text(const platform::ChildEnd& end);

bool is_riff_wave(std::string_view bytes);

class Synthesizer {
 public:
  struct Places {
    std::string dictionary = kDictionary;
    std::string voice_file;  // where the packaged voice is written for the engine
  };

  // `files` holds the voice under kVoiceKey; without it there is no engine.
  Synthesizer(platform::Host& host, const assets::Table* files, Places places);

  // Resolves `done` with {"wavBase64": ...}, or rejects with a text for the
  // page. Returns at once; the engine runs as a child with kTimeLimit.
  void synthesize(std::string_view text, bridge::Dispatcher::Completion done);

 private:
  // Writes the voice on first use (again if it went missing); "" without one.
  std::string voice_file();

  platform::Host& host_;
  const assets::Table* files_;
  Places places_;
  bool voice_written_ = false;
};

// Where the voice goes for this user: the application's cache directory.
std::string default_voice_file(const std::string& app_id);

}  // namespace tremora::speech
