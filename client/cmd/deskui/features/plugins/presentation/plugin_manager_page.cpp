/*
 * Builds the plugin page from a top bar and a tab view that can be rebuilt, and lays an overlay
 * over the tab content while a plugin operation runs. Control comes in through updateView, which
 * watches the operation state, hands its stage and progress to the overlay and then shows or hides
 * it. The overlay keeps keyboard focus off what it covers through its show and hide events, while
 * coverContent takes the current tab's content out of focus. The overlay and the covering flag
 * belong to the page, so setupTabs can apply them to a new tab view.
 */
#include "features/plugins/presentation/plugin_manager_page.h"

#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/installed_plugins_tab.h"
#include "features/plugins/presentation/market_plugins_tab.h"
#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_operation_notifier.h"
#include "features/plugins/presentation/plugin_status_badge.h"
#include "features/plugins/presentation/plugin_status_watcher.h"
#include "features/plugins/presentation/plugin_style.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// With no stage and a progress of 0.426, the label is the processing text and the accessible text
// adds "，43%", as 42.6 rounds to 43. Without a progress both texts are equal. The progress is a
// fraction and is not clamped here.
PluginOverlayTexts pluginOverlayTexts(const QString& processing, const std::optional<QString>& stage,
                                      std::optional<double> progress) {
  PluginOverlayTexts texts;
  texts.label = stage ? *stage : processing;
  texts.accessible = texts.label;
  if (progress) {
    texts.accessible += QStringLiteral("，") + QString::number(std::lround(*progress * 100)) + QLatin1Char('%');
  }
  return texts;
}

// Starts hidden. The overlay lies above its parent's layout rather than in it, so cover() sizes it
// by hand; the two stretches keep the card in the middle. With a null parent it covers nothing
// until cover() is called.
PluginOperationOverlay::PluginOperationOverlay(bool announced, QWidget* parent) : QWidget(parent), announced_(announced) {
  if (announced_) {
    setObjectName(QStringLiteral("plugin_market_operation_status"));
    core::widgets::setAccessibleRole(this, QAccessible::StatusBar);
  }
  // It takes the keyboard focus from what it covers: a control focused before would stay usable.
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->addStretch(1);
  card_ = new RoundedBox(
      [](const QWidget* w) {
        const auto& s = ThemeContextX::scheme(w);
        return BoxColors{toQColor(s.surfaceContainerHigh), toQColor(s.outlineVariant)};
      },
      16, this);
  card_->setMinimumWidth(220);
  auto* inner = new QVBoxLayout(card_);
  inner->setContentsMargins(28, 24, 28, 24);
  inner->setSpacing(Spacing::xl);
  spinner_ = new PluginSpinner(40, card_, 4);
  inner->addWidget(spinner_, 0, Qt::AlignHCenter);
  label_ = core::widgets::pageLabel(QString(), TextRole::bodyMedium, card_, nullptr, true);
  label_->setAlignment(Qt::AlignCenter);
  inner->addWidget(label_);
  column->addWidget(card_, 0, Qt::AlignHCenter);
  column->addStretch(1);
  hide();
  if (parent != nullptr) {
    cover(parent);
  }
}

// Moves the overlay to another area, or refits it to the one it has. The event filter must move
// along, because eventFilter() learns of size changes from the parent. Installing it again on the
// same area does not make it run twice.
void PluginOperationOverlay::cover(QWidget* area) {
  // isHidden() tells whether the overlay itself was hidden, not whether it can be seen: inside a
  // tab view that setupTabs has just hidden, a running overlay still counts as shown. It must be
  // asked before setParent(), which hides the widget.
  const bool shown = !isHidden();
  if (parentWidget() != area) {
    if (parentWidget() != nullptr) {
      parentWidget()->removeEventFilter(this);
    }
    setParent(area);
  }
  area->installEventFilter(this);
  setGeometry(area->rect());
  if (shown) {
    show();
    raise();
  }
}

// True for widgets that share the overlay's parent area but are not part of the overlay.
// isAncestorOf() stops at window borders, so a dialog opened from the covered content is not
// covered and may keep the focus.
bool PluginOperationOverlay::covers(const QWidget* widget) const {
  return widget != nullptr && widget != this && !isAncestorOf(widget) && parentWidget() != nullptr &&
         parentWidget()->isAncestorOf(widget);
}

void PluginOperationOverlay::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Focus on a covered control (now or once a dialog gives it back) would leave it usable.
  if (covers(QApplication::focusWidget())) {
    setFocus(Qt::OtherFocusReason);
  }
  // A widget can be shown many times, so the previous watch is dropped first and one connection
  // remains.
  disconnect(focusWatch_);
  // The signal reports focus changes in the whole application, hence the covers() test. Taking the
  // focus emits it again with the overlay as the new widget, which covers() rejects, so this does
  // not loop.
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (covers(now)) {
      setFocus(Qt::OtherFocusReason);
    }
  });
}

// The watch has to end first: with it still connected, focus given to a covered control below
// would be pulled straight back. Focus is moved only if the overlay holds it, so a user working in
// the top bar is not interrupted.
void PluginOperationOverlay::hideEvent(QHideEvent* event) {
  disconnect(focusWatch_);
  if (QApplication::focusWidget() == this) {
    // Back to the content it covered rather than to whatever follows in the chain.
    for (QWidget* w = nextInFocusChain(); w != nullptr && w != this; w = w->nextInFocusChain()) {
      if (covers(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
        w->setFocus(Qt::OtherFocusReason);
        break;
      }
    }
  }
  QWidget::hideEvent(event);
}

// Walks the focus chain from the overlay in the asked direction and stops at the first control
// that is uncovered, in the same window and able to take Tab. The walk ends when the chain comes
// back to the overlay.
bool PluginOperationOverlay::focusNextPrevChild(bool next) {
  // Past everything covered, so that Tab leaves for the controls beside the overlay.
  for (QWidget* w = next ? nextInFocusChain() : previousInFocusChain(); w != nullptr && w != this;
       w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
    if (!covers(w) && w->window() == window() && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
        w->isEnabled()) {
      w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  // Reported as handled even when no control was found, so the focus stays on the overlay.
  return true;
}

// Changes the texts and the spinner but not the visibility. updateView calls it before
// setVisible(), so the overlay appears with the current texts.
void PluginOperationOverlay::setOperation(const QString& processing, const std::optional<QString>& stage,
                                          std::optional<double> progress) {
  const auto texts = pluginOverlayTexts(processing, stage, progress);
  core::widgets::setPlainText(label_, texts.label);
  spinner_->setFraction(progress);
  // Focused, it tells what runs; the card itself is not read out.
  setAccessibleName(texts.accessible);
  label_->setAccessibleName(QString());
  if (announced_) {
    setAccessibleDescription(QStringLiteral("live"));  // visible-text-ok: live-region marker, not read as text
  }
}

QString PluginOperationOverlay::labelText() const { return label_->text(); }

// No layout sizes the overlay, so it follows its parent's resizes here. The event is passed on and
// still reaches the parent.
bool PluginOperationOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
  }
  return QWidget::eventFilter(watched, event);
}

void PluginOperationOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const auto& s = ThemeContextX::scheme(this);
  p.fillRect(rect(), withAlpha(toQColor(s.scrim), 0.30));
}

void PluginOperationOverlay::mousePressEvent(QMouseEvent*) {
  // Swallowed: nothing behind the overlay is reachable while an operation runs.
}

// The bar takes ownership of the actions by becoming their parent, and adds them in list order
// after the stretching title. An empty onBack leaves a back button that does nothing. The caller
// may take the title label to change its text later.
QWidget* pluginTopBar(QWidget* parent, const QString& title, const std::function<void()>& onBack,
                      const QList<QWidget*>& actions, QLabel** titleLabel) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("plugin_page_top_bar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Spacing::md, Spacing::md, Spacing::lg, Spacing::xs);
  row->setSpacing(Spacing::sm);
  auto* back = core::widgets::pageIconButton(QStringLiteral("arrow_back"), pmText(parent, QStringLiteral("common.back"), QStringLiteral("返回")),
                            bar, {}, 20);
  back->setObjectName(QStringLiteral("plugin_page_back"));
  QObject::connect(back, &QToolButton::clicked, bar, [onBack] {
    if (onBack) {
      onBack();
    }
  });
  row->addWidget(back);
  auto* label = core::widgets::pageLabel(title, TextRole::titleLarge, bar);
  row->addWidget(label, 1);
  for (auto* action : actions) {
    action->setParent(bar);
    row->addWidget(action);
  }
  if (titleLabel != nullptr) {
    *titleLabel = label;
  }
  return bar;
}

// The order counts: setupTopBar and setupTabs add to layouts that must exist by then, and the
// overlay needs the content area of the finished tab view. overlay_ is still null during this
// first setupTabs, which checks for that.
PluginManagerPage::PluginManagerPage(bool experimentalFeaturesEnabled, core::router::Router* router, QWidget* parent)
    : ConsumerWidget(parent), experimental_(experimentalFeaturesEnabled), navigation_(PluginNavigation::of(router)) {
  setObjectName(QStringLiteral("plugin_manager_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  setupTopBar();
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("plugin_manager_body"));
  auto* bodyLayout = new QVBoxLayout(body_);
  bodyLayout->setContentsMargins(Insets::none);
  column->addWidget(body_, 1);
  setupTabs(0);
  // Over the tab content only: back, refresh and the tab bar stay usable during an operation.
  overlay_ = new PluginOperationOverlay(true, tabs_->contentArea());
}

PluginManagerPage::~PluginManagerPage() = default;

void PluginManagerPage::setupTopBar() {
  auto* refresh = core::widgets::pageIconButton(QStringLiteral("refresh"), pmText(this, QStringLiteral("common.refresh"), QStringLiteral("刷新")),
                               this, {}, 20);
  refresh->setObjectName(QStringLiteral("plugin_manager_refresh"));
  connect(refresh, &QToolButton::clicked, this, [this] { this->refresh(); });
  auto* bar = pluginTopBar(this, pmText(this, QStringLiteral("plugin_manager.title"), QStringLiteral("插件管理")),
                           navigation_.back, {refresh}, &title_);
  static_cast<QVBoxLayout*>(layout())->addWidget(bar);
}

// Builds the tab view, replacing an earlier one, and selects the tab at index, clamped to the tabs
// there are.
void PluginManagerPage::setupTabs(int index) {
  if (tabs_) {
    tabs_->hide();
    // The old view lives on until control returns to the event loop. The overlay is still a child
    // of its content area, so the cover() call below has to move it out before then or it would be
    // deleted too.
    tabs_->deleteLater();  // update-in-place-ok: the set of tabs changes with the experimental switch
  }
  auto* tabs = new core::widgets::LazyTabView(body_);
  tabs->setObjectName(QStringLiteral("plugin_manager_tabs"));
  tabs_ = tabs;
  // The tab content gets a callback that switches to the second tab. The guarded pointer makes it
  // do nothing once this view is gone, for example after a rebuild.
  QPointer<core::widgets::LazyTabView> guard(tabs);
  const auto navigation = navigation_;
  tabs->addTab(pmText(this, QStringLiteral("plugin_manager.installed"), QStringLiteral("已安装")), [guard, navigation] {
    return new InstalledPluginsTab(
        [guard] {
          if (guard) {
            guard->setCurrentIndex(1);
          }
        },
        navigation);
  });
  tabs->addTab(pmText(this, QStringLiteral("plugin_manager.market.v1_official_tab"), QStringLiteral("V1 官方插件")),
               [navigation] { return new MarketPluginsTab(MarketPluginView::v1Official, navigation); });
  if (experimental_) {
    tabs->addTab(pmText(this, QStringLiteral("plugin_manager.market.experimental_tab"), QStringLiteral("插件市场（实验）")),
                 [navigation] { return new MarketPluginsTab(MarketPluginView::experimental, navigation); });
  }
  // Icons and keys are in tab order and looked up by tab index. A further tab needs an entry in
  // both, or at(i) would run past the end.
  const QStringList icons = {QStringLiteral("extension"), QStringLiteral("verified_outlined"),
                             QStringLiteral("science_outlined")};
  const QStringList keys = {QString(), QStringLiteral("plugin_market_v1_official_tab"),
                            QStringLiteral("plugin_market_experimental_tab")};
  core::theme::onThemeChange(tabs, [tabs, icons] {
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->tabBar()->setTabIcon(
          i, core::theme::MaterialIcons::icon(icons.at(i), toQColor(ThemeContextX::scheme(tabs).onSurfaceVariant), 18));
    }
  });
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->tabBar()->setTabData(i, keys.at(i));
    tabs->tabBar()->setAccessibleTabName(i, tabs->tabBar()->tabText(i));
  }
  // The content now current may not have been excluded from focus yet, so the covering state is
  // applied again on each switch. The tab index is stored only while the page is inside a scope.
  connect(tabs, &core::widgets::LazyTabView::currentChanged, this, [this](int i) {
    coverContent(covering_);
    if (auto* container = scope()) {
      container->read(pluginTabIndexProvider.notifier()).setState(i);
    }
  });
  static_cast<QVBoxLayout*>(body_->layout())->addWidget(tabs);
  tabs->setCurrentIndex(std::clamp(index, 0, tabs->count() - 1));
  if (overlay_ != nullptr) {
    overlay_->cover(tabs->contentArea());
    coverContent(covering_);
  }
}

// Remembers the state for later tab switches and rebuilds, as only the current content is handled
// here. A tab left during an operation stays excluded until it is current again, when the switch
// handler applies the state of that moment.
void PluginManagerPage::coverContent(bool loading) {
  covering_ = loading;
  if (tabs_ && tabs_->currentContent() != nullptr) {
    excludeFromFocus(tabs_->currentContent(), loading);
  }
  if (loading && overlay_ != nullptr) {
    overlay_->raise();
  }
}

void PluginManagerPage::setExperimentalFeaturesEnabled(bool enabled) {
  if (enabled == experimental_) {
    return;
  }
  const int index = currentTab();
  experimental_ = enabled;
  // With the third tab (index 2) open, switching the experimental features off gives clamp(2, 0,
  // 1) = 1, the official market.
  setupTabs(std::clamp(index, 0, enabled ? 2 : 1));
}

int PluginManagerPage::tabCount() const { return tabs_ ? tabs_->count() : 0; }
int PluginManagerPage::currentTab() const { return tabs_ ? tabs_->currentIndex() : 0; }
void PluginManagerPage::setCurrentTab(int index) {
  if (tabs_) {
    tabs_->setCurrentIndex(index);
  }
}
QWidget* PluginManagerPage::currentTabContent() const { return tabs_ ? tabs_->currentContent() : nullptr; }

// Marks the loaded lists and the runtime statuses of all plugin ids as stale. Outside a scope
// there is nothing to refresh.
void PluginManagerPage::refresh() {
  auto* container = scope();
  if (container == nullptr) {
    return;
  }
  container->invalidate(installedPluginsProvider);
  container->invalidateFamily(pluginRuntimeStatusProvider.id());
  container->invalidate(marketPluginCatalogProvider);
  container->invalidate(v1OfficialMarketPluginsProvider);
  if (experimental_) {
    // Needed besides the catalogue: with a search keyword, this provider asks the gateway itself
    // and does not depend on the catalogue, so invalidating that alone would leave the search
    // results as they were.
    container->invalidate(marketPluginsProvider);
    container->invalidate(experimentalMarketPluginsProvider);
  }
}

void PluginManagerPage::attachedToScope() {
  relay_ = relayPluginOperationFeedback(*scope());
  // Reading the watcher creates it, after the first frame, and the live statuses start.
  QPointer<PluginManagerPage> self(this);
  // The page may be destroyed or taken out of its scope before the timer fires, so both are
  // checked again.
  QTimer::singleShot(0, this, [self] {
    if (self && self->scope() != nullptr) {
      (void)self->scope()->read(pluginStatusWatcherProvider);
    }
  });
}

// Runs again when the watched operation state changes. The buttons are found by object name, so a
// renamed button would keep its old tooltip and accessible name.
void PluginManagerPage::updateView() {
  const auto state = watch(pluginOperationProvider);
  // Texts follow the table once the page is inside its scope.
  title_->setText(pmText(this, QStringLiteral("plugin_manager.title"), QStringLiteral("插件管理")));
  for (auto* button : findChildren<QToolButton*>(QStringLiteral("plugin_page_back"))) {
    button->setToolTip(pmText(this, QStringLiteral("common.back"), QStringLiteral("返回")));
    button->setAccessibleName(button->toolTip());
  }
  for (auto* button : findChildren<QToolButton*>(QStringLiteral("plugin_manager_refresh"))) {
    button->setToolTip(pmText(this, QStringLiteral("common.refresh"), QStringLiteral("刷新")));
    button->setAccessibleName(button->toolTip());
  }
  if (tabs_) {
    const QString labels[] = {
        pmText(this, QStringLiteral("plugin_manager.installed"), QStringLiteral("已安装")),
        pmText(this, QStringLiteral("plugin_manager.market.v1_official_tab"), QStringLiteral("V1 官方插件")),
        pmText(this, QStringLiteral("plugin_manager.market.experimental_tab"), QStringLiteral("插件市场（实验）"))};
    for (int i = 0; i < tabs_->count() && i < 3; ++i) {
      // The visible text is escaped because a tab reads "&" as a shortcut mark; the accessible
      // name takes the plain label.
      tabs_->setTabText(i, core::widgets::escapeMnemonics(labels[i]));
      tabs_->tabBar()->setAccessibleTabName(i, labels[i]);
    }
  }
  // Comes before the overlay is hidden: hideEvent looks for a covered control that accepts Tab, so
  // the content must be back in the focus order by then.
  coverContent(state.isLoading);
  overlay_->setOperation(pmText(this, QStringLiteral("common.processing"), QStringLiteral("处理中...")),
                         state.stageMessage, state.progress);
  overlay_->setVisible(state.isLoading);
}

}  // namespace features::plugin_manager
