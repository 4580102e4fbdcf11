#pragma once

// One line's own voice, language, speed, volume and pitch. Every change is saved at once through
// the save callback (end of a slider drag, a chosen language or voice, clear); a value at its
// neutral setting is left out, and clearing reports empty texts and zeros.

#include "core/state/consumer.h"

#include <QString>

#include <functional>
#include <optional>

class QComboBox;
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

  // What a save sends now.
  [[nodiscard]] LineTtsValues currentSave() const;
  void save();
  void clearAll();
  // A slider released at this position (as a drag that ends there).
  void releaseSlider(int which, double value);
  void chooseVoice(const QString& voiceId);
  void chooseLanguage(const QString& code);
  [[nodiscard]] bool clearShown() const;
  [[nodiscard]] QString valueText(int which) const;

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

  QString voiceId_;
  QString langCode_;
  double speed_;
  double volume_;
  double pitch_;
  std::function<void(LineTtsValues)> onSave_;
  QPushButton* clear_ = nullptr;
  QWidget* selectors_ = nullptr;
  Row rows_[3];
};

}  // namespace features::voice_production
