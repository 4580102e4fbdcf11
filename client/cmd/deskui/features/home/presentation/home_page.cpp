/*
 * Builds the scrolling home page and turns its clicks and typing into navigation or a new
 * readiness check. The page creates its sections once, top to bottom in one column, and updateView
 * then feeds them texts, readiness and progress. Typing runs from the search field through
 * setQuery, which hides the two status cards and filters the tiles; clearing the field brings the
 * cards back. Width runs another way: applyWidth reads the viewport and passes a compact or wide
 * form to the header widgets, while the tile grid picks its own columns. The texts held by the
 * page start out empty, so the built-in fallbacks show until updateView finds others.
 */
#include "features/home/presentation/home_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/log/log.h"
#include "core/router/router.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/tool_catalog.h"
#include "features/first_task/domain/first_task_providers.h"
#include "features/home/domain/home_features.h"
#include "features/home/presentation/core_readiness_card.h"
#include "features/home/presentation/first_task_path_card.h"
#include "features/home/presentation/home_style.h"
#include "features/home/presentation/tile_grid_layout.h"
#include "features/onboarding/domain/core_readiness_providers.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::home {

using core::theme::MaterialIcons;
using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;
using Texts = std::optional<core::i18n::I18nService>;

namespace {

// Keys are read as Latin-1 but fallbacks as UTF-8, because the fallbacks are Chinese literals that
// would turn to garbage if read as Latin-1.
QString text(const Texts& texts, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(texts, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

}  // namespace

// The welcome banner on a soft gradient: a waving hand, the title and one line.
class WelcomeHeader final : public QWidget {
 public:
  // Sizes, fonts and the icon are left to applyStyle, which runs once here and again on each theme
  // change; the labels stay empty until setTexts.
  explicit WelcomeHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home_welcome"));
    auto* row = new QHBoxLayout(this);
    row_ = row;
    tile_ = new QLabel(this);
    tile_->setAlignment(Qt::AlignCenter);
    row->addWidget(tile_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::sm);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("home_welcome_title"));
    title_->setWordWrap(true);
    description_ = new QLabel(this);
    description_->setObjectName(QStringLiteral("home_welcome_description"));
    description_->setWordWrap(true);
    description_->setProperty("tone", QStringLiteral("secondary"));
    texts->addWidget(title_);
    texts->addWidget(description_);
    row->addLayout(texts, 1);
    core::theme::onThemeChange(this, [this] { applyStyle(); });
    applyStyle();
  }

  void setTexts(const Texts& texts) {
    title_->setText(text(texts, "home.welcome", "欢迎使用沃岚"));
    description_->setText(text(texts, "home.welcome.desc", "在本机整理资料、搜索原文，并让 AI 基于你的资料回答。"));
  }
  // Called on every width change of the page, so it restyles only when the compact state flips;
  // applyStyle redraws the icon and resets fonts and margins.
  void setCompact(bool compact) {
    if (compact != compact_) {
      compact_ = compact;
      applyStyle();
    }
  }

 protected:
  // Colours are read from the theme at each paint, so nothing here has to be refreshed by
  // applyStyle.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = ThemeContextX::scheme(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    QColor a = toQColor(s.primaryContainer);
    // The dark theme gets fainter tints than the light one: 0.35 against 0.6 at the top left, 0.15
    // against 0.3 at the bottom right.
    a.setAlphaF(ThemeContextX::theme(this).isDark() ? 0.35 : 0.6);
    QColor b = toQColor(s.tertiaryContainer);
    b.setAlphaF(ThemeContextX::theme(this).isDark() ? 0.15 : 0.3);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    QColor border = toQColor(s.primary);
    border.setAlphaF(0.12);
    p.setPen(QPen(border, 1));
    p.setBrush(g);
    // The half-pixel inset keeps the 1 px border inside the widget: at a width of 100 the line is
    // centred on 0.5 and 99.5 and so covers 0 to 1 and 99 to 100.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 20, 20);
  }

 private:
  // Sets everything that depends on the theme or on compact_, so it must run after either changes.
  // It needs row_ and the three labels to exist.
  void applyStyle() {
    const auto& s = ThemeContextX::scheme(this);
    const int tile = compact_ ? 44 : 60;
    const int icon = compact_ ? 24 : 32;
    row_->setContentsMargins(compact_ ? 18 : 28, compact_ ? 18 : 26, compact_ ? 18 : 28, compact_ ? 18 : 26);
    row_->setSpacing(compact_ ? 14 : 20);
    tile_->setFixedSize(tile, tile);
    tile_->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;")
                             .arg(core::theme::cssColor(s.surface))
                             .arg(compact_ ? 12 : 16));
    // The pixmap is made for the label's pixel ratio, which keeps the icon sharp on scaled
    // displays.
    tile_->setPixmap(MaterialIcons::pixmap(QStringLiteral("waving_hand"), icon, toQColor(s.primary),
                                           tile_->devicePixelRatioF()));
    title_->setFont(homeFont(this, TextRole::headlineSmall, 800, compact_ ? 0.9 : 1.15));
    description_->setFont(homeFont(this, compact_ ? TextRole::bodyMedium : TextRole::bodyLarge));
  }

  QHBoxLayout* row_ = nullptr;
  QLabel* tile_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
  bool compact_ = false;
};

// The tools title and the search field: one row, or the title above a full-width field
// on a compact width.
class ToolsHeader final : public QWidget {
 public:
  ToolsHeader(std::function<void(const QString&)> onChanged, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("home_tools_header"));
    layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    layout_->setContentsMargins(Insets::none);
    layout_->setSpacing(Spacing::xl);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("home_tools_title"));
    // With an ignored width hint the title takes whatever room the row leaves. Otherwise the text
    // cut by elide would itself feed back into the width the title asks for.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout_->addWidget(title_, 1);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("home_search_field"));
    field_->setFixedHeight(40);
    // Both actions start without an icon; the theme callback below supplies them in the theme's
    // colour.
    search_ = field_->addAction(QIcon(), QLineEdit::LeadingPosition);
    clear_ = field_->addAction(QIcon(), QLineEdit::TrailingPosition);
    clear_->setObjectName(QStringLiteral("home_search_clear"));
    clear_->setVisible(false);
    // Clearing goes through textChanged like typing does, so the button hides itself and the page
    // receives an empty query without extra code.
    connect(clear_, &QAction::triggered, field_, &QLineEdit::clear);
    connect(field_, &QLineEdit::textChanged, this, [this, onChanged = std::move(onChanged)](const QString& t) {
      clear_->setVisible(!t.isEmpty());
      onChanged(t);
    });
    layout_->addWidget(field_, 0, Qt::AlignVCenter);
    core::theme::onThemeChange(this, [this] {
      const QColor c = toQColor(ThemeContextX::scheme(this).onSurfaceVariant);
      search_->setIcon(MaterialIcons::icon(QStringLiteral("search"), c, 20));
      clear_->setIcon(MaterialIcons::icon(QStringLiteral("close"), c, 18));
      title_->setFont(homeFont(this, TextRole::titleLarge, 700));
    });
  }

  [[nodiscard]] QLineEdit* field() const { return field_; }
  [[nodiscard]] QAction* clearAction() const { return clear_; }

  // Run on a change of texts and of query, since the title depends on both. The whole title stays
  // in full_ and in the tooltip, while the label may show a shortened one.
  void setTexts(const Texts& texts, const QString& query) {
    full_ = homeToolsTitle(query, text(texts, "common.search", "搜索"), text(texts, "home.more_tools", "更多工具"));
    core::widgets::setPlainToolTip(title_, full_);
    elide();
    field_->setPlaceholderText(text(texts, "home.search.hint", "搜索工具"));
    field_->setAccessibleName(field_->placeholderText());
    // The field's icon buttons read out what they do.
    search_->setText(text(texts, "common.search", "搜索"));
    search_->setToolTip(core::widgets::plainToolTip(search_->text()));
    clear_->setToolTip(text(texts, "common.clear", "清除"));
    // Reads back the tooltip set just above, so that line has to come first. Escaping keeps an
    // ampersand in a translation from being taken as a shortcut mark.
    clear_->setText(core::widgets::escapeMnemonics(clear_->toolTip()));
  }
  [[nodiscard]] QString titleText() const { return full_; }

  // Expects the width left after the page padding has been taken off, not the viewport's. The
  // welcome banner is judged by the full width, so the two can turn compact at different window
  // sizes.
  void setWidthFor(int available) {
    const bool compact = core::layout::AppBoxConstraintsX::isCompact(available);
    layout_->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    layout_->setSpacing(compact ? 12 : 16);
    if (compact) {
      // Undoes setFixedWidth, which sets both the minimum and the maximum; resetting just one
      // would keep the field from following the full-width row.
      field_->setMinimumWidth(0);
      field_->setMaximumWidth(QWIDGETSIZE_MAX);
    } else {
      field_->setFixedWidth(static_cast<int>(homeSearchFieldWidth(available)));
    }
    elide();
  }

 protected:
  // The title's room changes with the header, so the text is cut afresh from full_ each time and
  // grows back when space returns.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    elide();
  }

 private:
  void elide() {
    // The floor of 40 keeps a readable start of the title when the label is very narrow: at a
    // width of 10 the text is still cut for 40 and the label clips the rest.
    const int w = std::max(40, title_->width());
    core::widgets::setPlainText(title_, QFontMetrics(title_->font()).elidedText(full_, Qt::ElideRight, w));
  }

  QBoxLayout* layout_ = nullptr;
  QLabel* title_ = nullptr;
  QLineEdit* field_ = nullptr;
  QAction* search_ = nullptr;
  QAction* clear_ = nullptr;
  QString full_;
};

// The feature cards that match the query, or the empty state when none does.
class FeatureGrid final : public QWidget {
 public:
  FeatureGrid(std::function<void(const QString&)> navigate, QWidget* parent)
      : QWidget(parent), navigate_(std::move(navigate)) {
    setObjectName(QStringLiteral("home_feature_grid"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    // The tiles get a host of their own so that they can be hidden as a whole while the empty
    // state stays visible in the same column.
    cardsHost_ = new QWidget(this);
    // Column count and tile height both come from homeFeatureGridGeometry for the same grid width,
    // so they cannot disagree.
    layout_ = new TileGridLayout([](int width) { return homeFeatureGridGeometry(width).columns; },
                                 static_cast<int>(kHomeGridSpacing), static_cast<int>(kHomeGridSpacing), cardsHost_);
    layout_->setTileHeight(
        [](int gridWidth, int) { return static_cast<int>(homeFeatureGridGeometry(gridWidth).tileHeight); });
    column->addWidget(cardsHost_);
  }

  // Replaces all cards, because their titles and descriptions are fixed when they are made. Called
  // whenever the page's texts change, and once from the page's constructor to create the first
  // set.
  void rebuild(const Texts& texts) {
    for (auto& entry : cards_) {
      // deleteLater leaves the old card alive until the event loop gets to it. Hiding it first
      // makes the grid layout skip it, so it takes no tile beside its replacement.
      entry.card->hide();
      entry.card->deleteLater();
    }
    cards_.clear();
    for (const HomeFeature& f : homeFeatures()) {
      Entry e;
      e.title = text(texts, f.titleKey, f.titleFallback);
      e.description = text(texts, f.descriptionKey, f.descriptionFallback);
      e.location = QString::fromLatin1(f.location);
      // The click handler holds its own copy of the location, as the entry is local to this loop
      // pass.
      const QString location = e.location;
      auto* card = new core::widgets::FeatureCard(
          QString::fromLatin1(f.icon), e.title, e.description, accentArgb(f.accent),
          [this, location] { navigate_(location); }, core::debug::MCPDebugKeys::homeFeature(location), cardsHost_);
      // The grid sets the tile size; a button's fixed height would keep the card short.
      card->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
      e.card = card;
      layout_->addWidget(card);
      cards_.append(e);
    }
    // Must be stored before filter runs, which takes the empty state's wording from texts_.
    // Filtering again with the kept query preserves a running search across a language change.
    texts_ = texts;
    filter(query_);
  }

  // Matches against the translated title and description, so the same query can give other tiles
  // in another language. Cards are hidden and shown, not rebuilt, which keeps typing cheap.
  void filter(const QString& query) {
    query_ = query;
    int shown = 0;
    for (const auto& e : cards_) {
      const bool match = homeFeatureMatches(query, e.title, e.description);
      e.card->setVisible(match);
      shown += match ? 1 : 0;
    }
    cardsHost_->setVisible(shown > 0);
    const QString title = text(texts_, "home.search.no_results", "没有找到相关工具");
    const QString description = text(texts_, "home.search.no_results.desc",
                                      "没有与“{query}”匹配的工具，请尝试其他关键词。", {{QStringLiteral("query"), query}});
    // The empty state is created at the first query without a match and kept from then on. Later
    // calls take the other branch, which puts the current query into its text.
    if (shown == 0 && empty_ == nullptr) {
      empty_ = core::widgets::EmptyState::search(title, description, this);
      empty_->setObjectName(QStringLiteral("home_search_empty"));
      layout()->addWidget(empty_);
    } else if (empty_ != nullptr) {
      empty_->setTexts(title, description);
    }
    if (empty_ != nullptr) empty_->setVisible(shown == 0);
    // The number of shown tiles decides the number of rows: with three columns, seven matches need
    // three rows and two matches need one. The old height must therefore be dropped.
    layout_->invalidate();
    updateGeometry();
  }

  [[nodiscard]] QList<core::widgets::FeatureCard*> visibleCards() const {
    QList<core::widgets::FeatureCard*> out;
    for (const auto& e : cards_) {
      // isHidden tells what filter decided for the card. isVisible would also be false for a
      // matching card whenever the page itself is not on screen.
      if (!e.card->isHidden()) {
        out.append(e.card);
      }
    }
    return out;
  }
  [[nodiscard]] core::widgets::EmptyState* emptyState() const { return empty_; }

 private:
  struct Entry {
    QString title;
    QString description;
    QString location;
    core::widgets::FeatureCard* card = nullptr;
  };

  [[nodiscard]] core::theme::Argb accentArgb(HomeAccent accent) const { return homeAccentColor(this, accent).rgba(); }

  std::function<void(const QString&)> navigate_;
  QWidget* cardsHost_ = nullptr;
  TileGridLayout* layout_ = nullptr;
  QList<Entry> cards_;
  // Null until a search first finds nothing.
  core::widgets::EmptyState* empty_ = nullptr;
  QString query_;
  Texts texts_;
};

// Builds the whole widget tree before any provider is read. The cards start with placeholder
// states, which updateView replaces.
HomePage::HomePage(HomeNavigate navigate, QWidget* parent) : ConsumerWidget(parent), navigate_(std::move(navigate)) {
  setObjectName(QStringLiteral("home_page"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("home_scroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A bar that came and went with the content height would change the viewport's width, and with
  // it the layout that applyWidth derives from that width.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  content_ = new QWidget;
  content_->setObjectName(QStringLiteral("home_content"));
  content_->setAutoFillBackground(false);
  content_->setAttribute(Qt::WA_TranslucentBackground);
  // The column is installed before setWidget, as QScrollArea requires; setWidget then takes
  // ownership of content_, which has no parent until then.
  column_ = new QVBoxLayout(content_);
  column_->setSpacing(Spacing::xxl);
  scroll_->setWidget(content_);
  outer->addWidget(scroll_);
  // The layout follows the viewport's width, which settles after the page's own resize.
  scroll_->viewport()->installEventFilter(this);
  // The three calls add to the same column, so their order is the order on screen.
  setupHeader();
  setupCards();
  setupTools();
  // The stretch takes up spare height, so the sections stay at the top of a tall window instead of
  // spreading out.
  column_->addStretch(1);
  column_->addSpacing(32);
  // Needed even with empty texts_: updateView skips applyTexts when the texts it gets equal the
  // stored ones, and the tiles would then never be created.
  applyTexts();
}

void HomePage::setupHeader() {
  welcome_ = new WelcomeHeader(content_);
  column_->addWidget(welcome_);
}

void HomePage::setupCards() {
  // The struct is filled by position, so the handlers must stay in its order: import, search, ask,
  // save. Each index into firstTaskSteps() has to match that order too.
  FirstTaskActions actions{
      [this] { navigate(firstTaskStepLocation(firstTaskSteps().at(0), {})); },
      [this] { navigate(firstTaskStepLocation(firstTaskSteps().at(1), {})); },
      [this] {
        // The example prompt is looked up at the click, so it follows the language in use then and
        // not the one at construction.
        navigate(firstTaskStepLocation(firstTaskSteps().at(2),
                                       text(texts_, "home.core.ask.example_prompt", "请总结我刚导入的资料，并列出引用来源。")));
      },
      [this] { navigate(firstTaskStepLocation(firstTaskSteps().at(3), {})); },
  };
  firstTaskCard_ = new FirstTaskPathCard(std::move(actions), {}, content_);
  column_->addWidget(firstTaskCard_);
  // The handlers reach readinessCard_ through this when they are clicked, by which time the member
  // is assigned. The configure target depends on the snapshot shown at that moment.
  readinessCard_ = new CoreReadinessCard(
      onboarding::CoreReadinessSnapshot::allLoading(), [this] { refreshReadiness(); },
      [this] { navigate(readinessConfigureLocation(readinessCard_->snapshot().requiresAuthentication())); }, content_);
  column_->addWidget(readinessCard_);
}

void HomePage::setupTools() {
  toolsHeader_ = new ToolsHeader([this](const QString& q) { setQuery(q); }, content_);
  column_->addWidget(toolsHeader_);
  column_->addSpacing(-8);
  grid_ = new FeatureGrid([this](const QString& location) { navigate(location); }, content_);
  column_->addWidget(grid_);
}

QLineEdit* HomePage::searchField() const { return toolsHeader_->field(); }

// A repeated query returns early. Otherwise the two cards above the tools show for an empty query
// alone, so search results move up to the top of the page under the welcome.
void HomePage::setQuery(const QString& query) {
  if (query == query_) {
    return;
  }
  query_ = query;
  const bool showCards = query_.isEmpty();
  firstTaskCard_->setVisible(showCards);
  readinessCard_->setVisible(showCards);
  toolsHeader_->setTexts(texts_, query_);
  grid_->filter(query_);
}

void HomePage::applyTexts() {
  welcome_->setTexts(texts_);
  toolsHeader_->setTexts(texts_, query_);
  grid_->rebuild(texts_);
}

// Rebuilding the tiles is the costly part, so it is done only when the texts differ. The two
// status cards are updated on every call and get the stored texts along with their state.
void HomePage::updateView() {
  const auto texts = watch(core::i18n::effectiveI18nProvider);
  if (!(texts == texts_)) {
    texts_ = texts;
    applyTexts();
  }
  readinessCard_->setSnapshot(watch(onboarding::coreReadinessProvider), texts_);
  firstTaskCard_->setProgress(first_task::firstTaskProgressOrNone(watch(first_task::firstTaskProgressControllerProvider)),
                              texts_);
}

void HomePage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  applyWidth();
}

// Reacts to the viewport's resize but passes the event on, so the scroll area still handles it.
bool HomePage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
    applyWidth();
  }
  return ConsumerWidget::eventFilter(watched, event);
}

void HomePage::applyWidth() {
  // Falls back to the page's own width while the viewport has none yet.
  const int width = scroll_->viewport()->width() > 0 ? scroll_->viewport()->width() : this->width();
  const QMargins padding = core::layout::AppLayoutConstraints::pagePadding(width);
  column_->setContentsMargins(padding);
  welcome_->setCompact(core::layout::AppBoxConstraintsX::isCompact(width));
  // The header sits inside the margins set above, so it is given the inner width: 1000 with 24 on
  // each side leaves 952.
  toolsHeader_->setWidthFor(width - padding.left() - padding.right());
}

// Starts one check at a time: further requests are ignored while refreshing_ is set or when the
// page has no provider container. The result reaches the card through updateView.
void HomePage::refreshReadiness() {
  auto* container = scope();
  if (container == nullptr || refreshing_) {
    return;
  }
  refreshing_ = true;
  QPointer<HomePage> self(this);
  // The page and container are passed as parameters because a coroutine copies those into its
  // frame. Captures would belong to the temporary lambda, which is gone by the time the coroutine
  // resumes.
  [](QPointer<HomePage> self, core::state::ProviderContainer* container) -> QCoro::Task<> {
    try {
      co_await onboarding::refreshCoreReadiness(*container);
    } catch (const std::exception& e) {
      // A failure is logged and swallowed so that control still reaches the reset below, and the
      // user can try again.
      core::log::Log::w(QStringLiteral("重新检查本机环境失败"), core::log::LogError::of(e));
    }
    // The page may be destroyed while the check is awaited; the QPointer is null then, and the
    // flag is left alone.
    if (self) {
      self->refreshing_ = false;
    }
  }(self, container);
}

void HomePage::navigate(const QString& location) const {
  if (navigate_) {
    navigate_(location);
  }
}

// The builder keeps the callback and gives each new page a copy, so it can be called more than
// once.
core::router::PageBuilder homePageBuilder(HomeNavigate navigate) {
  return [navigate = std::move(navigate)](const core::router::RouteState&) -> QWidget* { return new HomePage(navigate); };
}

// The cell is read at each navigation, not here, so the builder can be made before the router
// exists. While the cell is empty, or once the router is destroyed, navigation does nothing. The
// shared pointer keeps the cell alive as long as a page or builder uses it.
core::router::PageBuilder homePageBuilder(std::shared_ptr<QPointer<core::router::Router>> routerCell) {
  return homePageBuilder([routerCell](const QString& location) {
    if (routerCell && *routerCell) {
      (*routerCell)->go(location);
    }
  });
}

}  // namespace features::home
