#include "core/widgets/async_value_shimmer.h"

#include "core/widgets/shimmer_loading.h"

#include <QAccessible>
#include <QLabel>
#include <QLayout>
#include <QSpacerItem>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace core::widgets {
namespace {

using Value = state::AsyncValue<QString>;

std::unique_ptr<QWidget> view(const Value& value, int count = 1) {
  return std::unique_ptr<QWidget>(AsyncValueShimmerX::whenShimmer(
      value, [](const QString& s) -> QWidget* { return new QLabel(s); },
      [](const state::AsyncError& e) -> QWidget* { return new QLabel(QStringLiteral("error: ") + e.message()); },
      [] { return new ShimmerCardTile; }, count));
}

QString text(const QWidget* w) {
  const auto* label = qobject_cast<const QLabel*>(w);
  return label ? label->text() : QString();
}

TEST(AsyncValueShimmer, DataErrorAndRefreshShowTheOutcome) {
  EXPECT_EQ(text(view(Value::data(QStringLiteral("ok"))).get()), QStringLiteral("ok"));
  const Value failed = Value::error(std::make_exception_ptr(std::runtime_error("boom")));
  EXPECT_EQ(text(view(failed).get()), QStringLiteral("error: boom"));
  // A refresh keeps the data (and the previous error) on screen instead of skeletons.
  const Value refreshing = Value::loading().copyWithPrevious(Value::data(QStringLiteral("old")), true);
  EXPECT_EQ(text(view(refreshing).get()), QStringLiteral("old"));
  EXPECT_EQ(text(view(Value::loading().copyWithPrevious(failed, true)).get()), QStringLiteral("error: boom"));
}

TEST(AsyncValueShimmer, LoadingShowsSkeletonItemsSpacedByTwelve) {
  struct Case {
    int count;
    int items;
    int spacers;
  };
  for (const Case c : {Case{0, 1, 0}, Case{1, 1, 0}, Case{3, 3, 3}}) {
    auto w = view(Value::loading(), c.count);
    ASSERT_NE(qobject_cast<ShimmerLoading*>(w.get()), nullptr);
    // Screen readers hear a busy animation, not an unnamed group.
    auto* accessible = QAccessible::queryAccessibleInterface(w.get());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Animation);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(w->findChildren<ShimmerCardTile*>().size(), c.items) << c.count;
    auto* column = w->findChild<QWidget*>(QStringLiteral("skeletonColumn"));
    ASSERT_NE(column, nullptr);
    int spacers = 0;
    for (int i = 0; i < column->layout()->count(); ++i) {
      if (auto* s = column->layout()->itemAt(i)->spacerItem()) {
        EXPECT_EQ(s->sizeHint().height(), 12);
        ++spacers;
      }
    }
    EXPECT_EQ(spacers, c.spacers) << c.count;
  }
}

}  // namespace
}  // namespace core::widgets
