/*
 * Sets the page up once, at construction, and keeps no state: the widget gets its object name and
 * is then handed to the shared placeholder helper along with an icon name, translation keys and
 * Chinese fallbacks.
 */
#include "features/identity/presentation/space_management_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::identity {

SpaceManagementPage::SpaceManagementPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("space_management_page"));
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("workspaces"),
             .titleKey = QStringLiteral("identity.space_management.title"),
             .titleFallback = QStringLiteral("空间管理"),
             .descriptionKey = QStringLiteral("identity.space_management.placeholder.description"),
             .descriptionFallback = QStringLiteral("创建、加入和切换空间，管理空间成员与证书。")});
}

}  // namespace features::identity
