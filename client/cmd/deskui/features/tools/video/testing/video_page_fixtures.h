#pragma once

// Test doubles of the video pages: a gateway whose jobs wait until the test answers them, and
// file dialogs that answer from a script.

#include "core/async/completer.h"
#include "features/tools/video/domain/video_gateway.h"
#include "features/tools/video/presentation/widgets/video_file_dialogs.h"
#include "features/translation/domain/translation_facade_gateway.h"

#include <QMap>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>

namespace features::video_tools::testing {

class ScriptedVideoGateway final : public VideoToolsGateway {
 public:
  struct Job {
    VideoJob job;
    core::async::Completer<VideoJobOutcome> done;
  };
  std::deque<std::shared_ptr<Job>> jobs;
  // The answer every info request gets (none: a failed request).
  std::optional<VideoInfoOutcome> info;
  int infoRequests = 0;
  // When set, an info request waits for it (and fails when it fails).
  std::shared_ptr<core::async::Completer<void>> infoGate;

  QCoro::Task<VideoJobOutcome> run(VideoJob job) override {
    auto entry = std::make_shared<Job>();
    entry->job = std::move(job);
    jobs.push_back(entry);
    co_return co_await entry->done.wait();
  }
  // Per path, over `info` and `infoGate`: two picks answered each on its own.
  QMap<QString, VideoInfoOutcome> infoFor;
  QMap<QString, std::shared_ptr<core::async::Completer<void>>> gateFor;

  QCoro::Task<VideoInfoOutcome> getVideoInfo(QString path) override {
    ++infoRequests;
    if (auto gate = gateFor.value(path, infoGate)) co_await gate->wait();
    if (infoFor.contains(path)) co_return VideoInfoOutcome(infoFor.value(path));
    if (!info) throw std::runtime_error("no node agent");
    co_return VideoInfoOutcome(*info);  // a copy: co_return moves from what it is given
  }
  template <class T>
  [[nodiscard]] const T* last() const {
    return jobs.empty() ? nullptr : std::get_if<T>(&jobs.back()->job);
  }
  // An answer with the facts of a 1920×1080, 95.4 s H.264 video of 50,000,000 bytes.
  static VideoInfoOutcome sampleInfo(std::int64_t seconds = 95, std::int32_t nanos = 400'000'000) {
    VideoInfoFacts facts;
    facts.filePath = QStringLiteral("/home/demo/Videos/city_walk.mp4");
    facts.duration = VideoDurationParts{seconds, nanos};
    facts.fileSize = 50'000'000;
    facts.video = VideoStreamFacts{QStringLiteral("h264"), 1920, 1080, 29.97f, 8'000'000};
    facts.audio = AudioStreamFacts{QStringLiteral("aac"), 2, 48000, 128'000};
    return {true, facts, std::nullopt};
  }
};

class ScriptedVideoFileDialogs final : public VideoFileDialogs {
 public:
  std::deque<QStringList> openAnswers;
  std::deque<std::optional<QString>> folderAnswers;
  QList<QStringList> askedExtensions;
  QStringList openFiles(QWidget*, const QString&, const QStringList& extensions, bool) override {
    askedExtensions.append(extensions);
    if (openAnswers.empty()) return {};
    auto answer = openAnswers.front();
    openAnswers.pop_front();
    return answer;
  }
  std::optional<QString> pickFolder(QWidget*, const QString&) override {
    if (folderAnswers.empty()) return std::nullopt;
    auto answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
  }
};

// Answers each batch with "<text>@<target>" (the last text of a batch comes back empty); a held
// batch waits until the test completes its gate.
class HeldTranslationGateway final : public translation::TranslationFacadeGateway {
 public:
  QList<QStringList> batches;
  QStringList sources;
  std::deque<std::shared_ptr<core::async::Completer<void>>> holds;
  bool hold = false;
  std::optional<QString> refuse;
  // Raised once a batch is let go.
  std::exception_ptr fail;

  QCoro::Task<translation::BatchTranslation> translateBatch(QString source, QString target, QStringList texts,
                                               std::optional<QString>) override {
    batches.append(texts);
    sources.append(source);
    if (hold) {
      auto gate = std::make_shared<core::async::Completer<void>>();
      holds.push_back(gate);
      co_await gate->wait();
    }
    if (fail) std::rethrow_exception(fail);
    translation::BatchTranslation answer;
    if (refuse) {
      answer.errorMessage = refuse;
      co_return answer;
    }
    // The last text of every batch comes back empty: its cue leaves the output.
    for (qsizetype i = 0; i < texts.size(); ++i) {
      answer.results.append({i + 1 == texts.size() ? QString() : texts[i] + u'@' + target, QString()});
    }
    co_return answer;
  }
  QCoro::Task<translation::LLMTranslation> translateWithLLM(QString, QString, QString, QString, QString) override {
    co_return translation::LLMTranslation{};
  }
  core::async::Stream<translation::FileTranslationEvent> translateFileStream(translation::FileTranslationRequest) override {
    return core::async::Stream<translation::FileTranslationEvent>(
        [](core::async::StreamHandlers<translation::FileTranslationEvent>) { return core::async::Subscription([] {}); });
  }
  core::async::Stream<translation::FileTranslationEvent> translateFileWithLLM(translation::FileTranslationRequest r,
                                                                             QString) override {
    return translateFileStream(std::move(r));
  }
  QCoro::Task<translation::LanguageDetection> detectLanguage(QString) override { co_return translation::LanguageDetection{}; }
  QCoro::Task<QList<translation::LanguageInfo>> getSupportedLanguages() override { co_return QList<translation::LanguageInfo>{}; }
};

}  // namespace features::video_tools::testing
