#pragma once

// The node agent's translation facade as the demo and the tests meet it: texts come back marked
// with the target language (a few demo phrases have real translations), languages are guessed
// from the script, and a file is read from its path and streamed back paragraph by paragraph.
//
// Scenario rules name it per method: {"live": "translation", "options": {...}}. Options:
//   "paragraphDelayMs"  time between the paragraphs of a file stream (default 300)
//   "failWhen"          a text or file name containing this fails with the protocol's error
//   "outputDir"         when set, the final message names "<outputDir>/<name>" as written (the
//                       fake writes nothing there)

#include <memory>
#include <string>

#include "generic_service.h"
#include "timer_queue.h"

namespace fake_node_agent {

// "zh", "ja", "ko" or "en" by the first letters of the text.
[[nodiscard]] std::string guessTranslationLanguage(const std::string& utf8);
// The demo's translation of text into target.
[[nodiscard]] std::string fakeTranslate(const std::string& text, const std::string& target);

class LiveTranslation final : public LiveMethods {
 public:
  static constexpr const char* kName = "translation";

  explicit LiveTranslation(TimerQueue& timers);

  grpc::Status unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                     std::string* reply) override;
  void stream(const std::string& path, const std::string& request, const nlohmann::json& options,
              std::shared_ptr<LiveStreamSink> sink) override;

 private:
  TimerQueue& timers_;
};

}  // namespace fake_node_agent
