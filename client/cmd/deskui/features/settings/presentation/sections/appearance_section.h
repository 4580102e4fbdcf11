#pragma once

// Theme family and mode, display language, and the two developer switches.

#include "core/state/consumer.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace core::widgets {
class AiCoreWidget;
}

namespace features::settings {

class SettingsDropdownRow;
class SettingsSection;
class SettingsSwitchRow;

// The AI-core emblem at rest beside its name, as one accessible node labelled `label`.
class AiCoreThemePreview final : public QWidget {
  Q_OBJECT

 public:
  explicit AiCoreThemePreview(const QString& label, QWidget* parent = nullptr);
  void setLabel(const QString& label);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  core::widgets::AiCoreWidget* emblem_ = nullptr;
};

// The rows keep their widgets and follow their providers in place, so a change of one value never
// takes the keyboard focus from another row.
class AppearanceSettingsSection final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit AppearanceSettingsSection(QWidget* parent = nullptr);

  QCoro::Task<> changeLanguage(int languageIndex);
  QCoro::Task<> changeDeveloperMode(bool enabled);
  QCoro::Task<> changeExperimentalFeatures(bool enabled);

 protected:
  void updateView() override;

 private:
  SettingsSection* section_ = nullptr;
  SettingsDropdownRow* family_ = nullptr;
  AiCoreThemePreview* preview_ = nullptr;
  SettingsDropdownRow* mode_ = nullptr;
  SettingsDropdownRow* language_ = nullptr;
  SettingsSwitchRow* developer_ = nullptr;
  SettingsSwitchRow* experimental_ = nullptr;
};

}  // namespace features::settings
