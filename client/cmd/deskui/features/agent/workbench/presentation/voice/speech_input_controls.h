#pragma once

// The composer's microphone: plain dictation through the app-wide speech input, whose final
// transcripts replace the composer's text. Starting it ends the wake-word session; the wake
// listener listens again once the speech input is idle.

#include "core/state/consumer.h"
#include "features/voice/domain/speech_input_controller.h"

#include <QString>

#include <functional>
#include <memory>

class QToolButton;

namespace features::agent {

class SpeechInputControls final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit SpeechInputControls(std::function<void(QString)> onTranscript, QWidget* parent = nullptr);
  ~SpeechInputControls() override;

  QCoro::Task<> toggleMicrophone();
  [[nodiscard]] QToolButton* button() const { return button_; }

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  std::function<void(QString)> onTranscript_;
  voice::SpeechTranscriptListener listener_;
  std::shared_ptr<voice::SpeechInputController> controller_;
  QToolButton* button_ = nullptr;
};

}  // namespace features::agent
