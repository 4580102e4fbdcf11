/*
 * Shows tools as cards in titled sections that one search text filters. ToolCatalogSearchScope
 * holds the query and signals its changes; a ToolSection below it then filters again, hiding the
 * cards that do not match, and itself when none is left. Sections find their scope by walking up
 * their parents, so the scope must be an ancestor. The search field knows no scope and only passes
 * its text to a callback. Cards are buttons that paint their own surface and leave icon and text
 * to child widgets; SourceBadge is a separate label for where data is processed.
 */
#include "core/widgets/tool_catalog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/design_text.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/wrap_layout.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::widgets {

namespace {

using core::theme::Argb;
using core::theme::ThemeContextX;
using core::theme::toQColor;
using core::theme::withOpacity;

// A rounded tile with an icon, the header mark of sections and feature cards.
class IconTile final : public QWidget {
 public:
  IconTile(QString icon, Argb accent, int iconSize, int padding, double radius, bool gradient, QWidget* parent)
      : QWidget(parent), icon_(std::move(icon)), accent_(accent), iconSize_(iconSize), radius_(radius),
        gradient_(gradient) {
    // The tile is the icon plus padding on both sides: 20 with a padding of 8 gives 36 by 36.
    setFixedSize(iconSize + 2 * padding, iconSize + 2 * padding);
    // Clicks on the tile go to the widget below it, so a card stays clickable across its icon.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void setAccent(Argb accent) {
    if (accent == accent_) return;
    accent_ = accent;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (gradient_) {
      QLinearGradient g(rect().topLeft(), rect().bottomRight());
      g.setColorAt(0, toQColor(withOpacity(accent_, 0.2)));
      g.setColorAt(1, toQColor(withOpacity(accent_, 0.05)));
      p.setBrush(g);
    } else {
      p.setBrush(toQColor(withOpacity(accent_, 0.1)));
    }
    p.drawRoundedRect(rect(), radius_, radius_);
    // Recovers the padding from the fixed size: (36 - 20) / 2 = 8.
    const int pad = (width() - iconSize_) / 2;
    core::theme::MaterialIcons::paint(p, QRectF(pad, pad, iconSize_, iconSize_), icon_, toQColor(accent_));
  }

 private:
  QString icon_;
  Argb accent_;
  int iconSize_;
  double radius_;
  bool gradient_;
};

// Draws nothing without focus, or when the theme has no desktop interaction data. Both card types
// call it last, so the ring lies on top of fill and border.
void paintFocusRing(QPainter& p, const QWidget* w, const QRectF& shape, double radius) {
  if (!w->hasFocus()) {
    return;
  }
  if (const auto* desk = ThemeContextX::desktopInteraction(w)) {
    p.setPen(QPen(toQColor(desk->focusColor), desk->focusWidth));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so moving in by half its width keeps the whole ring inside the
    // shape: a width of 2 moves it in by 1.
    const double inset = desk->focusWidth / 2;
    p.drawRoundedRect(shape.adjusted(inset, inset, -inset, -inset), radius, radius);
  }
}

}  // namespace

// --- Search scope ---

ToolCatalogSearchScope::ToolCatalogSearchScope(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tool_catalog_search_scope"));
}

void ToolCatalogSearchScope::setQuery(const QString& query) {
  // An equal query sends no signal, which spares the sections a needless filter run. The raw text
  // is compared, so an added space still counts as a change.
  if (query == query_) {
    return;
  }
  query_ = query;
  emit queryChanged(query_);
}

// Returns the nearest scope above context. context itself is not considered, and a null context
// gives null.
ToolCatalogSearchScope* ToolCatalogSearchScope::of(const QWidget* context) {
  for (QWidget* w = context ? context->parentWidget() : nullptr; w != nullptr; w = w->parentWidget()) {
    if (auto* scope = qobject_cast<ToolCatalogSearchScope*>(w)) {
      return scope;
    }
  }
  return nullptr;
}

// The one place where the query is normalised: " Web " becomes "web". Without a scope the result
// is empty, which matches everything.
QString ToolCatalogSearchScope::queryOf(const QWidget* context) {
  const ToolCatalogSearchScope* scope = of(context);
  return scope ? scope->query().trimmed().toLower() : QString();
}

// q must already be in lower case, as queryOf returns it, since only the other texts are lowered
// here: "Web" would never match. An empty q matches every tool.
bool toolMatchesQuery(const QString& q, const QString& sectionTitle, const QString& title, const QString& description) {
  return q.isEmpty() || sectionTitle.toLower().contains(q) || title.toLower().contains(q) ||
         description.toLower().contains(q);
}

QList<QWidget*> ToolCatalogSearchScope::visibleTools(const QWidget* context, const QString& sectionTitle,
                                                     const QList<QWidget*>& entries) {
  const QString q = queryOf(context);
  // A match in the section title keeps all of its entries, even cards whose own texts do not
  // match.
  if (q.isEmpty() || sectionTitle.toLower().contains(q)) {
    return entries;
  }
  QList<QWidget*> out;
  for (QWidget* entry : entries) {
    const auto* card = qobject_cast<const ToolCard*>(entry);
    // Entries that are not a ToolCard have no texts to test and always stay, so a section holding
    // one is not hidden by a query. The section title is passed empty because it was tested above.
    if (card == nullptr || toolMatchesQuery(q, QString(), card->title(), card->description())) {
      out.append(entry);
    }
  }
  return out;
}

// --- Search field ---

ToolCatalogSearchField::ToolCatalogSearchField(const QString& hint, std::function<void(const QString&)> onChanged,
                                               QWidget* parent)
    : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Spacing::none, Spacing::none, Spacing::none, Spacing::xxl);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("tool_catalog_search_field"));
  field_->setPlaceholderText(hint);
  field_->setAccessibleName(hint);
  field_->setClearButtonEnabled(false);
  // The icons start empty because their colour depends on the theme; the hook below fills them in
  // and renders them again on a change.
  auto* search = field_->addAction(QIcon(), QLineEdit::LeadingPosition);
  auto* tune = field_->addAction(QIcon(), QLineEdit::TrailingPosition);
  tune->setEnabled(true);
  core::theme::onThemeChange(field_, [this, search, tune] {
    const QColor c = toQColor(ThemeContextX::scheme(field_).onSurfaceVariant);
    search->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("search"), c, 20));
    tune->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("tune"), c, 20));
  });
  layout->addWidget(field_);
  // textChanged also fires when the text is set by code, so the callback hears of that too. It
  // gets the text as typed, untrimmed.
  connect(field_, &QLineEdit::textChanged, this, [onChanged = std::move(onChanged)](const QString& text) {
    if (onChanged) {
      onChanged(text);
    }
  });
}

// --- Tool card ---

ToolCard::ToolCard(QString icon, const QString& title, const QString& description, std::function<void()> onTap,
                   const QString& badge, int width, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), title_(title), description_(description), badge_(badge),
      width_(width) {
  setAccessibleName(title);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::all(Spacing::xl));
  layout->setSpacing(Spacing::none);
  iconLabel_ = new QLabel(this);
  // Without this the label could take the clicks meant for the button.
  iconLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  layout->addWidget(iconLabel_);
  layout->addSpacing(12);
  titleText_ = new ElidedText(title, this);
  titleText_->setMaxLines(2);
  // The title needs a heavier weight than its text role has, so its font is built here from the
  // theme and the text scale, and built again on every change.
  core::theme::onThemeChange(titleText_, [this] {
    auto style = core::theme::textStyleOf(ThemeContextX::theme(this).typography, core::theme::TextRole::titleSmall);
    style.weight = 700;
    titleText_->setFont(core::theme::fontFor(ThemeContextX::theme(this), style, ThemeContextX::textScale(this)));
  });
  layout->addWidget(titleText_);
  layout->addSpacing(4);
  descriptionText_ = new ElidedText(description, this);
  descriptionText_->setMaxLines(2);
  descriptionText_->setTextRole(core::theme::TextRole::bodySmall);
  descriptionText_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); });
  layout->addWidget(descriptionText_);
  layout->addStretch(1);
  core::theme::onThemeChange(this, [this] {
    core::theme::MaterialIcons::setOn(iconLabel_, icon_, 28, toQColor(ThemeContextX::scheme(this).primary));
  });
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) {
      onTap();
    }
  });
  setFixedWidth(width_);
}

// Keeps the stored texts, the accessible name and the visible labels in step. The stored texts are
// also what the search reads, at the section's next refilter.
void ToolCard::setTexts(const QString& title, const QString& description) {
  if (title == title_ && description == description_) return;
  title_ = title;
  description_ = description;
  setAccessibleName(title);
  titleText_->setText(title);
  descriptionText_->setText(description);
  // New texts may wrap to another number of lines and so change the card's height.
  updateGeometry();
}

void ToolCard::setBadge(const QString& badge) {
  if (badge == badge_) return;
  badge_ = badge;
  // The badge is painted over the card and takes no room in the layout, so a repaint is enough.
  update();
}

// Adds up the column built in the constructor: padding, icon, gap, title, gap, description,
// padding. The numbers must change together with that layout. A width of 200 leaves 168 for the
// texts; with text heights of 20 and 32 the result is 16 + 28 + 12 + 20 + 4 + 32 + 16 = 128.
int ToolCard::heightForWidth(int width) const {
  const int inner = width - 32;
  return 16 + 28 + 12 + titleText_->heightForWidth(inner) + 4 + descriptionText_->heightForWidth(inner) + 16;
}

QSize ToolCard::sizeHint() const { return {width_, heightForWidth(width_)}; }

void ToolCard::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ToolCard::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void ToolCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& theme = ThemeContextX::theme(this);
  const auto& s = theme.scheme;
  const bool dark = theme.isDark();
  // Moving in by half a pixel centres the one-pixel border on whole pixels, so it stays sharp and
  // is not cut off at the widget's edge.
  const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(shape, 12, 12);
  if (!dark) {
    // Elevation 0.5: a faint shadow under the card.
    p.fillPath(path.translated(0, 1), toQColor(withOpacity(s.shadow, 0.06)));
  }
  p.fillPath(path, toQColor(dark ? theme.controls.card.fill : s.surfaceContainerLowest));
  // Pressed wins over hovered, with a tint of 0.1 instead of 0.05. isDown is tested on its own
  // because a key can press the card without the pointer over it.
  if (hovered_ || isDown()) {
    p.fillPath(path, toQColor(withOpacity(s.primary, isDown() ? 0.1 : 0.05)));
  }
  p.setPen(QPen(toQColor(withOpacity(s.outlineVariant, dark ? 0.3 : 0.5)), 1));
  p.drawPath(path);
  if (!badge_.isEmpty()) {
    QFont f = font();
    f.setPixelSize(9);
    f.setWeight(QFont::Bold);
    const QFontMetrics fm(f);
    // The badge sits flush in the top right corner. Text 30 wide in a font 11 high gives a box of
    // 42 by 15, starting at width() - 42.
    const QRect badgeRect(width() - fm.horizontalAdvance(badge_) - 12, 0, fm.horizontalAdvance(badge_) + 12,
                          fm.height() + 4);
    p.save();
    // Clipping to the card lets the badge follow its rounded top right corner. restore() lifts the
    // clip again before the focus ring is drawn.
    p.setClipPath(path);
    QPainterPath b;
    // Only the bottom-left corner is rounded.
    b.moveTo(badgeRect.topLeft());
    // QRect's right and bottom name the last pixel inside, so one is added to reach the real edge.
    // The curve then runs from 8 pixels right of the lower left corner to 8 pixels above it.
    b.lineTo(badgeRect.topRight() + QPoint(1, 0));
    b.lineTo(badgeRect.bottomRight() + QPoint(1, 1));
    b.lineTo(badgeRect.left() + 8, badgeRect.bottom() + 1);
    b.quadTo(badgeRect.left(), badgeRect.bottom() + 1, badgeRect.left(), badgeRect.bottom() - 7);
    b.closeSubpath();
    p.fillPath(b, QColor(0xFF673AB7));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(badgeRect, Qt::AlignCenter, badge_);
    p.restore();
  }
  paintFocusRing(p, this, shape, 12);
}

// --- Section ---

ToolSection::ToolSection(const QString& title, const QString& icon, Argb accent, QList<QWidget*> entries,
                         QWidget* parent)
    : QWidget(parent), title_(title), entries_(std::move(entries)) {
  setAccessibleRole(this, QAccessible::Section);
  setAccessibleName(title);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* header = new QWidget(this);
  header_ = header;
  header->setObjectName(QStringLiteral("tool_section_header"));
  setAccessibleRole(header, QAccessible::Heading);
  header->setAccessibleName(title);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::lg);
  iconTile_ = new IconTile(icon, accent, 20, 8, 8, false, header);
  row->addWidget(iconTile_);
  auto* titleText = new ElidedText(title, header);
  titleText_ = titleText;
  titleText->setMaxLines(2);
  core::theme::onThemeChange(titleText, [titleText] {
    auto style = core::theme::textStyleOf(ThemeContextX::theme(titleText).typography, core::theme::TextRole::titleLarge);
    style.weight = 700;
    titleText->setFont(core::theme::fontFor(ThemeContextX::theme(titleText), style, ThemeContextX::textScale(titleText)));
  });
  row->addWidget(titleText, 1);
  column->addWidget(header);
  column->addSpacing(16);
  auto* wrapHolder = new QWidget(this);
  auto* wrap = new WrapLayout(wrapHolder, 16, 16);
  // The layout gives the entries wrapHolder as parent. entries_ keeps plain pointers to them for
  // refilter, so an entry must not be deleted while the section is in use.
  for (QWidget* entry : entries_) {
    wrap->addWidget(entry);
  }
  column->addWidget(wrapHolder);
  // Looks up the scope by itself, so it works before event() has set scope_.
  refilter();
}

void ToolSection::setTitle(const QString& title) {
  if (title == title_) return;
  title_ = title;
  setAccessibleName(title);
  header_->setAccessibleName(title);
  titleText_->setText(title);
  // The title takes part in the search, so a new one can show or hide entries.
  refilter();
}

// The cast holds because the constructor stores nothing but an IconTile in iconTile_.
void ToolSection::setAccent(Argb accent) { static_cast<IconTile*>(iconTile_)->setAccent(accent); }

void ToolSection::refilter() {
  const QList<QWidget*> visible = ToolCatalogSearchScope::visibleTools(this, title_, entries_);
  // Goes through all entries, not just the matching ones, so that cards hidden by an earlier query
  // come back.
  for (QWidget* entry : entries_) {
    entry->setVisible(visible.contains(entry));
  }
  // A hidden section stays connected to its scope and reappears when a later query matches.
  // Visibility set from outside lasts only until the next refilter.
  setVisible(!visible.isEmpty());
}

bool ToolSection::event(QEvent* event) {
  // The section may be built before it is placed under a scope. ParentChange reports a move of the
  // section itself but not of an ancestor; Polish, sent before the first show, catches a scope
  // that came in above it that way.
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish) {
    ToolCatalogSearchScope* scope = ToolCatalogSearchScope::of(this);
    if (scope != scope_) {
      // The old link goes first, otherwise the section would keep reacting to a scope it has left.
      // Without a new scope the query counts as empty and refilter shows all entries.
      disconnect(scopeConnection_);
      scope_ = scope;
      if (scope) {
        scopeConnection_ = connect(scope, &ToolCatalogSearchScope::queryChanged, this, &ToolSection::refilter);
      }
      refilter();
    }
  }
  return QWidget::event(event);
}

// --- Feature card ---

FeatureCard::FeatureCard(const QString& icon, const QString& title, const QString& description, Argb accent,
                         std::function<void()> onTap, const QString& key, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), accent_(accent) {
  setAccessibleName(title);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // The key becomes the object name, by which the card can be found; an empty key leaves the name
  // unset.
  if (!key.isEmpty()) {
    setObjectName(key);
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::all(Spacing::xlPlus));
  column->setSpacing(Spacing::none);
  column->addWidget(new IconTile(icon, accent, 26, 8, 12, true, this));
  // Takes up the spare height, so the icon stays at the top while title and description sit at the
  // bottom.
  column->addStretch(1);
  auto* titleText = new ElidedText(title, this);
  titleText->setMaxLines(1);
  core::theme::onThemeChange(titleText, [titleText] {
    auto style = core::theme::textStyleOf(ThemeContextX::theme(titleText).typography, core::theme::TextRole::titleMedium);
    style.weight = 700;
    // Overrides the role's size before fontFor is given the text scale.
    style.size = 16;
    titleText->setFont(core::theme::fontFor(ThemeContextX::theme(titleText), style, ThemeContextX::textScale(titleText)));
  });
  column->addWidget(titleText);
  column->addSpacing(8);
  auto* desc = new ElidedText(description, this);
  desc->setMaxLines(2);
  desc->setLineHeightOfFontSize(1.35);
  desc->setTextRole(core::theme::TextRole::bodySmall);
  desc->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); });
  column->addWidget(desc);
  connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) {
      onTap();
    }
  });
}

void FeatureCard::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void FeatureCard::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// Layers as in ToolCard: fill, tint, border, focus ring. It differs in using the card fill in
// light and dark themes alike and in tinting with the card's own accent.
void FeatureCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& theme = ThemeContextX::theme(this);
  const QRectF shape = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(shape, 16, 16);
  p.fillPath(path, toQColor(theme.controls.card.fill));
  if (hovered_ || isDown()) {
    p.fillPath(path, toQColor(withOpacity(accent_, isDown() ? 0.1 : 0.05)));
  }
  p.setPen(QPen(toQColor(withOpacity(ThemeContextX::semantic(this).divider, 0.5)), 1));
  p.drawPath(path);
  paintFocusRing(p, this, shape, 16);
}

// --- Source badge ---

SourceBadgeStyle sourceBadgeStyleOf(DataProcessingBoundary boundary) {
  switch (boundary) {
    case DataProcessingBoundary::localDevice:
      return {"settings.provider.source.local", QStringLiteral("本地"), 0xFF4CAF50};
    case DataProcessingBoundary::lan: return {"settings.provider.source.lan", QStringLiteral("局域网"), 0xFF009688};
    case DataProcessingBoundary::dhtP2p:
      return {"settings.provider.source.dht", QStringLiteral("沃岚共享网络"), 0xFF673AB7};
    case DataProcessingBoundary::cloud: return {"settings.provider.source.cloud", QStringLiteral("云端"), 0xFF2196F3};
    // Leaves the switch for the return below, which also catches a value outside the enum. Without
    // a default label the compiler can warn when a new boundary is not handled.
    case DataProcessingBoundary::unspecified: break;
  }
  return {"settings.provider.source.unknown", QStringLiteral("位置未知"), 0xFFFF9800};
}

SourceBadge::SourceBadge(DataProcessingBoundary boundary, QWidget* parent) : QWidget(parent), boundary_(boundary) {
  const SourceBadgeStyle style = sourceBadgeStyleOf(boundary);
  // The text is fetched once and stored; sizeHint and paintEvent both work from this copy, so the
  // measured and the painted text agree.
  text_ = designText(this, style.key, style.fallback);
  setAccessibleName(text_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont SourceBadge::badgeFont() const {
  QFont f = font();
  // The scaled size is cut to a whole number: 10 * 1.25 = 12.5 gives 12. The lower bound of 1 is
  // there because setPixelSize needs a value above zero.
  f.setPixelSize(std::max(1, static_cast<int>(10 * ThemeContextX::textScale(this))));
  f.setWeight(QFont::Bold);
  return f;
}

// Measures with the same font that paintEvent draws with. Text 30 wide and 12 high gives 42 by 16,
// which leaves 6 pixels on either side and 2 above and below.
QSize SourceBadge::sizeHint() const {
  const QFontMetrics fm(badgeFont());
  return {fm.horizontalAdvance(text_) + 10 + 2, fm.height() + 2 + 2};
}

void SourceBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Only the boundary is stored, so the colour is looked up from it on each paint. Border, fill
  // and text are the same colour at opacities of 0.4, 0.1 and full.
  const Argb color = sourceBadgeStyleOf(boundary_).color;
  p.setPen(QPen(toQColor(withOpacity(color, 0.4)), 1));
  p.setBrush(toQColor(withOpacity(color, 0.1)));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  p.setFont(badgeFont());
  p.setPen(toQColor(color));
  p.drawText(rect(), Qt::AlignCenter, text_);
}

}  // namespace core::widgets
