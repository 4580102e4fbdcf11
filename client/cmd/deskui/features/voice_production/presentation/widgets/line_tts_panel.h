#pragma once

// One line's own voice, language, speed, volume and pitch. Every change is saved through the save
// callback: a drag when it ends, keys, the wheel and clicks on a track once they pause (one save for
// a run of steps), a chosen language or voice and clear at once, and a step still waiting for its
// pause when the panel is told it leaves (core/widgets/leaving.h), while its owner still stands. A
// value at its neutral setting is left out, and clearing reports empty texts and zeros.

#include "core/async/clock.h"
#include "core/state/consumer.h"

#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QProgressBar;
class QPushButton;
class QSlider;

namespace core::widgets {
class ElidedText;
}

namespace features::voice_production {

struct LineTtsValues final {
  std::optional<QString> voiceId;
  std::optional<QString> languageCode;
  std::optional<double> speed;
  std::optional<double> volume;
  std::optional<double> pitch;
  bool operator==(const LineTtsValues&) const = default;
};

// "1.00x", "100%", "+0.00" / "-0.35".
[[nodiscard]] QString lineSpeedText(double v);
[[nodiscard]] QString lineVolumeText(double v);
[[nodiscard]] QString linePitchText(double v);

class LineTtsPanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  LineTtsPanel(QString voiceId, QString languageCode, double speed, double volume, double pitch,
               std::function<void(LineTtsValues)> onSave, QWidget* parent = nullptr);

  // How long steps by keys, wheel or clicks wait for the next one before they are saved.
  static constexpr std::chrono::milliseconds kStepSaveDelay{400};

  // Values held by the line now; a change of the panel still waiting for its save wins.
  void setValues(const QString& voiceId, const QString& languageCode, double speed, double volume, double pitch);
  // What a save sends now.
  [[nodiscard]] LineTtsValues currentSave() const;
  void save();
  // A change still waiting for its pause is saved now; nothing else is.
  void flush();
  void clearAll();
  // A slider released at this position (as a drag that ends there).
  void releaseSlider(int which, double value);
  void chooseVoice(const QString& voiceId);
  void chooseLanguage(const QString& code);
  [[nodiscard]] bool clearShown() const;
  [[nodiscard]] QString valueText(int which) const;
  [[nodiscard]] QSlider* slider(int which) const { return rows_[which].slider; }

 protected:
  void updateView() override;

 private:
  struct Row {
    QSlider* slider = nullptr;
    core::widgets::ElidedText* text = nullptr;
    double min = 0;
    double max = 1;
  };
  void showValues();
  void saveLater();
  // The voice and language selectors, made once; updateView() sets what they show.
  void buildSelectors();

  QString voiceId_;
  QString langCode_;
  double speed_;
  double volume_;
  double pitch_;
  std::function<void(LineTtsValues)> onSave_;
  QPushButton* clear_ = nullptr;
  QWidget* selectors_ = nullptr;
  core::widgets::ElidedText* voiceTitle_ = nullptr;
  QProgressBar* voiceBusy_ = nullptr;
  core::widgets::ElidedText* voiceName_ = nullptr;
  QPushButton* pickVoice_ = nullptr;
  core::widgets::ElidedText* languageTitle_ = nullptr;
  QComboBox* language_ = nullptr;
  Row rows_[3];
  core::async::Timer pendingSave_;
};

}  // namespace features::voice_production
