/*
 * Shows the settings of one plugin, picked by id from the installed list, and the instance tab
 * with its run status and device selector. Both widgets react to watched providers in updateView.
 * The page builds its content once per worker type, hides it while the plugin is missing, and
 * hands changed records to the open content through setPlugin. In the tab, a choice goes from the
 * selector to the operation notifier, and its effect comes back through the watched store and the
 * operation's loading flag.
 */
#include "features/plugins/presentation/plugin_settings_page.h"

#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/data/hardware_monitoring_service_client.h"
#include "features/plugins/presentation/hardware_monitor_card.h"
#include "features/plugins/presentation/installed_plugins_tab.h"
#include "features/plugins/presentation/model_management_tab.h"
#include "features/plugins/presentation/model_tabs.h"
#include "features/plugins/presentation/pages/settings/plugin_settings_pages.h"
#include "features/plugins/presentation/plugin_manager_page.h"
#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_runtime_store.h"
#include "features/plugins/presentation/plugin_operation_notifier.h"
#include "features/plugins/presentation/plugin_runtime_selector.h"
#include "features/plugins/presentation/plugin_status_badge.h"
#include "features/plugins/presentation/plugin_style.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTabBar>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// Serves as the text of the identity label and as the key by which setPlugin tells whether that
// label must change.
QString identityLine(const InstalledPlugin& plugin) {
  return plugin.info.pluginId + QStringLiteral(" · v") + plugin.info.version;
}

}  // namespace

PluginInstanceTab::PluginInstanceTab(InstalledPlugin plugin, PluginNavigation navigation, QWidget* parent)
    : ConsumerWidget(parent), plugin_(std::move(plugin)), navigation_(std::move(navigation)) {
  setObjectName(QStringLiteral("plugin_instance_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 12);
  card_ = new RoundedBox(
      [](const QWidget* w) {
        const auto& s = ThemeContextX::scheme(w);
        return BoxColors{toQColor(s.surfaceContainerLow), toQColor(s.outlineVariant)};
      },
      14, holder);
  auto* inner = new QVBoxLayout(card_);
  inner->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  inner->setSpacing(Spacing::mdPlus);
  auto* head = new QHBoxLayout;
  name_ = core::widgets::pageLabel(plugin_.info.name, TextRole::titleSmall, card_);
  head->addWidget(name_, 1);
  statusBadge_ = new PluginStatusBadge(plugin_.status, card_);
  head->addWidget(statusBadge_);
  inner->addLayout(head);
  identity_ = core::widgets::pageLabel(identityLine(plugin_), TextRole::bodySmall, card_, "secondary");
  inner->addWidget(identity_);
  // An empty layout that keeps the selector's place in the card; updateView fills it once there is
  // a status to construct the selector from.
  selectorSlot_ = new QVBoxLayout;
  selectorSlot_->setContentsMargins(Insets::none);
  inner->addLayout(selectorSlot_);
  // Shown with the first run state.
  card_->hide();
  column->addWidget(card_);
  // A null provider means this worker type has no hardware monitoring. monitor_ then stays null,
  // which is what updateView tests before it dereferences the same lookup.
  if (hardwareMonitoringClientProviderFor(plugin_.info.workerType) != nullptr) {
    // Made without a client; updateView sets it from the watched provider.
    monitor_ = new HardwareMonitorCard(nullptr, holder);
    monitor_->setExpanded(true);
    column->addWidget(monitor_);
  }
  column->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll);
}

// Expects a record of the same worker type, since the monitor was chosen for the type given to the
// constructor. The page keeps to this by building new content when the type changes. The
// comparisons must come before plugin_ is overwritten.
void PluginInstanceTab::setPlugin(const InstalledPlugin& plugin) {
  if (plugin.info.name != plugin_.info.name) core::widgets::setPlainText(name_, plugin.info.name);
  if (identityLine(plugin) != identityLine(plugin_)) core::widgets::setPlainText(identity_, identityLine(plugin));
  plugin_ = plugin;
  // shown_ is an optional inside an optional: the outer one is empty before the first result, the
  // inner one when the result held no status. In both cases the badge follows the installed
  // record; otherwise the runtime status owns it.
  if (!shown_ || !shown_->has_value()) statusBadge_->setStatus(plugin_.status);
}

void PluginInstanceTab::updateView() {
  if (monitor_ != nullptr) {
    monitor_->setClient(watch(*hardwareMonitoringClientProviderFor(plugin_.info.workerType)));
  }
  const auto value = watch(pluginRuntimeStatusByWorkerTypeProvider(plugin_.info.workerType));
  // The store's status once it holds one: a preference chosen shows at once, the stored one after.
  const auto stored = watch(pluginRuntimeStoreProvider(plugin_.info.workerType));
  // Loading or a failure leaves the card as it was: hidden before the first result, showing the
  // last one afterwards.
  if (asyncKindOf(value) != AsyncKind::data) {
    return;
  }
  const auto runtime = shownRuntimeStatus(stored, value.requireValue());
  const bool loading = watch(pluginOperationProvider).isLoading;
  // The outer check on shown_ matters for a first result without a status. It has to pass this
  // point so that the card is shown, though there is nothing to put in a selector.
  if (shown_ && *shown_ == runtime && loading == loading_) {
    return;
  }
  shown_ = runtime;
  loading_ = loading;
  statusBadge_->setStatus(runtime ? runtime->status : plugin_.status);
  card_->show();
  if (selector_ == nullptr && runtime) {
    // Made once; its callbacks read the status it shows when they run.
    selector_ = new PluginRuntimeSelector(
        plugin_.info.pluginId, *runtime, !loading,
        [this](PluginDevicePreference preference) {
          if (auto* container = scope()) {
            // The run status passed on is the one the selector shows at the time of the click, and
            // it decides whether the worker is restarted with the new preference.
            launchPluginOperation(container, container->read(pluginOperationProvider.notifier())
                                                 .chooseDevicePreference(plugin_.info.pluginId, preference,
                                                                         selector_->status().status));
          }
        },
        [this] {
          // A copy, because status() returns a reference into the selector and a later setStatus
          // would overwrite it.
          const auto status = selector_->status();
          repairPluginRuntime(this, plugin_, status, navigation_);
        },
        card_);
    selectorSlot_->addWidget(selector_);
  } else if (selector_ != nullptr) {
    // Without a status the selector keeps its last one and is hidden below, so it can come back
    // without being made again.
    if (runtime) {
      selector_->setStatus(*runtime);
    }
    selector_->setActionsEnabled(!loading);
    selector_->setVisible(runtime.has_value());
  }
}

PluginSettingsPage::PluginSettingsPage(QString pluginId, core::router::Router* router, QWidget* parent)
    : ConsumerWidget(parent), pluginId_(std::move(pluginId)), navigation_(PluginNavigation::of(router)) {
  setObjectName(QStringLiteral("plugin_settings_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  // The stopped status is a placeholder; the badge stays hidden until the plugin is found and its
  // live status is known.
  badge_ = new PluginStatusBadge(PluginRunStatus::stopped, this);
  badge_->hide();
  // The call also fills title_, so the text format can be set only after it. The id serves as the
  // title until a record supplies the name.
  topBar_ = pluginTopBar(this, pluginId_, navigation_.back, {badge_}, &title_);
  // The plugin's name comes from the node agent.
  title_->setTextFormat(Qt::PlainText);
  column->addWidget(topBar_);
  body_ = new QVBoxLayout;
  column->addLayout(body_, 1);
}

void PluginSettingsPage::updateView() {
  const auto value = watch(installedPluginsProvider);
  if (asyncKindOf(value) != AsyncKind::data) {
    return;
  }
  std::optional<InstalledPlugin> found;
  // The loop runs to the end, so if an id appeared twice the last record would be used.
  for (const auto& plugin : value.requireValue()) {
    if (plugin.info.pluginId == pluginId_) {
      found = plugin;
    }
  }
  if (found) {
    // Done before the early return below, because the live status can change while the installed
    // record stays equal.
    const auto live = watch(pluginLiveRunStatusProvider({found->info.workerType, found->status}));
    badge_->setStatus(live);
    badge_->show();
  }
  QWidget* const page = found ? content_ : empty_;
  // On the first run with no such plugin, found and plugin_ are both empty and so equal; the null
  // page is what lets the empty state get built. isHidden() reports an explicit hide, so a page
  // inside a window not yet shown still counts as in place.
  if (found == plugin_ && page != nullptr && !page->isHidden()) {
    return;
  }
  plugin_ = found;
  if (!found) {
    // The page's content stays, hidden, for the plugin to come back to.
    if (content_ != nullptr) content_->hide();
    // A plugin page with its own app bar had hidden this one, and the empty state needs it for the
    // title and the way back.
    topBar_->show();
    core::widgets::setPlainText(title_, pluginId_);
    if (empty_ == nullptr) {
      empty_ = new core::widgets::EmptyState(
          QStringLiteral("extension_off"),
          pmText(this, QStringLiteral("plugin_manager.settings.not_installed"), QStringLiteral("该插件未安装或已被卸载")), {},
          nullptr, this);
      body_->addWidget(empty_);
    }
    empty_->show();
    return;
  }
  if (empty_ != nullptr) empty_->hide();
  // contentType_ outlives an uninstall along with the hidden content, so a plugin that returns
  // with the same worker type gets its old page back.
  if (content_ != nullptr && contentType_ == found->info.workerType) {
    // A new record of the same plugin (a new version, another name) is shown on the open page.
    core::widgets::setPlainText(title_, found->info.name);
    if (frame_ != nullptr) {
      frame_->setPlugin(*found);
    } else if (auto* instance = qobject_cast<PluginInstanceTab*>(tabs_->currentContent())) {
      instance->setPlugin(*found);
    }
    topBar_->setVisible(frame_ == nullptr);
    content_->show();
    return;
  }
  if (content_ != nullptr) {
    // Another kind of worker brings another page: a change of what the page holds.
    content_->hide();
    // Deleted from the event loop, as a signal from inside this content may still be running.
    // tabs_ and frame_ are the content itself or belong to it, so they must be cleared together
    // with content_.
    content_->deleteLater();
    content_ = nullptr;
    tabs_ = nullptr;
    frame_ = nullptr;
  }
  // Shown before build() because the previous content may have hidden it; build() hides it again
  // for a plugin page with its own bar.
  topBar_->show();
  build(*found);
}

// Expects content_ and frame_ to be null on entry. It leaves frame_ null for the generic tab view,
// and updateView takes that as the sign to keep the shared top bar and to reach the instance tab
// through tabs_.
void PluginSettingsPage::build(const InstalledPlugin& plugin) {
  core::widgets::setPlainText(title_, plugin.info.name);
  contentType_ = plugin.info.workerType;
  if (auto* frame = pluginSettingsPageFor(plugin, navigation_, this)) {
    // The plugin's own page carries its own app bar.
    topBar_->hide();
    frame_ = frame;
    tabs_ = frame->tabs();
    content_ = frame;
    body_->addWidget(frame);
    return;
  }
  tabs_ = new core::widgets::LazyTabView(this);
  content_ = tabs_;
  // A tab made later shows the latest record of the plugin.
  const auto copy = plugin;
  // plugin_ is empty while the plugin is missing from the list, and the record given to build() is
  // used then.
  const auto latest = [this, copy] { return plugin_.value_or(copy); };
  if (plugin.info.workerType == WorkerType::WORKER_TYPE_ANALYSIS) {
    tabs_->addTab(pmText(this, QStringLiteral("plugin_manager.analysis.model_tab"), QStringLiteral("Model")),
                  [latest] { return new ModelManagementTab(latest()); });
  } else {
    tabs_->addTab(pmText(this, QStringLiteral("common.model"), QStringLiteral("模型")),
                  [latest] { return pluginModelTabFor(latest()); });
  }
  tabs_->addTab(pmText(this, QStringLiteral("common.instance"), QStringLiteral("实例")),
                [latest, navigation = navigation_] { return new PluginInstanceTab(latest(), navigation); });
  // Captures the view itself and not this->tabs_, which may be null or name a newer view while
  // this one still waits for its deletion.
  core::theme::onThemeChange(tabs_, [tabs = tabs_] {
    const QColor c = toQColor(ThemeContextX::scheme(tabs).onSurfaceVariant);
    // The icons go by position: index 0 is the model tab and 1 the instance tab, as added above,
    // so a tab inserted before them would shift the icons.
    tabs->tabBar()->setTabIcon(0, core::theme::MaterialIcons::icon(QStringLiteral("model_training"), c, 18));
    tabs->tabBar()->setTabIcon(1, core::theme::MaterialIcons::icon(QStringLiteral("monitor_heart"), c, 18));
  });
  body_->addWidget(tabs_);
}

}  // namespace features::plugin_manager
