#include "features/support/presentation/support_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::support {

SupportPage::SupportPage(core::async::Duration refreshInterval, QWidget* parent)
    : QWidget(parent), refreshInterval_(refreshInterval) {
  setObjectName(QStringLiteral("support_page"));
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("support_agent"),
             .titleKey = QStringLiteral("support.title"),
             .titleFallback = QString::fromUtf8("帮助与支持"),
             .descriptionKey = QStringLiteral("support.placeholder.description"),
             .descriptionFallback = QString::fromUtf8("提交问题、附上诊断信息，并在这里跟进支持工单的回复。")});
}

}  // namespace features::support
