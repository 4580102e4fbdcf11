#include "core/widgets/async_value_shimmer.h"

#include "core/theme/spacing.h"
#include "core/widgets/shimmer_loading.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::widgets {

QWidget* buildShimmerSkeleton(const std::function<QWidget*()>& skeletonItem, int count, SkeletonFit fit) {
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("skeletonColumn"));
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::none);
  if (count <= 1) {
    layout->addWidget(skeletonItem());
  } else {
    for (int i = 0; i < count; ++i) {
      layout->addWidget(skeletonItem());
      layout->addSpacing(12);
    }
  }
  QWidget* content = column;
  if (fit == SkeletonFit::scroll) {
    layout->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setContentsMargins(Insets::none);
    scroll->setWidgetResizable(true);
    scroll->setWidget(column);
    content = scroll;
  }
  return new ShimmerLoading(content);
}

}  // namespace core::widgets
