/*
 * Shows the installed plugins as cards and turns clicks and keys into plugin operations. The tab
 * watches the list provider, picks the view for its state and syncs the cards by plugin id, so a
 * card outlives a reload and is just handed its new record. Each card folds its own watched values
 * into shownPlugin_, runtime_ and operationLoading_, and fills its widgets from those fields. The
 * button handlers read the same fields when they run and pass the work to the operation notifier;
 * they change no widget themselves. The setup methods have to run before showPlugin, which writes
 * to the widgets they make.
 */
#include "features/plugins/presentation/installed_plugins_tab.h"

#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/async_value_shimmer.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/plugin_install_dialog.h"
#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_runtime_store.h"
#include "features/plugins/presentation/plugin_operation_notifier.h"
#include "features/plugins/presentation/plugin_runtime_selector.h"
#include "features/plugins/presentation/plugin_status_badge.h"
#include "features/plugins/presentation/plugin_style.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Decides whether activate() opens a settings page or shows the "nothing to configure" notice. A
// worker type not named here falls to the default, so a new type with a page has to be added to
// the cases.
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

// The parameter is copied into listedPlugin_ and then moved into shownPlugin_. Members are
// initialised in the order the class declares them, so listedPlugin_ must stay declared first; the
// other way round it would copy a moved-from value. For the same reason the body reads the
// members, not the parameter.
InstalledPluginCard::InstalledPluginCard(InstalledPlugin plugin, PluginNavigation navigation, QWidget* parent)
    : ConsumerWidget(parent),
      listedPlugin_(plugin),
      shownPlugin_(std::move(plugin)),
      navigation_(std::move(navigation)) {
  setObjectName(QStringLiteral("plugin_installed_card_") + listedPlugin_.info.pluginId);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  // The whole card opens the plugin: one button to assistive technology, pressable there too.
  core::widgets::setAccessiblePress(this, [this] { activate(); });
  setAccessibleName(listedPlugin_.info.name);
  // Makes Qt repaint the card when the pointer enters or leaves, which paintEvent needs because it
  // picks the fill by underMouse().
  setAttribute(Qt::WA_Hover);
  auto* content = new QVBoxLayout(this);
  content->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::lgPlus);
  content->setSpacing(Spacing::mdPlus);
  setupHeader(content);
  description_ = core::widgets::pageLabel(QString(), TextRole::bodyMedium, this, "secondary", true);
  // Room for two lines of the current font plus 4 pixels: with a line spacing of 20 the limit is
  // 44. A longer description wraps but shows no further lines.
  description_->setMaximumHeight(description_->fontMetrics().lineSpacing() * 2 + 4);
  content->addWidget(description_);
  setupRuntime(content);
  setupFooter(content);
  // Fills the card from the list's record at once. runtime_ is still empty here, so the badge and
  // buttons follow the record's own status until updateView runs.
  showPlugin();
}

InstalledPluginCard::~InstalledPluginCard() = default;

// Only listedPlugin_ changes here. shownPlugin_ keeps the old record until updateView compares the
// two, so plugin() can lag behind for a moment. An equal record schedules nothing.
void InstalledPluginCard::setPlugin(const InstalledPlugin& plugin) {
  if (plugin == listedPlugin_) {
    return;
  }
  listedPlugin_ = plugin;
  scheduleUpdate();
}

// The runtime status outranks the one in the plugin record. The badge, the control buttons and the
// handlers that need a run state ask here, so they agree with each other.
PluginRunStatus InstalledPluginCard::effectiveStatus() const {
  return runtime_ ? runtime_->status : shownPlugin_.status;
}

void InstalledPluginCard::updateView() {
  const auto live = watch(pluginLiveRunStatusProvider({listedPlugin_.info.workerType, listedPlugin_.status}));
  const auto runtimeValue = watch(pluginRuntimeStatusProvider(listedPlugin_.info.pluginId));
  // The store's status once it holds one: a preference chosen shows at once, the stored one after.
  const auto stored = watch(pluginRuntimeStoreProvider(listedPlugin_.info.workerType));
  const bool loading = watch(pluginOperationProvider).isLoading;
  // The live status goes into the shown copy only. listedPlugin_ must keep the listed status,
  // because that status is part of the argument of the live status provider above.
  InstalledPlugin shown = live != listedPlugin_.status ? listedPlugin_.copyWith(live) : listedPlugin_;
  std::optional<PluginRuntimeStatus> read;
  // Without a value, read stays empty and the choice below rests on the stored status.
  if (const auto value = runtimeValue.valueOrNone()) {
    read = *value;
  }
  const std::optional<PluginRuntimeStatus> runtime = shownRuntimeStatus(stored, read);
  // built_ lets the first pass through even when the values equal what the constructor has shown;
  // after that, a pass that changes nothing touches no widget.
  if (built_ && shown == shownPlugin_ && runtime == runtime_ && loading == operationLoading_) {
    return;
  }
  // Worked out before the fields are overwritten, since it compares the new values with the old
  // ones. A new description alone gives false: showPlugin runs and the runtime part is left as it
  // is.
  const bool runtimeChanged = !built_ || runtime != runtime_ || loading != operationLoading_ ||
                              isRunning(shown.status) != isRunning(shownPlugin_.status);
  built_ = true;
  shownPlugin_ = std::move(shown);
  runtime_ = std::move(runtime);
  operationLoading_ = loading;
  // Comes after the three assignments, because the badge and the buttons are set from runtime_ and
  // operationLoading_ as well as from the plugin.
  showPlugin();
  if (runtimeChanged) {
    showRuntime();
  }
}

// The labels start empty and get their texts in showPlugin. The category badge is made with its
// real category, and shownCategory_ remembers it so that the first showPlugin finds no difference
// and keeps the badge.
void InstalledPluginCard::setupHeader(QVBoxLayout* column) {
  headerRow_ = new QHBoxLayout;
  headerRow_->setSpacing(Spacing::lg);
  shownCategory_ = shownPlugin_.info.category;
  category_ = categoryBadge(shownCategory_, this);
  headerRow_->addWidget(category_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(Spacing::md);
  name_ = core::widgets::pageLabel(QString(), TextRole::titleMedium, this);
  QFont bold = name_->font();
  bold.setBold(true);
  name_->setFont(bold);
  nameRow->addWidget(name_);
  updateChip_ = new PluginChip(
      pmText(this, QStringLiteral("plugin_manager.update_available"), QStringLiteral("可更新")),
      [](const QWidget* w) {
        const auto& v = ThemeContextX::statusVisual(w);
        return PluginChip::Colors{toQColor(v.warningText), toQColor(v.warningBackground), QColor()};
      },
      this, 10);
  nameRow->addWidget(updateChip_);
  nameRow->addStretch(1);
  texts->addLayout(nameRow);
  version_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, this, "secondary");
  texts->addWidget(version_);
  headerRow_->addLayout(texts, 1);
  badge_ = new PluginStatusBadge(effectiveStatus(), this);
  headerRow_->addWidget(badge_, 0, Qt::AlignTop);
  column->addLayout(headerRow_);
}

// Reserves the place between description and footer for the runtime selector, which is made only
// when a status first arrives. The error box is added after that slot, so it stays below the
// selector however late the selector comes.
void InstalledPluginCard::setupRuntime(QVBoxLayout* column) {
  selectorSlot_ = new QVBoxLayout;
  selectorSlot_->setContentsMargins(Insets::none);
  column->addLayout(selectorSlot_);
  auto* box = new RoundedBox(
      [](const QWidget* w) { return BoxColors{toQColor(ThemeContextX::scheme(w).errorContainer), {}}; }, 8, this);
  box->setObjectName(QStringLiteral("plugin_runtime_last_error"));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
  lastErrorText_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, box, nullptr, true);
  colorLabel(lastErrorText_, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onErrorContainer); });
  layout->addWidget(lastErrorText_);
  lastError_ = box;
  lastError_->hide();
  column->addWidget(lastError_);
}

// Tags sit on the left, and the stretch after them pushes the controls to the right edge.
void InstalledPluginCard::setupFooter(QVBoxLayout* column) {
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::sm);
  auto* tags = new QHBoxLayout;
  tags->setContentsMargins(Insets::none);
  tags->setSpacing(Spacing::sm);
  row->addLayout(tags);
  tags_ = std::make_unique<core::widgets::KeyedRowList<PluginChip>>(tags);
  row->addStretch(1);
  // Made once; the run state shows the ones that apply, in this order.
  rollback_ = controlButton(QStringLiteral("restore"), QStringLiteral("plugin_manager.rollback"), QStringLiteral("回滚"),
                            {}, [this] {
                              // Read at the click, not at set-up, so the rollback is told whether
                              // the plugin is running now.
                              const bool running = isRunning(effectiveStatus());
                              const QString id = shownPlugin_.info.pluginId;
                              const WorkerType type = shownPlugin_.info.workerType;
                              // With no scope the click does nothing; the other three control
                              // buttons follow the same rule.
                              if (auto* container = scope()) {
                                launchPluginOperation(container, container->read(pluginOperationProvider.notifier())
                                                                     .rollbackPlugin(id, running, type));
                              }
                            });
  restart_ = controlButton(QStringLiteral("refresh"), QStringLiteral("plugin_manager.restart"), QStringLiteral("重启"), {},
                           [this] {
                             if (auto* container = scope()) {
                               launchPluginOperation(container, container->read(pluginOperationProvider.notifier())
                                                                    .restartPlugin(shownPlugin_.info.pluginId));
                             }
                           });
  start_ = controlButton(
      QStringLiteral("play_arrow"), QStringLiteral("plugin_manager.start"), QStringLiteral("启动"),
      [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).success); },
      [this] {
        if (auto* container = scope()) {
          launchPluginOperation(container,
                                container->read(pluginOperationProvider.notifier()).startPlugin(shownPlugin_.info.pluginId));
        }
      });
  stop_ = controlButton(
      QStringLiteral("stop"), QStringLiteral("plugin_manager.stop"), QStringLiteral("停止"),
      [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); },
      [this] {
        if (auto* container = scope()) {
          launchPluginOperation(container,
                                container->read(pluginOperationProvider.notifier()).stopPlugin(shownPlugin_.info.pluginId));
        }
      });
  busy_ = new PluginSpinner(20, this, 2);
  // The casts give the list a single element type, as tool buttons and the spinner differ. All
  // five start hidden, and showControls then shows those that apply.
  for (QWidget* control : {static_cast<QWidget*>(rollback_), static_cast<QWidget*>(restart_),
                           static_cast<QWidget*>(start_), static_cast<QWidget*>(stop_), static_cast<QWidget*>(busy_)}) {
    control->hide();
    row->addWidget(control);
  }
  column->addLayout(row);
}

// Writes shownPlugin_ into the existing widgets. It runs at the end of the constructor and again
// whenever updateView finds a change, so it must work with and without a runtime status.
void InstalledPluginCard::showPlugin() {
  const auto& info = shownPlugin_.info;
  if (info.category != shownCategory_) {
    shownCategory_ = info.category;
    auto* next = categoryBadge(shownCategory_, this);
    headerRow_->replaceWidget(category_, next);
    // deleteLater frees the old badge only once control is back in the event loop; hiding it now
    // keeps it from being drawn together with the new one until then.
    category_->hide();
    category_->deleteLater();  // update-in-place-ok: a badge without focus, made again only when the category changes
    category_ = next;
  }
  setAccessibleName(info.name);
  core::widgets::setPlainText(name_, info.name);
  updateChip_->setVisible(shownPlugin_.updateAvailable);
  core::widgets::setPlainText(version_, QStringLiteral("v") + info.version);
  core::widgets::setPlainText(description_, info.description);
  badge_->setStatus(effectiveStatus());
  // At most the first three tags are shown, each keyed by its own text. With tags a, b, c, d the
  // chips are a, b, c; if a is dropped, b and c stay and d is added. The update step is empty
  // because the same key means the same text.
  tags_->sync(
      info.tags.mid(0, 3), [](const QString& tag) { return tag; },
      [this](const QString& tag) { return new PluginChip(tag, neutralChipPalette(), this); },
      [](PluginChip&, const QString&) {});
  showControls();
}

// Sets the error box and the device selector from runtime_. The selector is made at the first
// status and from then on hidden, not deleted, when the status goes, so a status that returns
// finds the same widget.
void InstalledPluginCard::showRuntime() {
  if (runtime_ && runtime_->errorMessage) {
    core::widgets::setPlainText(lastErrorText_, pmText(this, QStringLiteral("plugin_manager.runtime.last_error"),
                                   QStringLiteral("最近错误：{message}"),
                                   {{QStringLiteral("message"), *runtime_->errorMessage}}));
  }
  // The text is replaced only when there is a message; without one the old text stays in the
  // hidden box.
  lastError_->setVisible(runtime_ && runtime_->errorMessage);
  if (selector_ != nullptr) {
    // Without a status the selector keeps its last one, which is not seen because it is hidden
    // below.
    if (runtime_) {
      selector_->setStatus(*runtime_);
    }
    selector_->setActionsEnabled(!operationLoading_);
    selector_->setVisible(runtime_.has_value());
    return;
  }
  if (!runtime_) {
    return;
  }
  // Made once; its callbacks read the card's state when they run.
  selector_ = new PluginRuntimeSelector(
      shownPlugin_.info.pluginId, *runtime_, !operationLoading_,
      [this](PluginDevicePreference preference) {
        if (auto* container = scope()) {
          launchPluginOperation(container, container->read(pluginOperationProvider.notifier())
                                               .chooseDevicePreference(shownPlugin_.info.pluginId, preference,
                                                                       effectiveStatus()));
        }
      },
      [this] { repairRuntime(); }, this);
  selectorSlot_->addWidget(selector_);
}

// Makes one footer button. The object name takes the last part of the text key:
// "plugin_manager.rollback" for the plugin id "ocr" gives "plugin_control_rollback_ocr". It reads
// shownPlugin_, so that has to be set before the footer is built.
QToolButton* InstalledPluginCard::controlButton(const QString& icon, const QString& key, const QString& fallback,
                                                std::function<QColor(const QWidget*)> color,
                                                std::function<void()> action) {
  const QString tip = pmText(this, key, fallback);
  auto* button = core::widgets::pageIconButton(icon, tip, this, std::move(color), 20);
  button->setObjectName(QStringLiteral("plugin_control_") + key.section(QLatin1Char('.'), -1) + QLatin1Char('_') +
                        shownPlugin_.info.pluginId);
  connect(button, &QToolButton::clicked, this, [action] { action(); });
  return button;
}

// While an operation loads, all four buttons are hidden and only the spinner shows, so controls_
// is just "progress". When the status itself asks for progress, start and stop are hidden and the
// spinner shows, but rollback and restart still follow their own flags. Start and stop cannot show
// together, as both depend on the single value of last.
void InstalledPluginCard::showControls() {
  using Last = PluginControlButtons::Last;
  const auto buttons = controlButtonsFor(effectiveStatus());
  const bool busy = operationLoading_ || buttons.last == Last::progress;
  rollback_->setVisible(!operationLoading_ && buttons.rollback);
  restart_->setVisible(!operationLoading_ && buttons.restart);
  start_->setVisible(!operationLoading_ && buttons.last == Last::start);
  stop_->setVisible(!operationLoading_ && buttons.last == Last::stop);
  busy_->setVisible(busy);
  controls_.clear();
  for (QToolButton* button : {rollback_, restart_, start_, stop_}) {
    // isHidden() reports the button's own state. isVisible() would be false for every button while
    // the card or a parent is not on screen, and the list would come out empty.
    if (!button->isHidden()) {
      controls_ << button->accessibleName();
    }
  }
  if (busy) {
    controls_ << QStringLiteral("progress");
  }
}

QStringList InstalledPluginCard::controls() const { return controls_; }

// Takes all it needs as arguments, so a caller need not be a card. The first two routes do nothing
// without a scope around context; the third needs only navigation.
void repairPluginRuntime(QWidget* context, const InstalledPlugin& plugin, const PluginRuntimeStatus& runtime,
                         const PluginNavigation& navigation) {
  auto* container = core::state::findScope(context);
  switch (repairRouteFor(runtime.runtimeSelectionReason)) {
    case PluginRepairRoute::switchToAutomatic:
      if (container != nullptr) {
        launchPluginOperation(container, container->read(pluginOperationProvider.notifier())
                                             .chooseDevicePreference(plugin.info.pluginId,
                                                                     PluginDevicePreference::automatic, runtime.status));
      }
      return;
    case PluginRepairRoute::installGpuRuntime: {
      if (container == nullptr) {
        return;
      }
      // Made once and copied into both callbacks, so they hold no reference to plugin, which
      // belongs to the caller.
      const MarketPlugin entry = repairMarketEntry(plugin);
      showPluginInstallDialog(
          context,
          [container, entry](PluginDevicePreference preference) {
            return container->read(pluginOperationProvider.notifier()).getInstallPlan(entry, preference);
          },
          [container, entry](PluginDevicePreference preference, std::optional<PluginGPUInstallConfirmation> c) {
            // The confirmation is optional and is passed on as it comes, empty or not.
            launchPluginOperation(container, container->read(pluginOperationProvider.notifier())
                                                 .installMarketPluginWithConfirmation(entry, preference, c));
          },
          entry, PluginDevicePreference::gpuPreferred);
      return;
    }
    case PluginRepairRoute::openGpuEnvironment:
      // Calling an empty std::function throws, so it is checked first; without it this route does
      // nothing.
      if (navigation.go) {
        navigation.go(QString::fromLatin1(kGpuEnvironmentPath));
      }
      return;
  }
}

void InstalledPluginCard::repairRuntime() {
  if (runtime_) {
    repairPluginRuntime(this, shownPlugin_, *runtime_, navigation_);
  }
}

// The common end of a click, a key press and an accessible press. A plugin with a settings page
// but no push function does nothing: the return stands outside the inner check, so the notice is
// kept for plugins without a page.
void InstalledPluginCard::activate() {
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
  const QColor border = hasFocus() ? toQColor(s.primary) : toQColor(s.outlineVariant);
  p.setPen(QPen(border, hasFocus() ? 2 : 1));
  p.setBrush(fill);
  // The path is drawn 1 pixel inside the edge because half of the pen's width falls outside it. On
  // a card 100 wide it runs from 1 to 99, and the 2 pixel focus border then reaches exactly 0 and
  // 100.
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
}

// Qt sends the release to the widget that took the press, even when the pointer has left it. The
// position check lets the user cancel by dragging off the card before letting go.
void InstalledPluginCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    activate();
  }
  ConsumerWidget::mouseReleaseEvent(event);
}

// The handled keys stop here. Others go to the base class, which leaves them to the parent
// widgets.
void InstalledPluginCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    activate();
    return;
  }
  ConsumerWidget::keyPressEvent(event);
}

// Makes only an empty layout; updateView adds each view when it first needs it.
InstalledPluginsTab::InstalledPluginsTab(std::function<void()> onOpenOfficialMarket, PluginNavigation navigation,
                                         QWidget* parent)
    : ConsumerWidget(parent), onOpenOfficialMarket_(std::move(onOpenOfficialMarket)), navigation_(std::move(navigation)) {
  setObjectName(QStringLiteral("plugin_installed_tab"));
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(Insets::none);
}

InstalledPluginsTab::~InstalledPluginsTab() = default;

// Both are dropped because a card ranks its runtime status above the listed one. With only the
// list reloaded, a card could go on showing the earlier runtime status.
void InstalledPluginsTab::refresh() {
  if (auto* container = scope()) {
    container->invalidate(installedPluginsProvider);
    container->invalidateFamily(pluginRuntimeStatusProvider.id());
  }
}

// Hides the other views before it shows the new one, so that two never share the layout. Views not
// made yet are null and are skipped; content itself must not be null.
void InstalledPluginsTab::show(Shown state, QWidget* content) {
  shown_ = state;
  for (QWidget* view : {empty_, failure_, loading_, static_cast<QWidget*>(list_)}) {
    if (view != nullptr && view != content) {
      view->hide();
    }
  }
  content->show();
}

namespace {

// Moves the items into a new box, which owns them from then on, with equal stretches above and
// below. The caller still has to add the box to a layout.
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

QWidget* InstalledPluginsTab::emptyView() {
  if (empty_ == nullptr) {
    auto* icon = core::widgets::pageIcon(QStringLiteral("extension_off"), 64,
                        [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }, this);
    auto* title = core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.installed_empty"), QStringLiteral("暂无已安装插件")),
                          TextRole::titleMedium, this);
    auto* go = core::widgets::pageButton(pmText(this, QStringLiteral("plugin_manager.go_v1_official_market"),
                               QStringLiteral("前往 V1 官方插件")),
                        "text", this);
    go->setObjectName(QStringLiteral("plugin_installed_go_official"));
    connect(go, &QPushButton::clicked, this, [this] {
      if (onOpenOfficialMarket_) {
        onOpenOfficialMarket_();
      }
    });
    empty_ = centred(this, {icon, title, go});
    layout_->addWidget(empty_);
  }
  return empty_;
}

// The widgets are made once, but the message is set on every call, so a second failure with
// another text reuses the same view.
QWidget* InstalledPluginsTab::failureView(const QString& message) {
  if (failure_ == nullptr) {
    auto* icon = core::widgets::pageIcon(QStringLiteral("error_outline"), 64,
                        [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }, this);
    auto* title = core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.market.load_failed"), QStringLiteral("加载失败")),
                          TextRole::titleMedium, this);
    failureDetail_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, this, "muted", true);
    failureDetail_->setAlignment(Qt::AlignCenter);
    failureDetail_->setMaximumWidth(520);
    auto* retry = core::widgets::pageButton(pmText(this, QStringLiteral("common.retry"), QStringLiteral("重试")), "elevated", this);
    retry->setObjectName(QStringLiteral("plugin_installed_retry"));
    connect(retry, &QPushButton::clicked, this, [this] {
      if (auto* container = scope()) {
        container->invalidate(installedPluginsProvider);
      }
    });
    failure_ = centred(this, {icon, title, failureDetail_, retry});
    layout_->addWidget(failure_);
  }
  core::widgets::setPlainText(failureDetail_, message);
  return failure_;
}

QWidget* InstalledPluginsTab::loadingView() {
  if (loading_ == nullptr) {
    auto* skeleton = core::widgets::buildShimmerSkeleton([] { return new core::widgets::ShimmerCardTile(132); }, 3);
    loading_ = new QWidget(this);
    auto* column = new QVBoxLayout(loading_);
    column->setContentsMargins(Insets::all(Spacing::xl));
    column->addWidget(skeleton);
    column->addStretch(1);
    layout_->addWidget(loading_);
  }
  return loading_;
}

// Creates list_ and cards_ together, so cards_ is null until this has run once. The cards get a
// layout of their own, apart from the stretch below it, which keeps a short list at the top
// instead of spreading it out.
QWidget* InstalledPluginsTab::listView() {
  if (list_ == nullptr) {
    const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 12);
    auto* rows = new QVBoxLayout;
    rows->setContentsMargins(Insets::none);
    rows->setSpacing(Spacing::lg);
    column->addLayout(rows);
    column->addStretch(1);
    scroll->setWidget(holder);
    cards_ = std::make_unique<core::widgets::KeyedRowList<InstalledPluginCard>>(rows);
    list_ = scroll;
    layout_->addWidget(list_);
  }
  return list_;
}

// Maps the provider's state to one of the four views. Each branch first checks whether its view
// already shows the same content and leaves it alone if so.
void InstalledPluginsTab::updateView() {
  const auto value = watch(installedPluginsProvider);
  const auto kind = asyncKindOf(value);
  if (kind == AsyncKind::data) {
    const auto plugins = value.requireValue();
    // An equal list can be skipped only while the list or the empty view is showing. After loading
    // or a failure it has to be shown again.
    if (shown_ == Shown::list || shown_ == Shown::empty) {
      if (listed_ == plugins) {
        return;
      }
    }
    // Kept in the provider's order, before sorting, so that the comparison above is like with
    // like.
    listed_ = plugins;
    if (plugins.isEmpty()) {
      // The list may never have been built, hence the check. Clearing removes the old cards
      // instead of leaving them in the hidden list.
      if (cards_) {
        cards_->clear();
      }
      show(Shown::empty, emptyView());
      return;
    }
    // Has to come before the sync, since it creates cards_ on the first call.
    auto* list = static_cast<QScrollArea*>(listView());
    // With ids A and B on screen and a new list of B and C, B keeps its card and gets the new
    // record through setPlugin, A's card goes and C gets a new one.
    cards_->sync(
        sortInstalledPlugins(plugins), [](const InstalledPlugin& plugin) { return plugin.info.pluginId; },
        [this, list](const InstalledPlugin& plugin) { return new InstalledPluginCard(plugin, navigation_, list->widget()); },
        [](InstalledPluginCard& card, const InstalledPlugin& plugin) { card.setPlugin(plugin); });
    show(Shown::list, list);
    return;
  }
  if (kind == AsyncKind::error) {
    const QString message = core::services::publicErrorMessage(value.error()->exception);
    if (shown_ == Shown::failure && failureMessage_ == message) {
      return;
    }
    failureMessage_ = message;
    // Forgets the list, so the next data is laid out anew even if it equals the one before the
    // failure.
    listed_.reset();
    show(Shown::failure, failureView(message));
    return;
  }
  // Neither data nor an error. Passes that come while the loading view is already up change
  // nothing.
  if (shown_ != Shown::loading) {
    listed_.reset();
    show(Shown::loading, loadingView());
  }
}

// Empty unless the list is the view on show, even though cards_ may still hold cards behind the
// loading or failure view.
QList<InstalledPluginCard*> InstalledPluginsTab::cards() const {
  QList<InstalledPluginCard*> result;
  if (cards_ && shown_ == Shown::list) {
    for (qsizetype i = 0; i < cards_->count(); ++i) {
      result << cards_->at(i);
    }
  }
  return result;
}

}  // namespace features::plugin_manager
