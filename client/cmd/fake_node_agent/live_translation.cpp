/*
 * Answers translation calls with canned, repeatable results. The unary method picks a branch by
 * the method name in the path, parses that request, fills the response and serializes it. The
 * stream method reads a source file, translates it paragraph by paragraph and hands the timer
 * queue one serialized message per step. Both take their text from fakeTranslate and let the
 * "failWhen" option turn an answer into a refusal, which travels in the response's error field
 * while the gRPC status stays OK.
 */
#include "live_translation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "vantrel/facade/translation/translation_facade.pb.h"

namespace fake_node_agent {

namespace {

namespace tr = vantrel::facade::translation;
constexpr const char* kTranslationPrefix = "/vantrel.facade.translation.TranslationFacadeService/";

// Code points of the first characters, enough to tell the scripts apart.
std::vector<char32_t> leadingCodePoints(const std::string& s, std::size_t limit) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size() && out.size() < limit;) {
    const auto c = static_cast<unsigned char>(s[i]);
    char32_t cp = c;
    std::size_t n = 1;
    if (c >= 0xF0) {
      cp = c & 0x07;
      n = 4;
    } else if (c >= 0xE0) {
      cp = c & 0x0F;
      n = 3;
    } else if (c >= 0xC0) {
      cp = c & 0x1F;
      n = 2;
    }
    // The bound on i + k keeps a sequence cut off at the end of the string from being read past
    // it; the loop then ends, as i moves beyond the size.
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    out.push_back(cp);
  }
  return out;
}

// Keyed by the whole source text, then by target language. A lookup must match exactly,
// punctuation included, and a pair that is not listed falls back to the marked text in
// fakeTranslate.
const std::map<std::string, std::map<std::string, std::string>>& demoPhrases() {
  static const std::map<std::string, std::map<std::string, std::string>> phrases{
      {"Hello, world", {{"zh", "你好，世界"}, {"ja", "こんにちは、世界"}}},
      {"The meeting starts at nine.", {{"zh", "会议九点开始。"}, {"ja", "会議は九時に始まります。"}}},
      {"Please review the attached report.", {{"zh", "请审阅附件中的报告。"}}},
      {"你好，世界", {{"en", "Hello, world"}}},
  };
  return phrases;
}

// Options may be absent (null) as well as an object.
template <class T>
T translationOption(const nlohmann::json& options, const char* key, T fallback) {
  // value() throws on JSON that is not an object, so the check has to come first. A missing key
  // gives the fallback too.
  return options.is_object() ? options.value(key, fallback) : fallback;
}

bool translationFails(const nlohmann::json& options, const std::string& text) {
  const std::string needle = translationOption(options, "failWhen", std::string());
  // find() reports an empty needle in every string, so without the first test a scenario lacking
  // "failWhen" would have all its translations refused.
  return !needle.empty() && text.find(needle) != std::string::npos;
}

void setTranslationRefusal(vantrel::client::common::Error* error) {
  error->set_code(vantrel::client::common::ERROR_CODE_INTERNAL_ERROR);
  error->set_message("fake node agent: translation refused");
}

// Paragraphs are runs of lines separated by lines that are empty or hold only spaces and tabs.
// Lines within one are joined by "\n", so "a\r\nb\r\n\r\n\r\nc" gives "a\nb" and "c". A file that
// cannot be opened gives no paragraphs, the same as an empty one.
std::vector<std::string> fileParagraphs(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> paragraphs;
  if (!in) return paragraphs;
  std::string line;
  std::string current;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) {
      // Several blank lines in a row must not produce empty paragraphs, as each paragraph becomes
      // a message of the stream.
      if (!current.empty()) paragraphs.push_back(current);
      current.clear();
      continue;
    }
    current += current.empty() ? line : "\n" + line;
  }
  // The last paragraph usually has no blank line after it, so it is still pending when the loop
  // ends.
  if (!current.empty()) paragraphs.push_back(current);
  return paragraphs;
}

// Writes the translated text as a node agent does, into `folder` (made when missing) under the
// source's name, never over a file: a number is added before the extension. Answers the path
// written, empty when nothing could be.
std::string writeTranslatedFile(const std::filesystem::path& folder, const std::string& fileName,
                                const std::string& text) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return {};
  // Only the last component of the name is used, so "sub/a.txt" is written as a.txt directly in
  // the folder. A name without one, such as "sub/", is refused.
  const fs::path name = fs::path(fileName).filename();
  if (name.empty()) return {};
  // For report.txt the names tried are report.txt, report_1.txt and so on up to report_999.txt; if
  // all are taken the answer is empty.
  for (int n = 0; n < 1000; ++n) {
    const fs::path candidate =
        n == 0 ? folder / name : folder / (name.stem().string() + "_" + std::to_string(n) + name.extension().string());
    // Made only if no file has the name, so that a file made meanwhile is never written over.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) {
      // Only a taken name is worth another number. Other errors, such as a folder that cannot be
      // written, would meet the next name as well.
      if (errno == EEXIST) continue;
      return {};
    }
    std::size_t done = 0;
    // write() may take fewer bytes than asked or be interrupted by a signal, so it is repeated
    // from where it stopped until all the text is out or a real error ends it.
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += std::size_t(n);
    }
    const bool closed = ::close(fd) == 0;
    // close() can report a write error that came late, so it counts as well. A file that is not
    // whole is removed, so that a returned path names a complete one.
    if (done == text.size() && closed) return candidate.string();
    fs::remove(candidate, error);
    return {};
  }
  return {};
}

}  // namespace

// Kana, Hangul or ideographs among the first 40 characters settle the answer at once; otherwise
// the marks below are counted over the whole text. The codes returned must all be in the name
// table of DetectLanguage, which looks them up with at().
std::string guessTranslationLanguage(const std::string& utf8) {
  for (const char32_t cp : leadingCodePoints(utf8, 40)) {
    if ((cp >= 0x3040 && cp <= 0x30FF)) return "ja";
    if (cp >= 0xAC00 && cp <= 0xD7AF) return "ko";
    if (cp >= 0x4E00 && cp <= 0x9FFF) return "zh";
  }
  // Latin script: the language whose letters and short words the text holds most, English by default.
  static const std::vector<std::pair<std::string, std::vector<std::string>>> marks{
      {"fr", {"é", "è", "ê", "à", "ç", "ù", "œ", "î", "ô", "û", " le ", " la ", " les ", " des ", " est ", " une ",
              " et ", " pour ", " avec ", " dans ", " nous ", " vous ", " je ", "c'est", "qu'", " du ", " au "}},
      {"de", {"ä", "ö", "ü", "ß", " der ", " die ", " das ", " und ", " ist ", " nicht ", " ich ", " wir ", " mit "}},
      {"en", {" the ", " and ", " is ", " are ", " of ", " to ", " with ", " for ", " you ", " we "}},
  };
  // The short words are listed with a space on both sides so that they match whole words only. The
  // padding here and the blanked punctuation below let them match at either end of the text and
  // before a comma or full stop.
  std::string text = " " + utf8 + " ";
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (auto& c : text) {
    if (c == ',' || c == '.' || c == '!' || c == '?' || c == ';' || c == ':') c = ' ';
  }
  std::string best = "en";
  int bestScore = 0;
  for (const auto& [code, words] : marks) {
    int score = 0;
    for (const auto& word : words) {
      // The search resumes one byte on, not after the match, because neighbouring words share a
      // space: " la la " counts as two.
      for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++score;
    }
    // Strictly greater, so on a tie the language listed earlier stays, and a text without any
    // mark, such as "Hello, world", remains "en".
    if (score > bestScore) {
      best = code;
      bestScore = score;
    }
  }
  return best;
}

// "Hello, world" into "ja" gives the stored phrase; into "fr", which has no entry, it gives "[fr]
// Hello, world". The marker shows that a translation took place and into which language.
std::string fakeTranslate(const std::string& text, const std::string& target) {
  const auto& phrases = demoPhrases();
  if (const auto found = phrases.find(text); found != phrases.end()) {
    if (const auto into = found->second.find(target); into != found->second.end()) return into->second;
  }
  return "[" + target + "] " + text;
}

LiveTranslation::LiveTranslation(TimerQueue& timers) : timers_(timers) {}

grpc::Status LiveTranslation::unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                                    std::string* reply) {
  // A path under the service prefix is reduced to its method name; any other is compared as it
  // stands and ends in UNIMPLEMENTED unless it is a bare method name.
  const std::string method =
      path.rfind(kTranslationPrefix, 0) == 0 ? path.substr(std::char_traits<char>::length(kTranslationPrefix)) : path;
  if (method == "TranslateBatch") {
    tr::TranslateBatchRequest in;
    in.ParseFromString(request);
    tr::TranslateBatchResponse out;
    out.set_request_id(in.request_id());
    for (const auto& text : in.texts()) {
      // One refused text refuses the batch: results already added are dropped, so a response
      // carries either a result for each text, in request order, or an error and none.
      if (translationFails(options, text)) {
        setTranslationRefusal(out.mutable_error());
        out.clear_results();
        break;
      }
      auto* result = out.add_results();
      result->set_translated_text(fakeTranslate(text, in.target_language()));
      // A language the caller named is echoed back unchecked; only "auto" or an empty one is
      // guessed, separately for each text.
      result->set_detected_source_language(in.source_language() == "auto" || in.source_language().empty()
                                               ? guessTranslationLanguage(text)
                                               : in.source_language());
    }
    // Made up from the batch size and not measured: two texts report 18 ms.
    out.set_processing_time_ms(12 + 3 * in.texts_size());
    out.SerializeToString(reply);
    return grpc::Status::OK;
  }
  if (method == "TranslateWithLLM") {
    tr::TranslateWithLLMRequest in;
    in.ParseFromString(request);
    tr::TranslateWithLLMResponse out;
    out.set_request_id(in.request_id());
    out.set_provider_id(in.llm_options().provider_id());
    if (translationFails(options, in.text())) {
      setTranslationRefusal(out.mutable_error());
    } else {
      out.set_translated_text(fakeTranslate(in.text(), in.target_language()));
    }
    out.set_processing_time_ms(420);
    out.SerializeToString(reply);
    return grpc::Status::OK;
  }
  if (method == "DetectLanguage") {
    tr::DetectLanguageRequest in;
    in.ParseFromString(request);
    tr::DetectLanguageResponse out;
    const std::string best = guessTranslationLanguage(in.text());
    static const std::map<std::string, std::string> names{{"zh", "中文"}, {"ja", "日语"}, {"ko", "韩语"},
                                                          {"en", "英语"}, {"fr", "法语"}, {"de", "德语"}};
    auto* first = out.add_detected_languages();
    first->set_language_code(best);
    // at() throws for a code that is not in the table, so a language added to
    // guessTranslationLanguage needs a name here too.
    first->set_name(names.at(best));
    first->set_confidence(0.92F);
    // The guess was added first, so it is skipped here; the others follow in the map's order,
    // which is by code.
    for (const auto& [code, name] : names) {
      if (code == best) continue;
      auto* other = out.add_detected_languages();
      other->set_language_code(code);
      other->set_name(name);
      other->set_confidence(0.02F);
    }
    out.SerializeToString(reply);
    return grpc::Status::OK;
  }
  if (method == "GetSupportedLanguages") {
    tr::GetSupportedLanguagesResponse out;
    // An array and not a map, so the languages are sent in the order written here. The request is
    // not parsed, as nothing in the answer depends on it.
    const std::pair<const char*, const char*> languages[] = {{"zh", "中文"}, {"en", "英语"}, {"ja", "日语"},
                                                             {"ko", "韩语"}, {"fr", "法语"}, {"de", "德语"}};
    for (const auto& [code, name] : languages) {
      auto* l = out.add_languages();
      l->set_language_code(code);
      l->set_name(name);
    }
    out.SerializeToString(reply);
    return grpc::Status::OK;
  }
  return {grpc::UNIMPLEMENTED, "fake node agent: translation has no unary " + path};
}

void LiveTranslation::stream(const std::string& path, const std::string& request, const nlohmann::json& options,
                             std::shared_ptr<LiveStreamSink> sink) {
  const std::string method =
      path.rfind(kTranslationPrefix, 0) == 0 ? path.substr(std::char_traits<char>::length(kTranslationPrefix)) : path;
  // The two file requests are different message types with the same fields of interest. Each
  // branch copies them here, so everything after the branches is shared.
  std::string filePath;
  std::string fileName;
  std::string requestId;
  std::string target;
  std::string askedDir;
  if (method == "TranslateFileStream") {
    tr::TranslateFileRequest in;
    in.ParseFromString(request);
    filePath = in.file_path();
    fileName = in.file_name();
    requestId = in.request_id();
    target = in.target_language();
    askedDir = in.output().output_dir();
  } else if (method == "TranslateFileWithLLM") {
    tr::TranslateFileWithLLMRequest in;
    in.ParseFromString(request);
    filePath = in.file_path();
    fileName = in.file_name();
    requestId = in.request_id();
    target = in.target_language();
    askedDir = in.output().output_dir();
  } else {
    sink->finish(grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: translation has no stream " + path));
    return;
  }
  const auto paragraphs = fileParagraphs(filePath);
  const auto delay = std::chrono::milliseconds(translationOption(options, "paragraphDelayMs", 300));
  // For files the failure text is looked for in the file's name, whereas the unary methods look in
  // the text to translate.
  const bool fail = translationFails(options, fileName);
  // Where the translated file goes: a scenario's folder, else the one asked, else a translated/
  // folder beside the source, as App tells the user.
  std::string outputDir = translationOption(options, "outputDir", std::string());
  if (outputDir.empty()) outputDir = askedDir;
  // For /docs/a.txt this gives /docs/translated. Without a source path the folder stays empty and
  // no file is written.
  if (outputDir.empty() && !filePath.empty()) {
    outputDir = (std::filesystem::path(filePath).parent_path() / "translated").string();
  }
  std::string translated;
  for (const auto& paragraph : paragraphs) {
    // A blank line between paragraphs, the same separator fileParagraphs splits on, so the output
    // keeps the source's paragraphs.
    if (!translated.empty()) translated += "\n\n";
    translated += fakeTranslate(paragraph, target);
  }
  const auto total = static_cast<int>(paragraphs.size());
  // Runs one step past the paragraphs: four of them give messages 0 to 3 with text and message 4
  // with is_done. A file without paragraphs still gets that closing message.
  for (int i = 0; i <= total; ++i) {
    tr::TranslateFileStreamResponse message;
    message.set_request_id(requestId);
    message.set_total_paragraphs(total);
    // The refusal takes the place of the middle message and ends the stream: with four paragraphs,
    // 0 and 1 are sent, then the error. The closing step is not reached, so no file is written.
    if (fail && i == total / 2) {
      setTranslationRefusal(message.mutable_error());
    } else if (i < total) {
      message.set_paragraph_index(i);
      message.set_translated_paragraphs(i + 1);
      message.set_paragraph_text(fakeTranslate(paragraphs[i], target));
    } else {
      message.set_is_done(true);
      message.set_translated_paragraphs(total);
      // Only a file written is answered.
      if (!outputDir.empty()) {
        // Written while the messages are being scheduled, not when the last is sent, because the
        // path has to be in the message before it is serialized.
        if (const auto written = writeTranslatedFile(outputDir, fileName, translated); !written.empty()) {
          message.set_output_path(written);
        }
      }
    }
    std::string bytes;
    message.SerializeToString(&bytes);
    const bool last = i == total || (fail && i == total / 2);
    // The delays count from now, so they grow with i to space the messages out: 300, 600, 900 ms
    // by default. The sink and the bytes are captured by value because the callback runs after
    // this function's locals are gone.
    timers_.schedule(delay * (i + 1), [sink, bytes, last] {
      // The stream may have closed while the message waited; then it is dropped and the stream is
      // not finished again.
      if (!sink->open()) return;
      sink->send(bytes);
      if (last) sink->finish(grpc::Status::OK);
    });
    if (last) break;
  }
}

}  // namespace fake_node_agent
