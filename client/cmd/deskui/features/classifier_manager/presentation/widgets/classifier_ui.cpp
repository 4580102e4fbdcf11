#include "features/classifier_manager/presentation/widgets/classifier_ui.h"

#include <QBoxLayout>

#include "core/i18n/i18n_providers.h"
#include "core/widgets/shimmer_loading.h"

namespace features::classifier_manager {

QString ctext(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QWidget* classifierSkeleton() {
  auto* column = new QWidget;
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(16, 12, 16, 12);
  layout->setSpacing(0);
  for (int i = 0; i < 6; ++i) {
    layout->addWidget(new core::widgets::ShimmerCardTile(64));
  }
  layout->addStretch(1);
  return new core::widgets::ShimmerLoading(column);
}

}  // namespace features::classifier_manager
