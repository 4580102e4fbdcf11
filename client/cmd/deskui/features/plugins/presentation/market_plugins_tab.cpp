/*
 * Shows the plugin market as a tab with an error banner, a notice, a search field and a list, in
 * an official and an experimental variant. The tab watches the state of plugin operations and its
 * variant's list of plugins, and swaps the list area between skeleton, failure, empty text and
 * cards. A card's action goes to PluginMarketFlows, which asks in a dialog and then starts the
 * operation through the notifier; an error comes back through the watched state as the banner. The
 * free functions for the field, the failure and empty views, the card list and the failure text
 * take what they need as arguments and hold no state of the tab.
 */
#include "features/plugins/presentation/market_plugins_tab.h"

#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"

#include "core/paging/paging_failure_text.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/state/consumer.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/async_value_shimmer.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/gpu_acceptance_audit_dialog.h"
#include "features/plugins/presentation/market_plugin_card.h"
#include "features/plugins/presentation/plugin_install_dialog.h"
#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_operation_notifier.h"
#include "features/plugins/presentation/plugin_status_badge.h"
#include "features/plugins/presentation/plugin_style.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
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

core::state::ProviderContainer* scopeOf(QWidget* context) { return core::state::findScope(context); }

PluginOperationNotifier* operationsOf(QWidget* context) {
  auto* container = scopeOf(context);
  return container == nullptr ? nullptr : &container->read(pluginOperationProvider.notifier());
}

// A confirmation of the market flows: text button cancel, then the confirming button; the
// dialog closes before onConfirm runs.
void confirmDialog(QWidget* context, const QString& title, QWidget* content, const QString& confirmLabel,
                   const char* variant, const QString& key, std::function<void()> onConfirm) {
  // Both button keys are derived from the dialog's key: "plugin_update_dialog" gives
  // "plugin_update_dialog_cancel" and "plugin_update_dialog_confirm". Renaming the dialog renames
  // its buttons too.
  auto* cancel = pmDialogButton(pmText(context, QStringLiteral("common.cancel"), QStringLiteral("取消")), "text",
                                key + QStringLiteral("_cancel"));
  auto* confirm = pmDialogButton(confirmLabel, variant, key + QStringLiteral("_confirm"));
  auto* dialog = openPluginDialog(context, title, content, {cancel, confirm}, false, key);
  core::widgets::setDialogActionRole(confirm, core::widgets::DialogActionRole::approve);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  // onConfirm is copied into the handler because this function returns while the dialog is still
  // open. It is called without a test, so callers must pass a callable function.
  QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog, onConfirm] {
    dialog->accept();
    onConfirm();
  });
  // Callers hide the content when they create it on the page. Qt keeps an explicitly hidden child
  // hidden when its parent is shown, so it has to be shown by name.
  content->show();
}

}  // namespace

// Opens the install dialog with two callbacks, one that fetches the plan for a device preference
// and one that starts the installation. Without a provider scope no dialog opens.
void PluginMarketFlows::install(QWidget* context, const MarketPlugin& plugin) {
  auto* container = scopeOf(context);
  if (container == nullptr) {
    return;
  }
  showPluginInstallDialog(
      context,
      [container, plugin](PluginDevicePreference preference) {
        return container->read(pluginOperationProvider.notifier()).getInstallPlan(plugin, preference);
      },
      [container, plugin](PluginDevicePreference preference, std::optional<PluginGPUInstallConfirmation> confirmation) {
        // The confirmation is optional and is passed on just as the dialog delivers it, with no
        // value when there is none.
        launchPluginOperation(container, container->read(pluginOperationProvider.notifier())
                                             .installMarketPluginWithConfirmation(plugin, preference, confirmation));
      },
      plugin);
}

// Builds the old and new version and, if there is one, the changelog as dialog content, then
// leaves the question to confirmDialog.
void PluginMarketFlows::update(QWidget* context, const MarketPlugin& plugin) {
  auto* content = new QWidget(context);
  // Hidden while it is still a child of the page, so it can't flash up there before the dialog
  // takes it; confirmDialog shows it again.
  content->hide();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  // With 1.0.0 installed and 1.1.0 offered, the two lines end in 1.0.0 and 1.1.0. If the installed
  // version is unknown, an empty string takes its place and the label remains.
  column->addWidget(core::widgets::pageLabel(pmText(context, QStringLiteral("plugin_manager.current_version_label"),
                                   QStringLiteral("当前版本: {version}"),
                                   {{QStringLiteral("version"), plugin.installedVersion.value_or(QString())}}),
                            TextRole::bodyMedium, content));
  column->addWidget(core::widgets::pageLabel(pmText(context, QStringLiteral("plugin_manager.new_version_label"), QStringLiteral("新版本: {version}"),
                                   {{QStringLiteral("version"), plugin.info.version}}),
                            TextRole::bodyMedium, content));
  if (plugin.changelog) {
    column->addSpacing(8);
    auto* heading = core::widgets::pageLabel(pmText(context, QStringLiteral("plugin_manager.changelog"), QStringLiteral("更新日志:")),
                            TextRole::labelLarge, content);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    column->addWidget(core::widgets::pageLabel(*plugin.changelog, TextRole::bodySmall, content, "secondary", true));
  }
  // Looked up before the dialog opens and tested in the handler. Without a scope the question
  // still appears, and confirming it just closes the dialog.
  auto* container = scopeOf(context);
  confirmDialog(context,
                pmText(context, QStringLiteral("plugin_manager.update_title"), QStringLiteral("更新 {name}"),
                       {{QStringLiteral("name"), plugin.info.name}}),
                content, pmText(context, QStringLiteral("plugin_manager.update"), QStringLiteral("更新")), "filled",
                QStringLiteral("plugin_update_dialog"), [container, plugin] {
                  // An update goes through the same notifier call as an installation without
                  // confirmation, with the market entry telling which plugin it is.
                  if (container != nullptr) {
                    launchPluginOperation(container,
                                          container->read(pluginOperationProvider.notifier()).installMarketPlugin(plugin));
                  }
                });
}

// The same pattern as update(), with a single wrapped label as the content. The files are removed
// only by the operation launched after confirmation.
void PluginMarketFlows::uninstall(QWidget* context, const MarketPlugin& plugin) {
  auto* content = core::widgets::pageLabel(pmText(context, QStringLiteral("plugin_manager.uninstall_message"),
                                 QStringLiteral("插件文件会从本机安装目录移除。")),
                          TextRole::bodyMedium, context, "secondary", true);
  content->hide();
  auto* container = scopeOf(context);
  confirmDialog(context,
                pmText(context, QStringLiteral("plugin_manager.uninstall_title"), QStringLiteral("卸载 {name}"),
                       {{QStringLiteral("name"), plugin.info.name}}),
                content, pmText(context, QStringLiteral("plugin_manager.uninstall"), QStringLiteral("卸载")), "tonal",
                QStringLiteral("plugin_uninstall_dialog"), [container, plugin] {
                  if (container != nullptr) {
                    launchPluginOperation(
                        container, container->read(pluginOperationProvider.notifier()).uninstallMarketPlugin(plugin));
                  }
                });
}

// Gives the audit dialog one function to list the records and one to revoke a record, so the
// dialog needs no access to the container. Does nothing without a scope.
void PluginMarketFlows::showGpuAudit(QWidget* context) {
  auto* container = scopeOf(context);
  if (container == nullptr) {
    return;
  }
  showPluginGPUAcceptanceAuditDialog(
      context, [container] { return container->read(pluginOperationProvider.notifier()).listGPUAcceptances(); },
      [container](PluginGPUAcceptanceAuditRecord record) {
        return container->read(pluginOperationProvider.notifier()).revokeGPUAcceptance(std::move(record));
      });
}

// The field's icon buttons are children of its own: they carry the names of what they do (the
// search mark and the clear button), in the table's language of the moment.
void nameFieldButtons(QLineEdit* field, const QWidget* context) {
  // Relies on the order in which marketSearchField adds its actions: index 0 is the search mark,
  // anything after it is the clear button. An action added ahead of the search mark would shift
  // the names.
  const auto actions = field->actions();
  for (int i = 0; i < actions.size(); ++i) {
    const QString name = i == 0 ? pmText(context, QStringLiteral("plugin_manager.market.search_hint"), QStringLiteral("搜索插件..."))
                                : pmText(context, QStringLiteral("common.clear"), QStringLiteral("清除"));
    // The search mark triggers nothing, so it gets an accessible name but no tool tip.
    actions[i]->setToolTip(i == 0 ? QString() : name);
    // An action is associated with the line edit itself as well as with its icon button. Without
    // the test against field, the loop would rename the whole input, last of all to the text for
    // clear.
    for (QObject* object : actions[i]->associatedObjects()) {
      if (auto* button = qobject_cast<QWidget*>(object); button != nullptr && button != field) button->setAccessibleName(name);
    }
  }
}

// scopeWord goes into the object name, so the official and experimental fields can be told apart.
// The field handles its own clearing and icon colours; what to do with the text is up to the
// caller.
QLineEdit* marketSearchField(QWidget* parent, const QString& scopeWord) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(core::debug::MCPDebugKeys::pluginMarketSearch(scopeWord));
  const QString hint = pmText(parent, QStringLiteral("plugin_manager.market.search_hint"), QStringLiteral("搜索插件..."));
  field->setPlaceholderText(hint);
  field->setAccessibleName(hint);
  field->setMinimumHeight(40);
  // Both actions start with an empty icon, because the icons are drawn in the theme's colour by
  // the callback below. The search action has to be added first for nameFieldButtons().
  auto* search = field->addAction(QIcon(), QLineEdit::LeadingPosition);
  auto* clear = field->addAction(QIcon(), QLineEdit::TrailingPosition);
  clear->setToolTip(pmText(parent, QStringLiteral("common.clear"), QStringLiteral("清除")));
  nameFieldButtons(field, parent);
  // The field starts empty, so there is nothing to clear yet; from then on textChanged shows or
  // hides the button.
  clear->setVisible(false);
  // clear() emits textChanged when there was text, which hides this button and also tells the tab
  // that the search has ended.
  QObject::connect(clear, &QAction::triggered, field, [field] { field->clear(); });
  QObject::connect(field, &QLineEdit::textChanged, field, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
  // Runs with the field as its subject and redraws both icons, as a drawn icon keeps its old
  // colour after a change of theme.
  core::theme::onThemeChange(field, [field, search, clear] {
    const QColor color = toQColor(ThemeContextX::scheme(field).onSurfaceVariant);
    search->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("search"), color, 18));
    clear->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("clear"), color, 18));
  });
  return field;
}

// Finds the buttons by object name anywhere below root, so it can be called again when the
// language table becomes available. The names must match those set in setupNotice(); a button that
// isn't found is passed over.
void nameMarketBarButtons(QWidget* root, const QString& scopeWord) {
  const QString audit = pmText(root, QStringLiteral("plugin_manager.gpu_audit.title"), QStringLiteral("GPU Runtime 接受记录"));
  for (auto* button : root->findChildren<QToolButton*>(QStringLiteral("plugin_gpu_acceptance_audit"))) {
    core::widgets::setPlainToolTip(button, audit);
    button->setAccessibleName(audit);
  }
  const QString refresh = pmText(root, QStringLiteral("common.refresh"), QStringLiteral("刷新"));
  for (auto* button : root->findChildren<QToolButton*>(core::debug::MCPDebugKeys::pluginMarketRefresh(scopeWord))) {
    core::widgets::setPlainToolTip(button, refresh);
    button->setAccessibleName(refresh);
  }
}

// Returns the box together with its retry button and connects nothing, so each caller decides what
// a retry does and which object names to set.
MarketFailureView marketFailureView(QWidget* context, const QString& text, bool wide) {
  auto* box = new QWidget(context);
  box->setAccessibleName(text);
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  column->addWidget(core::widgets::pageIcon(QStringLiteral("error_outline"), 64,
                           [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }, box),
                    0, Qt::AlignHCenter);
  // The wide form wraps the text within 560 pixels, which suits long messages such as a list of
  // plugin ids. The other form keeps the text on one line.
  if (wide) {
    auto* label = core::widgets::pageLabel(text, TextRole::titleMedium, box, nullptr, true);
    label->setAlignment(Qt::AlignCenter);
    label->setMaximumWidth(560);
    column->addWidget(label, 0, Qt::AlignHCenter);
    column->addSpacing(16);
  } else {
    column->addWidget(core::widgets::pageLabel(text, TextRole::titleMedium, box), 0, Qt::AlignHCenter);
  }
  auto* retry = core::widgets::pageButton(pmText(context, QStringLiteral("common.retry"), QStringLiteral("重试")), "elevated", box);
  column->addWidget(retry, 0, Qt::AlignHCenter);
  column->addStretch(1);
  // The caller has yet to put the box in place, so the focus is requested on the next turn of the
  // event loop. With the button as the timer's context, the call is dropped if the button is
  // destroyed before then.
  QTimer::singleShot(0, retry, [retry] { retry->setFocus(); });
  return {box, retry};
}

// The search flag only chooses the wording: no match for what was typed, or no plugins at all.
QWidget* marketEmptyView(QWidget* context, bool searching) {
  const QString title =
      searching ? pmText(context, QStringLiteral("plugin_manager.market.no_match"), QStringLiteral("未找到匹配的插件"))
                : pmText(context, QStringLiteral("plugin_manager.market.empty"), QStringLiteral("暂无可用插件"));
  return core::widgets::EmptyState::search(title, std::nullopt, context);
}

// Builds a fresh scroll area with one card per plugin. The cards keep a pointer to context for
// their dialogs, so context must outlive the list; the tab passes itself.
QWidget* marketCardList(QWidget* context, const QList<MarketPlugin>& plugins,
                        const std::function<void(const MarketPlugin&)>& open, bool officialNames) {
  const auto [scroll, holder, column] = pmScrolledColumn(context, QMargins(0, 0, 0, 16), 12);
  for (const auto& plugin : plugins) {
    auto* card = new MarketPluginCard(
        plugin, [context, plugin] { PluginMarketFlows::install(context, plugin); },
        [context, plugin] { PluginMarketFlows::uninstall(context, plugin); },
        [context, plugin] { PluginMarketFlows::update(context, plugin); }, [open, plugin] { open(plugin); }, holder);
    if (officialNames) {
      card->setObjectName(core::debug::MCPDebugKeys::pluginMarketV1OfficialCard(plugin.info.pluginId));
    }
    column->addWidget(card);
  }
  // Takes the remaining height, so a short list stays at the top instead of spreading its cards
  // out.
  column->addStretch(1);
  // Hands the filled holder to the scroll area, which owns it from here on.
  scroll->setWidget(holder);
  return scroll;
}

// An exception_ptr can't be inspected directly, so the failure is rethrown and sorted by catch
// clauses. A paging failure has its own text in both views, a catalogue failure only in the
// official view; everything else, and a null pointer, ends in the general message.
QString marketFailureText(const QWidget* context, MarketPluginView view, const std::exception_ptr& failure) {
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const core::paging::PagingFailure& e) {
      return core::paging::pagingFailureText(context, e);
    } catch (...) {
    }
  }
  // Reached when the failure was not a paging one. The same exception_ptr may be rethrown again,
  // so this second look needs no copy.
  if (view == MarketPluginView::v1Official && failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const V1OfficialPluginCatalogException& e) {
      // The ids found in the exception are joined into the message: "a" and "b" appear as "a, b"
      // in place of {plugins}.
      return pmText(context, QStringLiteral("plugin_manager.market.v1_official_invalid"),
                    QStringLiteral("官方插件目录不完整或身份不一致：{plugins}。请刷新或检查 Node Agent 市场服务。"),
                    {{QStringLiteral("plugins"), catalogueProblemIds(e).join(QStringLiteral(", "))}});
    } catch (...) {
    }
  }
  return pmText(context, QStringLiteral("plugin_manager.market.load_failed"), QStringLiteral("加载失败"));
}

// The order of the calls is the order on screen: banner, notice, search, list. Banner and list are
// empty layouts at first, so updateView() can change their content without disturbing the rest.
MarketPluginsTab::MarketPluginsTab(MarketPluginView view, PluginNavigation navigation, QWidget* parent)
    : ConsumerWidget(parent), view_(view), navigation_(std::move(navigation)) {
  setObjectName(view == MarketPluginView::v1Official ? QStringLiteral("plugin_market_v1_official_view")
                                                      : QStringLiteral("plugin_market_experimental_view"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::none);
  column->setSpacing(Spacing::lg);
  bannerSlot_ = new QVBoxLayout;
  column->addLayout(bannerSlot_);
  setupNotice(column);
  setupSearch(column);
  listSlot_ = new QVBoxLayout;
  // The stretch gives the list all the height the other parts leave over.
  column->addLayout(listSlot_, 1);
}

// Builds the coloured bar with the notice and the audit and refresh buttons. The box and its label
// are kept in members because attachedToScope() writes their texts again.
void MarketPluginsTab::setupNotice(QVBoxLayout* column) {
  const bool official = view_ == MarketPluginView::v1Official;
  auto* box = new RoundedBox(
      [](const QWidget* w) { return BoxColors{toQColor(ThemeContextX::scheme(w).tertiaryContainer), {}}; },
      12, this);
  const QString text =
      official ? pmText(this, QStringLiteral("plugin_manager.market.v1_official_notice"),
                        QStringLiteral("V1 官方支持 Text Embedding E5-small 与 Rerank Qwen3-0.6B，可在此安装、更新或卸载。"))
               : pmText(this, QStringLiteral("plugin_manager.market.experimental_notice"),
                        QStringLiteral("第三方插件市场属于实验能力，不纳入 V1 默认承诺；安装前请确认来源、权限和本地数据访问范围。"));
  box->setObjectName(official ? QStringLiteral("plugin_market_v1_official_notice")
                              : QStringLiteral("plugin_market_experimental_notice"));
  // Before the name: naming makes the accessible object, and the role must be known by then.
  core::widgets::setAccessibleRole(box, QAccessible::StaticText);
  box->setAccessibleName(text);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Spacing::lgPlus, Spacing::mdPlus, Spacing::md, Spacing::mdPlus);
  row->setSpacing(Spacing::mdPlus);
  row->addWidget(core::widgets::pageIcon(official ? QStringLiteral("verified") : QStringLiteral("science"), 20,
                        [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onTertiaryContainer); }, box));
  noticeBox_ = box;
  auto* label = core::widgets::pageLabel(text, TextRole::bodySmall, box, nullptr, true);
  notice_ = label;
  colorLabel(label, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onTertiaryContainer); });
  row->addWidget(label, 1);
  const auto onTertiary = [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onTertiaryContainer); };
  auto* audit = core::widgets::pageIconButton(QStringLiteral("policy"),
                             pmText(this, QStringLiteral("plugin_manager.gpu_audit.title"), QStringLiteral("GPU Runtime 接受记录")),
                             box, onTertiary, 20);
  // nameMarketBarButtons() looks up this button, and the refresh button below, by these object
  // names.
  audit->setObjectName(QStringLiteral("plugin_gpu_acceptance_audit"));
  // The tab is the context, so the scope is looked up at the click and not while the tab is being
  // built.
  connect(audit, &QToolButton::clicked, this, [this] { PluginMarketFlows::showGpuAudit(this); });
  row->addWidget(audit);
  auto* refresh =
      core::widgets::pageIconButton(QStringLiteral("refresh"), pmText(this, QStringLiteral("common.refresh"), QStringLiteral("刷新")), box,
                   onTertiary, 20);
  refresh->setObjectName(
      core::debug::MCPDebugKeys::pluginMarketRefresh(official ? QStringLiteral("official") : QStringLiteral("experimental")));
  connect(refresh, &QToolButton::clicked, this, [this] { refreshMarket(); });
  row->addWidget(refresh);
  column->addWidget(box);
}

void MarketPluginsTab::setupSearch(QVBoxLayout* column) {
  const bool official = view_ == MarketPluginView::v1Official;
  search_ = marketSearchField(this, official ? QStringLiteral("official") : QStringLiteral("experimental"));
  // Official search works on the list already loaded, so the text is only stored. Experimental
  // search also writes it to the search provider.
  connect(search_, &QLineEdit::textChanged, this, [this, official](const QString& text) {
    searchText_ = text;
    if (!official) {
      if (auto* container = scope()) {
        container->read(marketPluginSearchProvider.notifier()).setState(text);
      }
    }
    // Needed above all by the official view, where typing changes no watched provider and would
    // otherwise not lead to a new filter pass.
    scheduleUpdate();
  });
  column->addWidget(search_);
}

// Replaces the texts set by the constructor without remaking any widget, so typed search text is
// kept. Notice, bar buttons, placeholder and the field's own buttons are all covered; a new text
// in the setup methods needs its counterpart here.
void MarketPluginsTab::attachedToScope() {
  // Built before it had a scope (tabs are built, then placed): the texts of the table now.
  const bool official = view_ == MarketPluginView::v1Official;
  const QString text =
      official ? pmText(this, QStringLiteral("plugin_manager.market.v1_official_notice"),
                        QStringLiteral("V1 官方支持 Text Embedding E5-small 与 Rerank Qwen3-0.6B，可在此安装、更新或卸载。"))
               : pmText(this, QStringLiteral("plugin_manager.market.experimental_notice"),
                        QStringLiteral("第三方插件市场属于实验能力，不纳入 V1 默认承诺；安装前请确认来源、权限和本地数据访问范围。"));
  core::widgets::setPlainText(notice_, text);
  noticeBox_->setAccessibleName(text);
  nameMarketBarButtons(this, official ? QStringLiteral("official") : QStringLiteral("experimental"));
  const QString hint = pmText(this, QStringLiteral("plugin_manager.market.search_hint"), QStringLiteral("搜索插件..."));
  search_->setPlaceholderText(hint);
  search_->setAccessibleName(hint);
  nameFieldButtons(search_, this);
}

// Serves both the refresh button and the retry button of the failure view. Each variant
// invalidates two providers, the second being the one that updateView() watches.
void MarketPluginsTab::refreshMarket() {
  auto* container = scope();
  if (container == nullptr) {
    return;
  }
  if (view_ == MarketPluginView::v1Official) {
    container->invalidate(marketPluginCatalogProvider);
    container->invalidate(v1OfficialMarketPluginsProvider);
  } else {
    container->invalidate(marketPluginsProvider);
    container->invalidate(experimentalMarketPluginsProvider);
  }
}

// Sets shown_ together with the widget it describes. updateView() trusts shown_ when it decides to
// keep the current content, so the list area should be changed through this method.
void MarketPluginsTab::showList(Shown shown, QWidget* content) {
  shown_ = shown;
  replaceShown(listSlot_, list_, content);
}

void MarketPluginsTab::renderBanner(const std::optional<QString>& error, bool canRetry) {
  // Keeps the banner if text, retry flag and presence are all unchanged. The last comparison
  // reads: no error and no banner, or an error and a banner.
  if (error == bannerError_ && canRetry == bannerRetry_ && (banner_ != nullptr) == error.has_value()) {
    return;
  }
  bannerError_ = error;
  bannerRetry_ = canRetry;
  if (banner_ != nullptr) {
    // Deletion is deferred, so the old banner is hidden now and can't stand beside the new one.
    // Deferring also lets a click handler of the banner finish if its button led to this call.
    banner_->hide();
    banner_->deleteLater();
    banner_ = nullptr;
  }
  if (!error) {
    return;
  }
  // The banner's buttons use the container found here. Retry launches the last operation again,
  // and dismissing clears the error in the notifier, whose state updateView() watches.
  auto* container = scope();
  banner_ = new PluginOperationErrorBanner(
      *error, canRetry,
      [container] {
        if (container != nullptr) {
          launchPluginOperation(container, container->read(pluginOperationProvider.notifier()).retryLastOperation());
        }
      },
      [container] {
        if (container != nullptr) {
          container->read(pluginOperationProvider.notifier()).clearError();
        }
      },
      this);
  bannerSlot_->addWidget(banner_);
}

// An official plugin opens in a dialog over the tab, with the same three flows its card uses. In
// the experimental view the tab navigates to the market path instead, or does nothing if no push
// function was supplied.
void MarketPluginsTab::openPlugin(const MarketPlugin& plugin) {
  if (view_ == MarketPluginView::v1Official) {
    showMarketPluginDetailsDialog(
        this, [this, plugin] { PluginMarketFlows::install(this, plugin); },
        [this, plugin] { PluginMarketFlows::uninstall(this, plugin); },
        [this, plugin] { PluginMarketFlows::update(this, plugin); }, plugin);
  } else if (navigation_.push) {
    navigation_.push(QString::fromLatin1(kPluginMarketPath));
  }
}

// The operation state is handled before the list, because the list part returns early in several
// places and the banner must be up to date in each of them.
void MarketPluginsTab::updateView() {
  const auto operation = watch(pluginOperationProvider);
  renderBanner(operation.error, operation.canRetry);
  // While an operation runs nothing here takes keyboard focus.
  excludeFromFocus(this, operation.isLoading);
  const bool official = view_ == MarketPluginView::v1Official;
  const auto value = watch(official ? v1OfficialMarketPluginsProvider : experimentalMarketPluginsProvider);
  const auto kind = asyncKindOf(value);
  if (kind == AsyncKind::loading) {
    // The skeleton appears only when no list has been loaded. During a refresh loaded_ still has
    // its value and the old cards stay visible; after a failure it has been reset, so a retry
    // shows the skeleton.
    if (shown_ != Shown::loading && !loaded_) {
      showList(Shown::loading,
               core::widgets::buildShimmerSkeleton([] { return new core::widgets::ShimmerListTile(40, 160, 240); }, 5,
                                                   core::widgets::SkeletonFit::scroll));
    }
    return;
  }
  if (kind == AsyncKind::error) {
    const QString text = marketFailureText(this, view_, value.error()->exception);
    // The same failure with the same text keeps its view, and with it the retry button and its
    // focus.
    if (shown_ == Shown::failure && text == failureText_) {
      return;
    }
    failureText_ = text;
    // Forgetting the list here is what lets the next loading state replace the failure with the
    // skeleton.
    loaded_.reset();
    const auto failure = marketFailureView(this, text, true);
    failure.box->setObjectName(official ? QStringLiteral("plugin_market_v1_official_error") : QString());
    failure.retry->setObjectName(QStringLiteral("plugin_market_retry"));
    connect(failure.retry, &QPushButton::clicked, this, [this] { refreshMarket(); });
    showList(Shown::failure, failure.box);
    return;
  }
  const auto plugins = value.requireValue();
  // Only the official list is filtered here; the experimental one is shown as its provider
  // delivers it.
  const auto filtered = official ? filterOfficialPlugins(plugins, searchText_) : plugins;
  // The search text is compared as well as the results. With an empty catalogue, typing "x" leaves
  // the filtered list empty as before, yet the message must change from no plugins to no match.
  if ((shown_ == Shown::list || shown_ == Shown::empty) && loaded_ == plugins && filtered == shownPlugins_ &&
      shownSearch_ == searchText_) {
    return;
  }
  // Remembers exactly what is about to be shown, for the comparison above on the next update.
  loaded_ = plugins;
  shownPlugins_ = filtered;
  shownSearch_ = searchText_;
  if (filtered.isEmpty()) {
    showList(Shown::empty, marketEmptyView(this, !searchText_.isEmpty()));
    return;
  }
  // Cards get their per-plugin object names only in the official view. The callback captures the
  // tab, which is also the parent the list is built under.
  showList(Shown::list, marketCardList(this, filtered, [this](const MarketPlugin& plugin) { openPlugin(plugin); }, official));
}

}  // namespace features::plugin_manager
