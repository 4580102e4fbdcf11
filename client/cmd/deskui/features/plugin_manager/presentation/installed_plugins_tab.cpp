/*
 * Shows the installed plugins as a column of cards and passes the user's actions on them to the
 * plugin operation notifier. The tab watches the list of plugins and swaps its content between
 * cards, an empty notice, a failure notice and a loading skeleton. Each card watches its own live
 * and runtime status and rebuilds itself. Card and tab both compare what arrives with what they
 * last drew, so a repeated notification leaves the widgets alone. A control button changes nothing
 * on its card directly: it launches an operation through the scope's container, and the card
 * follows when a watched provider changes.
 */
#include "features/plugin_manager/presentation/installed_plugins_tab.h"

#include "core/widgets/accessible_role.h"
#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/theme/theme_context.h"
#include "core/widgets/async_value_shimmer.h"
#include "core/widgets/shimmer_loading.h"
#include "features/plugin_manager/presentation/plugin_install_dialog.h"
#include "features/plugin_manager/presentation/plugin_manager_providers.h"
#include "features/plugin_manager/presentation/plugin_operation_notifier.h"
#include "features/plugin_manager/presentation/plugin_runtime_selector.h"
#include "features/plugin_manager/presentation/plugin_status_badge.h"
#include "features/plugin_manager/presentation/plugin_style.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace features::plugin_manager {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Decides what activate() does with a card: open the settings page or say that there is nothing to
// configure. A worker type that is not listed counts as having no page, so a new type with a page
// has to be added here.
bool hasPluginSettingsPage(WorkerType workerType) {
  switch (workerType) {
    case WorkerType::WORKER_TYPE_IMAGE_OCR:
    case WorkerType::WORKER_TYPE_ANALYSIS:
    case WorkerType::WORKER_TYPE_TEXT_EMBEDDING:
    case WorkerType::WORKER_TYPE_IMAGE_EMBEDDING:
    case WorkerType::WORKER_TYPE_ASR:
    case WorkerType::WORKER_TYPE_TTS:
    case WorkerType::WORKER_TYPE_TRANSLATION:
    case WorkerType::WORKER_TYPE_DIARIZATION:
    case WorkerType::WORKER_TYPE_RERANK:
      return true;
    default:
      return false;
  }
}

// listedPlugin_ copies the argument and shownPlugin_ then takes it by move, so listedPlugin_ has
// to be initialised first. The order of the members in the class decides that, not the order
// written here. The content layout stays empty until updateView() runs.
InstalledPluginCard::InstalledPluginCard(InstalledPlugin plugin, PluginNavigation navigation, QWidget* parent)
    : ConsumerWidget(parent),
      listedPlugin_(plugin),
      shownPlugin_(std::move(plugin)),
      navigation_(std::move(navigation)) {
  setObjectName(QStringLiteral("plugin_installed_card_") + listedPlugin_.info.pluginId);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // The whole card opens the plugin: one button to assistive technology.
  core::widgets::setAccessibleRole(this, QAccessible::Button);
  setAccessibleName(listedPlugin_.info.name);
  // Makes Qt repaint the card when the pointer enters or leaves, which paintEvent() needs for its
  // hover fill.
  setAttribute(Qt::WA_Hover);
  content_ = new QVBoxLayout(this);
  content_->setContentsMargins(16, 16, 16, 14);
  content_->setSpacing(10);
}

// The runtime status, once there is one, wins over the status in the list. Badge, buttons and the
// running flag all go by this method, so they agree with each other.
PluginRunStatus InstalledPluginCard::effectiveStatus() const {
  return runtime_ ? runtime_->status : shownPlugin_.status;
}

// Works out what the card should show from three watched values and rebuilds only if that differs
// from what is on screen.
void InstalledPluginCard::updateView() {
  // The keys come from listedPlugin_, which these methods leave as it was given, so each call
  // watches the same providers. shownPlugin_ would not do, as its status moves with the live
  // value.
  const auto live = watch(pluginLiveRunStatusProvider({listedPlugin_.info.workerType, listedPlugin_.status}));
  const auto runtimeValue = watch(pluginRuntimeStatusProvider(listedPlugin_.info.pluginId));
  const bool loading = watch(pluginOperationProvider).isLoading;
  // Starts from the listed plugin each time. If the list said stopped and the live status is
  // running, a copy with the running status is shown; when the live status goes back, so does the
  // card.
  InstalledPlugin shown = live != listedPlugin_.status ? listedPlugin_.copyWith(live) : listedPlugin_;
  std::optional<PluginRuntimeStatus> runtime;
  // Without a value, runtime stays empty: the card then has no runtime selector and goes by the
  // listed or live status.
  if (const auto value = runtimeValue.valueOrNone()) {
    runtime = *value;
  }
  // shownPlugin_ is filled by the constructor, so the first call could find nothing changed and
  // leave the card blank. built_ makes sure that the first call gets through.
  if (built_ && shown == shownPlugin_ && runtime == runtime_ && loading == operationLoading_) {
    return;
  }
  shownPlugin_ = std::move(shown);
  runtime_ = std::move(runtime);
  operationLoading_ = loading;
  rebuild();
}

// Makes the content anew from shownPlugin_, runtime_ and operationLoading_, which updateView()
// sets just before.
void InstalledPluginCard::rebuild() {
  built_ = true;
  clearLayout(content_);
  // Both pointers refer to widgets of the content just cleared. The list of controls is emptied as
  // well, because the setup methods only append to it.
  selector_ = nullptr;
  badge_ = nullptr;
  controls_.clear();
  setupHeader(content_);
  auto* description = pmLabel(shownPlugin_.info.description, TextRole::bodyMedium, this, "secondary", true);
  // Limits the wrapped description to two lines and a little room: with a line spacing of 20 px
  // that is 20 * 2 + 4 = 44 px.
  description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 4);
  content_->addWidget(description);
  setupRuntime(content_);
  setupFooter(content_);
}

void InstalledPluginCard::setupHeader(QVBoxLayout* column) {
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  row->addWidget(categoryBadge(shownPlugin_.info.category, this));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(8);
  auto* name = pmLabel(shownPlugin_.info.name, TextRole::titleMedium, this);
  // Changes a copy of the label's font, so the size and family from the text role are kept and
  // only the weight differs.
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  nameRow->addWidget(name);
  if (shownPlugin_.updateAvailable) {
    nameRow->addWidget(new PluginChip(
        pmText(this, QStringLiteral("plugin_manager.update_available"), QStringLiteral("可更新")),
        [](const QWidget* w) {
          const auto& v = ThemeContextX::statusVisual(w);
          return PluginChip::Colors{toQColor(v.warningText), toQColor(v.warningBackground), QColor()};
        },
        this, 10));
  }
  nameRow->addStretch(1);
  texts->addLayout(nameRow);
  texts->addWidget(pmLabel(QStringLiteral("v") + shownPlugin_.info.version, TextRole::bodySmall, this, "secondary"));
  row->addLayout(texts, 1);
  // Takes effectiveStatus() and not shownPlugin_.status, so the badge follows the runtime status
  // when there is one.
  badge_ = new PluginStatusBadge(effectiveStatus(), this);
  row->addWidget(badge_, 0, Qt::AlignTop);
  column->addLayout(row);
}

// Adds the device selector and, if the runtime reports one, its last error. Without a runtime
// status it adds nothing.
void InstalledPluginCard::setupRuntime(QVBoxLayout* column) {
  if (!runtime_) {
    return;
  }
  // The closure below keeps this value as it is now. That is enough, because a change of status
  // makes updateView() rebuild the card, closures included.
  const bool running = isRunning(effectiveStatus());
  const QString pluginId = shownPlugin_.info.pluginId;
  // May be null. The selector is built all the same, but choosing a device then does nothing.
  auto* container = scope();
  // The third argument is false while an operation is loading, so the selector is told when a
  // change should wait.
  selector_ = new PluginRuntimeSelector(
      pluginId, *runtime_, !operationLoading_,
      [container, pluginId, running](PluginDevicePreference preference) {
        if (container != nullptr) {
          launchPluginOperation(container, container->read(pluginOperationProvider.notifier())
                                               .setDevicePreference(pluginId, preference, running));
        }
      },
      [this] { repairRuntime(); }, this);
  column->addWidget(selector_);
  if (runtime_->errorMessage) {
    auto* box = new RoundedBox(
        [](const QWidget* w) { return BoxColors{toQColor(ThemeContextX::scheme(w).errorContainer), {}}; },
        8, this);
    box->setObjectName(QStringLiteral("plugin_runtime_last_error"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 8, 10, 8);
    auto* text = pmLabel(pmText(this, QStringLiteral("plugin_manager.runtime.last_error"), QStringLiteral("最近错误：{message}"),
                                {{QStringLiteral("message"), *runtime_->errorMessage}}),
                         TextRole::bodySmall, box, nullptr, true);
    colorLabel(text, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onErrorContainer); });
    layout->addWidget(text);
    column->addWidget(box);
  }
}

void InstalledPluginCard::setupFooter(QVBoxLayout* column) {
  auto* row = new QHBoxLayout;
  row->setSpacing(6);
  // mid() stops at the end of the list, so a plugin with two tags shows both and one with five
  // shows the first three.
  for (const auto& tag : shownPlugin_.info.tags.mid(0, 3)) {
    row->addWidget(new PluginChip(tag, neutralChipPalette(), this));
  }
  row->addStretch(1);
  addControls(row);
  column->addLayout(row);
}

// Makes one icon button and records its tooltip in controls_, in the order of the calls. The
// object name uses the last part of the key: "plugin_manager.restart" for a plugin with the id
// "abc" gives "plugin_control_restart_abc".
QToolButton* InstalledPluginCard::controlButton(const QString& icon, const QString& key, const QString& fallback,
                                                std::function<QColor(const QWidget*)> color,
                                                std::function<void()> action) {
  const QString tip = pmText(this, key, fallback);
  auto* button = pmIconButton(icon, tip, this, std::move(color), 20);
  button->setObjectName(QStringLiteral("plugin_control_") + key.section(QLatin1Char('.'), -1) + QLatin1Char('_') +
                        shownPlugin_.info.pluginId);
  connect(button, &QToolButton::clicked, this, [action] { action(); });
  controls_ << tip;
  return button;
}

// Fills the right end of the footer. The order is fixed: rollback, restart, then one last place
// for start, stop or a spinner.
void InstalledPluginCard::addControls(QHBoxLayout* row) {
  // The flag comes from the one operation provider, which is watched without a plugin id. While an
  // operation is loading, every card therefore shows a spinner in place of its buttons.
  if (operationLoading_) {
    row->addWidget(new PluginSpinner(20, this, 2));
    controls_ << QStringLiteral("progress");
    return;
  }
  const auto buttons = controlButtonsFor(effectiveStatus());
  auto* container = scope();
  const QString pluginId = shownPlugin_.info.pluginId;
  const bool running = isRunning(effectiveStatus());
  const WorkerType workerType = shownPlugin_.info.workerType;
  // Looks the notifier up at the time of the click, not when the button is made.
  auto notifier = [container]() -> PluginOperationNotifier& {
    return container->read(pluginOperationProvider.notifier());
  };
  // The lambda above only stores the pointer. Leaving here keeps it from being called with a null
  // one, and the card then has no buttons.
  if (container == nullptr) {
    return;
  }
  // The handlers capture by copy, since they run long after this method and its local variables
  // are gone.
  if (buttons.rollback) {
    row->addWidget(controlButton(QStringLiteral("restore"), QStringLiteral("plugin_manager.rollback"),
                                 QStringLiteral("回滚"), {}, [=] {
                                   launchPluginOperation(container,
                                                         notifier().rollbackPlugin(pluginId, running, workerType));
                                 }));
  }
  if (buttons.restart) {
    row->addWidget(controlButton(QStringLiteral("refresh"), QStringLiteral("plugin_manager.restart"),
                                 QStringLiteral("重启"), {},
                                 [=] { launchPluginOperation(container, notifier().restartPlugin(pluginId)); }));
  }
  using Last = PluginControlButtons::Last;
  // At most one of the three is added, and another value of last leaves the place empty.
  if (buttons.last == Last::start) {
    row->addWidget(controlButton(
        QStringLiteral("play_arrow"), QStringLiteral("plugin_manager.start"), QStringLiteral("启动"),
        [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).success); },
        [=] { launchPluginOperation(container, notifier().startPlugin(pluginId)); }));
  } else if (buttons.last == Last::stop) {
    row->addWidget(controlButton(
        QStringLiteral("stop"), QStringLiteral("plugin_manager.stop"), QStringLiteral("停止"),
        [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); },
        [=] { launchPluginOperation(container, notifier().stopPlugin(pluginId)); }));
  } else if (buttons.last == Last::progress) {
    // This spinner stands for the plugin's own status, not for a loading operation; rollback and
    // restart may still be next to it.
    row->addWidget(new PluginSpinner(20, this, 2));
    controls_ << QStringLiteral("progress");
  }
}

QStringList InstalledPluginCard::controls() const { return controls_; }

// Picks the repair from the reason the runtime gives for its selection. The three routes are to
// switch the device preference, to offer an install through a dialog, or to go to the GPU
// environment page. The first two need a scope and do nothing without one; the third needs only
// the navigation callback.
void repairPluginRuntime(QWidget* context, const InstalledPlugin& plugin, const PluginRuntimeStatus& runtime,
                         bool running, const PluginNavigation& navigation) {
  auto* container = core::state::findScope(context);
  switch (repairRouteFor(runtime.runtimeSelectionReason)) {
    case PluginRepairRoute::switchToAutomatic:
      if (container != nullptr) {
        launchPluginOperation(container, container->read(pluginOperationProvider.notifier())
                                             .setDevicePreference(plugin.info.pluginId,
                                                                  PluginDevicePreference::automatic, running));
      }
      return;
    case PluginRepairRoute::installGpuRuntime: {
      if (container == nullptr) {
        return;
      }
      // The closures below keep their own copy of this entry, so they do not rely on the plugin
      // reference, which may end before the dialog does.
      const MarketPlugin entry = repairMarketEntry(plugin);
      // The first callback fetches an install plan for a chosen preference, and the second starts
      // the install with that preference and the confirmation, if any. The dialog opens with the
      // GPU preferred, as this route is about the GPU runtime.
      showPluginInstallDialog(
          context,
          [container, entry](PluginDevicePreference preference) {
            return container->read(pluginOperationProvider.notifier()).getInstallPlan(entry, preference);
          },
          [container, entry](PluginDevicePreference preference, std::optional<PluginGPUInstallConfirmation> c) {
            launchPluginOperation(container, container->read(pluginOperationProvider.notifier())
                                                 .installMarketPluginWithConfirmation(entry, preference, c));
          },
          entry, PluginDevicePreference::gpuPreferred);
      return;
    }
    case PluginRepairRoute::openGpuEnvironment:
      // navigation.go may be empty, and calling an empty std::function throws.
      if (navigation.go) {
        navigation.go(QString::fromLatin1(kGpuEnvironmentPath));
      }
      return;
  }
}

// Hands over shownPlugin_ and the effective status, so the repair works from the same state as the
// card on screen.
void InstalledPluginCard::repairRuntime() {
  if (runtime_) {
    repairPluginRuntime(this, shownPlugin_, *runtime_, isRunning(effectiveStatus()), navigation_);
  }
}

void InstalledPluginCard::activate() {
  // A type with a settings page never reaches the notice below, even when no push callback was
  // given; the card then does nothing.
  if (hasPluginSettingsPage(shownPlugin_.info.workerType)) {
    if (navigation_.push) {
      navigation_.push(pluginSettingsLocation(shownPlugin_.info.pluginId));
    }
    return;
  }
  if (auto* container = scope()) {
    container->read(core::feedback::appFeedbackProvider.notifier())
        .info(pmText(this, QStringLiteral("plugin_manager.no_config"), QStringLiteral("该插件暂无可配置项")));
  }
}

void InstalledPluginCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = ThemeContextX::scheme(this);
  QColor fill = toQColor(s.surfaceContainerLow);
  if (underMouse()) {
    fill = toQColor(s.surfaceContainer);
  }
  // Focus shows as a thicker line in the primary colour, so keyboard users can see which card
  // Enter or Space will open.
  const QColor border = hasFocus() ? toQColor(s.primary) : toQColor(s.outlineVariant);
  p.setPen(QPen(border, hasFocus() ? 2 : 1));
  p.setBrush(fill);
  // The inset of 1 px fits the 2 px focus line, which reaches 1 px to each side of its path: on a
  // card 200 px wide the path runs from 1 to 199 and the line stays within 0 to 200.
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
}

void InstalledPluginCard::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that was pressed even if the pointer has left it. The test
  // of the position lets the user press, move off the card and let go without opening it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    activate();
  }
  ConsumerWidget::mouseReleaseEvent(event);
}

void InstalledPluginCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    // The event ends here, so a parent widget does not act on the same key as well.
    activate();
    return;
  }
  ConsumerWidget::keyPressEvent(event);
}

// Sets up an empty layout only. updateView() chooses the first content once the provider is
// watched.
InstalledPluginsTab::InstalledPluginsTab(std::function<void()> onOpenOfficialMarket, PluginNavigation navigation,
                                         QWidget* parent)
    : ConsumerWidget(parent), onOpenOfficialMarket_(std::move(onOpenOfficialMarket)), navigation_(std::move(navigation)) {
  setObjectName(QStringLiteral("plugin_installed_tab"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
}

// The list and the runtime statuses come from separate providers, so both are dropped: the whole
// family, not just the plugins now listed.
void InstalledPluginsTab::refresh() {
  if (auto* container = scope()) {
    container->invalidate(installedPluginsProvider);
    container->invalidateFamily(pluginRuntimeStatusProvider.id());
  }
}

// Changes the recorded state and the content together. updateView() and cards() trust shown_ to
// describe content_, so content should not be replaced by another way.
void InstalledPluginsTab::show(Shown state, QWidget* content) {
  shown_ = state;
  replaceShown(layout_, content_, content);
}

namespace {

// Stacks the items in the middle, with equal stretches above and below. They arrive as children of
// the tab and are moved into the box, so they are deleted with it when the content changes.
QWidget* centred(QWidget* parent, const QList<QWidget*>& items) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  for (auto* item : items) {
    item->setParent(box);
    column->addWidget(item, 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
  return box;
}

}  // namespace

// Turns the watched value into one of four contents. Each branch first checks whether its content
// is already up and then leaves it alone.
void InstalledPluginsTab::updateView() {
  const auto value = watch(installedPluginsProvider);
  const auto kind = asyncKindOf(value);
  if (kind == AsyncKind::data) {
    const auto plugins = value.requireValue();
    // An equal list keeps the present cards, and with them the scroll position and the focus.
    // After a failure or the skeleton, shown_ has another value and the list is drawn even if it
    // is the same.
    if (shown_ == Shown::list || shown_ == Shown::empty) {
      if (listed_ == plugins) {
        return;
      }
    }
    // Kept in the order received, not in the order shown, because the next value is compared with
    // it before sorting. The same plugins in another order thus count as a change.
    listed_ = plugins;
    if (plugins.isEmpty()) {
      auto* icon = pmIcon(QStringLiteral("extension_off"), 64,
                          [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }, this);
      auto* title = pmLabel(pmText(this, QStringLiteral("plugin_manager.installed_empty"), QStringLiteral("暂无已安装插件")),
                            TextRole::titleMedium, this);
      auto* go = pmButton(pmText(this, QStringLiteral("plugin_manager.go_v1_official_market"),
                                 QStringLiteral("前往 V1 官方插件")),
                          "text", this);
      go->setObjectName(QStringLiteral("plugin_installed_go_official"));
      connect(go, &QPushButton::clicked, this, [this] {
        // The callback is optional; without one the button is there but does nothing.
        if (onOpenOfficialMarket_) {
          onOpenOfficialMarket_();
        }
      });
      show(Shown::empty, centred(this, {icon, title, go}));
      return;
    }
    const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 12);
    for (const auto& plugin : sortInstalledPlugins(plugins)) {
      // A card is given its plugin once, here, so a change in the list makes new cards instead of
      // updating the old ones.
      column->addWidget(new InstalledPluginCard(plugin, navigation_, holder));
    }
    // Takes up the spare height, so that a few cards stay at the top instead of spreading out.
    column->addStretch(1);
    scroll->setWidget(holder);
    show(Shown::list, scroll);
    return;
  }
  if (kind == AsyncKind::error) {
    const QString message = core::services::publicErrorMessage(value.error()->exception);
    // Another failure with the same message leaves the notice as it is; a different message builds
    // a new one.
    if (shown_ == Shown::failure && failure_ == message) {
      return;
    }
    failure_ = message;
    // The cards are about to go, so the list that stood for them is dropped too.
    listed_.reset();
    auto* icon = pmIcon(QStringLiteral("error_outline"), 64,
                        [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }, this);
    auto* title = pmLabel(pmText(this, QStringLiteral("plugin_manager.market.load_failed"), QStringLiteral("加载失败")),
                          TextRole::titleMedium, this);
    auto* detail = pmLabel(message, TextRole::bodySmall, this, "muted", true);
    detail->setAlignment(Qt::AlignCenter);
    detail->setMaximumWidth(520);
    auto* retry = pmButton(pmText(this, QStringLiteral("common.retry"), QStringLiteral("重试")), "elevated", this);
    retry->setObjectName(QStringLiteral("plugin_installed_retry"));
    // Asks for the list again and leaves the runtime statuses alone, unlike refresh().
    connect(retry, &QPushButton::clicked, this, [this] {
      if (auto* container = scope()) {
        container->invalidate(installedPluginsProvider);
      }
    });
    show(Shown::failure, centred(this, {icon, title, detail, retry}));
    return;
  }
  // Left alone if it is already up, so repeated loading notifications do not start the skeleton
  // over.
  if (shown_ != Shown::loading) {
    listed_.reset();
    auto* skeleton = core::widgets::buildShimmerSkeleton([] { return new core::widgets::ShimmerCardTile(132); }, 3);
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(skeleton);
    column->addStretch(1);
    show(Shown::loading, box);
  }
}

QList<InstalledPluginCard*> InstalledPluginsTab::cards() const {
  QList<InstalledPluginCard*> result;
  // Searches only when the list is up; in the other states the result is empty.
  if (content_ != nullptr && shown_ == Shown::list) {
    result = content_->findChildren<InstalledPluginCard*>();
  }
  return result;
}

}  // namespace features::plugin_manager
