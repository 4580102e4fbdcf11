/*
 * Draws the hub's tool cards and quick-action cards, lays the tool cards out in a grid, and joins
 * header and grid into one section per category. A section keeps its cards by tool key and reuses
 * them when the query or the catalogue changes; the grid places just the cards that are currently
 * shown. Query and catalogue changes both end in showCards, while adaptTo passes on margins and
 * tile rules for the offered width. The cards paint themselves from the current scheme and report
 * a click through the onTap callback with their id.
 */
#include "features/tools/image/presentation/pages/hub/image_tools_full_widgets.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/hub/image_tools_full_catalog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QSet>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Scales the alpha the colour already has instead of replacing it: an opaque colour at 0.14 gets
// alpha 0.14, one at 0.5 tinted by 0.6 gets 0.3.
QColor hubTint(QColor color, double opacity) {
  color.setAlphaF(color.alphaF() * opacity);
  return color;
}

void paintHubIconTile(QPainter& p, const QRectF& box, const QString& icon, const QColor& color) {
  p.setPen(Qt::NoPen);
  p.setBrush(hubTint(color, 0.14));
  p.drawRoundedRect(box, 10, 10);
  // The icon keeps 56 % of the tile: a tile of 36 has an inset of 7.92 on each side and an icon of
  // 20.16.
  const double inset = box.width() * 0.22;
  core::theme::MaterialIcons::paint(p, box.adjusted(inset, inset, -inset, -inset), icon, color);
}

// Role, theme and text scale are all taken through the widget, so measuring and painting with the
// same widget agree.
QFont hubFont(const QWidget* widget, core::theme::TextRole role) {
  return core::theme::fontFor(ThemeContextX::theme(widget), role, ThemeContextX::textScale(widget));
}

}  // namespace

// ---- FullImageToolCard ----

namespace {

// The tool card's inner figures: the title stands beside the icon tile on up to two lines, so
// that the subtitle keeps two lines below them on the short tiles of narrower windows.
constexpr double kCardPad = 10;
constexpr double kCardTile = 36;
constexpr double kTitleGap = 10;
constexpr double kSubtitleGap = 4;

core::widgets::ElidedText* cardText(QWidget* card, core::theme::TextRole role, int lines,
                                    QColor (*colour)(const QWidget*)) {
  auto* text = new core::widgets::ElidedText(QString(), card);
  // The texts lie on top of the button. Without this attribute they would take the mouse events
  // meant for the card, and a click on the title would not reach it.
  text->setAttribute(Qt::WA_TransparentForMouseEvents);
  text->setMaxLines(lines);
  text->setTextRole(role);
  // The colour is given as a function of the widget, not as a fixed value, so it does not depend
  // on the scheme at construction.
  text->setColorOf(colour);
  return text;
}

QColor onSurfaceOf(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurface); }
QColor onSurfaceVariantOf(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }

}  // namespace

FullImageToolCard::FullImageToolCard(core::widgets::ToolHubTool tool, QColor color,
                                     std::function<void(const QString&)> onTap, QWidget* parent)
    : QAbstractButton(parent), tool_(std::move(tool)), color_(color) {
  setObjectName(tool_.objectName);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  title_ = cardText(this, core::theme::TextRole::titleSmall, 2, onSurfaceOf);
  subtitle_ = cardText(this, core::theme::TextRole::bodySmall, 2, onSurfaceVariantOf);
  showTexts();
  // The key is read from the stored tool at the moment of the click. An empty callback is allowed
  // and makes the click do nothing.
  connect(this, &QAbstractButton::clicked, this, [this, onTap = std::move(onTap)] {
    if (onTap) {
      onTap(tool_.key);
    }
  });
}

void FullImageToolCard::show(const core::widgets::ToolHubTool& tool, const QColor& color) {
  // The section calls this for its kept cards on every query change, so an unchanged card returns
  // here without setting its texts or repainting.
  if (tool.title == tool_.title && tool.description == tool_.description && tool.badge == tool_.badge &&
      tool.accessibleDescription == tool_.accessibleDescription && color == color_) {
    return;
  }
  tool_ = tool;
  color_ = color;
  showTexts();
  update();
}

void FullImageToolCard::showTexts() {
  setAccessibleName(tool_.title);
  setAccessibleDescription(tool_.accessibleDescription);
  setToolTip(core::widgets::plainToolTip(tool_.description));
  title_->setText(tool_.title);
  subtitle_->setText(tool_.description);
  // New texts can wrap onto a different number of lines, and a new badge changes the room for the
  // title, so the places are worked out again.
  placeTexts();
}

// Shared by badgeRect and paintEvent; a font that differed between the two would leave the text
// too wide or too narrow for its pill.
QFont FullImageToolCard::badgeFont() const {
  QFont font = hubFont(this, core::theme::TextRole::labelSmall);
  font.setBold(true);
  return font;
}

QRectF FullImageToolCard::badgeRect() const {
  if (tool_.badge.isEmpty()) return {};
  // The 12 gives the text 6 on either side. On a card 240 wide, a text of 28 makes a pill of 40
  // from x = 193.5 to 233.5. Without a badge the rectangle is null, which placeTexts tests for.
  const double w = QFontMetricsF(badgeFont()).horizontalAdvance(tool_.badge) + 12;
  return {width() - 0.5 - kCardPad - w + 4, 10.5, w, 18};
}

// Places the title between the icon tile and the badge, and the subtitle below whichever of tile
// and title reaches lower. On a card 240 wide without a badge, the title starts at 56 and is 174
// wide; with the badge ending its room at 189.5 it is 133.
void FullImageToolCard::placeTexts() {
  const QRectF badge = badgeRect();
  const double titleLeft = kCardPad + kCardTile + kTitleGap;
  const double titleRight = badge.isNull() ? width() - kCardPad : badge.left() - 4;
  const int titleWidth = std::max(0, static_cast<int>(titleRight - titleLeft));
  const int titleHeight = title_->heightForWidth(titleWidth);
  // A title shorter than the tile is centred beside it: 20 high starts at 10 + 8 = 18. One of 40
  // would give a negative offset, so it starts at 10 instead.
  const int titleTop = static_cast<int>(kCardPad + std::max(0.0, (kCardTile - titleHeight) / 2));
  title_->setGeometry(static_cast<int>(titleLeft), titleTop, titleWidth, titleHeight);
  // For the title of 20 the tile ends lower, at 46, and the subtitle starts at 50; for the title
  // of 40 the title itself ends at 50 and the subtitle starts at 54.
  const int subtitleTop = static_cast<int>(std::max(kCardPad + kCardTile, double(titleTop + titleHeight)) + kSubtitleGap);
  const int subtitleWidth = std::max(0, static_cast<int>(width() - 2 * kCardPad));
  // No taller than the card leaves: a card too short for its lines shows them cut, as the check reads.
  const int subtitleHeight = std::min(subtitle_->heightForWidth(subtitleWidth), std::max(0, height() - 2 - subtitleTop));
  subtitle_->setGeometry(static_cast<int>(kCardPad), subtitleTop, subtitleWidth, subtitleHeight);
}

void FullImageToolCard::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  placeTexts();
}

bool FullImageToolCard::event(QEvent* event) {
  // A text whose font followed the theme asks for room again: its lines are counted anew.
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) placeTexts();
  return QAbstractButton::event(event);
}

void FullImageToolCard::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void FullImageToolCard::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

// Paints the frame, the icon tile and the badge; title and subtitle are child widgets that draw
// themselves on top.
void FullImageToolCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = ThemeContextX::scheme(this);
  // The half-pixel inset puts the one-pixel outline on pixel centres, so that antialiasing does
  // not smear it over two rows.
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(hovered_ || hasFocus() ? hubTint(color_, 0.6) : toQColor(s.outlineVariant), hasFocus() ? 2 : 1));
  p.setBrush(toQColor(hovered_ ? s.surfaceContainer : s.surfaceContainerLow));
  p.drawRoundedRect(card, 14, 14);
  paintHubIconTile(p, QRectF(kCardPad, kCardPad, kCardTile, kCardTile), tool_.icon, color_);
  if (!tool_.badge.isEmpty()) {
    const auto colors = imageToolBadgeColors(this, tool_.badge);
    p.setFont(badgeFont());
    const QRectF tag = badgeRect();
    p.setPen(Qt::NoPen);
    p.setBrush(colors.fill);
    p.drawRoundedRect(tag, 9, 9);
    p.setPen(colors.text);
    p.drawText(tag, Qt::AlignCenter, tool_.badge);
  }
}

// ---- ImageToolQuickActionCard ----

ImageToolQuickActionCard::ImageToolQuickActionCard(const QString& actionId, const QString& label, const QString& icon,
                                                   QColor color, std::function<void(const QString&)> onTap,
                                                   QWidget* parent)
    : QAbstractButton(parent), icon_(icon), color_(color) {
  setObjectName(core::debug::MCPDebugKeys::imageToolQuickAction(actionId));
  // The label is kept as the button's text, which paintEvent, labelFont and show read back.
  setText(label);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, [actionId, onTap = std::move(onTap)] {
    if (onTap) {
      onTap(actionId);
    }
  });
}

void ImageToolQuickActionCard::setCardWidth(int width) {
  width_ = std::max(0, width);
  // The size is fixed, so the surrounding layout cannot stretch a card. A negative width counts as
  // 0.
  setFixedSize(width_, 56);
  updateGeometry();
}

void ImageToolQuickActionCard::show(const QString& label, const QColor& color) {
  // The accessible name is set from the label too, so comparing label and colour is enough to tell
  // that nothing changed.
  if (label == text() && color == color_) return;
  setText(label);
  setAccessibleName(label);
  color_ = color;
  update();
}

void ImageToolQuickActionCard::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ImageToolQuickActionCard::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void ImageToolQuickActionCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = ThemeContextX::scheme(this);
  const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(hovered_ || hasFocus() ? hubTint(color_, 0.6) : toQColor(s.outlineVariant), hasFocus() ? 2 : 1));
  p.setBrush(hovered_ ? hubTint(color_, 0.08) : toQColor(s.surfaceContainerLow));
  p.drawRoundedRect(card, 12, 12);
  // With a height of 56 the tile runs from y = 12 to 44. It starts at x = 10.5 and the label at
  // 52.5; on a card 180 wide the label has 117 and ends at 169.5, 10 before the card's edge.
  const QRectF tile(card.left() + 10, card.center().y() - 16, 32, 32);
  paintHubIconTile(p, tile, icon_, color_);
  const QFont font = labelFont();
  p.setFont(font);
  p.setPen(toQColor(s.onSurface));
  const double available = labelRoom();
  // Eliding is the last resort: labelFont has already tried the smaller sizes, and a label that
  // fits comes through unchanged.
  p.drawText(QRectF(tile.right() + 10, card.top(), available, card.height()), Qt::AlignLeft | Qt::AlignVCenter,
             QFontMetricsF(font).elidedText(text(), Qt::ElideRight, available));
}

// The further 1.0 stands for the half-pixel inset of the painted card on both sides. A card
// narrower than 63 has no room, not a negative one.
double ImageToolQuickActionCard::labelRoom() const {
  // Card edge, icon tile and gaps: 10 + 32 + 10 on the left, 10 on the right.
  return std::max(0.0, width() - 1.0 - 62.0);
}

QFont ImageToolQuickActionCard::labelFont() const {
  // A label a little too long for the card (a longer language) shrinks by up to a sixth before it is cut.
  QFont font = hubFont(this, core::theme::TextRole::labelLarge);
  // pixelSize() is −1 for a font set in points, so the loop works in whichever unit the font uses:
  // steps of one pixel or of a quarter point.
  const bool pixels = font.pixelSize() > 0;
  const double full = pixels ? font.pixelSize() : font.pointSizeF();
  // For a font of 14 pixels the limit is 11.67, so 14, 13 and 12 are tried. If none fits, the last
  // size tried is returned and the text is cut when painted.
  for (double size = full; size >= full * 5.0 / 6.0; size -= pixels ? 1.0 : 0.25) {
    if (pixels) {
      font.setPixelSize(static_cast<int>(size));
    } else {
      font.setPointSizeF(size);
    }
    if (QFontMetricsF(font).horizontalAdvance(text()) <= labelRoom()) return font;
  }
  return font;
}

bool ImageToolQuickActionCard::labelElided() const {
  // Measures with the font and the room that paintEvent uses, so the answer matches what is drawn.
  return QFontMetricsF(labelFont()).horizontalAdvance(text()) > labelRoom();
}

// ---- ImageToolCardGrid ----

ImageToolCardGrid::ImageToolCardGrid(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Makes the parent layout ask heightForWidth, since the number of rows, and with it the height,
  // depends on the width.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void ImageToolCardGrid::setCards(const QList<QWidget*>& cards) {
  cards_ = cards;
  for (QWidget* card : cards_) {
    // Reparenting hides a widget in Qt, so cards that already belong to the grid are left alone.
    // Cards dropped from the list stay children of the grid and are no longer placed; the caller
    // hides them.
    if (card->parentWidget() != this) card->setParent(this);
  }
  updateGeometry();
  // A different set of cards need not change the grid's size, and then no resize event would come.
  // The cards are therefore placed directly.
  resizeEvent(nullptr);
}

void ImageToolCardGrid::setRules(double maxTileWidth, double aspectRatio) {
  // adaptTo calls this on every width change, mostly with the same rules, and a repeated pair must
  // not start another layout.
  if (maxTileWidth == maxTileWidth_ && aspectRatio == aspectRatio_) {
    return;
  }
  maxTileWidth_ = maxTileWidth;
  aspectRatio_ = aspectRatio;
  updateGeometry();
  resizeEvent(nullptr);
}

// Adds the gap of 12 to the tile limit and rounds up: 720 at a limit of 220 is 720 / 232 = 3.1, so
// four columns. A width of 0 still gives one column, which keeps the divisions by the column count
// valid.
int ImageToolCardGrid::columnsFor(int width) const {
  return std::max(1, static_cast<int>(std::ceil(width / (maxTileWidth_ + 12.0))));
}

QSizeF ImageToolCardGrid::tileSizeFor(int width) const {
  const int columns = columnsFor(width);
  // The gaps between the columns come off first: four columns in 720 leave 684, so a tile is 171
  // wide and, at a ratio of 1.95, about 87.7 high.
  const double tile = std::max(0.0, (width - (columns - 1) * 12.0) / columns);
  return {tile, tile / aspectRatio_};
}

int ImageToolCardGrid::heightForWidth(int width) const {
  if (cards_.isEmpty()) {
    return 0;
  }
  const int columns = columnsFor(width);
  // Integer division rounded up: five cards in four columns make (5 + 3) / 4 = 2 rows. With tiles
  // 87.7 high and one gap of 12 the grid needs 188.
  const int rows = static_cast<int>((cards_.size() + columns - 1) / columns);
  return static_cast<int>(std::ceil(rows * tileSizeFor(width).height() + (rows - 1) * 12.0));
}

QSize ImageToolCardGrid::sizeHint() const {
  // Until the grid has a width of its own, the hint is worked out for an assumed 720.
  const int w = width() > 0 ? width() : 720;
  return {w, heightForWidth(w)};
}

void ImageToolCardGrid::resizeEvent(QResizeEvent* event) {
  // setCards and setRules call this with null to place the cards without a real event, and the
  // base class must not get that null.
  if (event != nullptr) {
    QWidget::resizeEvent(event);
  }
  const int columns = columnsFor(width());
  const QSizeF tile = tileSizeFor(width());
  for (qsizetype i = 0; i < cards_.size(); ++i) {
    // Cards fill row by row: with four columns the fifth card, index 4, lands in column 0 of row
    // 1. The fractional box is then widened outwards to whole pixels.
    const int column = static_cast<int>(i % columns);
    const int row = static_cast<int>(i / columns);
    const QRectF box(column * (tile.width() + 12), row * (tile.height() + 12), tile.width(), tile.height());
    cards_[i]->setGeometry(box.toAlignedRect().adjusted(0, 0, 0, 0));
  }
}

// ---- ImageToolCategorySection ----

ImageToolCategorySection::ImageToolCategorySection(const core::widgets::ToolHubCategory& category,
                                                   std::function<void(const QString&)> onTap, QWidget* parent)
    : ToolHubSection(parent), category_(category), onTap_(std::move(onTap)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lgPlus);
  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::lg);
  tile_ = new QLabel(header);
  tile_->setFixedSize(40, 40);
  core::theme::onThemeChange(tile_, [this] {
    // The pixmap has as many pixels as the screen needs and carries the ratio, so the painter
    // below still works in a 40 × 40 square and the icon stays sharp on scaled displays.
    QPixmap pixmap(QSize(40, 40) * tile_->devicePixelRatioF());
    pixmap.setDevicePixelRatio(tile_->devicePixelRatioF());
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paintHubIconTile(p, QRectF(0, 0, 40, 40), category_.icon, color());
    tile_->setPixmap(pixmap);
  });
  row->addWidget(tile_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
  title_ = new QLabel(category.title, header);
  title_->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(title_, core::theme::TextRole::titleMedium);
  description_ = new QLabel(category.description, header);
  description_->setTextFormat(Qt::PlainText);
  description_->setWordWrap(true);
  core::theme::setTextRole(description_, core::theme::TextRole::bodySmall);
  core::theme::setVariant(description_, "tone", "secondary");
  texts->addWidget(title_);
  texts->addWidget(description_);
  row->addLayout(texts, 1);
  count_ = new QLabel(header);
  count_->setObjectName(QStringLiteral("image_tools_category_count"));
  count_->setTextFormat(Qt::PlainText);
  core::theme::setTextRole(count_, core::theme::TextRole::labelMedium);
  core::theme::onThemeChange(count_, [this] {
    // The accent is read when the callback runs, not captured, so a later category with another
    // accent is picked up.
    const QColor color = this->color();
    count_->setStyleSheet(QStringLiteral("QLabel#image_tools_category_count { color: %1; background: %2; "
                                         "border-radius: 10px; padding: 2px 10px; }")
                              .arg(color.name(), hubTint(color, 0.12).name(QColor::HexArgb)));
  });
  core::i18n::followTexts(count_, [this](const auto&) { count_->setText(countText()); });
  row->addWidget(count_, 0, Qt::AlignTop);
  column->addWidget(header);
  grid_ = new ImageToolCardGrid(this);
  // Needs count_ and grid_ to exist already. The query is still empty here, so this first call
  // creates the cards for the whole category.
  showCards();
  column->addWidget(grid_);
}

void ImageToolCategorySection::showCategory(const core::widgets::ToolHubCategory& category) {
  // Compared before category_ is overwritten. The notification has to come after it, since the
  // tile and count callbacks read the accent from the stored category. The cards get their colour
  // from showCards instead.
  const bool recolour = category.accent != category_.accent;
  category_ = category;
  title_->setText(category_.title);
  description_->setText(category_.description);
  if (recolour) core::theme::notifyThemeChanged(this);
  showCards();
}

void ImageToolCategorySection::filter(const QString& query) {
  // The query is kept, so a later showCategory applies the same filter to the new texts.
  query_ = query;
  showCards();
  setVisible(shown_ > 0);
}

QColor ImageToolCategorySection::color() const { return toQColor(category_.accent); }

// Brings cards, count and grid in line with the stored category and query. A tool seen for the
// first time gets a card; one seen before gets its card back with current texts. In a category of
// five tools of which the query keeps two, two cards are shown, three hidden and the count says 2.
void ImageToolCategorySection::showCards() {
  const QList<core::widgets::ToolHubTool> tools = shownImageTools(category_, query_);
  QList<QWidget*> shown;
  QSet<QString> kept;
  for (const auto& tool : tools) {
    // A reference into the map: looking up a new key inserts a null pointer, and the assignment
    // below fills that same entry.
    FullImageToolCard*& card = cards_[tool.key];
    if (card == nullptr) {
      card = new FullImageToolCard(tool, color(), onTap_, grid_);
    } else {
      card->show(tool, color());
    }
    card->setVisible(true);
    shown << card;
    kept.insert(tool.key);
  }
  // Cards outside the filter are hidden, not deleted, so clearing the query brings back the same
  // widgets.
  for (auto it = cards_.cbegin(); it != cards_.cend(); ++it) {
    if (!kept.contains(it.key())) it.value()->hide();
  }
  shown_ = shown.size();
  count_->setText(countText());
  grid_->setCards(shown);
}

QString ImageToolCategorySection::countText() const {
  // The number is that of the cards the query keeps, not the size of the category.
  return core::i18n::tr(this, QStringLiteral("image_tools.common.tool_count"), QString::fromUtf8("{count} 个工具"),
                        {{QStringLiteral("count"), QString::number(shown_)}});
}

// The side padding is the same function of the width that the page uses for its search row, which
// keeps their edges aligned. A smaller ratio means taller tiles: 171 wide is about 104 high at
// 1.65 and 88 at 1.95.
void ImageToolCategorySection::adaptTo(double offeredWidth) {
  const bool wide = core::layout::AppBoxConstraintsX::isWide(offeredWidth);
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(offeredWidth);
  const int pad = imageToolsSidePadding(offeredWidth);
  layout()->setContentsMargins(pad, 0, pad, 0);
  grid_->setRules(wide ? 240 : 220, compact ? 1.65 : 1.95);
}

ImageToolQuickActionCard* buildFullImageToolsQuickActionCard(QWidget* parent, QColor color, const QString& icon,
                                                             std::function<void(const QString&)> onTap,
                                                             const QString& actionId, const QString& label, int width) {
  auto* card = new ImageToolQuickActionCard(actionId, label, icon, color, std::move(onTap), parent);
  card->setCardWidth(width);
  return card;
}

}  // namespace features::image_tools
