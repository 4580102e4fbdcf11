// What the model lifecycle card draws from its state: the header, the quarantine banner, one card
// per model with its facts, its buttons, the compatibility advice and the CPU-capable fallback.

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/wrap_layout.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/model_lifecycle_card.h"
#include "features/plugins/presentation/plugin_style.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

using core::debug::MCPDebugKeys;
using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// These two are passed as functions, not as colours, so the icon and label helpers look the colour
// up from the widget they are given and a theme-dependent value is not frozen at the time the card
// is built.
QColor successColor(const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).success); }
QColor errorColor(const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }

// A line of fixed one pixel height. It is parented here but not placed: the caller adds it to its
// own layout.
QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setProperty("surface", QStringLiteral("divider"));
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  return line;
}

}  // namespace

// Turns a ModelText into the string shown. The arguments are copied into the form the translation
// helpers take, then fill the named placeholders of the translated or the fallback text.
QString ModelLifecycleCard::text(const ModelText& t) const {
  core::i18n::I18nArgs args;
  for (auto it = t.args.cbegin(); it != t.args.cend(); ++it) {
    args.emplace_back(it.key(), it.value());
  }
  // With no key there is nothing to look up, so the fallback is itself the template: only its
  // placeholders are filled.
  if (t.key.isEmpty()) {
    return core::i18n::fillPlaceholders(t.fallback, args);
  }
  return pmText(this, t.key, t.fallback, args);
}

// One model's card. Its parts are made once; every render shows the snapshot on them, so a
// progress event moves a bar and a new state swaps which buttons show, and the focus, a press in
// progress and the scroll position stay.
class ModelLifecycleCard::ModelRow final : public QWidget {
 public:
  // Builds all the parts for one model id, which stays the row's id for life: the object names
  // come from it here and are not set again. A row therefore must not be reused for another model.
  // Names, chips and visibility are filled in by showSnapshot.
  ModelRow(ModelLifecycleCard* owner, const QString& modelId);
  // Needs the full model list as well as the row's own snapshot, because the CPU fallback offered
  // on this card is another model of that list, with a state of its own.
  void showSnapshot(const ModelSnapshot& snapshot, bool operating, const QList<ModelSnapshot>& models);

 private:
  // Makes one button, puts it at the end of the row and runs the callback on a click. The row's
  // layout must already be installed on a widget, since that widget becomes the button's parent.
  QPushButton* action(QHBoxLayout* row, const QString& key, const QString& fallback, const char* variant,
                      const QString& icon, const QString& objectName, std::function<void()> run);
  void setupCompatibility(QVBoxLayout* column);
  // Reads snapshot_ and not a parameter, so it may run only after showSnapshot has stored the new
  // one.
  void showCompatibility(const QList<ModelSnapshot>& models);

  // Also the parent widget given in the constructor. The row asks it for texts, icon and accent,
  // and hands the button presses to its flows.
  ModelLifecycleCard* owner_;
  // The latest snapshot shown. The click handlers read it when the button is pressed, so they act
  // on the current state and not on the one the row was built with.
  ModelSnapshot snapshot_;
  // The CPU-capable model offered in place of this one. Empty while this model is compatible or no
  // fallback was found.
  std::optional<ModelSnapshot> fallback_;
  // The last download progress, kept because a theme change must redraw the bar at a moment when
  // no snapshot is at hand.
  double progress_ = 0;
  QLabel* idleIcon_ = nullptr;
  QLabel* activeIcon_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* id_ = nullptr;
  PluginChip* status_ = nullptr;
  // Which palette the status chip has now. It starts false to match the neutral palette given in
  // the constructor; the two must agree, or the first change of colour would be missed.
  bool statusActive_ = false;
  QLabel* description_ = nullptr;
  // The fact chips, keyed by their text. The chips are widgets under the card; this object manages
  // which of them are in the wrap layout.
  std::unique_ptr<core::widgets::KeyedRows> facts_;
  QLabel* dependencies_ = nullptr;
  QWidget* compatibility_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> advice_;
  QWidget* fallbackInUse_ = nullptr;
  QLabel* fallbackInUseText_ = nullptr;
  QLabel* fallbackInstalling_ = nullptr;
  QPushButton* fallbackInstall_ = nullptr;
  QPushButton* fallbackEnable_ = nullptr;
  PluginProgressBar* bar_ = nullptr;
  QPushButton* install_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QWidget* installing_ = nullptr;
  QPushButton* enable_ = nullptr;
  QPushButton* uninstall_ = nullptr;
  QPushButton* disable_ = nullptr;
};

// Order matters in here: id_ has to exist before setupCompatibility, which reads the model id back
// from that label, and bar_ before its theme handler, which uses it.
ModelLifecycleCard::ModelRow::ModelRow(ModelLifecycleCard* owner, const QString& modelId)
    : QWidget(owner), owner_(owner) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  auto* card = new RoundedBox(
      [](const QWidget* w) {
        const auto& s = ThemeContextX::scheme(w);
        return BoxColors{toQColor(s.surfaceContainerLow), toQColor(s.outlineVariant)};
      },
      12, this);
  card->setObjectName(QStringLiteral("model_card_") + modelId);
  outer->addWidget(card);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  column->setSpacing(Spacing::md);
  auto* head = new QHBoxLayout;
  head->setSpacing(Spacing::mdPlus);
  // Both icons are made and sit in the same place of the header; showSnapshot shows exactly one,
  // so a model that becomes active needs no new widget.
  activeIcon_ = core::widgets::pageIcon(QStringLiteral("check_circle"), 22, successColor, card);
  idleIcon_ = core::widgets::pageIcon(owner_->icon_, 22, owner_->accent_, card);
  head->addWidget(activeIcon_, 0, Qt::AlignTop);
  head->addWidget(idleIcon_, 0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  names->setSpacing(Spacing::none);
  name_ = core::widgets::pageLabel(QString(), TextRole::titleSmall, card, nullptr, true);
  names->addWidget(name_);
  // The id label is filled once, here, while the name label stays empty until the first snapshot.
  id_ = core::widgets::pageLabel(modelId, TextRole::labelSmall, card, "muted");
  names->addWidget(id_);
  head->addLayout(names, 1);
  status_ = new PluginChip(QString(), statusChipPalette(StatusTone::neutral), card);
  status_->setObjectName(QStringLiteral("model_status_") + modelId);
  head->addWidget(status_, 0, Qt::AlignTop);
  column->addLayout(head);
  description_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, card, "secondary", true);
  column->addWidget(description_);
  auto* chips = new QWidget(card);
  auto* wrap = new core::widgets::WrapLayout(chips, 6, 6);
  facts_ = std::make_unique<core::widgets::KeyedRows>(wrap);
  column->addWidget(chips);
  dependencies_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, card, "secondary", true);
  column->addWidget(dependencies_);
  setupCompatibility(column);
  bar_ = new PluginProgressBar(6, card);
  bar_->setObjectName(QStringLiteral("model_progress_") + modelId);
  // The bar takes its colours as plain values along with its progress, so a theme change has to
  // pass both again. Without this handler the bar would keep the old theme's colours until the
  // next progress event.
  core::theme::onThemeChange(bar_, [this] {
    bar_->setValue(progress_, toQColor(ThemeContextX::scheme(bar_).primary),
                   toQColor(ThemeContextX::semantic(bar_).surfaceMuted));
  });
  column->addWidget(bar_);
  // All the possible actions share this one row. showSnapshot hides those that do not fit the
  // state, and the layout gives hidden widgets no room.
  auto* actions = new QWidget(card);
  auto* row = new QHBoxLayout(actions);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  // The task is dropped on purpose: the flow runs on by itself. install takes its snapshot by
  // value, so the running flow keeps its own copy when a progress event replaces snapshot_.
  install_ = action(row, QStringLiteral("plugin_manager.model.install"), QStringLiteral("安装"), "filled",
                    QStringLiteral("download"), MCPDebugKeys::pluginModelInstall(modelId),
                    [this] { (void)owner_->install(snapshot_); });
  cancel_ = action(row, QStringLiteral("plugin_manager.model.cancel_install"), QStringLiteral("取消安装"), "text",
                   QStringLiteral("cancel"), MCPDebugKeys::pluginModelCancel(modelId),
                   [this] { (void)owner_->cancel(snapshot_); });
  // Shown in place of a button when the plan says an install is running but offers no cancel: a
  // spinner with a text, nothing to press.
  installing_ = new QWidget(actions);
  auto* busy = new QHBoxLayout(installing_);
  busy->setContentsMargins(Insets::none);
  busy->setSpacing(Spacing::md);
  busy->addWidget(new PluginSpinner(16, installing_, 2));
  busy->addWidget(core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.model.installing"), QStringLiteral("安装中…")),
                          TextRole::bodySmall, installing_, "secondary"));
  row->addWidget(installing_);
  enable_ = action(row, QStringLiteral("plugin_manager.model.enable"), QStringLiteral("启用"), "filled",
                   QStringLiteral("play_arrow"), MCPDebugKeys::pluginModelEnable(modelId),
                   [this] { (void)owner_->operate(snapshot_, QStringLiteral("enable")); });
  // Unlike enable and disable, this does not call operate directly: the card asks first, and
  // operate runs only after a yes.
  uninstall_ = action(row, QStringLiteral("plugin_manager.model.uninstall"), QStringLiteral("卸载"), "outlined",
                      QStringLiteral("delete"), MCPDebugKeys::pluginModelUninstall(modelId),
                      [this] { owner_->confirmUninstall(snapshot_); });
  disable_ = action(row, QStringLiteral("plugin_manager.model.disable"), QStringLiteral("禁用"), "outlined",
                    QStringLiteral("stop"), MCPDebugKeys::pluginModelDisable(modelId),
                    [this] { (void)owner_->operate(snapshot_, QStringLiteral("disable")); });
  column->addWidget(actions, 0, Qt::AlignRight);
}

QPushButton* ModelLifecycleCard::ModelRow::action(QHBoxLayout* row, const QString& key, const QString& fallback,
                                                  const char* variant, const QString& icon, const QString& objectName,
                                                  std::function<void()> run) {
  auto* button = core::widgets::pageButton(pmText(this, key, fallback), variant, row->parentWidget(), icon);
  button->setObjectName(objectName);
  // The row is the context of the connection, so the callback, which captures the row, is cut off
  // when the row is destroyed.
  connect(button, &QPushButton::clicked, this, std::move(run));
  row->addWidget(button);
  return button;
}

// Builds the box shown for a model that does not suit this device: a title, the advice lines and
// the four forms the CPU fallback can take. Nothing is hidden here; showCompatibility decides what
// is visible, so it has to run before the row is seen.
void ModelLifecycleCard::ModelRow::setupCompatibility(QVBoxLayout* column) {
  auto* box = new RoundedBox(
      [](const QWidget* w) {
        const auto& v = ThemeContextX::statusVisual(w);
        return BoxColors{toQColor(v.errorBackground), toQColor(v.errorBorder)};
      },
      8, column->parentWidget());
  // The id comes from the label made earlier in the constructor, as this method gets only the
  // layout.
  box->setObjectName(MCPDebugKeys::pluginModelCompatibility(id_->text()));
  auto* inner = new QVBoxLayout(box);
  inner->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  inner->setSpacing(Spacing::xs);
  auto* head = new QHBoxLayout;
  head->addWidget(core::widgets::pageIcon(QStringLiteral("info"), 16, errorColor, box));
  auto* title = core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.model.compatibility.title"),
                               QStringLiteral("当前设备暂不适合使用此模型")),
                        TextRole::labelLarge, box);
  // The label's font is read-only through font(), so a copy is changed and set back; the size and
  // family of the text role stay.
  QFont semi = title->font();
  semi.setWeight(QFont::DemiBold);
  title->setFont(semi);
  colorLabel(title, errorColor);
  head->addWidget(title, 1);
  inner->addLayout(head);
  // The advice lines have a layout of their own, so that the keyed rows add and remove lines there
  // without touching the title above or the fallback parts below.
  auto* advice = new QVBoxLayout;
  advice->setContentsMargins(Insets::none);
  advice->setSpacing(Spacing::xs);
  inner->addLayout(advice);
  advice_ = std::make_unique<core::widgets::KeyedRows>(advice);
  fallbackInUse_ = new QWidget(box);
  auto* inUse = new QHBoxLayout(fallbackInUse_);
  inUse->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
  inUse->addWidget(core::widgets::pageIcon(QStringLiteral("check_circle"), 16, successColor, fallbackInUse_));
  fallbackInUseText_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, fallbackInUse_);
  inUse->addWidget(fallbackInUseText_);
  inner->addWidget(fallbackInUse_, 0, Qt::AlignLeft);
  fallbackInstalling_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, box);
  inner->addWidget(fallbackInstalling_, 0, Qt::AlignLeft);
  fallbackInstall_ = core::widgets::pageButton(QString(), "outlined", box, QStringLiteral("download"));
  // The offer can change between renders, so the press takes the fallback held at that moment and
  // does nothing if there is none. It goes through the same install flow as the button on the
  // fallback model's own card.
  connect(fallbackInstall_, &QPushButton::clicked, this, [this] {
    if (fallback_) {
      (void)owner_->install(*fallback_);
    }
  });
  inner->addWidget(fallbackInstall_, 0, Qt::AlignLeft);
  // Separate from the install button because each has its own icon and handler; at most one of the
  // two is visible.
  fallbackEnable_ = core::widgets::pageButton(QString(), "outlined", box, QStringLiteral("play_arrow"));
  connect(fallbackEnable_, &QPushButton::clicked, this, [this] {
    if (fallback_) {
      (void)owner_->operate(*fallback_, QStringLiteral("enable"));
    }
  });
  inner->addWidget(fallbackEnable_, 0, Qt::AlignLeft);
  compatibility_ = box;
  column->addWidget(box);
}

// Puts a snapshot on the existing widgets. It may be called any number of times, and every part
// that depends on the state is set on each call, so nothing of the former state stays visible. The
// operating flag, true while an operation on this model is tracked, goes into the choice of
// buttons.
void ModelLifecycleCard::ModelRow::showSnapshot(const ModelSnapshot& snapshot, bool operating,
                                                const QList<ModelSnapshot>& models) {
  // Stored first: showCompatibility below reads it, and so do the click handlers.
  snapshot_ = snapshot;
  const auto& d = snapshot.definition;
  const bool active = snapshot.runtime.isActive;
  activeIcon_->setVisible(active);
  idleIcon_->setVisible(!active);
  core::widgets::setPlainText(name_, d.displayName);
  const QString status = owner_->text(modelRuntimeStatusLabel(snapshot.runtime.status));
  status_->setText(active ? QStringLiteral("✓ ") + status : status);
  // The palette is set only when the active state flips; a stream of progress events leaves the
  // chip's colours alone.
  if (active != statusActive_) {
    statusActive_ = active;
    status_->setColors(statusChipPalette(active ? StatusTone::success : StatusTone::neutral));
  }
  core::widgets::setPlainText(description_, d.description);
  description_->setVisible(!d.description.isEmpty());
  QStringList facts;
  for (const auto& fact : modelChips(snapshot)) {
    facts << owner_->text(fact);
  }
  // New chips need the widget that holds the layout as their parent, the same one the constructor
  // made for them.
  auto* chips = facts_->layout()->parentWidget();
  // The texts are the keys: a fact whose text changed is a new key and gets a new chip. The
  // factory captures locals by reference, so it is valid only during this call.
  facts_->setKeys(facts, [&](qsizetype index) { return new PluginChip(facts[index], neutralChipPalette(), chips); });
  // Two dependencies with the purposes A (required) and B (optional) read 依赖：A（必需）、B（可选） with the
  // fallback texts. With none, the label keeps its old text and is hidden below.
  if (!d.dependencies.isEmpty()) {
    QStringList items;
    for (const auto& dependency : d.dependencies) {
      const QString requirement =
          dependency.required ? pmText(this, QStringLiteral("plugin_manager.model.required"), QStringLiteral("必需"))
                              : pmText(this, QStringLiteral("plugin_manager.model.optional"), QStringLiteral("可选"));
      items << pmText(this, QStringLiteral("plugin_manager.model.dependency_item"), QStringLiteral("{purpose}（{requirement}）"),
                      {{QStringLiteral("purpose"), dependency.purpose}, {QStringLiteral("requirement"), requirement}});
    }
    core::widgets::setPlainText(dependencies_, pmText(this, QStringLiteral("plugin_manager.model.dependencies"),
                                                      QStringLiteral("依赖：{dependencies}"),
                                                      {{QStringLiteral("dependencies"), items.join(QStringLiteral("、"))}}));
  }
  dependencies_->setVisible(!d.dependencies.isEmpty());
  showCompatibility(models);
  const bool downloading = snapshot.runtime.status == ModelRuntimeStatus::MODEL_RUNTIME_STATUS_DOWNLOADING;
  // Progress is taken over only during a download. In other states progress_ keeps its last value,
  // which does not show because the bar is hidden.
  if (downloading) {
    progress_ = snapshot.runtime.downloadProgress;
    bar_->setValue(progress_, toQColor(ThemeContextX::scheme(bar_).primary),
                   toQColor(ThemeContextX::semantic(bar_).surfaceMuted));
  }
  bar_->setVisible(downloading);
  // The plan has a single kind, so at most one group of controls is visible: install, cancel, the
  // spinner, enable with uninstall, or disable.
  const auto plan = modelActionsFor(snapshot, operating);
  using Kind = ModelActions::Kind;
  install_->setVisible(plan.kind == Kind::install);
  install_->setEnabled(plan.installEnabled);
  cancel_->setVisible(plan.kind == Kind::cancel);
  installing_->setVisible(plan.kind == Kind::installing);
  enable_->setVisible(plan.kind == Kind::enableAndUninstall);
  // Only enable can be greyed out here; uninstall beside it stays pressable whatever enableEnabled
  // says.
  enable_->setEnabled(plan.enableEnabled);
  uninstall_->setVisible(plan.kind == Kind::enableAndUninstall);
  disable_->setVisible(plan.kind == Kind::disable);
}

// Shows the advice and the fallback for an unsuitable model, and hides the whole box for a
// suitable one.
void ModelLifecycleCard::ModelRow::showCompatibility(const QList<ModelSnapshot>& models) {
  const bool compatible = snapshot_.compatibility.compatible;
  compatibility_->setVisible(!compatible);
  if (compatible) {
    // Dropped so that the fallback buttons, which test it, have nothing to act on. The old advice
    // lines may stay in the hidden box; they are matched against the new ones when it is next
    // shown.
    fallback_.reset();
    return;
  }
  QStringList advice;
  for (const auto& line : compatibilityAdvice(snapshot_.compatibility)) {
    advice << owner_->text(line);
  }
  auto* box = compatibility_;
  // As with the fact chips, the text is the key and the factory may run only inside this call.
  advice_->setKeys(advice, [&](qsizetype index) {
    auto* line = new QWidget(box);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Spacing::md);
    // A square of 4 by 4 pixels with a corner radius of 2 is drawn as a round bullet.
    auto* dot = new RoundedBox([](const QWidget* w) { return BoxColors{errorColor(w), {}}; }, 2, line);
    dot->setFixedSize(4, 4);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    row->addWidget(core::widgets::pageLabel(advice[index], TextRole::bodySmall, line, nullptr, true), 1);
    return line;
  });
  // Searched again on every render, because the fallback is a model with its own state: an install
  // started from here moves this card from the install button to the installing text, and later to
  // another form.
  fallback_ = cpuFallbackFor(snapshot_, models);
  // Empty when there is no fallback. An empty optional equals none of the actions, so the four
  // comparisons below then hide all four parts with no special case.
  const auto kind = fallback_ ? std::optional(cpuFallbackActionFor(*fallback_)) : std::nullopt;
  if (fallback_) {
    const core::i18n::I18nArgs args{{QStringLiteral("model"), fallback_->definition.displayName}};
    switch (*kind) {
      case CpuFallbackAction::inUse:
        core::widgets::setPlainText(fallbackInUseText_,
                                    pmText(this, QStringLiteral("plugin_manager.model.compatibility.cpu_active"),
                                           QStringLiteral("CPU 兼容方案 {model} 已在使用中。"), args));
        break;
      case CpuFallbackAction::installing:
        core::widgets::setPlainText(fallbackInstalling_,
                                    pmText(this, QStringLiteral("plugin_manager.model.compatibility.cpu_installing"),
                                           QStringLiteral("CPU 兼容方案 {model} 正在安装。"), args));
        break;
      case CpuFallbackAction::install: {
        const QString label = pmText(this, QStringLiteral("plugin_manager.model.compatibility.cpu_install"),
                                     QStringLiteral("安装 CPU 兼容方案：{model}"), args);
        // A button takes & in its text as the mark of a shortcut key, so a model named A&B would
        // lose the character. The accessible name has no such rule and gets the plain label.
        fallbackInstall_->setText(core::widgets::escapeMnemonics(label));
        fallbackInstall_->setAccessibleName(label);
        break;
      }
      case CpuFallbackAction::enable: {
        const QString label = pmText(this, QStringLiteral("plugin_manager.model.compatibility.cpu_enable"),
                                     QStringLiteral("启用 CPU 兼容方案：{model}"), args);
        fallbackEnable_->setText(core::widgets::escapeMnemonics(label));
        fallbackEnable_->setAccessibleName(label);
        break;
      }
    }
  }
  // These run for every unsuitable model, also without a fallback, so a part shown by an earlier
  // render is hidden again.
  fallbackInUse_->setVisible(kind == CpuFallbackAction::inUse);
  fallbackInstalling_->setVisible(kind == CpuFallbackAction::installing);
  fallbackInstall_->setVisible(kind == CpuFallbackAction::install);
  fallbackEnable_->setVisible(kind == CpuFallbackAction::enable);
  // The key names the fallback's one button.
  const QString key = MCPDebugKeys::pluginModelCpuFallback(snapshot_.definition.modelId);
  // The button not on offer loses the name. Otherwise, after a change from install to enable, both
  // would carry the key and a lookup by name could find the hidden one.
  fallbackInstall_->setObjectName(kind == CpuFallbackAction::install ? key : QString());
  fallbackEnable_->setObjectName(kind == CpuFallbackAction::enable ? key : QString());
}

// Runs once, from the first render, and needs column_ to be set by then. It also fills the
// pointers that render uses without a check: active_ through header() and bannerText_ through
// quarantineBanner().
void ModelLifecycleCard::setupView() {
  viewBuilt_ = true;
  column_->addWidget(header());
  banner_ = quarantineBanner();
  column_->addWidget(banner_);
  column_->addWidget(divider(this));
  // Puts equal stretches above and below the item, so it stays in the middle whatever the height
  // of the card.
  const auto centred = [this](QWidget* item) {
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(Insets::none);
    column->addStretch(1);
    column->addWidget(item, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
  };
  auto* spinner = new PluginSpinner(32, this, 3);
  spinner->setObjectName(QStringLiteral("model_lifecycle_loading"));
  loadingView_ = centred(spinner);
  auto* empty = core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.model.empty"), QStringLiteral("暂无可用模型")),
                        TextRole::bodyMedium, this, "secondary");
  empty->setObjectName(QStringLiteral("model_lifecycle_empty"));
  emptyView_ = centred(empty);
  const auto [scroll, holder, list] = pmScrolledColumn(this, QMargins(0, 4, 4, 4), 10);
  // The rows get a layout inside the scrolled column, so that the stretch after it, which keeps a
  // short list at the top, is not among the items the keyed list manages.
  auto* rows = new QVBoxLayout;
  rows->setContentsMargins(Insets::none);
  rows->setSpacing(Spacing::mdPlus);
  list->addLayout(rows);
  list->addStretch(1);
  // The scroll area takes ownership of the holder.
  scroll->setWidget(holder);
  rows_ = std::make_unique<core::widgets::KeyedRowList<ModelRow>>(rows);
  list_ = scroll;
  // The three views take turns in the same space: each has stretch 1 and starts hidden, and render
  // shows one of them.
  for (QWidget* view : {loadingView_, emptyView_, list_}) {
    view->hide();
    column_->addWidget(view, 1);
  }
}

// Draws the card's whole state, building the widgets on the first call. It reads only members and
// keeps no record of what changed, so after any change of the models, quarantines, operations or
// loading state it can simply be called again.
void ModelLifecycleCard::render() {
  if (!viewBuilt_) {
    setupView();
  }
  QStringList active;
  for (const auto& snapshot : models_) {
    if (snapshot.runtime.isActive) {
      active << snapshot.definition.displayName;
    }
  }
  if (!active.isEmpty()) {
    const QString line = pmText(this, QStringLiteral("plugin_manager.model.active"), QStringLiteral("已启用：{models}"),
                                {{QStringLiteral("models"), active.join(QStringLiteral("、"))}});
    // The line is cut with an ellipsis at 360 pixels, the same as the label's maximum width set in
    // header(). The two must change together, or the text is clipped without an ellipsis or cut
    // too early.
    core::widgets::setPlainText(active_, active_->fontMetrics().elidedText(line, Qt::ElideRight, 360));
  }
  active_->setVisible(!active.isEmpty());
  if (!quarantines_.isEmpty()) {
    core::widgets::setPlainText(bannerText_, pmText(this, QStringLiteral("plugin_manager.model.quarantine_summary"),
                                                    QStringLiteral("发现 {count} 个安全检查拒绝的模型快照"),
                                                    {{QStringLiteral("count"), QString::number(quarantines_.size())}}));
  }
  banner_->setVisible(!quarantines_.isEmpty());
  // Loading wins over everything, so a load hides even a list that is already there; the empty
  // text appears only when nothing is loading.
  QWidget* shown = loading_ ? loadingView_ : models_.isEmpty() ? emptyView_ : list_;
  if (shown == list_) {
    // Rows are matched by model id, the same id each row was built with. The sync is skipped while
    // another view is shown, so hidden rows may be out of date; they are brought up to date here
    // before the list is visible again.
    rows_->sync(
        models_, [](const ModelSnapshot& snapshot) { return snapshot.definition.modelId; },
        [this](const ModelSnapshot& snapshot) { return new ModelRow(this, snapshot.definition.modelId); },
        [this](ModelRow& row, const ModelSnapshot& snapshot) {
          // An operation on the model counts as operating whatever its kind; only its presence is
          // passed on.
          row.showSnapshot(snapshot, operations_.operationOf(snapshot.definition.modelId).has_value(), models_);
        });
  }
  for (QWidget* view : {loadingView_, emptyView_, list_}) {
    view->setVisible(view == shown);
  }
}

// Builds the title bar and sets active_, the label that render fills with the names of the active
// models. The title is put together once, here, and render does not touch it.
QWidget* ModelLifecycleCard::header() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::mdPlus);
  row->addWidget(core::widgets::pageIcon(icon_, 20, accent_, bar));
  row->addWidget(core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.model.title"), QStringLiteral("{plugin} 模型管理"),
                                {{QStringLiteral("plugin"), text(pluginLabel_)}}),
                         TextRole::titleMedium, bar));
  row->addStretch(1);
  active_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, bar);
  active_->setObjectName(QStringLiteral("model_lifecycle_active"));
  active_->setMaximumWidth(360);
  colorLabel(active_, successColor);
  row->addWidget(active_);
  auto* refresh =
      core::widgets::pageIconButton(QStringLiteral("refresh"), pmText(this, QStringLiteral("plugin_manager.model.refresh"), QStringLiteral("刷新")),
                   bar, {}, 20);
  refresh->setObjectName(QStringLiteral("model_lifecycle_refresh"));
  // The explicit this-> is needed: the local button has the same name and would hide the method.
  connect(refresh, &QToolButton::clicked, this, [this] { (void)this->refresh(); });
  row->addWidget(refresh);
  return bar;
}

// Returns the banner without hiding it; render shows it only while there are quarantined
// snapshots, and writes the count into bannerText_.
QWidget* ModelLifecycleCard::quarantineBanner() {
  auto* banner = new RoundedBox(
      [](const QWidget* w) { return BoxColors{toQColor(ThemeContextX::scheme(w).errorContainer), {}}; }, 10,
      this);
  banner->setObjectName(QStringLiteral("model_quarantine_banner"));
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(Spacing::lg, Spacing::sm, Spacing::sm, Spacing::sm);
  const auto onError = [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onErrorContainer); };
  row->addWidget(core::widgets::pageIcon(QStringLiteral("shield"), 18, onError, banner));
  bannerText_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, banner, nullptr, true);
  colorLabel(bannerText_, onError);
  row->addWidget(bannerText_, 1);
  auto* manage = core::widgets::pageButton(pmText(this, QStringLiteral("plugin_manager.model.quarantine_manage"), QStringLiteral("查看并清理")),
                          "text", banner);
  manage->setObjectName(QStringLiteral("model_quarantine_manage"));
  connect(manage, &QPushButton::clicked, this, [this] { showQuarantines(); });
  row->addWidget(manage);
  return banner;
}

// Lists the quarantined snapshots in a dialog where at most one can be chosen for deletion. The
// choice closes the dialog, and the deletion starts after that. Nothing here waits: the method
// returns with the dialog open.
void ModelLifecycleCard::showQuarantines() {
  // A copy, since the card's list may be replaced while the dialog is open; rows, buttons and
  // entries keep the same indexes.
  const auto entries = quarantines_;
  auto* content = new QWidget(this);
  content->hide();
  content->setMinimumWidth(0);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  core::widgets::ResponsiveDialog* dialog = nullptr;
  // Shared by the delete buttons, which write it, and the finished handler, which reads it after
  // this method has returned. It stays empty unless a delete button is pressed.
  auto chosen = std::make_shared<std::optional<QuarantinedModelSnapshot>>();
  QList<QToolButton*> deletes;
  // A line goes before every entry but the first: three entries get two lines.
  for (int i = 0; i < entries.size(); ++i) {
    if (i > 0) {
      column->addWidget(divider(content));
    }
    const auto& entry = entries[i];
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->addWidget(core::widgets::pageLabel(entry.originalName, TextRole::titleSmall, content));
    // Size and reason form one line, joined by a dot; without a reason the size stands alone.
    QString subtitle = modelBytes(entry.sizeBytes);
    if (!entry.reason.isEmpty()) {
      subtitle += QStringLiteral(" · ") + entry.reason;
    }
    texts->addWidget(core::widgets::pageLabel(subtitle, TextRole::bodySmall, content, "secondary", true));
    row->addLayout(texts, 1);
    auto* remove = core::widgets::pageIconButton(QStringLiteral("delete_forever"),
                                pmText(this, QStringLiteral("plugin_manager.model.quarantine_delete"), QStringLiteral("永久删除")),
                                content, errorColor, 20);
    remove->setObjectName(QStringLiteral("model_quarantine_delete_") + entry.quarantineId);
    row->addWidget(remove);
    column->addLayout(row);
    deletes << remove;
  }
  auto* close = pmDialogButton(pmText(this, QStringLiteral("common.close"), QStringLiteral("关闭")), "text",
                               QStringLiteral("model_quarantine_close"));
  dialog = openPluginDialog(this, pmText(this, QStringLiteral("plugin_manager.model.quarantine_title"),
                                         QStringLiteral("已隔离模型快照")),
                            content, {close}, true, QStringLiteral("model_quarantine_dialog"));
  // Closing this way leaves the choice empty, so the finished handler deletes nothing.
  connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
  // Connected only now, because the handlers need the dialog, which is made from the content
  // holding these buttons.
  for (int i = 0; i < deletes.size(); ++i) {
    const auto entry = entries[i];
    connect(deletes[i], &QToolButton::clicked, dialog, [dialog, chosen, entry] {
      *chosen = entry;
      // Must come after the choice is stored: accept() emits finished, and that handler reads the
      // choice.
      dialog->accept();
    });
  }
  QPointer<ModelLifecycleCard> self(this);
  // No answer is passed for the confirm parameter, so deleteQuarantine starts with it unset.
  connect(dialog, &QDialog::finished, this, [self, chosen] {
    if (self && *chosen) {
      (void)self->deleteQuarantine(**chosen);
    }
  });
  // The hide() above was explicit, and Qt does not show an explicitly hidden child along with its
  // parent. Without this call the dialog would open with its content missing.
  content->show();
}

// Asks in a dialog and returns at once; the uninstall starts from the finished handler.
void ModelLifecycleCard::confirmUninstall(const ModelSnapshot& snapshot) {
  // Uninstalling deletes the model's files (it is sent with force): ask first.
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      this, pmText(this, QStringLiteral("plugin_manager.model.uninstall_title"), QStringLiteral("卸载模型？")),
      pmText(this, QStringLiteral("plugin_manager.model.uninstall_message"),
             QStringLiteral("将从本机删除 {model} 的模型文件，之后需要重新下载。"),
             {{QStringLiteral("model"), snapshot.definition.displayName}}),
      {.cancelLabel = pmText(this, QStringLiteral("common.cancel"), QStringLiteral("取消")),
       .confirmLabel = pmText(this, QStringLiteral("plugin_manager.model.uninstall"), QStringLiteral("卸载")),
       .confirmKey = QStringLiteral("model_uninstall_confirm")});
  QPointer<ModelLifecycleCard> self(this);
  // The snapshot is captured by value because the reference points into the row, whose snapshot is
  // replaced by status events while the question is open. A dialog closed without an answer counts
  // as a no.
  connect(dialog, &QDialog::finished, this, [self, snapshot](int code) {
    if (self && core::widgets::AppDialog::resultOf(code).value_or(false)) {
      (void)self->operate(snapshot, QStringLiteral("uninstall"));
    }
  });
}

}  // namespace features::plugin_manager
