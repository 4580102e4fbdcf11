#include "features/settings/presentation/settings_page.h"

#include "features/shell/routes/feature_placeholder.h"

namespace features::settings {

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settings_page"));
  features::shell::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("settings"),
             .titleKey = QStringLiteral("nav.settings"),
             .titleFallback = QStringLiteral("设置"),
             .descriptionKey = QStringLiteral("settings.placeholder.description"),
             .descriptionFallback = QStringLiteral("外观、语言、账户、存储与关于等应用设置。")});
}

}  // namespace features::settings
