/*
 * Checks LiveTranslation through the calls a client would make: each test serializes a request,
 * passes its bytes with a method path and scenario options, and parses what comes back. Language
 * guessing is tested directly as a free function. Unary replies arrive in a string, while streamed
 * ones collect in a RecordingStreamSink that the test waits on before reading. The file test also
 * works on real files in a temporary folder, so its cases depend on what earlier ones left on
 * disk.
 */
#include "live_translation.h"

#include "recording_stream_sink.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <mutex>
#include <vector>

#include "vantrel/facade/translation/translation_facade.pb.h"

namespace fake_node_agent {
namespace {

namespace trpb = vantrel::facade::translation;

TEST(LiveTranslationTest, DetectionNamesTheLanguageOfTheTextsScript) {
  const struct {
    const char* text;
    const char* language;
  } cases[] = {
      {"Bonjour, je voudrais réserver une table pour deux personnes.", "fr"},
      {"La réunion commence à neuf heures.", "fr"},
      {"Ich möchte einen Tisch für zwei Personen reservieren.", "de"},
      {"The meeting starts at nine.", "en"},
      {"Hello, world", "en"},
      {"会议九点开始。", "zh"},
      {"こんにちは、世界", "ja"},
  };
  // Two pairs are the close calls: the Chinese sample is all Han characters while the Japanese one
  // mixes kana with Han, and French, German and English share the Latin alphabet.
  for (const auto& c : cases) {
    EXPECT_EQ(guessTranslationLanguage(c.text), c.language) << c.text;
  }
}

TEST(LiveTranslationTest, BatchesPairTheTextsAndRefuseWhenAsked) {
  TimerQueue timers;
  LiveTranslation live(timers);
  trpb::TranslateBatchRequest in;
  in.add_texts("Hello, world");
  in.add_texts("早上好");
  // With "auto" each text gets its own detected language, so one batch can report "en" and then
  // "zh", in the order the texts were added.
  in.set_source_language("auto");
  in.set_target_language("zh");
  std::string bytes;
  in.SerializeToString(&bytes);
  std::string reply;
  ASSERT_TRUE(live.unary("/vantrel.facade.translation.TranslationFacadeService/TranslateBatch", bytes, {}, &reply).ok());
  trpb::TranslateBatchResponse out;
  out.ParseFromString(reply);
  ASSERT_EQ(out.results_size(), 2);
  EXPECT_EQ(out.results(0).translated_text(), "你好，世界");
  EXPECT_EQ(out.results(0).detected_source_language(), "en");
  EXPECT_EQ(out.results(1).detected_source_language(), "zh");

  // The needle occurs only in the second text, yet the whole batch is refused. The call itself
  // still returns OK because the error travels inside the response.
  ASSERT_TRUE(live.unary("/vantrel.facade.translation.TranslationFacadeService/TranslateBatch", bytes,
                         nlohmann::json{{"failWhen", "早上"}}, &reply)
                  .ok());
  // Parsing clears the message first, so the two results of the earlier reply cannot linger in the
  // count below.
  out.ParseFromString(reply);
  EXPECT_TRUE(out.has_error());
  EXPECT_EQ(out.results_size(), 0);
}

TEST(LiveTranslationTest, FilesStreamTheirParagraphsThenOneFinalMessageNamingTheFileWritten) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(::testing::TempDir()) / "live_translation_files";
  // A translated file left by an interrupted run would shift the numbered names expected below.
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path path = folder / "notes.md";
  {
    std::ofstream file(path, std::ios::binary);
    // CRLF line ends and a doubled blank line must still give two paragraphs, hence three
    // messages: two texts and the final one.
    file << "First paragraph\r\nstill first\r\n\r\n\r\nSecond\n";
  }
  const auto read = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // A scenario's folder, then none at all (a translated/ folder beside the source), twice: each
  // answer names a file that holds the translation, and the second never replaces the first.
  const std::pair<nlohmann::json, std::string> cases[] = {
      {{{"paragraphDelayMs", 1}, {"outputDir", (folder / "chosen").string()}}, (folder / "chosen" / "notes.md").string()},
      {{{"paragraphDelayMs", 1}}, (folder / "translated" / "notes.md").string()},
      {{{"paragraphDelayMs", 1}}, (folder / "translated" / "notes_1.md").string()},
  };
  // The order of the cases matters: the third expects notes_1.md only because the second has
  // already written notes.md to the same folder.
  for (const auto& [options, expected] : cases) {
    TimerQueue timers;
    LiveTranslation live(timers);
    trpb::TranslateFileRequest in;
    in.set_file_path(path.string());
    in.set_file_name("notes.md");
    in.set_target_language("ja");
    std::string bytes;
    in.SerializeToString(&bytes);
    auto sink = std::make_shared<RecordingStreamSink>();
    live.stream("/vantrel.facade.translation.TranslationFacadeService/TranslateFileStream", bytes, options, sink);
    sink->wait();
    ASSERT_EQ(sink->messages.size(), 3U);
    trpb::TranslateFileStreamResponse first;
    first.ParseFromString(sink->messages[0]);
    EXPECT_EQ(first.paragraph_text(), "[ja] First paragraph\nstill first");
    trpb::TranslateFileStreamResponse last;
    last.ParseFromString(sink->messages[2]);
    EXPECT_TRUE(last.is_done());
    EXPECT_EQ(last.output_path(), expected);
    // The written file joins the paragraphs with one blank line, uses plain LF and has no newline
    // at the end.
    EXPECT_EQ(read(expected), "[ja] First paragraph\nstill first\n\n[ja] Second");
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace fake_node_agent
