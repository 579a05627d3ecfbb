#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bridge/command_error.hpp"
#include "recording_host.hpp"
#include "scoped_env.hpp"
#include "speech/synthesizer.hpp"

namespace tremora::assets {
const Table& host_files();
}

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using tremora::bridge::CommandError;
using tremora::bridge::Dispatcher;
using tremora::platform::ChildEnd;
using How = tremora::platform::ChildEnd::How;
namespace speech = tremora::speech;

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// ---- the text the engine gets ----------------------------------------------------

struct TextCase {
  const char* name;
  std::string input;
  std::optional<std::string> spoken;  // nothing: rejected
  const char* error = "";
};

class SpeakableText : public ::testing::TestWithParam<TextCase> {};

TEST_P(SpeakableText, IsOneTrimmedLineWithinTheEnginesLimits) {
  const auto& c = GetParam();
  if (c.spoken) {
    EXPECT_EQ(speech::speakable_text(c.input), *c.spoken);
    return;
  }
  try {
    speech::speakable_text(c.input);
    ADD_FAILURE() << "accepted " << c.input;
  } catch (const CommandError& error) {
    EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
  }
}

const TextCase kTexts[] = {
    {"plain", "緊急地震速報。強い揺れに警戒。", "緊急地震速報。強い揺れに警戒。"},
    // The engine would read only the first line.
    {"line_breaks", "一行目\n二行目\r\n三", "一行目 二行目  三"},
    {"nul_and_tab", std::string("a\0b\tc", 5), "a b c"},
    {"surrounding_white_space", "\u3000 テスト \t\n", "テスト"},
    {"empty", "", std::nullopt, "空です"},
    {"blank", " \n\u3000\u00a0", std::nullopt, "空です"},
    {"at_the_character_limit", repeat("あ", 300), repeat("あ", 300)},
    {"over_the_character_limit", repeat("あ", 301), std::nullopt, "長すぎます（300文字まで）"},
    // Four bytes each: the engine's line buffer fills before the character limit.
    {"at_the_byte_limit", repeat("\U0001F30A", 250), repeat("\U0001F30A", 250)},
    {"over_the_byte_limit", repeat("\U0001F30A", 251), std::nullopt, "長すぎます"},
};

INSTANTIATE_TEST_SUITE_P(Table, SpeakableText, ::testing::ValuesIn(kTexts),
                         [](const auto& test) { return std::string(test.param.name); });

// ---- how the child ended ---------------------------------------------------------

struct EndCase {
  const char* name;
  ChildEnd end;
  std::optional<std::string> text;
};

class ChildEnding : public ::testing::TestWithParam<EndCase> {};

TEST_P(ChildEnding, BecomesTheRejectionText) { EXPECT_EQ(speech::failure_text(GetParam().end), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(
    Table, ChildEnding,
    ::testing::Values(EndCase{"exit_0", {How::exited, 0}, std::nullopt},
                      EndCase{"exit_1", {How::exited, 1}, "音声合成に失敗しました（終了コード 1）"},
                      EndCase{"signal", {How::killed, 11}, "音声合成に失敗しました（シグナル 11）"},
                      EndCase{"time_limit", {How::timed_out}, "音声合成が時間内に終わりませんでした"},
                      EndCase{"not_started", {How::not_started, 0, "Permission denied"}, "音声合成を利用できません"}),
    [](const auto& test) { return std::string(test.param.name); });

// ---- the command, with the platform's children held by the test ------------------

class Synthesis : public ::testing::Test {
 protected:
  void SetUp() override {
    GError* error = nullptr;
    gchar* dir = g_dir_make_tmp("tremora-speech-test-XXXXXX", &error);
    ASSERT_NE(dir, nullptr) << error->message;
    root = dir;
    g_free(dir);
    program = root / "bin" / "open_jtalk";
    write(program, "#!/bin/sh\n");
    fs::permissions(program, fs::perms::owner_all);
    write(root / "dic" / "sys.dic", "");
    voice_file = root / "cache" / "speech" / "voice.htsvoice";
    use(&tremora::assets::host_files());
  }

  void TearDown() override { fs::remove_all(root); }

  void use(const tremora::assets::Table* files) {
    synthesizer = std::make_unique<speech::Synthesizer>(
        host, files, speech::Synthesizer::Places{(root / "dic").string(), voice_file.string()});
    dispatcher = Dispatcher();
    dispatcher.add_async("speak", [this](const json& args, Dispatcher::Completion done) {
      synthesizer->synthesize(args.at("text").get<std::string>(), std::move(done));
    });
  }

  void speak(const std::string& text) {
    dispatcher.handle(json{{"id", 1}, {"cmd", "speak"}, {"args", {{"text", text}}}}.dump(),
                      [this](const std::string& reply) { replies.push_back(json::parse(reply)); });
  }

  // The -ow argument: where the engine is told to write.
  fs::path wav_path(std::size_t child = 0) const {
    const auto& argv = host.children.at(child).process.argv;
    const auto flag = std::find(argv.begin(), argv.end(), "-ow");
    return flag == argv.end() ? fs::path() : fs::path(*(flag + 1));
  }

  fs::path root, program, voice_file;
  tremora::fakes::ScopedEnv engine{speech::kProgramVariable, std::nullopt};
  // Before the host: a child the host still holds at the end answers when it
  // goes, and that answer must find the list alive.
  std::vector<json> replies;
  tremora::fakes::RecordingHost host;
  std::unique_ptr<speech::Synthesizer> synthesizer;
  Dispatcher dispatcher;
};

TEST_F(Synthesis, RunsTheEngineAsAChildAndAnswersWithItsWav) {
  tremora::fakes::ScopedEnv env(speech::kProgramVariable, program.string());
  speak(" 緊急地震速報。\n強い揺れに警戒してください。 ");

  ASSERT_EQ(host.children.size(), 1u);
  EXPECT_TRUE(replies.empty()) << "answered before the engine ended";
  const auto& child = host.children[0].process;
  EXPECT_EQ(child.time_limit, speech::kTimeLimit);
  const fs::path work = wav_path().parent_path();
  const std::string text_file = (work / "text.txt").string();
  EXPECT_EQ(child.argv,
            (std::vector<std::string>{program.string(), "-x", (root / "dic").string(), "-m", voice_file.string(), "-r",
                                      "0.92", "-ow", wav_path().string(), text_file}));
  EXPECT_EQ(contents(text_file), "緊急地震速報。 強い揺れに警戒してください。\n");
  // The packaged voice, written out whole for the engine.
  const auto& files = tremora::assets::host_files();
  EXPECT_EQ(contents(voice_file), files.read(*files.find(speech::kVoiceKey)));
  EXPECT_GT(fs::file_size(voice_file), 1000000u);

  const std::string wav = std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16) + std::string(40, '\x7f');
  write(wav_path(), wav);
  host.children[0].done(ChildEnd{How::exited, 0});

  ASSERT_EQ(replies.size(), 1u);
  ASSERT_EQ(replies[0]["ok"], true) << replies[0];
  gsize size = 0;
  guchar* decoded = g_base64_decode(replies[0]["value"]["wavBase64"].get<std::string>().c_str(), &size);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(decoded), size), wav);
  g_free(decoded);
  EXPECT_FALSE(fs::exists(work)) << "the request's scratch files stay behind";
}

TEST_F(Synthesis, RejectsEveryFailedEndingAndCleansUp) {
  tremora::fakes::ScopedEnv env(speech::kProgramVariable, program.string());
  const std::vector<std::pair<ChildEnd, std::string>> endings{
      {{How::timed_out}, "音声合成が時間内に終わりませんでした"},
      {{How::exited, 1}, "音声合成に失敗しました（終了コード 1）"},
      {{How::not_started, 0, "Exec format error"}, "音声合成を利用できません"},
      {{How::exited, 0}, "音声合成に失敗しました（音声ができませんでした）"},  // no WAV written
  };
  for (const auto& [end, text] : endings) {
    replies.clear();
    speak("テスト");
    const fs::path work = wav_path(host.children.size() - 1).parent_path();
    host.children.back().done(end);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], (json{{"id", 1}, {"ok", false}, {"error", text}}));
    EXPECT_FALSE(fs::exists(work));
  }
}

TEST_F(Synthesis, WithoutAnEnginePartRejectsAndStartsNothing) {
  const std::vector<std::pair<const char*, std::function<void()>>> missing{
      {"program", [&] { fs::remove(program); }},
      {"executable program", [&] { fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write); }},
      {"dictionary", [&] { fs::remove(root / "dic" / "sys.dic"); }},
      {"voice in the executable", [&] { use(nullptr); }},
  };
  for (const auto& [what, remove] : missing) {
    TearDown();
    SetUp();  // every part there again
    tremora::fakes::ScopedEnv env(speech::kProgramVariable, program.string());
    remove();
    replies.clear();
    speak("テスト");
    ASSERT_EQ(replies.size(), 1u) << what;
    EXPECT_EQ(replies[0]["error"], speech::kUnavailable) << what;
    EXPECT_TRUE(host.children.empty()) << what;
  }
}

TEST_F(Synthesis, WritesTheVoiceAgainWhenItWentMissing) {
  tremora::fakes::ScopedEnv env(speech::kProgramVariable, program.string());
  speak("一");
  fs::remove(voice_file);
  speak("二");
  EXPECT_EQ(host.children.size(), 2u);
  EXPECT_TRUE(fs::exists(voice_file));
}

TEST_F(Synthesis, RefusesBadTextBeforeLookingForTheEngine) {
  speak(" \n ");
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["error"], "読み上げる文章が空です");
  EXPECT_TRUE(host.children.empty());
}

}  // namespace
