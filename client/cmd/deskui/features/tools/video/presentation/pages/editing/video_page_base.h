#pragma once

// The run pattern every video editing page shares. A run raises the run generation, shows the
// processing overlay and awaits one job; its answer is applied only while the page still exists,
// the run is still the latest and the user has not stopped waiting. Stopping the wait drops the
// answer (the node agent is not told) and warns that the work may go on in the background.

#include "core/async/lifetime.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/tools/video/domain/video_gateway.h"
#include "features/tools/video/domain/video_metadata.h"
#include "features/tools/video/presentation/widgets/video_file_dialogs.h"
#include "features/tools/video/presentation/widgets/video_tool_layout.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace core::feedback {
class AppFeedbackNotifier;
}
namespace core::services {
class NodeAgentReturnWatch;
}

namespace features::video_tools {

class VideoFileDialogs;

// The page's language for the shared texts: the fallbacks differ per page.
enum class VideoPageFallbacks { chinese, english };

struct VideoRunTexts final {
  QString saved;    // with {file}: the last path segment of the answer's output
  QString title;    // the success title
  QString failure;  // with {error}
  // Instead of `saved` (the split page counts its parts).
  std::function<QString(const VideoJobOutcome&)> savedMessage;
};

class VideoToolPageBase : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  ~VideoToolPageBase() override;
  [[nodiscard]] bool isProcessing() const { return processing_; }
  [[nodiscard]] std::uint64_t runGeneration() const { return runGeneration_; }
  [[nodiscard]] VideoToolLayout* frame() const { return frame_; }
  // Stops waiting for the running job (nothing without one).
  void cancelProcessing();
  // The extensions of the video pickers.
  [[nodiscard]] static const QStringList& videoPickerExtensions();

 protected:
  VideoToolPageBase(VideoToolLayoutOptions options, VideoPageFallbacks fallbacks, QWidget* parent);

  [[nodiscard]] QString t(const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) const;
  // The shared texts in the page's language.
  [[nodiscard]] QString unknownError() const;
  [[nodiscard]] QString selectVideoFirst() const;
  [[nodiscard]] QString videoFormatHint() const;
  [[nodiscard]] QString durationUnavailable() const;
  // The warning once the user stopped waiting.
  [[nodiscard]] virtual QString cancelWaitingText() const;

  [[nodiscard]] std::shared_ptr<VideoToolsGateway> gateway() const;
  [[nodiscard]] core::feedback::AppFeedbackNotifier* feedback() const;
  [[nodiscard]] std::shared_ptr<VideoFileDialogs> dialogs() const;
  [[nodiscard]] core::async::LifetimeToken alive() const { return lifetime_.token(); }

  // One file of the extensions, none on cancel.
  [[nodiscard]] std::optional<QString> pickOne(const QString& title, const QStringList& extensions);
  // The metadata of path; none when the page went away meanwhile.
  QCoro::Task<std::optional<VideoMetadata>> loadMetadata(QString path);
  // The metadata of the video just picked: none as well once a newer pick has started, so that
  // only the newest pick's answer is applied whatever order the answers come in.
  QCoro::Task<std::optional<VideoMetadata>> loadPickedMetadata(QString path);
  // The same for a page that needs the duration: without one the error is shown and none answered.
  QCoro::Task<std::optional<VideoMetadata>> loadPickedMetadataWithDuration(QString path);
  // The file selector of the chosen video (none: the empty state), with its size and duration.
  [[nodiscard]] class VideoFileSelector* fileSelector(const std::optional<QString>& text, std::function<void()> onPick,
                                                      const QString& title,
                                                      const std::optional<VideoMetadata>& metadata);

  // Steps 2 to 9 of the pattern; the caller checked the guard.
  QCoro::Task<> runJob(VideoJob job, VideoRunTexts texts);
  // After a run that the node agent's loss cut short: once the node agent is back, says the run
  // was interrupted and offers `rerun` (run only while the page exists and nothing runs).
  void offerRunAgainWhenBack(std::function<void()> rerun);

  // The placeholder of the settings area while no video is chosen.
  [[nodiscard]] QWidget* buildEmptySettings(const QString& icon, const QString& text) const;
  // A page shows its state: the layout's parts and the button. Runs after every change.
  virtual void render() = 0;
  // Builds the page's parts anew (texts included): on the first scope and after a new input.
  virtual void rebuild() = 0;
  void updateView() override { render(); }
  void attachedToScope() override { rebuild(); }
  void setProcessing(bool processing);
  // The text of the processing card (default "Processing...").
  std::optional<QString> processingMessage_;
  // Whether the processing card offers "Cancel waiting" (and Escape stops the wait).
  bool cancellable_ = true;

  bool processing_ = false;
  std::uint64_t runGeneration_ = 0;
  bool cancelled_ = false;

 private:
  VideoToolLayout* frame_ = nullptr;
  VideoPageFallbacks fallbacks_;
  std::uint64_t pickGeneration_ = 0;
  std::unique_ptr<core::services::NodeAgentReturnWatch> returnWatch_;
  core::async::Lifetime lifetime_;
};

}  // namespace features::video_tools
