#pragma once

// The editors of one role: the profile sheet (description, accent, voice, instruction, default
// emotion, speed, volume, pitch; saved in one upsert) and the voice picker, which lists the
// synthesis voices by gender and answers the chosen id.

#include "core/state/consumer.h"
#include "core/widgets/responsive_dialog.h"
#include "features/voice_production/domain/models/voice_production_models.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QComboBox;
class QScrollArea;
class QPlainTextEdit;
class QSlider;
class QToolButton;

namespace core::widgets {
class AppTextField;
class BusyButton;
class ElidedText;
template <class Row>
class KeyedRowList;
}  // namespace core::widgets

namespace features::voice_production {

class VoicePickerRow;

// "Default" for 0 (the node agent's default), else the value with two decimals.
[[nodiscard]] QString roleSliderText(double value);

class RoleProfileSheet final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  RoleProfileSheet(QWidget* parent, QString projectId, RoleInfo role);

  QPlainTextEdit* description = nullptr;
  core::widgets::AppTextField* accent = nullptr;
  core::widgets::AppTextField* instruct = nullptr;
  QComboBox* emotion = nullptr;
  core::widgets::BusyButton* save = nullptr;
  struct Slider {
    QSlider* slider = nullptr;
    core::widgets::ElidedText* text = nullptr;
    QToolButton* reset = nullptr;
    double* value = nullptr;
    double min = 0;
    double max = 1;
  };
  Slider speed;
  Slider volume;
  Slider pitch;
  [[nodiscard]] const QString& voiceId() const { return voiceId_; }
  void setVoiceId(const QString& id);
  void setValue(Slider& slider, double value);
  QCoro::Task<void> saveProfile();

 private:
  RoleProfileSheet(QWidget* parent, QString projectId, RoleInfo role, QWidget* content);
  void buildSlider(Slider& slider, QWidget* parent, const QString& label, double* value, double min, double max);
  void showSlider(Slider& slider);

  QString projectId_;
  RoleInfo role_;
  QString voiceId_;
  double speed_ = 0;
  double volume_ = 0;
  double pitch_ = 0;
  core::widgets::ElidedText* voiceText_ = nullptr;
};

void showRoleProfileSheet(QWidget* context, QString projectId, RoleInfo role);

// The body of the voice picker; a tapped voice calls onPick.
class VoicePickerBody final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  VoicePickerBody(QString currentVoiceId, std::function<void(QString)> onPick, QWidget* parent = nullptr);
  ~VoicePickerBody() override;

 protected:
  void updateView() override;

 private:
  struct Section {
    QWidget* head = nullptr;
    core::widgets::ElidedText* title = nullptr;
    std::unique_ptr<core::widgets::KeyedRowList<VoicePickerRow>> rows;
  };

  QString current_;
  std::function<void(QString)> onPick_;
  QWidget* loading_ = nullptr;
  QWidget* unavailableHolder_ = nullptr;
  core::widgets::ElidedText* unavailable_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  Section sections_[3];
};

// The chosen voice id, or none when the picker was closed.
QCoro::Task<std::optional<QString>> pickVoiceFor(QWidget* context, QString currentVoiceId);

}  // namespace features::voice_production
