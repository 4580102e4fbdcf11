/*
 * Draws placeholder blocks and moves one shared highlight over them. ShimmerLoading owns the timer
 * and the phase: a tick turns elapsed time into a phase and asks the ShimmerBox widgets below it
 * to repaint, and a box looks up its nearest ShimmerLoading ancestor while painting to read that
 * phase. Showing the widget starts the sweep, hiding it stops it, and a theme change restarts it
 * while visible. The tiles at the end only arrange boxes, so they need a ShimmerLoading somewhere
 * above them to sweep.
 */
#include "core/widgets/shimmer_loading.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/theme/theme_manager.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPainterPath>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::widgets {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

constexpr double kSweepMs = 1400.0;

// The search starts at the parent, so w itself is never the answer, and the nearest ancestor wins.
// Null means no shimmer above, or a null w.
ShimmerLoading* shimmerOf(const QWidget* w) {
  for (QWidget* p = w ? w->parentWidget() : nullptr; p != nullptr; p = p->parentWidget()) {
    if (auto* s = qobject_cast<ShimmerLoading*>(p)) {
      return s;
    }
  }
  return nullptr;
}

}  // namespace

ShimmerLoading::ShimmerLoading(QWidget* child, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("shimmer_loading"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  layout->addWidget(child);
  // The role must exist before the name: naming creates the accessible object.
  setAccessibleRole(this, QAccessible::Animation);
  core::i18n::followTexts(this, [this](const std::optional<core::i18n::I18nService>& table) {
    setAccessibleName(core::i18n::tr(table, QStringLiteral("common.loading"), QString::fromUtf8("加载中")));
  });
  // A hidden widget is left alone here: showEvent calls restart, which reads the animation setting
  // again.
  connect(&core::theme::ThemeManager::instance(), &core::theme::ThemeManager::themeChanged, this, [this] {
    if (isVisible()) {
      restart();
    }
  });
}

void ShimmerLoading::setPhase(double phase) {
  phase_ = phase;
  // The search is recursive, so boxes nested inside tiles are reached too.
  for (QWidget* box : findChildren<ShimmerBox*>()) {
    box->update();
  }
}

void ShimmerLoading::restart() {
  timer_.cancel();
  // Without motion no timer is started. The band rests at 0.35, its gradient running from 0.2 to
  // 0.5 of the width.
  if (core::theme::ThemeManager::instance().animationsDisabled()) {
    setPhase(0.35);
    return;
  }
  started_ = core::async::clock().elapsed();
  QPointer<ShimmerLoading> self(this);
  timer_ = core::async::clock().schedule(core::async::Duration(0), core::async::Duration(33), [self] {
    if (!self) {
      return;
    }
    // The phase comes from elapsed time, not from a count of ticks, so a late tick jumps ahead
    // instead of slowing the sweep. A t of 700 gives -0.3 + 1.6 * 0.5 = 0.5, and 1400 wraps back
    // to -0.3.
    const double t = static_cast<double>((core::async::clock().elapsed() - self->started_).count());
    // The band travels from just left of the block to just right of it.
    self->setPhase(-0.3 + 1.6 * std::fmod(t, kSweepMs) / kSweepMs);
  });
}

void ShimmerLoading::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  restart();
}

void ShimmerLoading::hideEvent(QHideEvent* event) {
  timer_.cancel();
  QWidget::hideEvent(event);
}

ShimmerBox::ShimmerBox(std::optional<int> width, int height, double radius, QWidget* parent)
    : QWidget(parent), radius_(radius) {
  setFixedHeight(height);
  if (width) {
    setFixedWidth(*width);
  } else {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }
}

void ShimmerBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius_, radius_);
  if (ShimmerLoading* shimmer = shimmerOf(this)) {
    const auto& sem = ThemeContextX::semantic(this);
    // The gradient lives in the shimmer's coordinates, so every block shows the same band.
    const QPointF origin = mapFrom(shimmer, QPointF(0, 0));
    const double w = std::max(1, shimmer->width());
    QLinearGradient g(origin + QPointF(0, 0), origin + QPointF(w, shimmer->height() * 0.25));
    const double c = shimmer->phase();
    const QColor base = toQColor(sem.surfaceMuted);
    const QColor high = toQColor(sem.surfaceBase);
    g.setColorAt(0, base);
    // Stops outside the range are clamped, and a later stop replaces an earlier one at the same
    // position. At phase -0.3 all three land on 0 and the last one, base, wins, so no band shows.
    // Keep this order.
    g.setColorAt(std::clamp(c - 0.15, 0.0, 1.0), base);
    g.setColorAt(std::clamp(c, 0.0, 1.0), high);
    g.setColorAt(std::clamp(c + 0.15, 0.0, 1.0), base);
    g.setColorAt(1, base);
    p.fillPath(path, g);
  } else {
    p.fillPath(path, toQColor(ThemeContextX::statusVisual(this).neutral));
  }
}

ShimmerListTile::ShimmerListTile(int leadingSize, int firstBarWidth, int secondBarWidth, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::xl);
  row->addWidget(new ShimmerBox(leadingSize, leadingSize, 8, this));
  auto* column = new QVBoxLayout();
  column->setSpacing(Spacing::md);
  // The stretches above and below centre the two bars against the leading block.
  column->addStretch(1);
  column->addWidget(new ShimmerBox(firstBarWidth, 16, 4, this));
  column->addWidget(new ShimmerBox(secondBarWidth, 12, 4, this));
  column->addStretch(1);
  row->addLayout(column);
  row->addStretch(1);
}

ShimmerCardTile::ShimmerCardTile(int height, QWidget* parent) : QFrame(parent) {
  setProperty("surface", QStringLiteral("card"));
  setFixedHeight(height);
  auto* layout = new QVBoxLayout(this);
  // A height of 72 leaves 72 - 2 * 16 = 40, exactly the leading block of the tile. Shorter cards
  // take the smaller margin to keep room for it.
  const int v = height >= 72 ? 16 : 12;
  layout->setContentsMargins(16, v, 16, v);
  layout->addWidget(new ShimmerListTile(40, 160, 240, this));
}

ShimmerGridCard::ShimmerGridCard(QWidget* parent) : QFrame(parent) {
  setProperty("surface", QStringLiteral("card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::all(Spacing::xl));
  column->setSpacing(Spacing::none);
  column->addWidget(new ShimmerBox(48, 48, 12, this));
  column->addSpacing(12);
  column->addWidget(new ShimmerBox(120, 16, 4, this));
  column->addSpacing(8);
  column->addWidget(new ShimmerBox(std::nullopt, 12, 4, this));
  column->addSpacing(8);
  column->addWidget(new ShimmerBox(std::nullopt, 12, 4, this));
  column->addStretch(1);
  column->addWidget(new ShimmerBox(100, 12, 4, this));
}

}  // namespace core::widgets
