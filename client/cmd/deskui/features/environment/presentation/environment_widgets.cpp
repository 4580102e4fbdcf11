/*
 * Builds the shared parts of the environment pages: labels, icons, badges, usage bars, cards, the
 * page header, the scrolling column and the error and loading views. Colours are passed as
 * functions of a widget and evaluated inside theme hooks or paint events, so parts follow a theme
 * change without being rebuilt. Builders give their inner widgets object names, and the matching
 * update functions find them by name and change them in place, which preserves focus and scroll
 * position. A page fills an EnvPageColumn and then calls wrap() to get the scroll area that holds
 * it.
 */
#include "features/environment/presentation/environment_widgets.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/async_value_shimmer.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/shimmer_loading.h"
#include "features/environment/presentation/area_page_frame.h"
#include "features/environment/presentation/os_logo.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::environment {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Returns a function and not a colour: the scheme is looked up for the widget at the time of use,
// so a stored ThemeColor doesn't go stale when the theme changes.
ThemeColor primaryColor() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); };
}
ThemeColor mutedTextColor() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); };
}
// Scales the alpha the outline already has: an outline alpha of 0.8 with an opacity of 0.5 gives
// 0.4.
ThemeColor dividerColor(double opacity) {
  return [opacity](const QWidget* w) {
    QColor c = toQColor(ThemeContextX::scheme(w).outline);
    c.setAlphaF(c.alphaF() * opacity);
    return c;
  };
}
ThemeColor errorTextColor() {
  return [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).error); };
}
// The pointer to member picks the field of the status theme, so one function serves each status
// and the value is still read late.
ThemeColor statusColor(core::theme::Argb core::theme::StatusVisualTheme::*member) {
  return [member](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).*member); };
}
// Wraps another colour function, so calls can be nested: 0.5 applied on top of 0.5 leaves a
// quarter of the original alpha.
ThemeColor withOpacity(ThemeColor color, double opacity) {
  return [color = std::move(color), opacity](const QWidget* w) {
    QColor c = color(w);
    c.setAlphaF(c.alphaF() * opacity);
    return c;
  };
}

QFont monospaceFont(const QWidget* context, double pointSize) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The families are tried in order, with the CJK one last, so characters the first two lack still
  // find a glyph.
  font.setFamilies({QStringLiteral("DejaVu Sans Mono"), font.family(), QStringLiteral("Noto Sans Mono CJK SC")});
  font.setStyleHint(QFont::Monospace);
  // The text scale is applied here, so callers have to pass an unscaled size.
  font.setPointSizeF(pointSize * ThemeContextX::textScale(context));
  return font;
}

namespace {

void applyLabelStyle(QLabel* label, const LabelStyle& style) {
  label->setWordWrap(style.wrap);
  if (style.selectable) {
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setCursor(Qt::IBeamCursor);
  }
  label->setTextFormat(Qt::PlainText);
  // The style is captured by value because the hook runs again on later theme changes, long after
  // the caller's style is gone.
  core::theme::onThemeChange(label, [label, style] {
    const auto& theme = ThemeContextX::theme(label);
    auto textStyle = core::theme::textStyleOf(theme.typography, style.role);
    // Zero stands for no override and keeps the weight that belongs to the text role.
    if (style.weight != 0) {
      textStyle.weight = style.weight;
    }
    QFont font = core::theme::fontFor(theme, textStyle, ThemeContextX::textScale(label));
    if (style.monospace) {
      const int weight = font.weight();
      // The current size already includes the text scale and monospaceFont multiplies by it again,
      // so it is divided out first. At a scale of 1.25, a font of 17.5 pt becomes 14, then 13.3
      // after the 0.95, and ends at 16.625.
      font = monospaceFont(label, font.pointSizeF() / ThemeContextX::textScale(label) * 0.95);
      // monospaceFont returns a fresh font, so the weight saved above would be lost without this
      // line.
      font.setWeight(static_cast<QFont::Weight>(weight));
    }
    label->setFont(font);
    if (style.color) {
      // HexArgb writes the alpha as well; a plain hex name would make translucent colours opaque.
      label->setStyleSheet(QStringLiteral("QLabel{color:%1;background:transparent;}").arg(style.color(label).name(QColor::HexArgb)));
    }
  });
}

}  // namespace

QLabel* styledLabel(const QString& text, const LabelStyle& style, QWidget* parent) {
  auto* label = core::widgets::plainLabel(text, parent);
  applyLabelStyle(label, style);
  return label;
}

// Wrapping is switched on whatever the caller's style says. The style goes to the inner label,
// while the returned widget is the one to place in a layout.
core::widgets::OutsideTextLabel* styledOutsideLabel(const LabelStyle& style, QWidget* parent) {
  auto* text = new core::widgets::OutsideTextLabel(parent);
  LabelStyle wrapped = style;
  wrapped.wrap = true;
  applyLabelStyle(text->label(), wrapped);
  return text;
}

QLabel* iconLabel(const QString& icon, int size, ThemeColor color, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  label->setAlignment(Qt::AlignCenter);
  // The name lives in a property and not in the hook's capture, so setIconName can change the icon
  // while the same hook keeps drawing it.
  label->setProperty("environmentIcon", icon);
  core::theme::onThemeChange(label, [label, size, color] {
    const QColor c = color(label);
    const QString icon = label->property("environmentIcon").toString();
    // OS logos are rendered to a pixmap for the screen's pixel ratio; other names go to the
    // Material icon set.
    if (isOsLogo(icon)) {
      label->setPixmap(osLogoPixmap(icon, size, c, label->devicePixelRatioF()));
    } else {
      core::theme::MaterialIcons::setOn(label, icon, size, c);
    }
  });
  return label;
}

void setIconName(QLabel* label, const QString& icon) {
  // An unchanged name returns early and saves a redraw on each refresh.
  if (label->property("environmentIcon").toString() == icon) {
    return;
  }
  label->setProperty("environmentIcon", icon);
  // The theme hook draws it again.
  core::theme::notifyThemeChanged(label);
}

// Either colour may be empty: paintEvent then leaves out that border or fill.
EnvBox::EnvBox(ThemeColor fill, ThemeColor border, double radius, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), border_(std::move(border)), radius_(radius) {
  setAttribute(Qt::WA_TranslucentBackground);
  core::theme::onThemeChange(this, [this] { update(); });
}

void EnvBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The inset of half a pixel keeps the one-pixel pen inside the widget. For 100 by 40 the outline
  // runs from 0.5 to 99.5 and from 0.5 to 39.5, so no edge is cut off.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(border_ ? QPen(border_(this), 1) : QPen(Qt::NoPen));
  p.setBrush(fill_ ? QBrush(fill_(this)) : QBrush(Qt::NoBrush));
  p.drawRoundedRect(r, radius_, radius_);
}

QLabel* badgeLabel(const QString& text, ThemeColor color, double fillOpacity, QWidget* parent, bool monospace) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setObjectName(QStringLiteral("environment_badge"));
  core::theme::onThemeChange(label, [label, color, fillOpacity, monospace] {
    const QColor c = color(label);
    QColor fill = c;
    // Replaces the alpha of the fill, unlike withOpacity, which scales it. The text keeps the full
    // colour.
    fill.setAlphaF(fillOpacity);
    label->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:10px;padding:2px 9px;}")
                             .arg(c.name(QColor::HexArgb), fill.name(QColor::HexArgb)));
    auto style = core::theme::textStyleOf(ThemeContextX::theme(label).typography, core::theme::TextRole::labelMedium);
    style.weight = 600;
    // The weight of 600 set above affects the proportional font; the monospace variant has its own
    // size of 8.5 before scaling.
    label->setFont(monospace ? monospaceFont(label, 8.5)
                             : core::theme::fontFor(ThemeContextX::theme(label), style, ThemeContextX::textScale(label)));
  });
  return label;
}

UsageBar::UsageBar(double fraction, ThemeColor color, int height, QWidget* parent)
    : QWidget(parent), fraction_(std::clamp(fraction, 0.0, 1.0)), color_(std::move(color)) {
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  core::theme::onThemeChange(this, [this] { update(); });
}

// The colour comes along with the fraction because a function from usageColor is bound to the
// fraction it was made for; keeping the old one would show the old level.
void UsageBar::setFraction(double fraction, ThemeColor color) {
  fraction_ = std::clamp(fraction, 0.0, 1.0);
  color_ = std::move(color);
  update();
}

void UsageBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // Half the height as radius gives the track and the filled part round ends.
  const double r = height() / 2.0;
  p.setBrush(dividerColor(0.2)(this));
  p.drawRoundedRect(QRectF(rect()), r, r);
  if (fraction_ > 0) {
    p.setBrush(color_(this));
    // The filled part is at least as wide as it is high, so a small value remains a visible dot:
    // 1% of a bar 200 wide and 8 high would be 2 pixels and is drawn as 8. Zero draws nothing.
    p.drawRoundedRect(QRectF(0, 0, std::max<double>(height(), width() * fraction_), height()), r, r);
  }
}

// Limits the reading before dividing: 40 gives 0.4, 120 gives 1.0 and a negative value gives 0.
double usageFraction(double percent) { return std::clamp(percent, 0.0, 100.0) / 100.0; }

// Both limits are exclusive: 0.7 still counts as success, 0.75 is a warning, 0.9 is still a
// warning and 0.95 is an error.
ThemeColor usageColor(double fraction) {
  return [fraction](const QWidget* w) {
    const auto& s = ThemeContextX::statusVisual(w);
    return toQColor(fraction > 0.9 ? s.error : fraction > 0.7 ? s.warning : s.success);
  };
}

namespace {

// Keeps the page padding of its width.
class PaddedColumn final : public QWidget {
 public:
  explicit PaddedColumn(QWidget* parent) : QWidget(parent) {}

 protected:
  void resizeEvent(QResizeEvent* event) override {
    // The layout is installed after construction, so a resize may come before there is one.
    if (layout() != nullptr) {
      QMargins m = core::layout::AppLayoutConstraints::pagePadding(event->size().width());
      // The top margin is capped at 20. The bottom is zero because wrap() adds its own space below
      // the content.
      layout()->setContentsMargins(m.left(), std::min(m.top(), 20), m.right(), 0);
    }
    QWidget::resizeEvent(event);
  }
};

}  // namespace

EnvPageColumn::EnvPageColumn(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(Insets::none);
  column_->setSpacing(Spacing::xl);
}

void EnvPageColumn::add(QWidget* widget) { column_->addWidget(widget); }
void EnvPageColumn::addSpacing(int height) { column_->addSpacing(height); }

// Moves this column into a padded holder inside a new scroll area and returns the scroll area,
// which owns both from then on. It has no parent yet, so the caller must place it. Meant to be
// called once per column.
QWidget* EnvPageColumn::wrap() {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("environment_scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The holder follows the width of the viewport, and that resize is what updates its page
  // padding.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  scroll->setAttribute(Qt::WA_TranslucentBackground);
  auto* holder = new PaddedColumn(scroll);
  holder->setAttribute(Qt::WA_TranslucentBackground);
  auto* outer = new QVBoxLayout(holder);
  outer->setSpacing(Spacing::none);
  outer->addWidget(this);
  outer->addSpacing(32);
  // The stretch takes up spare height, so a short page stays at the top and its parts aren't
  // pulled apart.
  outer->addStretch(1);
  scroll->setWidget(holder);
  return scroll;
}

// Returns a header without a parent, for the caller to place. The object names given here are what
// updatePageHeader searches for, so the two functions have to change together.
QWidget* pageHeader(const HeaderSpec& spec) {
  auto* header = new QWidget;
  header->setObjectName(QStringLiteral("environment_header"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::lg);
  auto* icon = iconLabel(spec.icon, 24, primaryColor(), header);
  icon->setObjectName(QStringLiteral("environment_header_icon"));
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
  auto* title = styledLabel(spec.title, {.role = core::theme::TextRole::headlineSmall, .weight = 700}, header);
  title->setObjectName(QStringLiteral("environment_page_title"));
  auto* subtitle = styledLabel(spec.subtitle, {.role = core::theme::TextRole::bodySmall, .color = mutedTextColor(), .wrap = true},
                               header);
  subtitle->setObjectName(QStringLiteral("environment_page_subtitle"));
  texts->addWidget(title);
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);
  auto* refresh = new QToolButton(header);
  refresh->setObjectName(spec.refreshKey.isEmpty() ? QStringLiteral("environment_refresh") : spec.refreshKey);
  refresh->setProperty("variant", QStringLiteral("icon"));
  core::widgets::setPlainToolTip(refresh, spec.refreshTooltip);
  refresh->setAccessibleName(spec.refreshTooltip);
  refresh->setCursor(Qt::PointingHandCursor);
  refresh->setIconSize(QSize(20, 20));
  refresh->setEnabled(spec.refreshEnabled);
  core::theme::onThemeChange(refresh, [refresh] {
    refresh->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"),
                                                      toQColor(ThemeContextX::scheme(refresh).onSurfaceVariant), 20));
  });
  if (spec.onRefresh) {
    // The callback is copied into the connection and updatePageHeader doesn't replace it, so it
    // must stay valid for as long as the header lives.
    QObject::connect(refresh, &QToolButton::clicked, refresh, [fn = spec.onRefresh] { fn(); });
  }
  row->addWidget(refresh, 0, Qt::AlignTop);
  return header;
}

// Changes the existing parts, so the refresh button keeps the focus across an update. A part that
// isn't found is skipped.
void updatePageHeader(QWidget* header, const HeaderSpec& spec) {
  if (auto* icon = header->findChild<QLabel*>(QStringLiteral("environment_header_icon"))) {
    setIconName(icon, spec.icon);
  }
  if (auto* title = header->findChild<QLabel*>(QStringLiteral("environment_page_title"))) {
    core::widgets::setPlainText(title, spec.title);
  }
  if (auto* subtitle = header->findChild<QLabel*>(QStringLiteral("environment_page_subtitle"))) {
    core::widgets::setPlainText(subtitle, spec.subtitle);
  }
  // Searched by type, because the button's object name depends on the refreshKey the header was
  // built with.
  if (auto* refresh = header->findChild<QToolButton*>()) {
    if (refresh->accessibleName() != spec.refreshTooltip) {
      core::widgets::setPlainToolTip(refresh, spec.refreshTooltip);
      refresh->setAccessibleName(spec.refreshTooltip);
    }
    refresh->setEnabled(spec.refreshEnabled);
  }
}

EnvCard::EnvCard(const QString& title, QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  box_ = new EnvBox([](const QWidget* w) { return toQColor(ThemeContextX::theme(w).controls.card.fill); },
                    dividerColor(0.35), 12, this);
  outer->addWidget(box_);
  body_ = new QVBoxLayout(box_);
  body_->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  body_->setSpacing(Spacing::md);
  // Without a title there is no heading label, and setTitle checks for that; a card built without
  // one can't get a heading later.
  if (!title.isEmpty()) {
    heading_ = styledLabel(title, {.role = core::theme::TextRole::titleSmall, .weight = 700}, box_);
    heading_->setObjectName(QStringLiteral("environment_card_title"));
    body_->addWidget(heading_);
    body_->addSpacing(2);
  }
}

void EnvCard::setTitle(const QString& title) {
  if (heading_ != nullptr) {
    core::widgets::setPlainText(heading_, title);
  }
}

void EnvCard::Row::show(const QString& labelText, const QString& valueText) const {
  core::widgets::setPlainText(label, labelText);
  core::widgets::setPlainText(value, valueText);
}

// The returned pointers belong to the card and let the caller update the row through Row::show
// without adding a new one. They are valid as long as the card exists.
EnvCard::Row EnvCard::addRow(const QString& label, const QString& value) {
  auto* row = new QWidget(box_);
  row->setObjectName(QStringLiteral("environment_row"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(Insets::none);
  line->setSpacing(Spacing::lg);
  auto* name = styledLabel(label, {.role = core::theme::TextRole::bodyMedium, .weight = 500}, row);
  name->setObjectName(QStringLiteral("environment_row_label"));
  // A fixed label width lines up the values of all rows in a card, and the value takes the rest of
  // the line.
  name->setFixedWidth(128);
  auto* text = styledLabel(value, {.role = core::theme::TextRole::bodyMedium, .color = mutedTextColor(), .monospace = true,
                                   .wrap = true, .selectable = true},
                           row);
  text->setObjectName(QStringLiteral("environment_row_value"));
  line->addWidget(name, 0, Qt::AlignTop);
  line->addWidget(text, 1);
  body_->addWidget(row);
  return {name, text};
}

void EnvCard::addWidget(QWidget* widget) {
  widget->setParent(box_);
  body_->addWidget(widget);
}

QLabel* sectionHeading(const QString& text, QWidget* parent) {
  auto* label = styledLabel(text, {.role = core::theme::TextRole::titleMedium, .weight = 600}, parent);
  label->setObjectName(QStringLiteral("environment_section_heading"));
  return label;
}

QPushButton* iconTextButton(const QString& icon, const QString& label, const char* variant, QWidget* parent) {
  // Escaping keeps an ampersand in a translated label visible; Qt would otherwise take it as a
  // shortcut marker.
  auto* button = new QPushButton(core::widgets::escapeMnemonics(label), parent);
  button->setProperty("variant", QString::fromLatin1(variant));
  button->setCursor(Qt::PointingHandCursor);
  const QString kind = QString::fromLatin1(variant);
  core::theme::onThemeChange(button, [button, icon, kind] {
    const auto& s = ThemeContextX::scheme(button);
    // The icon takes the colour that goes with the button's fill. A variant other than filled or
    // tonal, such as elevated, gets the primary colour.
    const QColor c = toQColor(kind == QLatin1String("filled") ? s.onPrimary
                              : kind == QLatin1String("tonal") ? s.onSecondaryContainer
                                                               : s.primary);
    button->setIcon(core::theme::MaterialIcons::icon(icon, c, 18));
  });
  return button;
}

QWidget* environmentErrorView(const EnvironmentTexts& texts, const QString& error, std::function<void()> retry) {
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("environment_error_view"));
  auto* column = new QVBoxLayout(view);
  column->setContentsMargins(24, 48, 24, 48);
  column->setSpacing(Spacing::lg);
  // One share of the spare height goes above and two go below, so 300 spare pixels put 100 over
  // the icon and 200 under the button.
  column->addStretch(1);
  column->addWidget(iconLabel(QStringLiteral("error_outline"), 48,
                              [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }, view),
                    0, Qt::AlignHCenter);
  auto* message = styledLabel(
      environmentText(texts, "environment.detect_failed", "检测失败: {error}", {{QStringLiteral("error"), error}}),
      {.role = core::theme::TextRole::bodyMedium, .wrap = true}, view);
  message->setObjectName(QStringLiteral("environment_error_text"));
  message->setAlignment(Qt::AlignCenter);
  column->addWidget(message);
  auto* button = iconTextButton(QStringLiteral("refresh"), environmentText(texts, "environment.retry", "重新检测"),
                                "elevated", view);
  button->setObjectName(QStringLiteral("environment_retry"));
  QObject::connect(button, &QPushButton::clicked, button, [retry = std::move(retry)] {
    // An empty callback is accepted; the button then does nothing.
    if (retry) {
      retry();
    }
  });
  column->addWidget(button, 0, Qt::AlignHCenter);
  column->addStretch(2);
  return view;
}

// Puts a new error into a view that is already shown. The retry callback stays the one given when
// the view was built.
void setEnvironmentError(QWidget* view, const EnvironmentTexts& texts, const QString& error) {
  if (auto* message = view->findChild<QLabel*>(QStringLiteral("environment_error_text"))) {
    core::widgets::setPlainText(
        message, environmentText(texts, "environment.detect_failed", "检测失败: {error}", {{QStringLiteral("error"), error}}));
  }
  if (auto* button = view->findChild<QPushButton*>(QStringLiteral("environment_retry"))) {
    // The button stores the escaped form, so the new label has to be escaped before the
    // comparison; a raw label with an ampersand would look changed each time.
    const QString label = core::widgets::escapeMnemonics(environmentText(texts, "environment.retry", "重新检测"));
    if (button->text() != label) button->setText(label);
  }
}

EnvErrorLine::EnvErrorLine(EnvPageColumn* column) {
  line_ = styledOutsideLabel({.role = core::theme::TextRole::bodyMedium, .color = errorTextColor(), .wrap = true});
  line_->setObjectName(QStringLiteral("environment_error_message"));
  // Starts hidden but already has its place in the column, so a later error appears there without
  // a new widget.
  line_->hide();
  column->add(line_);
}

void EnvErrorLine::show(const QString& errorMessage) {
  line_->setText(errorMessage);
  // An empty message hides the line again, so callers can pass the current error on every update.
  line_->setVisible(!errorMessage.isEmpty());
}

// Shows count placeholder rows while data loads; the stretch keeps them at the top.
QWidget* environmentSkeleton(int count) {
  auto* holder = new QWidget;
  holder->setObjectName(QStringLiteral("environment_skeleton"));
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::symmetric(Spacing::xxl, Spacing::xlPlus));
  column->addWidget(core::widgets::buildShimmerSkeleton([] { return new core::widgets::ShimmerListTile(40, 160, 240); },
                                                        count));
  column->addStretch(1);
  return holder;
}

}  // namespace features::environment
