#include "features/settings/presentation/settings_page.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "features/settings/presentation/widgets/os_trust_status_tile.h"
#include "features/shell/routes/feature_placeholder.h"

#include <QFrame>
#include <QVBoxLayout>

namespace features::settings {

SettingsPage::SettingsPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("settings_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The account's space certificate is already here; the rest of the settings is still to come.
  auto* trustHolder = new QWidget(this);
  auto* trustColumn = new QVBoxLayout(trustHolder);
  trustColumn->setContentsMargins(32, 24, 32, 0);
  auto* card = new QFrame(trustHolder);
  card->setObjectName(QStringLiteral("settings_os_trust_card"));
  card->setProperty("surface", QStringLiteral("card"));
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(8, 6, 8, 6);
  cardColumn->addWidget(new OsTrustStatusTile(OsTrustExportServices::system(), card));
  trustColumn->addWidget(card);
  column->addWidget(trustHolder);
  auto* placeholder = new QWidget(this);
  features::shell::setUpFeaturePlaceholder(
      placeholder, {.icon = QStringLiteral("settings"),
                    .titleKey = QStringLiteral("nav.settings"),
                    .titleFallback = QStringLiteral("设置"),
                    .descriptionKey = QStringLiteral("settings.placeholder.description"),
                    .descriptionFallback = QStringLiteral("外观、语言、账户、存储与关于等应用设置。")});
  column->addWidget(placeholder, 1);
}

}  // namespace features::settings
