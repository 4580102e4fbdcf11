/*
 * Builds and paints a rounded message bar, coloured and given an icon by its kind, and carries it
 * from placing to dismissal. The four factories share one constructor, which lays out the texts
 * and registers a theme callback that sets fonts and colours. showIn gives the bar a parent,
 * places it and starts its own timer; a managed bar leaves that to a host. The action button, that
 * timer and a downward drag all end in dismiss, which chooses between the two ways by managed_.
 */
#include "core/widgets/app_snack_bar.h"

#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"

#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>
#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::widgets {

namespace {

using core::theme::Argb;
using core::theme::ColorScheme;
using core::theme::toQColor;
using core::theme::withOpacity;

// icon points at a string literal from styleOf, so nobody owns or frees it.
struct KindStyle {
  Argb background, text, iconColor;
  const char* icon;
};

KindStyle styleOf(SnackBarKind kind, const ColorScheme& s) {
  switch (kind) {
    case SnackBarKind::success: return {s.primaryContainer, s.onPrimaryContainer, s.primary, "check_circle_outline"};
    case SnackBarKind::info: return {s.secondaryContainer, s.onSecondaryContainer, s.secondary, "info_outline"};
    case SnackBarKind::warning:
      return {s.tertiaryContainer, s.onTertiaryContainer, s.tertiary, "warning_amber_outlined"};
    case SnackBarKind::error: return {s.errorContainer, s.onErrorContainer, s.error, "error_outline"};
  }
  // Reached only by a value outside the enum, as each named kind returns above.
  return {s.primaryContainer, s.onPrimaryContainer, s.primary, "info_outline"};
}

// A bar stands for a moment over the page: of a long text (a failure's detail from outside) it
// shows the start.
constexpr int kSnackLineChars = 400;
constexpr int kSnackLineLines = 6;

// Font and colour depend on theme and text scale, so they are stored as properties here and
// applied by the constructor's theme callback. The text is cut for display only; lines_ keeps it
// in full.
QLabel* line(const QString& text, double size, int weight, double opacity, double spacing, QWidget* parent) {
  auto* l = plainLabel(textStart(text, kSnackLineChars, kSnackLineLines).text, parent);
  l->setWordWrap(true);
  l->setProperty("deskuiSnackOpacity", opacity);
  l->setProperty("deskuiSnackSize", size);
  l->setProperty("deskuiSnackWeight", weight);
  l->setProperty("deskuiSnackSpacing", spacing);
  return l;
}

}  // namespace

// The bar is at most 560 wide and centred in the space right of leftInset. Width 1200 with inset
// 200 leaves 1000 free, so side is 220 and the margins are 420 left and 220 right. Up to 592 free
// the side stays 16, which meets the centred value exactly: (592 - 560) / 2. At text scale 1 the
// height 20 is raised to 34, giving a bottom margin of 48.
QMargins AppSnackBar::marginFor(std::optional<double> windowWidth, double bottomInset, double textScale,
                                double leftInset) {
  const double w = windowWidth.value_or(560);
  double h = textScale * 20;
  if (h <= 34) {
    h = 34;
  }
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  const double x = std::clamp(leftInset, 0.0, std::max(0.0, w));
  const double free = w - x;
  const double side = free > 592 ? (w - x - 560) / 2 : 16;
  return {static_cast<int>(std::lround(x + side)), 0, static_cast<int>(std::lround(side)),
          static_cast<int>(std::lround(bottomInset + h + 14))};
}

QMargins AppSnackBar::marginForContext(const QWidget* context, double leftInset) {
  std::optional<double> width;
  if (context != nullptr) {
    width = core::layout::BreakpointContextX::windowWidth(context);
  }
  return marginFor(width, 0, core::theme::ThemeContextX::textScale(context), leftInset);
}

AppSnackBar* AppSnackBar::success(QWidget* c, const QString& m, SnackBarOptions o) {
  return new AppSnackBar(c, SnackBarKind::success, m, std::move(o));
}
AppSnackBar* AppSnackBar::info(QWidget* c, const QString& m, SnackBarOptions o) {
  return new AppSnackBar(c, SnackBarKind::info, m, std::move(o));
}
AppSnackBar* AppSnackBar::warning(QWidget* c, const QString& m, SnackBarOptions o) {
  return new AppSnackBar(c, SnackBarKind::warning, m, std::move(o));
}
AppSnackBar* AppSnackBar::error(QWidget* c, const QString& m, SnackBarOptions o) {
  return new AppSnackBar(c, SnackBarKind::error, m, std::move(o));
}

// context only supplies the window measures for the margin. The bar starts without a parent, and
// showIn or the host's enqueue gives it one. Read options_ in the body, as options has been moved
// from.
AppSnackBar::AppSnackBar(QWidget* context, SnackBarKind kind, const QString& message, SnackBarOptions options)
    : QFrame(nullptr), kind_(kind), options_(std::move(options)) {
  setObjectName(QStringLiteral("app_snack_bar"));
  setAttribute(Qt::WA_TranslucentBackground);
  margin_ = options_.margin.value_or(marginForContext(context, 0));
  // Cleared before the layout is built, so that neither the labels nor lines() carry them for
  // other kinds.
  if (kind_ != SnackBarKind::error) {
    options_.diagnosticId.clear();
    options_.guidanceLines.clear();
  }

  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Spacing::xl, Spacing::lgPlus, Spacing::lg, Spacing::lgPlus);
  row->setSpacing(Spacing::lg);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("app_snack_bar_icon"));
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout();
  column->setSpacing(Spacing::none);
  column->setContentsMargins(Insets::none);
  const bool titled = !options_.title.isEmpty();
  if (titled) {
    column->addWidget(line(options_.title, 14, 600, 1.0, 0, this));
    column->addSpacing(2);
    lines_.append(options_.title);
  }
  column->addWidget(line(message, 13, 400, titled ? 0.78 : 1.0, 0, this));
  lines_.append(message);
  if (!options_.guidanceLines.isEmpty()) {
    column->addSpacing(6);
    for (const QString& g : options_.guidanceLines) {
      column->addSpacing(2);
      column->addWidget(line(g, 11, 400, 0.8, 0, this));
      lines_.append(g);
    }
  }
  if (!options_.diagnosticId.isEmpty()) {
    column->addSpacing(2);
    column->addWidget(line(options_.diagnosticId, 11, 600, 0.72, 0.3, this));
    lines_.append(options_.diagnosticId);
  }
  row->addLayout(column, 1);
  QPushButton* actionButton = nullptr;
  if (options_.action) {
    // An ampersand in a button's text would otherwise be taken as a keyboard mnemonic.
    actionButton = new QPushButton(escapeMnemonics(options_.action->label), this);
    actionButton->setObjectName(QStringLiteral("app_snack_bar_action"));
    actionButton->setProperty("variant", QStringLiteral("text"));
    row->addWidget(actionButton, 0, Qt::AlignVCenter);
    connect(actionButton, &QPushButton::clicked, this, [this] {
      if (options_.action && options_.action->onPressed) {
        options_.action->onPressed();
      }
      dismiss();
    });
  }

  core::theme::onThemeChange(this, [this, icon, actionButton] {
    const auto& theme = core::theme::ThemeContextX::theme(this);
    const KindStyle st = styleOf(kind_, theme.scheme);
    core::theme::MaterialIcons::setOn(icon, QString::fromLatin1(st.icon), 20, toQColor(st.iconColor));
    const double scale = core::theme::ThemeContextX::textScale(this);
    for (QLabel* l : findChildren<QLabel*>()) {
      // The icon is a QLabel too, but has no size property, so it is passed over here.
      if (!l->property("deskuiSnackSize").isValid()) {
        continue;
      }
      core::theme::TextStyle ts{l->property("deskuiSnackSize").toDouble(), l->property("deskuiSnackWeight").toInt(),
                                l->property("deskuiSnackSpacing").toDouble()};
      l->setFont(core::theme::fontFor(theme, ts, scale));
      l->setStyleSheet(QStringLiteral("color: %1;").arg(
          core::theme::cssColor(withOpacity(st.text, l->property("deskuiSnackOpacity").toDouble()))));
    }
    if (actionButton) {
      actionButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(core::theme::cssColor(st.iconColor)));
    }
    // paintEvent reads the scheme itself, so a repaint is enough to renew the background.
    update();
  });
}

std::optional<core::async::Duration> AppSnackBar::timeout() const {
  if (options_.action) {
    return std::nullopt;
  }
  using namespace std::chrono_literals;
  return kind_ == SnackBarKind::success || kind_ == SnackBarKind::info ? core::async::Duration(3s)
                                                                        : core::async::Duration(5s);
}

void AppSnackBar::placeIn(QWidget* host) {
  const int width = std::max(0, host->width() - margin_.left() - margin_.right());
  // Set before the geometry: a fixed width left from an earlier placing would otherwise hold
  // setGeometry to the old size.
  setFixedWidth(width);
  // The labels wrap, so the height follows from the width just chosen. A host 800 high with bottom
  // margin 48 puts a bar 60 high at y 692.
  const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
  setGeometry(margin_.left(), host->height() - margin_.bottom() - height, width, height);
}

void AppSnackBar::showIn(QWidget* host) {
  setParent(host);
  // Lets eventFilter place the bar again when the host changes size.
  host->installEventFilter(this);
  placeIn(host);
  show();
  raise();
  if (const auto t = timeout()) {
    // The bar may be deleted before the timer fires, so the callback holds it weakly.
    QPointer<AppSnackBar> self(this);
    timer_ = core::async::clock().schedule(*t, std::nullopt, [self] {
      if (self) {
        self->dismiss();
      }
    });
  }
}

// A managed bar only emits its request; the host then hides it, emits dismissed and deletes it.
// Otherwise the timer is cancelled first, and deletion is deferred because the call may come from
// the bar's own mouse handler or button.
void AppSnackBar::dismiss() {
  if (managed_) {
    emit dismissRequested();
    return;
  }
  timer_.cancel();
  hide();
  emit dismissed();
  deleteLater();
}

bool AppSnackBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    placeIn(parentWidget());
  }
  return QFrame::eventFilter(watched, event);
}

namespace {
// Reaching the distance counts: a drag of 24 dismisses, one of 23 springs back.
constexpr int kSwipeDistance = 24;
}  // namespace

void AppSnackBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Global, because the bar moves with the pointer and local positions would shift along with
    // it.
    pressAt_ = event->globalPosition();
    restY_ = y();
  }
  QFrame::mousePressEvent(event);
}

void AppSnackBar::mouseMoveEvent(QMouseEvent* event) {
  if (pressAt_) {
    // An upward drag counts as 0, so the bar never rises above its resting place.
    const int dy = std::max(0, static_cast<int>(event->globalPosition().y() - pressAt_->y()));
    move(x(), restY_ + dy);
  }
  QFrame::mouseMoveEvent(event);
}

void AppSnackBar::mouseReleaseEvent(QMouseEvent* event) {
  if (pressAt_ && event->button() == Qt::LeftButton) {
    const double dy = event->globalPosition().y() - pressAt_->y();
    // Ended before dismiss, so that a managed bar still fading out is no longer dragged.
    pressAt_.reset();
    if (dy >= kSwipeDistance) {
      dismiss();
      return;
    }
    move(x(), restY_);
  }
  QFrame::mouseReleaseEvent(event);
}

void AppSnackBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = core::theme::ThemeContextX::scheme(this);
  const KindStyle st = styleOf(kind_, s);
  QPainterPath path;
  // The inset leaves room for the shadow, which is the same shape moved 1.5 down: in a bar 60 high
  // the shape ends at 58 and the shadow at 59.5.
  path.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -2), 12, 12);
  p.fillPath(path.translated(0, 1.5), toQColor(withOpacity(s.shadow, 0.18)));
  // Forces full alpha, so neither page nor shadow shows through: 0x80112233 becomes 0xFF112233.
  p.fillPath(path, toQColor(st.background | 0xFF000000u));
}

}  // namespace core::widgets
