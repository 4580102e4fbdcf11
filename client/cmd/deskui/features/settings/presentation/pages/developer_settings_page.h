#pragma once

// The analysis quality policy explained in four rows; it reads and changes nothing.

#include "features/settings/presentation/widgets/settings_page_frame.h"

namespace features::settings {

class SettingsSection;
class SettingsTile;

class DeveloperSettingsPage final : public SettingsPageFrame {
  Q_OBJECT

 public:
  explicit DeveloperSettingsPage(QWidget* parent = nullptr);

 protected:
  void updatePage() override;

 private:
  SettingsSection* section_ = nullptr;
  SettingsTile* rows_[4] = {};
};

}  // namespace features::settings
