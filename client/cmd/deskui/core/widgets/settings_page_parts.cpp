/*
 * Builds the widgets that settings pages share and ties their look to the theme. Colours that live
 * in a drawn icon are made again by theme-change handlers, while text roles and surfaces are set
 * as variants. Builders return the outer widget and hand inner layouts or labels back through
 * pointer parameters. The spinner works out its angle from the clock at each paint, and
 * FocusReturn keeps state between a before() and an after() call around a visibility change.
 */
#include "core/widgets/settings_page_parts.h"

#include "core/async/clock.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::widgets::settings_parts {

using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// The variant tone leaves the switch and shares the last return with any value outside the enum,
// so a colour always results.
QColor toneColour(const QWidget* context, IconTone tone) {
  const auto& scheme = ThemeContextX::scheme(context);
  const auto& status = ThemeContextX::statusVisual(context);
  switch (tone) {
    case IconTone::primary: return toQColor(scheme.primary);
    case IconTone::error: return toQColor(scheme.error);
    case IconTone::success: return toQColor(status.success);
    case IconTone::warning: return toQColor(status.warning);
    case IconTone::variant: break;
  }
  return toQColor(scheme.onSurfaceVariant);
}

}  // namespace

// Stores name, size and tone as properties on the label, because the theme handler of iconLabel()
// and the two getters read them back from there. Setting an icon on such a label by another route
// would be undone at the next theme change.
void setIcon(QLabel* label, const QString& name, int size, IconTone tone) {
  label->setProperty("settingsIcon", name);
  label->setProperty("settingsIconSize", size);
  label->setProperty("settingsIconTone", static_cast<int>(tone));
  core::theme::MaterialIcons::setOn(label, name, size, toneColour(label, tone));
}

// Empty for a label that setIcon() never touched.
QString iconName(const QLabel* label) { return label->property("settingsIcon").toString(); }

// A label without the property reads as 0, which is IconTone::primary and not the default tone
// variant.
IconTone iconTone(const QLabel* label) { return static_cast<IconTone>(label->property("settingsIconTone").toInt()); }

QLabel* iconLabel(QWidget* parent, const QString& name, int size, IconTone tone) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  label->setAlignment(Qt::AlignCenter);
  setIcon(label, name, size, tone);
  // Reads the icon from the label's properties and captures none of the arguments, so an icon
  // changed later through setIcon() survives a theme change.
  core::theme::onThemeChange(label, [label] {
    setIcon(label, iconName(label), label->property("settingsIconSize").toInt(), iconTone(label));
  });
  return label;
}

namespace {

// A null tone leaves the style sheet's default colour. Without text interaction the text cannot be
// selected, and links in the rich-text form do not react to clicks.
QLabel* styledLabel(QWidget* parent, core::theme::TextRole role, const char* tone, Qt::TextFormat format) {
  auto* label = new QLabel(parent);
  label->setTextFormat(format);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  core::theme::setTextRole(label, role);
  if (tone != nullptr) {
    core::theme::setVariant(label, "tone", tone);
  }
  return label;
}

}  // namespace

QLabel* textLabel(QWidget* parent, core::theme::TextRole role, const char* tone) {
  return styledLabel(parent, role, tone, Qt::PlainText);
}

QLabel* richTextLabel(QWidget* parent, core::theme::TextRole role, const char* tone) {
  return styledLabel(parent, role, tone, Qt::RichText);
}

// Items get no spacing between them, so callers add each gap themselves. column may be null when
// the caller takes the layout from the frame.
QFrame* card(QWidget* parent, int padding, QVBoxLayout** column) {
  auto* frame = new QFrame(parent);
  core::theme::setVariant(frame, "surface", "card");
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(padding, padding, padding, padding);
  layout->setSpacing(Spacing::none);
  if (column != nullptr) {
    *column = layout;
  }
  return frame;
}

QFrame* emptyCard(QWidget* parent, int padding, const QString& icon, int iconSize, int gap, const QString& text,
                  QLabel** textOut) {
  QVBoxLayout* column = nullptr;
  auto* frame = card(parent, padding, &column);
  column->addWidget(iconLabel(frame, icon, iconSize), 0, Qt::AlignHCenter);
  // The only space between icon and text, since card() sets the layout's spacing to none.
  column->addSpacing(gap);
  auto* label = textLabel(frame, core::theme::TextRole::bodyMedium, "secondary");
  label->setAlignment(Qt::AlignHCenter);
  label->setWordWrap(true);
  label->setText(text);
  column->addWidget(label);
  if (textOut != nullptr) {
    *textOut = label;
  }
  return frame;
}

QLabel* chip(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  core::theme::setVariant(label, "variant", "chip");
  core::theme::setTextRole(label, core::theme::TextRole::labelMedium);
  return label;
}

QToolButton* iconButton(QWidget* parent, const QString& icon, const QString& objectName) {
  auto* tool = new QToolButton(parent);
  tool->setObjectName(objectName);
  tool->setAutoRaise(true);
  tool->setIconSize(QSize(22, 22));
  tool->setCursor(Qt::PointingHandCursor);
  core::theme::setVariant(tool, "variant", "icon");
  // The colour is drawn into the icon, so a new theme needs a new icon. The name is captured by
  // value because the handler outlives this call.
  core::theme::onThemeChange(tool, [tool, icon] {
    tool->setIcon(core::theme::MaterialIcons::icon(icon, toQColor(ThemeContextX::scheme(tool).onSurfaceVariant), 22));
  });
  return tool;
}

QPushButton* button(QWidget* parent, const char* variant, const QString& icon) {
  auto* push = new QPushButton(parent);
  push->setCursor(Qt::PointingHandCursor);
  core::theme::setVariant(push, "variant", variant);
  if (!icon.isEmpty()) {
    // Copied into a QString, since the handler runs long after the call and the caller's
    // characters may be gone by then.
    const QString kind = QString::fromLatin1(variant);
    core::theme::onThemeChange(push, [push, icon, kind] {
      // The icon takes the colour that belongs on the button's fill; a variant not named here gets
      // primary, as on a button without a fill.
      const auto& scheme = ThemeContextX::scheme(push);
      const auto colour = kind == QLatin1String("filled")  ? scheme.onPrimary
                          : kind == QLatin1String("tonal") ? scheme.onSecondaryContainer
                          : kind == QLatin1String("danger") ? scheme.onError
                                                            : scheme.primary;
      push->setIcon(core::theme::MaterialIcons::icon(icon, toQColor(colour), 18));
    });
  }
  return push;
}

// Both output pointers are written without a check and must not be null. The title's stretch of 1
// takes the spare width, which pushes widgets added to the row later to the right edge.
QWidget* header(QWidget* parent, QLabel** title, QHBoxLayout** actions) {
  auto* bar = new QWidget(parent);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Spacing::xxl, Spacing::xl, Spacing::xl, Spacing::md);
  row->setSpacing(Spacing::xs);
  auto* heading = new QLabel(bar);
  heading->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(heading, core::theme::TextRole::titleLarge);
  heading->setAccessibleName(QString());
  row->addWidget(heading, 1);
  *title = heading;
  *actions = row;
  return bar;
}

// column must not be null; content may be.
QScrollArea* scrollColumn(QWidget* parent, int maxWidth, int margin, QVBoxLayout** column, QWidget** content) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->viewport()->setAutoFillBackground(false);
  auto* viewport = new QWidget;
  viewport->setAutoFillBackground(false);
  auto* centre = new QHBoxLayout(viewport);
  centre->setContentsMargins(margin, margin, margin, margin);
  auto* inner = new QWidget(viewport);
  inner->setMaximumWidth(maxWidth);
  centre->addStretch(1);
  // With stretches of 1, 100 and 1 the column takes nearly all the width until it reaches
  // maxWidth, and the rest is split between the sides. With maxWidth 800 and 1000 pixels inside
  // the margins, about 100 are left on each side.
  centre->addWidget(inner, 100);
  centre->addStretch(1);
  auto* layout = new QVBoxLayout(inner);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::none);
  // Takes ownership of viewport, which was made without a parent. Qt wants the widget's layout in
  // place before this call, or the content may not show.
  scroll->setWidget(viewport);
  *column = layout;
  if (content != nullptr) {
    *content = inner;
  }
  return scroll;
}

BusySpinner::BusySpinner(int size, IconTone tone, QWidget* parent)
    : QWidget(parent), tone_(tone), start_(core::async::elapsed()) {
  setObjectName(QStringLiteral("settings_busy_spinner"));
  setFixedSize(size, size);
  // Clicks go to whatever lies beneath, such as a button the spinner is placed on.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  // Ticks once per frame to repaint; the angle itself comes from the clock.
  auto* frames = new QVariantAnimation(this);
  frames->setStartValue(0.0);
  frames->setEndValue(1.0);
  frames->setDuration(1000);
  frames->setLoopCount(-1);
  connect(frames, &QVariantAnimation::valueChanged, this, [this] { update(); });
  frames->start();
}

// Overrides the tone while set; tone_ is kept and applies again after false.
void BusySpinner::setOnPrimary(bool onPrimary) {
  onPrimary_ = onPrimary;
  update();
}

void BusySpinner::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor colour = onPrimary_ ? toQColor(ThemeContextX::scheme(this).onPrimary) : toneColour(this, tone_);
  // A ninth of the width but at least 2 pixels: 36 wide gives 4, while 12 wide gives 2.
  const qreal stroke = std::max<qreal>(2.0, width() / 9.0);
  QPen pen(colour, stroke);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  const auto turn = (core::async::elapsed() - start_).count() % 1000;
  // One turn takes 1000 ms. drawArc counts in sixteenths of a degree, counterclockwise when
  // positive, so the minus sign turns the arc clockwise: 250 ms into a turn gives 90 degrees, or
  // -1440.
  const int startAngle = -static_cast<int>(turn * 360 / 1000) * 16;
  // Half the pen's width falls outside the arc's path, so the box is inset to keep the line from
  // being cut off at the widget's edge.
  const QRectF box = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
  painter.drawArc(box, startAngle, 270 * 16);
}

// Remembers the focused control while part is still visible, since hiding it makes Qt move the
// focus away. Once away_ is set, further calls keep the first control. Focus on part itself is not
// remembered, as a widget is not its own ancestor.
void FocusReturn::before(const QWidget* part) {
  QWidget* focus = QApplication::focusWidget();
  if (!away_ && part->isVisible() && focus != nullptr && part->isAncestorOf(focus)) {
    held_ = focus;
  }
}

void FocusReturn::after(const QWidget* part) {
  if (!part->isVisible()) {
    if (held_ && !away_) {
      away_ = true;
      // Where the focus landed once part was hidden. It is recorded only at the first after() that
      // finds part hidden, so that a later move by the user can be told apart from it.
      handedTo_ = QApplication::focusWidget();
    }
    return;
  }
  if (away_ && held_ && held_->isVisible()) {
    QWidget* focus = QApplication::focusWidget();
    // Focus returns only if nobody has it or it still sits where the hiding left it. If the user
    // has since gone to another field, that field keeps it.
    if (focus == nullptr || focus == handedTo_) held_->setFocus(Qt::OtherFocusReason);
  }
  // Reached whenever part is visible, whether or not it was hidden before, so the next before()
  // starts afresh. If the held control was deleted meanwhile, its QPointer is null and the focus
  // is left alone.
  held_.clear();
  handedTo_.clear();
  away_ = false;
}

}  // namespace core::widgets::settings_parts
