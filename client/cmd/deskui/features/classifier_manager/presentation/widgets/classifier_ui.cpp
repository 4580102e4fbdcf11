/*
 * Supplies the text lookup, the loading placeholder and the failure view for the classifier's
 * lists. The failure view first checks whether access was blocked and otherwise builds a centred
 * message with a retry button.
 */
#include "features/classifier_manager/presentation/widgets/classifier_ui.h"

#include <QBoxLayout>
#include <QPushButton>

#include "core/access/access_block.h"
#include "core/access/permission_blocked_view.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "features/classifier_manager/presentation/providers/classifier_providers.h"
#include "core/widgets/shimmer_loading.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::classifier_manager {

// Keys are read as Latin-1 and fallbacks as UTF-8, so keys must stay plain ASCII while fallbacks
// may hold Chinese text.
QString ctext(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QWidget* classifierSkeleton() {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  layout->setSpacing(Spacing::none);
  for (int i = 0; i < 6; ++i) {
    layout->addWidget(new core::widgets::ShimmerCardTile(64));
  }
  layout->addStretch(1);
  return new core::widgets::ShimmerLoading(column);
}

QWidget* classifierFailureBody(QWidget* context, const std::exception_ptr& failure, const QString& space,
                               const ClassifierFailureLook& look, std::function<QCoro::Task<void>()> retry) {
  // An access block takes precedence and ignores the look; other failures use the plain body
  // below.
  if (auto block = core::access::AccessBlock::fromError(failure, ctext(context, "classifier.feature_name", "分类器"), space)) {
    return new core::access::PermissionBlockedView(*block, retry);
  }
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->addStretch(1);
  column->addWidget(pageIcon(look.icon, 48, look.iconColor, body), 0, Qt::AlignHCenter);
  auto* title = pageLabel(look.title, core::theme::TextRole::titleSmall, body, look.titleVariant);
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  auto* message = pageLabel(classifierFailureText(failure), core::theme::TextRole::bodySmall, body, "secondary", true);
  message->setAlignment(Qt::AlignCenter);
  message->setObjectName(look.messageName);
  column->addWidget(message);
  auto* again = pageButton(ctext(context, "common.retry", "重试"), "outlined", body, QStringLiteral("refresh"));
  again->setObjectName(look.retryName);
  // The lambda keeps its own copy of retry, since the click comes after this function has
  // returned. The task is not awaited: a QCoro coroutine runs on after its Task is dropped.
  QObject::connect(again, &QPushButton::clicked, body, [retry] {
    auto task = retry();
    (void)task;
  });
  column->addWidget(again, 0, Qt::AlignHCenter);
  // Spare height is split 1 to 2 around the message: of 300 spare pixels, 100 go above and 200
  // below.
  column->addStretch(2);
  return body;
}

}  // namespace features::classifier_manager
