/*
 * Fills the self profile page entirely from its constructor, by naming the widget and calling the
 * placeholder helper shared with other identity pages; title and description are each given as a
 * translation key plus a Chinese fallback.
 */
#include "features/identity/presentation/self_profile_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::identity {

SelfProfilePage::SelfProfilePage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("self_profile_page"));
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("badge"),
             .titleKey = QStringLiteral("identity.self_profile.title"),
             .titleFallback = QStringLiteral("个人档案"),
             .descriptionKey = QStringLiteral("identity.self_profile.placeholder.description"),
             .descriptionFallback = QStringLiteral("整理让 AI 更了解你的个人信息，由你决定哪些内容可被使用。")});
}

}  // namespace features::identity
