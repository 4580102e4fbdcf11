/*
 * Builds and repaints the home card that reports a readiness snapshot. The constructor creates the
 * widgets once, and setSnapshot then pushes a snapshot and its texts into them, so later updates
 * change contents and visibility but not the widget tree. The loading state of the stored snapshot
 * drives the refresh button, its click handler and the ring laid over it. Clicks leave the card
 * through two callbacks given at construction. The ring's timer is tied to its show and hide
 * events, so toggling its visibility also starts and stops the animation.
 */
#include "features/home/presentation/core_readiness_card.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/home/domain/readiness_presentation.h"
#include "features/home/presentation/home_style.h"
#include "features/home/presentation/tile_grid_layout.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::home {

using core::theme::MaterialIcons;
using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;
using onboarding::CoreReadinessItem;
using onboarding::CoreReadinessSnapshot;

namespace {
// Used for the layout margins and again in itemColumns(), which has to subtract the same amount to
// know the width left for the tiles.
constexpr int kPadding = 20;
constexpr int kItemSpacing = 8;
}  // namespace

// One item: a box tinted with the level's accent holding its icon, title and detail.
class ReadinessItemTile final : public QWidget {
 public:
  explicit ReadinessItemTile(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    core::widgets::setAccessibleRole(this, QAccessible::StaticText);
  }

  // Tiles are reused, so the object name is rebuilt from the item's kind on each call. Title and
  // detail are painted by hand rather than held in labels, so the accessible name has to carry
  // both, joined as "title: detail".
  void setItem(const CoreReadinessItem& item, QString title, QString detail) {
    item_ = item;
    title_ = std::move(title);
    detail_ = std::move(detail);
    setObjectName(core::debug::MCPDebugKeys::homeCoreReadinessItem(onboarding::coreReadinessKindName(item.kind)));
    setAccessibleName(title_ + QStringLiteral(": ") + detail_);
    core::widgets::setPlainToolTip(this, detail_);
    update();
  }
  [[nodiscard]] const QString& detail() const { return detail_; }
  // Height is padding, title line, gap of 2, detail line and padding. With font heights of 20 and
  // 16 that gives 12 + 20 + 2 + 16 + 12 = 62. The fonts must stay the same as in paintEvent, or
  // the two lines no longer fit the hinted height.
  [[nodiscard]] QSize sizeHint() const override {
    const QFontMetrics title(homeFont(this, TextRole::titleSmall, 700));
    const QFontMetrics detail(homeFont(this, TextRole::bodySmall));
    return {200, 12 + title.height() + 2 + detail.height() + 12};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto visual = readinessVisual(item_.level);
    const QColor accent = homeAccentColor(this, visual.accent);
    // Fill and border are the level's accent at low opacity, so what lies behind the tile shows
    // through and one colour sets the whole look.
    QColor fill = accent;
    fill.setAlphaF(0.08);
    QColor border = accent;
    border.setAlphaF(0.22);
    paintHomeCard(p, rect(), fill, border, 1, 10);
    const int iconSize = 22;
    const QRectF iconRect(12, (height() - iconSize) / 2.0, iconSize, iconSize);
    MaterialIcons::paint(p, iconRect, QString::fromLatin1(visual.icon), accent);
    // Text starts after the left padding, the icon and a gap: 12 + 22 + 10 = 44. A tile 200 wide
    // leaves 200 - 44 - 12 = 144 for text. Below a width of 56 the difference turns negative,
    // hence the clamp to 0.
    const int textX = 12 + iconSize + 10;
    const int textWidth = std::max(0, width() - textX - 12);
    const QFont titleFont = homeFont(this, TextRole::titleSmall, 700);
    const QFont detailFont = homeFont(this, TextRole::bodySmall);
    const QFontMetrics tm(titleFont);
    const QFontMetrics dm(detailFont);
    // The two lines are centred as one block. In a tile 62 high with fonts of 20 and 16, the block
    // is 38, the title starts at 12 and the detail at 12 + 20 + 2 = 34.
    const int block = tm.height() + 2 + dm.height();
    int y = (height() - block) / 2;
    p.setFont(titleFont);
    p.setPen(toQColor(ThemeContextX::scheme(this).onSurface));
    p.drawText(QRect(textX, y, textWidth, tm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tm.elidedText(title_, Qt::ElideRight, textWidth));
    y += tm.height() + 2;
    p.setFont(detailFont);
    p.setPen(toQColor(ThemeContextX::scheme(this).onSurfaceVariant));
    p.drawText(QRect(textX, y, textWidth, dm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               dm.elidedText(detail_, Qt::ElideRight, textWidth));
  }

 private:
  CoreReadinessItem item_;
  QString title_;
  QString detail_;
};

// The column layout must exist before the setup methods, which append to layout() in display
// order. All three must run before setSnapshot, which dereferences the widgets they create.
CoreReadinessCard::CoreReadinessCard(CoreReadinessSnapshot snapshot, std::function<void()> refresh,
                                     std::function<void()> configure, QWidget* parent)
    : QWidget(parent), onRefresh_(std::move(refresh)), onConfigure_(std::move(configure)) {
  setObjectName(QStringLiteral("home_core_readiness"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(Spacing::xl);
  setupHeader();
  setupItems();
  setupProvider();
  core::theme::onThemeChange(this, [this] {
    MaterialIcons::setOn(icon_, QStringLiteral("health_and_safety"), 26, toQColor(ThemeContextX::scheme(this).primary));
    refresh_->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), toQColor(ThemeContextX::scheme(this).onSurfaceVariant), 20));
    configure_->setIcon(MaterialIcons::icon(QStringLiteral("settings"), toQColor(ThemeContextX::scheme(this).onSecondaryContainer), 18));
    title_->setFont(homeFont(this, TextRole::titleMedium, 700));
  });
  // Six tiles are built, so a snapshot with any other number of items is replaced by the
  // all-loading one.
  setSnapshot(snapshot.items.size() == 6 ? snapshot : CoreReadinessSnapshot::allLoading());
}

void CoreReadinessCard::setupHeader() {
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::lg);
  icon_ = new QLabel(this);
  row->addWidget(icon_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("home_core_readiness_title"));
  summary_ = new QLabel(this);
  summary_->setObjectName(QStringLiteral("home_core_readiness_summary"));
  summary_->setWordWrap(true);
  summary_->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(summary_, TextRole::bodySmall);
  texts->addWidget(title_);
  texts->addWidget(summary_);
  row->addLayout(texts, 1);
  refresh_ = new QToolButton(this);
  refresh_->setObjectName(QStringLiteral("home_core_readiness_refresh"));
  refresh_->setProperty("variant", QStringLiteral("icon"));
  refresh_->setFixedSize(36, 36);
  refresh_->setIconSize(QSize(20, 20));
  refresh_->setCursor(Qt::PointingHandCursor);
  // The ring is a child of the button rather than of the row, so it sits on top of the icon area
  // without taking layout space. Its offset is (36 - 18) / 2 = 9 on both axes.
  ring_ = new ProgressRing(18, refresh_);
  ring_->move((36 - 18) / 2, (36 - 18) / 2);
  ring_->hide();
  // The stored snapshot is read at click time, so a click during a running check starts no second
  // one. An empty callback makes the click do nothing.
  connect(refresh_, &QToolButton::clicked, this, [this] {
    if (onRefresh_ && !snapshot_.isLoading()) {
      onRefresh_();
    }
  });
  row->addWidget(refresh_, 0, Qt::AlignTop);
  // layout() returns a plain QLayout, which has no addLayout, so the cast goes back to the
  // QVBoxLayout set in the constructor.
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void CoreReadinessCard::setupItems() {
  itemsHost_ = new QWidget(this);
  // The column count comes from a function of the available width, so the grid can reflow when the
  // card is resized.
  itemsLayout_ = new TileGridLayout([](int width) { return readinessItemColumns(width); }, kItemSpacing, kItemSpacing,
                                    itemsHost_);
  for (int i = 0; i < 6; ++i) {
    auto* tile = new ReadinessItemTile(itemsHost_);
    itemsLayout_->addWidget(tile);
    tiles_.append(tile);
  }
  layout()->addWidget(itemsHost_);
}

void CoreReadinessCard::setupProvider() {
  // Help text and button share one host widget, so setSnapshot can show or hide them together.
  providerRow_ = new QWidget(this);
  providerRow_->setObjectName(QStringLiteral("home_core_readiness_provider"));
  auto* row = new QHBoxLayout(providerRow_);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::lg);
  providerHelp_ = new QLabel(providerRow_);
  providerHelp_->setWordWrap(true);
  providerHelp_->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(providerHelp_, TextRole::bodySmall);
  row->addWidget(providerHelp_, 1);
  configure_ = new QPushButton(providerRow_);
  configure_->setObjectName(QStringLiteral("home_core_readiness_configure_provider"));
  configure_->setProperty("variant", QStringLiteral("tonal"));
  configure_->setCursor(Qt::PointingHandCursor);
  connect(configure_, &QPushButton::clicked, this, [this] {
    if (onConfigure_) {
      onConfigure_();
    }
  });
  row->addWidget(configure_, 0, Qt::AlignVCenter);
  layout()->addWidget(providerRow_);
}

// Stores the snapshot and texts, then refreshes each dependent widget. Texts default to nullopt
// and overwrite the stored ones, so a caller that wants translated strings has to pass them on
// each call.
void CoreReadinessCard::setSnapshot(const CoreReadinessSnapshot& snapshot,
                                    const std::optional<core::i18n::I18nService>& texts) {
  snapshot_ = snapshot;
  texts_ = texts;
  title_->setText(core::i18n::tr(texts_, QStringLiteral("home.readiness.title"), QStringLiteral("本机环境自动检查")));
  core::widgets::setPlainText(summary_, readinessSummaryText(texts_, snapshot_));
  const QString refreshTip = core::i18n::tr(texts_, QStringLiteral("home.readiness.refresh"), QStringLiteral("重新检查"));
  refresh_->setToolTip(refreshTip);
  refresh_->setAccessibleName(refreshTip);
  const bool loading = snapshot_.isLoading();
  refresh_->setEnabled(!loading);
  ring_->setVisible(loading);
  // The icon is cleared while loading so that the ring is not drawn over the refresh symbol.
  refresh_->setIcon(loading ? QIcon()
                            : MaterialIcons::icon(QStringLiteral("refresh"),
                                                  toQColor(ThemeContextX::scheme(this).onSurfaceVariant), 20));
  // Bounded by both lists, so a shorter snapshot cannot be read past its end.
  for (int i = 0; i < tiles_.size() && i < snapshot_.items.size(); ++i) {
    const auto& item = snapshot_.items[i];
    tiles_[i]->setItem(item, readinessItemTitle(texts_, item.kind), readinessItemDetail(texts_, item));
  }
  const bool needsProvider = snapshot_.needsAiProvider();
  providerRow_->setVisible(needsProvider);
  // Help and button texts are only rewritten when the row is shown. Old text may stay in the
  // hidden label, which is why providerHelpText() checks the row first.
  if (needsProvider) {
    const bool auth = snapshot_.requiresAuthentication();
    core::widgets::setPlainText(providerHelp_, readinessProviderHelp(texts_, auth));
    // A single ampersand in button text would be taken by Qt as a shortcut marker, so the label is
    // escaped.
    configure_->setText(core::widgets::escapeMnemonics(readinessProviderAction(texts_, auth)));
  }
}

QString CoreReadinessCard::summaryText() const { return summary_->text(); }
// isHidden() reflects the widget's own flag, so this gives the right answer even when the card
// itself is not on screen, where isVisible() would be false.
bool CoreReadinessCard::showsProgressRing() const { return !ring_->isHidden(); }
QString CoreReadinessCard::providerHelpText() const { return providerRow_->isHidden() ? QString() : providerHelp_->text(); }
// Computed from the card's current width less both side margins: a card 640 wide asks for the
// columns at 600.
int CoreReadinessCard::itemColumns() const { return itemsLayout_->columnsFor(width() - 2 * kPadding); }

void CoreReadinessCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const auto& theme = ThemeContextX::theme(this);
  const auto& s = theme.scheme;
  paintHomeCard(p, rect(), toQColor(theme.controls.card.fill), toQColor(s.outlineVariant), 1, 16);
}

ProgressRing::ProgressRing(int size, QWidget* parent) : QWidget(parent), size_(size) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Each tick adds 12 degrees, so a full turn takes 30 ticks of 33 ms, about one second. The modulo
// brings 348 + 12 back to 0.
void ProgressRing::showEvent(QShowEvent* event) {
  timer_ = core::async::periodic(std::chrono::milliseconds(33), [this] {
    angle_ = (angle_ + 12) % 360;
    update();
  });
  QWidget::showEvent(event);
}

void ProgressRing::hideEvent(QHideEvent* event) {
  // Stops the ticks while hidden; showEvent starts a new timer, and the angle carries on from
  // where it stopped.
  timer_.cancel();
  QWidget::hideEvent(event);
}

void ProgressRing::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = toQColor(ThemeContextX::scheme(this).primary);
  QPen pen(color, 2.2);
  pen.setCapStyle(Qt::RoundCap);
  p.setPen(pen);
  // The inset of 2 keeps the round-capped stroke, which reaches 1.1 beyond the arc's line, inside
  // the widget.
  const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The negated start makes the
  // arc turn clockwise, and the span of 270 degrees leaves a quarter open so the motion is
  // visible.
  p.drawArc(r, -angle_ * 16, 270 * 16);
}

}  // namespace features::home
