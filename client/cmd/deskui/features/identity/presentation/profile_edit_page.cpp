/*
 * The constructor does all the work here: it names the widget and passes it to the shared
 * placeholder helper with an icon and two translation keys, for title and description, each backed
 * by Chinese text.
 */
#include "features/identity/presentation/profile_edit_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::identity {

ProfileEditPage::ProfileEditPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("profile_edit_page"));
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("person"),
             .titleKey = QStringLiteral("identity.profile_edit.title"),
             .titleFallback = QStringLiteral("编辑资料"),
             .descriptionKey = QStringLiteral("identity.profile_edit.placeholder.description"),
             .descriptionFallback = QStringLiteral("修改显示名称、头像与联系方式。")});
}

}  // namespace features::identity
