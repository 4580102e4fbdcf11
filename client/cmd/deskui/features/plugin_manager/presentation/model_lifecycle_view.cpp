// What the model lifecycle card draws from its state: the header, the quarantine banner, one card
// per model with its facts, its buttons, the compatibility advice and the CPU-capable fallback.

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/wrap_layout.h"
#include "features/plugin_manager/presentation/model_lifecycle_card.h"
#include "features/plugin_manager/presentation/plugin_style.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

namespace features::plugin_manager {

using core::debug::MCPDebugKeys;
using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// Both colour helpers are handed over as functions, not as finished colours, so the colour is
// looked up from the theme of the widget they are called with.
QColor successColor(const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).success); }
QColor errorColor(const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setProperty("surface", QStringLiteral("divider"));
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  return line;
}

}  // namespace

// An empty key marks text with no translation entry: the fallback is used directly and only its
// placeholders are filled. With the fallback "{n} GB" and n = 4 the result is "4 GB". With a key,
// the same arguments go to the translated lookup.
QString ModelLifecycleCard::text(const ModelText& t) const {
  core::i18n::I18nArgs args;
  for (auto it = t.args.cbegin(); it != t.args.cend(); ++it) {
    args.emplace_back(it.key(), it.value());
  }
  if (t.key.isEmpty()) {
    return core::i18n::fillPlaceholders(t.fallback, args);
  }
  return pmText(this, t.key, t.fallback, args);
}

// Rebuilds the whole column from the current fields on each call, so no pointer to a child widget
// may be kept from one call to the next. The three endings exclude one another: spinner, empty
// note or model list.
void ModelLifecycleCard::render() {
  clearLayout(column_);
  // The header and the banner are added before the loading check, so the refresh button and the
  // quarantine notice stay on screen while a load runs.
  column_->addWidget(header());
  if (!quarantines_.isEmpty()) {
    column_->addWidget(quarantineBanner());
  }
  column_->addWidget(divider(this));
  // Loading is tested before the empty list; the other way round, a first load with no models yet
  // would claim that there are none.
  if (loading_) {
    column_->addStretch(1);
    auto* spinner = new PluginSpinner(32, this, 3);
    spinner->setObjectName(QStringLiteral("model_lifecycle_loading"));
    column_->addWidget(spinner, 0, Qt::AlignHCenter);
    column_->addStretch(1);
    return;
  }
  if (models_.isEmpty()) {
    column_->addStretch(1);
    auto* empty = pmLabel(pmText(this, QStringLiteral("plugin_manager.model.empty"), QStringLiteral("暂无可用模型")),
                          TextRole::bodyMedium, this, "secondary");
    empty->setObjectName(QStringLiteral("model_lifecycle_empty"));
    column_->addWidget(empty, 0, Qt::AlignHCenter);
    column_->addStretch(1);
    return;
  }
  // Cards go into the list in the order of models_. The stretch after the last one takes the spare
  // height, so a short list stays at the top instead of spreading out.
  const auto [scroll, holder, list] = pmScrolledColumn(this, QMargins(0, 4, 4, 4), 10);
  for (const auto& snapshot : models_) {
    list->addWidget(modelCard(snapshot));
  }
  list->addStretch(1);
  scroll->setWidget(holder);
  column_->addWidget(scroll, 1);
}

// Builds the title row: the plugin's label goes through text() first and is then put into the
// translated title. The names of active models are gathered from models_ here, so the label is
// only as fresh as the latest render().
QWidget* ModelLifecycleCard::header() {
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(pmIcon(icon_, 20, accent_, bar));
  row->addWidget(pmLabel(pmText(this, QStringLiteral("plugin_manager.model.title"), QStringLiteral("{plugin} 模型管理"),
                                {{QStringLiteral("plugin"), text(pluginLabel_)}}),
                         TextRole::titleMedium, bar));
  row->addStretch(1);
  QStringList active;
  for (const auto& snapshot : models_) {
    if (snapshot.runtime.isActive) {
      active << snapshot.definition.displayName;
    }
  }
  if (!active.isEmpty()) {
    auto* label = pmLabel(pmText(this, QStringLiteral("plugin_manager.model.active"), QStringLiteral("已启用：{models}"),
                                 {{QStringLiteral("models"), active.join(QStringLiteral("、"))}}),
                          TextRole::bodySmall, bar);
    label->setObjectName(QStringLiteral("model_lifecycle_active"));
    label->setMaximumWidth(360);
    // The elision width equals the maximum width of 360, so a long list of names ends in an
    // ellipsis rather than being cut off. It is measured with the label's own font, so this has to
    // follow pmLabel(), which receives the text role.
    core::widgets::setPlainText(label, label->fontMetrics().elidedText(label->text(), Qt::ElideRight, 360));
    colorLabel(label, successColor);
    row->addWidget(label);
  }
  auto* refresh =
      pmIconButton(QStringLiteral("refresh"), pmText(this, QStringLiteral("plugin_manager.model.refresh"), QStringLiteral("刷新")),
                   bar);
  refresh->setObjectName(QStringLiteral("model_lifecycle_refresh"));
  connect(refresh, &QToolButton::clicked, this, [this] { (void)loadModels(); });
  row->addWidget(refresh);
  return bar;
}

// Tells only how many snapshots were refused; names, sizes and reasons appear in the dialog behind
// the button. render() calls this just when quarantines_ holds something, so the count is at least
// 1.
QWidget* ModelLifecycleCard::quarantineBanner() {
  auto* banner = new RoundedBox(
      [](const QWidget* w) { return BoxColors{toQColor(ThemeContextX::scheme(w).errorContainer), {}}; }, 10,
      this);
  banner->setObjectName(QStringLiteral("model_quarantine_banner"));
  auto* row = new QHBoxLayout(banner);
  row->setContentsMargins(12, 6, 6, 6);
  const auto onError = [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onErrorContainer); };
  row->addWidget(pmIcon(QStringLiteral("shield"), 18, onError, banner));
  auto* label = pmLabel(pmText(this, QStringLiteral("plugin_manager.model.quarantine_summary"),
                               QStringLiteral("发现 {count} 个安全检查拒绝的模型快照"),
                               {{QStringLiteral("count"), QString::number(quarantines_.size())}}),
                        TextRole::bodySmall, banner, nullptr, true);
  colorLabel(label, onError);
  row->addWidget(label, 1);
  auto* manage = pmButton(pmText(this, QStringLiteral("plugin_manager.model.quarantine_manage"), QStringLiteral("查看并清理")),
                          "text", banner);
  manage->setObjectName(QStringLiteral("model_quarantine_manage"));
  connect(manage, &QPushButton::clicked, this, [this] { showQuarantines(); });
  row->addWidget(manage);
  return banner;
}

// Opens the dialog and returns without waiting for it. A delete button stores its entry and
// accepts; the deletion itself starts in the finished handler. Closing through reject leaves the
// choice empty, so nothing is deleted.
void ModelLifecycleCard::showQuarantines() {
  // One copy serves both loops, so that deletes[i] and entries[i] stay the same row whatever
  // happens to quarantines_ in between.
  const auto entries = quarantines_;
  auto* content = new QWidget(this);
  // An explicitly hidden widget does not reappear when its parent is shown, which keeps the
  // half-built content off the card. The show() at the end is needed for the same reason.
  content->hide();
  content->setMinimumWidth(0);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  core::widgets::ResponsiveDialog* dialog = nullptr;
  // Shared by the button handlers and the finished handler, which run after this function has
  // returned; a plain local would be gone by then.
  auto chosen = std::make_shared<std::optional<QuarantinedModelSnapshot>>();
  QList<QToolButton*> deletes;
  for (int i = 0; i < entries.size(); ++i) {
    if (i > 0) {
      column->addWidget(divider(content));
    }
    const auto& entry = entries[i];
    auto* row = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->addWidget(pmLabel(entry.originalName, TextRole::titleSmall, content));
    QString subtitle = modelBytes(entry.sizeBytes);
    if (!entry.reason.isEmpty()) {
      subtitle += QStringLiteral(" · ") + entry.reason;
    }
    texts->addWidget(pmLabel(subtitle, TextRole::bodySmall, content, "secondary", true));
    row->addLayout(texts, 1);
    auto* remove = pmIconButton(QStringLiteral("delete_forever"),
                                pmText(this, QStringLiteral("plugin_manager.model.quarantine_delete"), QStringLiteral("永久删除")),
                                content, errorColor);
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
  connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
  // The delete buttons are connected in a second pass because their handlers need the dialog, and
  // the dialog is made only once its content is there.
  for (int i = 0; i < deletes.size(); ++i) {
    const auto entry = entries[i];
    connect(deletes[i], &QToolButton::clicked, dialog, [dialog, chosen, entry] {
      *chosen = entry;
      dialog->accept();
    });
  }
  QPointer<ModelLifecycleCard> self(this);
  // The deletion waits for the dialog to finish, and self guards against the card having been
  // destroyed by then.
  connect(dialog, &QDialog::finished, this, [self, chosen] {
    if (self && *chosen) {
      (void)self->deleteQuarantine(**chosen);
    }
  });
  content->show();
}

// Builds one card from top to bottom. Description, dependencies, compatibility notice and progress
// bar are left out when they do not apply, so cards differ in height. The texts are not updated in
// place; a changed snapshot shows up through the next render().
QWidget* ModelLifecycleCard::modelCard(const ModelSnapshot& snapshot) {
  const auto& d = snapshot.definition;
  auto* card = new RoundedBox(
      [](const QWidget* w) {
        const auto& s = ThemeContextX::scheme(w);
        return BoxColors{toQColor(s.surfaceContainerLow), toQColor(s.outlineVariant)};
      },
      12, this);
  card->setObjectName(QStringLiteral("model_card_") + d.modelId);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(8);
  auto* head = new QHBoxLayout;
  head->setSpacing(10);
  // isActive alone drives the check icon, the "✓ " prefix and the success tone, while the wording
  // of the chip comes from runtime.status, a separate field.
  const bool active = snapshot.runtime.isActive;
  head->addWidget(active ? pmIcon(QStringLiteral("check_circle"), 22, successColor, card) : pmIcon(icon_, 22, accent_, card),
                  0, Qt::AlignTop);
  auto* names = new QVBoxLayout;
  names->setSpacing(0);
  names->addWidget(pmLabel(d.displayName, TextRole::titleSmall, card, nullptr, true));
  names->addWidget(pmLabel(d.modelId, TextRole::labelSmall, card, "muted"));
  head->addLayout(names, 1);
  const QString status = text(modelRuntimeStatusLabel(snapshot.runtime.status));
  auto* chip = new PluginChip(active ? QStringLiteral("✓ ") + status : status,
                              statusChipPalette(active ? StatusTone::success : StatusTone::neutral), card);
  chip->setObjectName(QStringLiteral("model_status_") + d.modelId);
  head->addWidget(chip, 0, Qt::AlignTop);
  column->addLayout(head);
  if (!d.description.isEmpty()) {
    column->addWidget(pmLabel(d.description, TextRole::bodySmall, card, "secondary", true));
  }
  auto* chips = new QWidget(card);
  auto* wrap = new core::widgets::WrapLayout(chips, 6, 6);
  for (const auto& fact : modelChips(snapshot)) {
    wrap->addWidget(new PluginChip(text(fact), neutralChipPalette(), chips));
  }
  column->addWidget(chips);
  if (!d.dependencies.isEmpty()) {
    QStringList items;
    // Each dependency becomes its purpose with the requirement in brackets. In the fallback text a
    // required "A" and an optional "B" read "依赖：A（必需）、B（可选）".
    for (const auto& dependency : d.dependencies) {
      const QString requirement =
          dependency.required ? pmText(this, QStringLiteral("plugin_manager.model.required"), QStringLiteral("必需"))
                              : pmText(this, QStringLiteral("plugin_manager.model.optional"), QStringLiteral("可选"));
      items << pmText(this, QStringLiteral("plugin_manager.model.dependency_item"), QStringLiteral("{purpose}（{requirement}）"),
                      {{QStringLiteral("purpose"), dependency.purpose}, {QStringLiteral("requirement"), requirement}});
    }
    column->addWidget(pmLabel(pmText(this, QStringLiteral("plugin_manager.model.dependencies"), QStringLiteral("依赖：{dependencies}"),
                                     {{QStringLiteral("dependencies"), items.join(QStringLiteral("、"))}}),
                              TextRole::bodySmall, card, "secondary", true));
  }
  if (!snapshot.compatibility.compatible) {
    column->addWidget(compatibilityNotice(snapshot, card));
  }
  if (snapshot.runtime.status == ModelRuntimeStatus::MODEL_RUNTIME_STATUS_DOWNLOADING) {
    auto* bar = new PluginProgressBar(6, card);
    bar->setObjectName(QStringLiteral("model_progress_") + d.modelId);
    // The progress is captured by value: a theme change sets the bar again with new colours and
    // the same value. Newer progress needs a new card, since the callback does not read the
    // snapshot again.
    core::theme::onThemeChange(bar, [bar, value = snapshot.runtime.downloadProgress] {
      bar->setValue(value, toQColor(ThemeContextX::scheme(bar).primary), toQColor(ThemeContextX::semantic(bar).surfaceMuted));
    });
    column->addWidget(bar);
  }
  column->addWidget(actions(snapshot, card), 0, Qt::AlignRight);
  return card;
}

// modelActionsFor() decides which buttons a model gets, from its snapshot and from whether
// operations_ has an operation under its id. This method only turns that plan into widgets and
// connects them.
QWidget* ModelLifecycleCard::actions(const ModelSnapshot& snapshot, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  const QString id = snapshot.definition.modelId;
  const auto plan = modelActionsFor(snapshot, operations_.operationOf(id).has_value());
  using Kind = ModelActions::Kind;
  // Captures by reference, which holds because add is called only before this method returns. What
  // outlives the method is run, and that is moved into the connection, so the handlers passed in
  // must own their data.
  const auto add = [&](const QString& key, const QString& fallback, const char* variant, const QString& icon,
                       const QString& objectName, bool enabled, std::function<void()> run) {
    auto* button = pmButton(pmText(this, key, fallback), variant, box, icon);
    button->setObjectName(objectName);
    button->setEnabled(enabled);
    connect(button, &QPushButton::clicked, this, std::move(run));
    row->addWidget(button);
  };
  switch (plan.kind) {
    case Kind::install:
      // The handlers copy the snapshot: the reference comes from models_, which a later load can
      // replace before the user clicks.
      add(QStringLiteral("plugin_manager.model.install"), QStringLiteral("安装"), "filled", QStringLiteral("download"),
          MCPDebugKeys::pluginModelInstall(id), plan.installEnabled, [this, snapshot] { (void)install(snapshot); });
      break;
    case Kind::cancel:
      add(QStringLiteral("plugin_manager.model.cancel_install"), QStringLiteral("取消安装"), "text", QStringLiteral("cancel"),
          MCPDebugKeys::pluginModelCancel(id), true, [this, snapshot] { (void)cancel(snapshot); });
      break;
    case Kind::installing: {
      row->addWidget(new PluginSpinner(16, box, 2));
      row->addWidget(pmLabel(pmText(this, QStringLiteral("plugin_manager.model.installing"), QStringLiteral("安装中…")),
                             TextRole::bodySmall, box, "secondary"));
      break;
    }
    case Kind::enableAndUninstall:
      // Enable can be shown greyed out through plan.enableEnabled, while uninstall next to it
      // stays clickable, so a model that can't be enabled can still be removed.
      add(QStringLiteral("plugin_manager.model.enable"), QStringLiteral("启用"), "filled", QStringLiteral("play_arrow"),
          MCPDebugKeys::pluginModelEnable(id), plan.enableEnabled,
          [this, snapshot] { (void)operate(snapshot, QStringLiteral("enable")); });
      add(QStringLiteral("plugin_manager.model.uninstall"), QStringLiteral("卸载"), "outlined", QStringLiteral("delete"),
          MCPDebugKeys::pluginModelUninstall(id), true, [this, snapshot] {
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
            // A dialog that finishes without an answer counts as a refusal through
            // value_or(false). The card may be gone by then, so the call goes through self.
            connect(dialog, &QDialog::finished, this, [self, snapshot](int code) {
              if (self && core::widgets::AppDialog::resultOf(code).value_or(false)) {
                (void)self->operate(snapshot, QStringLiteral("uninstall"));
              }
            });
          });
      break;
    case Kind::disable:
      add(QStringLiteral("plugin_manager.model.disable"), QStringLiteral("禁用"), "outlined", QStringLiteral("stop"),
          MCPDebugKeys::pluginModelDisable(id), true, [this, snapshot] { (void)operate(snapshot, QStringLiteral("disable")); });
      break;
  }
  return box;
}

// Lists the advice for an incompatible model and, below it, a way to a CPU model if
// cpuFallbackFor() finds one among models_. Without one, the notice ends with the advice.
QWidget* ModelLifecycleCard::compatibilityNotice(const ModelSnapshot& snapshot, QWidget* parent) {
  auto* box = new RoundedBox(
      [](const QWidget* w) {
        const auto& v = ThemeContextX::statusVisual(w);
        return BoxColors{toQColor(v.errorBackground), toQColor(v.errorBorder)};
      },
      8, parent);
  box->setObjectName(MCPDebugKeys::pluginModelCompatibility(snapshot.definition.modelId));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(12, 10, 12, 10);
  column->setSpacing(4);
  auto* head = new QHBoxLayout;
  head->addWidget(pmIcon(QStringLiteral("info"), 16, errorColor, box));
  auto* title = pmLabel(pmText(this, QStringLiteral("plugin_manager.model.compatibility.title"),
                               QStringLiteral("当前设备暂不适合使用此模型")),
                        TextRole::labelLarge, box);
  // Only the weight changes; starting from the label's current font keeps the size and family of
  // its text role.
  QFont semi = title->font();
  semi.setWeight(QFont::DemiBold);
  title->setFont(semi);
  colorLabel(title, errorColor);
  head->addWidget(title, 1);
  column->addLayout(head);
  for (const auto& advice : compatibilityAdvice(snapshot.compatibility)) {
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    auto* dot = new RoundedBox([](const QWidget* w) { return BoxColors{errorColor(w), {}}; }, 2, box);
    // A 4 by 4 box with a corner radius of 2 is drawn as a round bullet.
    dot->setFixedSize(4, 4);
    line->addWidget(dot, 0, Qt::AlignVCenter);
    line->addWidget(pmLabel(text(advice), TextRole::bodySmall, box, nullptr, true), 1);
    column->addLayout(line);
  }
  if (const auto fallback = cpuFallbackFor(snapshot, models_)) {
    column->addWidget(cpuFallbackAction(snapshot, *fallback, box), 0, Qt::AlignLeft);
  }
  return box;
}

// Shows the fallback's state inside the other model's notice: a note when it is in use or
// installing, a button when it can be installed or enabled. The notes carry no handler, so a
// running install can't be started a second time from here.
QWidget* ModelLifecycleCard::cpuFallbackAction(const ModelSnapshot& incompatible, const ModelSnapshot& fallback,
                                               QWidget* parent) {
  const core::i18n::I18nArgs args{{QStringLiteral("model"), fallback.definition.displayName}};
  // The key is built from the incompatible model, though the button acts on the fallback. If A and
  // B both fall back to C, the two buttons for C are keyed by A and by B.
  const QString key = MCPDebugKeys::pluginModelCpuFallback(incompatible.definition.modelId);
  switch (cpuFallbackActionFor(fallback)) {
    case CpuFallbackAction::inUse: {
      auto* box = new QWidget(parent);
      auto* row = new QHBoxLayout(box);
      row->setContentsMargins(0, 4, 0, 0);
      row->addWidget(pmIcon(QStringLiteral("check_circle"), 16, successColor, box));
      row->addWidget(pmLabel(pmText(this, QStringLiteral("plugin_manager.model.compatibility.cpu_active"),
                                    QStringLiteral("CPU 兼容方案 {model} 已在使用中。"), args),
                             TextRole::bodySmall, box));
      return box;
    }
    case CpuFallbackAction::installing:
      return pmLabel(pmText(this, QStringLiteral("plugin_manager.model.compatibility.cpu_installing"),
                            QStringLiteral("CPU 兼容方案 {model} 正在安装。"), args),
                     TextRole::bodySmall, parent);
    case CpuFallbackAction::install: {
      auto* button = pmButton(pmText(this, QStringLiteral("plugin_manager.model.compatibility.cpu_install"),
                                     QStringLiteral("安装 CPU 兼容方案：{model}"), args),
                              "outlined", parent, QStringLiteral("download"));
      button->setObjectName(key);
      // fallback is copied into the handler, since the reference need not outlive the call from
      // compatibilityNotice(), while the click comes later.
      connect(button, &QPushButton::clicked, this, [this, fallback] { (void)install(fallback); });
      return button;
    }
    // This case leaves the switch for the shared ending, so each path through the function returns
    // a widget.
    case CpuFallbackAction::enable:
      break;
  }
  auto* button = pmButton(pmText(this, QStringLiteral("plugin_manager.model.compatibility.cpu_enable"),
                                 QStringLiteral("启用 CPU 兼容方案：{model}"), args),
                          "outlined", parent, QStringLiteral("play_arrow"));
  button->setObjectName(key);
  connect(button, &QPushButton::clicked, this, [this, fallback] { (void)operate(fallback, QStringLiteral("enable")); });
  return button;
}

}  // namespace features::plugin_manager
