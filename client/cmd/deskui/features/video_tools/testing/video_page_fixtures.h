#pragma once

// Test doubles of the video pages: a gateway whose jobs wait until the test answers them, and
// file dialogs that answer from a script.

#include "core/async/completer.h"
#include "features/video_tools/domain/video_gateway.h"
#include "features/video_tools/presentation/widgets/video_file_dialogs.h"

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

  QCoro::Task<VideoJobOutcome> run(VideoJob job) override {
    auto entry = std::make_shared<Job>();
    entry->job = std::move(job);
    jobs.push_back(entry);
    co_return co_await entry->done.wait();
  }
  QCoro::Task<VideoInfoOutcome> getVideoInfo(QString) override {
    ++infoRequests;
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

}  // namespace features::video_tools::testing
