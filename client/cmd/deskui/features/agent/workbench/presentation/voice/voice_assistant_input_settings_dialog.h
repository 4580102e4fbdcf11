#pragma once

// Where the local voice assistant is set up: its master switch, the realtime recognition model,
// the wake-word model, the wake phrase with its validation, listening anywhere in the app, and a
// live test of the phrase. The model choice and the phrase are kept in the local speech settings;
// both switches are the node agent's, per profile.

#include "core/widgets/responsive_dialog.h"
#include "features/voice/domain/speech_input_controller.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QPushButton;

namespace features::agent {

class VoiceAssistantInputSettingsBody;

class VoiceAssistantInputSettingsDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  VoiceAssistantInputSettingsDialog(QWidget* parent, std::shared_ptr<voice::SpeechInputController> controller);
  ~VoiceAssistantInputSettingsDialog() override;

  // True after a successful save, false after Cancel, none when dismissed otherwise.
  static QCoro::Task<std::optional<bool>> show(QWidget* context, std::shared_ptr<voice::SpeechInputController> controller);

  [[nodiscard]] VoiceAssistantInputSettingsBody* body() const { return body_; }
  [[nodiscard]] QPushButton* testButton() const { return test_; }
  [[nodiscard]] QPushButton* cancelButton() const { return cancel_; }
  [[nodiscard]] QPushButton* saveButton() const { return save_; }

 private:
  struct Buttons {
    QPushButton* test;
    QPushButton* cancel;
    QPushButton* save;
    VoiceAssistantInputSettingsBody* body;
  };
  static Buttons withBody(const std::shared_ptr<voice::SpeechInputController>& controller);
  VoiceAssistantInputSettingsDialog(QWidget* parent, std::shared_ptr<voice::SpeechInputController> controller,
                                    Buttons buttons);

  std::shared_ptr<voice::SpeechInputController> controller_;
  VoiceAssistantInputSettingsBody* body_;
  QPushButton* test_;
  QPushButton* cancel_;
  QPushButton* save_;
};

}  // namespace features::agent
