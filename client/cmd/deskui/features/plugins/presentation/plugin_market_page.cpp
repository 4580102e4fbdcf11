/*
 * Builds the standalone market page and the details sheet that its cards open. The search field
 * and the refresh button only write to or invalidate providers; updateView watches the operation
 * state and the market list and turns what comes back into a skeleton, a failure, an empty view or
 * cards. shown_ and loaded_ remember what stands in the list slot, so an unchanged result does not
 * rebuild it. The constructor makes the widgets, and attachedToScope later starts the feedback
 * relay and sets the texts again. The button of the sheet closes it and hands the entry to
 * PluginMarketFlows.
 */
#include "features/plugins/presentation/plugin_market_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/utils/number_text.h"
#include "core/widgets/async_value_shimmer.h"
#include "core/widgets/desktop_focus_outline.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/wrap_layout.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/market_plugin_card.h"
#include "features/plugins/presentation/market_plugins_tab.h"
#include "features/plugins/presentation/plugin_manager_page.h"
#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_operation_notifier.h"
#include "features/plugins/presentation/plugin_status_badge.h"
#include "features/plugins/presentation/plugin_style.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// The icon colour is passed as a function of the widget, so it is looked up in that widget's theme
// instead of being fixed here.
QWidget* statItem(QWidget* parent, const QString& icon, const QString& value, const QString& caption) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setSpacing(Spacing::xxs);
  column->addWidget(core::widgets::pageIcon(icon, 24, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }, box), 0,
                    Qt::AlignHCenter);
  auto* number = core::widgets::pageLabel(value, TextRole::titleMedium, box);
  // QWidget::font() gives a read-only reference, so bold is set on a copy and handed back with
  // setFont; the family and size of the text role stay as they are.
  QFont bold = number->font();
  bold.setBold(true);
  number->setFont(bold);
  column->addWidget(number, 0, Qt::AlignHCenter);
  column->addWidget(core::widgets::pageLabel(caption, TextRole::bodySmall, box, "secondary"), 0, Qt::AlignHCenter);
  return box;
}

QLabel* heading(QWidget* parent, const QString& text) {
  auto* label = core::widgets::pageLabel(text, TextRole::titleMedium, parent);
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  return label;
}

}  // namespace

// The entry is copied into the labels and into the click handler, so an open sheet keeps the
// figures it was opened with even if the list behind it reloads. The context serves for the texts,
// as the first parent of the content and as the widget that the chosen flow runs on.
core::widgets::ResponsiveDialog* showMarketPluginDetailsSheet(QWidget* context, const MarketPlugin& plugin) {
  auto* content = new QWidget(context);
  // Without an explicit hide, Qt would show this half-built child together with its parent the
  // next time the parent is shown. The show() at the end undoes it, because an explicitly hidden
  // child stays hidden even inside a visible dialog.
  content->hide();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  auto* handle = new RoundedBox(
      [](const QWidget* w) { return BoxColors{toQColor(ThemeContextX::scheme(w).outlineVariant), {}}; }, 2,
      content);
  handle->setFixedSize(40, 4);
  column->addWidget(handle, 0, Qt::AlignHCenter);
  auto* head = new QHBoxLayout;
  head->setSpacing(Spacing::lgPlus);
  auto* square = new RoundedBox(
      [](const QWidget* w) { return BoxColors{toQColor(ThemeContextX::scheme(w).primaryContainer), {}}; }, 16,
      content);
  square->setFixedSize(64, 64);
  auto* squareLayout = new QVBoxLayout(square);
  squareLayout->addWidget(
      core::widgets::pageIcon(QStringLiteral("extension"), 32, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); },
             square),
      0, Qt::AlignCenter);
  head->addWidget(square);
  auto* texts = new QVBoxLayout;
  auto* name = core::widgets::pageLabel(plugin.info.name, TextRole::headlineSmall, content, nullptr, true);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  texts->addWidget(name);
  // The named arguments fill the braces: with the fallback text, version 1.2.0 and a size text of
  // 3 MB read "版本 1.2.0 · 3 MB".
  texts->addWidget(core::widgets::pageLabel(
      pmText(
          context, QStringLiteral("plugin_manager.market.sheet_version"), QStringLiteral("版本 {version} · {size}"),
          {{QStringLiteral("version"), plugin.info.version}, {QStringLiteral("size"), plugin.formattedPackageSize()}}),
      TextRole::bodyMedium, content, "secondary"));
  texts->addWidget(core::widgets::pageLabel(pmText(context, QStringLiteral("plugin_manager.market.sheet_author"),
                                  QStringLiteral("作者: {author}"), {{QStringLiteral("author"), plugin.info.author}}),
                           TextRole::bodySmall, content, "muted"));
  head->addLayout(texts, 1);
  column->addLayout(head);
  auto* stats = new QHBoxLayout;
  stats->addWidget(
      statItem(content, QStringLiteral("star"), core::utils::formatFixed(plugin.rating, 1),
               pmText(context, QStringLiteral("plugin_manager.market.sheet_rating"), QStringLiteral("评分"))));
  stats->addWidget(
      statItem(content, QStringLiteral("download"), QString::number(plugin.downloadCount),
               pmText(context, QStringLiteral("plugin_manager.market.sheet_downloads"), QStringLiteral("下载"))));
  stats->addWidget(
      statItem(content, QStringLiteral("reviews"), QString::number(plugin.ratingCount),
               pmText(context, QStringLiteral("plugin_manager.market.sheet_reviews"), QStringLiteral("评价"))));
  column->addLayout(stats);
  column->addWidget(heading(
      content, pmText(context, QStringLiteral("plugin_manager.market.sheet_introduction"), QStringLiteral("介绍"))));
  column->addWidget(core::widgets::pageLabel(plugin.info.description, TextRole::bodyMedium, content, "secondary", true));
  column->addWidget(heading(
      content, pmText(context, QStringLiteral("plugin_manager.market.sheet_features"), QStringLiteral("功能特性"))));
  // The chips get a widget of their own, so that the wrap layout arranges them alone while the
  // sheet's column sees a single row.
  auto* tags = new QWidget(content);
  auto* wrap = new core::widgets::WrapLayout(tags, 8, 8);
  for (const auto& tag : plugin.info.tags) {
    wrap->addWidget(new PluginChip(tag, primaryContainerChipPalette(), tags, 12));
  }
  column->addWidget(tags);
  // Presence of the optional decides, not its text: without a changelog neither heading nor
  // paragraph is added, while one that is set but empty still gets its heading.
  if (plugin.changelog) {
    column->addWidget(heading(
        content, pmText(context, QStringLiteral("plugin_manager.market.sheet_changelog"), QStringLiteral("更新日志"))));
    column->addWidget(core::widgets::pageLabel(*plugin.changelog, TextRole::bodyMedium, content, "secondary", true));
  }
  auto* action = marketActionButton(context, plugin, content, false);
  action->setObjectName(QStringLiteral("plugin_market_sheet_action"));
  action->setMinimumHeight(40);
  column->addWidget(action);
  auto* dialog = openPluginDialog(context, plugin.info.name, content, {}, true, QStringLiteral("plugin_market_details_sheet"),
                                  pmText(context, QStringLiteral("plugin_manager.market.details_semantics"),
                                         QStringLiteral("{name} 插件详情"), {{QStringLiteral("name"), plugin.info.name}}));
  // The page may be destroyed while the sheet is still open. The QPointer then reads null and the
  // click starts no flow on a dead widget. With the dialog as receiver, the connection ends with
  // the dialog.
  QPointer<QWidget> guard(context);
  QObject::connect(action, &QPushButton::clicked, dialog, [dialog, guard, plugin] {
    // Closed before the flow starts, so the sheet no longer stands over whatever the flow shows.
    dialog->accept();
    if (!guard) {
      return;
    }
    // Worked out from the captured entry, the same one the button was built from, so a reload in
    // between cannot change what the click does.
    switch (marketActionFor(plugin)) {
      case MarketAction::install:
        PluginMarketFlows::install(guard, plugin);
        break;
      case MarketAction::update:
        PluginMarketFlows::update(guard, plugin);
        break;
      case MarketAction::uninstall:
        PluginMarketFlows::uninstall(guard, plugin);
        break;
    }
  });
  content->show();
  return dialog;
}

// The click and text handlers ask for the scope when they run and do nothing while there is none,
// so the page can be built before it is attached to one.
PluginMarketPage::PluginMarketPage(core::router::Router* router, QWidget* parent)
    : ConsumerWidget(parent), navigation_(PluginNavigation::of(router)) {
  setObjectName(QStringLiteral("plugin_market_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* audit = core::widgets::pageIconButton(
      QStringLiteral("policy"),
      pmText(this, QStringLiteral("plugin_manager.gpu_audit.title"), QStringLiteral("GPU Runtime 接受记录")), this, {}, 20);
  audit->setObjectName(QStringLiteral("plugin_gpu_acceptance_audit"));
  connect(audit, &QToolButton::clicked, this, [this] { PluginMarketFlows::showGpuAudit(this); });
  auto* refresh = core::widgets::pageIconButton(QStringLiteral("refresh"),
                               pmText(this, QStringLiteral("common.refresh"), QStringLiteral("刷新")), this, {}, 20);
  refresh->setObjectName(core::debug::MCPDebugKeys::pluginMarketRefresh(QStringLiteral("standalone")));
  connect(refresh, &QToolButton::clicked, this, [this] {
    if (auto* container = scope()) {
      // Nothing is fetched here: the provider is computed again and its answer arrives through the
      // watch in updateView.
      container->invalidate(marketPluginsProvider);
    }
  });
  // The bar fills title_ through the last argument. attachedToScope uses that pointer without a
  // test, so the bar has to be built here first.
  column->addWidget(pluginTopBar(
      this, pmText(this, QStringLiteral("plugin_manager.market.title"), QStringLiteral("插件市场")), navigation_.back,
      {new core::widgets::DesktopFocusOutline(audit, nullptr, 22),
       new core::widgets::DesktopFocusOutline(refresh, nullptr, 22)},
      &title_));
  body_ = new QWidget(this);
  auto* bodyLayout = new QVBoxLayout(body_);
  bodyLayout->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::none);
  bodyLayout->setSpacing(Spacing::lg);
  search_ = marketSearchField(this, QStringLiteral("standalone"));
  // Each change of the text goes to the shared search state as typed, with no delay.
  // marketPluginsProvider follows that state, so no direct call to updateView is needed.
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (auto* container = scope()) {
      container->read(marketPluginSearchProvider.notifier()).setState(text);
    }
  });
  bodyLayout->addWidget(search_);
  listSlot_ = new QVBoxLayout;
  bodyLayout->addLayout(listSlot_, 1);
  column->addWidget(body_, 1);
  // As a child of body_ the overlay can cover the search field and the list but not the top bar,
  // so the back button stays reachable during an operation.
  overlay_ = new PluginOperationOverlay(false, body_);
}

// The relay lives as long as relay_ holds its subscription. The texts are set again because the
// constructor may have run before there was a scope to look them up in.
void PluginMarketPage::attachedToScope() {
  relay_ = relayPluginOperationFeedback(*scope());
  title_->setText(pmText(this, QStringLiteral("plugin_manager.market.title"), QStringLiteral("插件市场")));
  nameMarketBarButtons(this, QStringLiteral("standalone"));
  search_->setPlaceholderText(pmText(this, QStringLiteral("plugin_manager.market.search_hint"), QStringLiteral("搜索插件...")));
}

// Content of the slot is changed only here, which keeps shown_ in step with the widget on screen.
// Qt stacks newly inserted children above their siblings, so the overlay is raised again;
// otherwise new cards would cover it during an operation.
void PluginMarketPage::showList(Shown shown, QWidget* content) {
  shown_ = shown;
  replaceShown(listSlot_, list_, content);
  overlay_->raise();
}

// Both providers are watched ahead of the first return, so a change of either one leads back here
// whichever view is on screen.
void PluginMarketPage::updateView() {
  const auto operation = watch(pluginOperationProvider);
  // Covering the body does not keep the Tab key out of it, so focus is blocked separately and
  // given back by the update in which isLoading is false.
  excludeFromFocus(body_, operation.isLoading);
  overlay_->setOperation(pmText(this, QStringLiteral("plugin_manager.market.processing"), QStringLiteral("处理中...")),
                         operation.stageMessage, operation.progress);
  overlay_->setVisible(operation.isLoading);
  if (operation.isLoading) {
    overlay_->raise();
  }
  const auto value = watch(marketPluginsProvider);
  const auto kind = asyncKindOf(value);
  if (kind == AsyncKind::loading) {
    // The skeleton appears only while there is no earlier result. After a refresh loaded_ is still
    // set, so the old cards stay in place until the new value or an error arrives.
    if (shown_ != Shown::loading && !loaded_) {
      showList(Shown::loading,
               core::widgets::buildShimmerSkeleton([] { return new core::widgets::ShimmerCardTile(120); }, 8,
                                                   core::widgets::SkeletonFit::scroll));
    }
    return;
  }
  if (kind == AsyncKind::error) {
    // Another update, such as operation progress, must not rebuild the failure view and its retry
    // button.
    if (shown_ == Shown::failure) {
      return;
    }
    // Forgetting the old result lets the next loading state show the skeleton, so a retry is
    // visible instead of leaving the failure on screen.
    loaded_.reset();
    const QString text = pmText(this, QStringLiteral("plugin_manager.market.load_failed"), QStringLiteral("加载失败"));
    const auto failure = marketFailureView(this, text, false);
    connect(failure.retry, &QPushButton::clicked, this, [this] {
      if (auto* container = scope()) {
        container->invalidate(marketPluginsProvider);
      }
    });
    showList(Shown::failure, failure.box);
    return;
  }
  const auto plugins = value.requireValue();
  // Progress of an operation also brings control here, many times during an install. Comparing
  // with the last list avoids rebuilding equal cards, which would lose their focus and hover
  // state.
  if ((shown_ == Shown::list || shown_ == Shown::empty) && loaded_ == plugins) {
    return;
  }
  loaded_ = plugins;
  if (plugins.isEmpty()) {
    // The flag tells the empty view whether a search text is present.
    showList(Shown::empty, marketEmptyView(this, !search_->text().isEmpty()));
    return;
  }
  showList(Shown::list, marketCardList(
                            this, plugins, [this](const MarketPlugin& plugin) { showMarketPluginDetailsSheet(this, plugin); },
                            false));
}

}  // namespace features::plugin_manager
