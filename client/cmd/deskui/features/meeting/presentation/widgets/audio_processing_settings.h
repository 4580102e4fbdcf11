#pragma once

// The audio and subtitle settings of a recording: a button in the recording bar and the dialog it
// opens. Every change is applied at once and follows the rules between the options.

#include "core/state/consumer.h"
#include "features/meeting/domain/meeting_gateway.h"

#include <QPushButton>

class QCheckBox;
class QComboBox;
class QLabel;

namespace core::widgets {
class ResponsiveDialog;
}

namespace features::meeting {

// "Microsoft Translator" and so on; unknown engines read as not configured.
[[nodiscard]] QString translationEngineLabel(const QWidget* context, MeetingTranslationEngine engine);

class AudioProcessingSettingsContent final : public core::state::ConsumerWidget {
 public:
  explicit AudioProcessingSettingsContent(QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  QLabel* apmTitle_ = nullptr;
  QLabel* apmDetail_ = nullptr;
  QCheckBox* bilingual_ = nullptr;
  QLabel* bilingualDetail_ = nullptr;
  QCheckBox* headphone_ = nullptr;
  QLabel* headphoneDetail_ = nullptr;
  QLabel* sourceLabel_ = nullptr;
  QComboBox* source_ = nullptr;
  QWidget* translationRows_ = nullptr;
  QLabel* targetLabel_ = nullptr;
  QComboBox* target_ = nullptr;
  QLabel* engineLabel_ = nullptr;
  QComboBox* engine_ = nullptr;
  QCheckBox* llm_ = nullptr;
  QLabel* llmDetail_ = nullptr;
  bool filling_ = false;
};

// Opens the dialog over context (window-modal); it deletes itself when closed.
core::widgets::ResponsiveDialog* openAudioProcessingSettings(QWidget* context);

class AudioProcessingSettingsButton final : public core::state::ConsumerWidget {
 public:
  explicit AudioProcessingSettingsButton(QWidget* parent = nullptr);
  [[nodiscard]] QPushButton* button() const { return button_; }

 protected:
  void updateView() override;

 private:
  QPushButton* button_ = nullptr;
};

}  // namespace features::meeting
