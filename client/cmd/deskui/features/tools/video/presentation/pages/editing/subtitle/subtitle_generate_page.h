#pragma once

// The hub's entry for subtitles from a video's speech: a view of the managed recognition of the
// subtitle surface. It cannot start a recognition (video input waits for the node agent's audio
// track extraction), so its start button stays disabled; it shows the state, cancels, retries a
// failed clean-up and lists the results, whose export only answers with the approval notice.

#include "features/tools/video/presentation/pages/editing/video_page_base.h"
#include "features/voice/domain/managed_recognition_controller.h"

#include <QList>
#include <QPair>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace features::video_tools {

// The per-item results of a completed recognition, in item order; nothing without results.
[[nodiscard]] QWidget* buildManagedRecognitionResults(
    const voice::ManagedRecognitionState& state,
    const std::function<void(quint32, voice::ManagedRecognitionArtifactKind)>& onArtifact, const QWidget* context);

class SubtitleGeneratePage final : public VideoToolPageBase {
  Q_OBJECT

 public:
  explicit SubtitleGeneratePage(QWidget* parent = nullptr);
  void setLanguage(const QString& language);
  void requestArtifact(quint32 key, voice::ManagedRecognitionArtifactKind kind);
  [[nodiscard]] const QString& language() const { return language_; }

 protected:
  void render() override;
  void rebuild() override;
  void updateView() override;

 private:
  [[nodiscard]] voice::ManagedRecognitionController* controller() const;
  void renderStatus();

  QString language_ = QStringLiteral("zh");
  voice::ManagedRecognitionState state_;
  // Made by rebuild(); a new state or language is set on them.
  QList<QPair<QString, QPointer<QPushButton>>> languageChips_;
  QPointer<QLabel> status_;
  QPushButton* cancel_ = nullptr;
  QPushButton* retry_ = nullptr;
  QVBoxLayout* results_ = nullptr;
  std::optional<std::map<quint32, voice::ManagedMediaAssetRecognitionResult>> resultsFor_;
};

}  // namespace features::video_tools
