/*
 * Lays out one rounded box with a plugin's execution device, runtime and fallback reason beside a
 * chip that opens the device preference menu. The constructor makes the controls once, and
 * showStatus then writes status_ into them, for the first status and for later ones that differ. A
 * click never writes status_: it goes out through one of two callbacks while enabled_ is set, and
 * the device, reason and chip texts change when the owner hands a new status to setStatus. Two
 * free functions map the selection reason to the fallback text and to the repair button's label.
 */
#include "features/plugins/presentation/plugin_runtime_selector.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/plugin_style.h"

#include <QActionGroup>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

using core::theme::ThemeContextX;
using core::theme::toQColor;
using Reason = PluginRuntimeSelectionReason;

// The four accelerator cases explain why the CPU is in use. Every other reason gets the neutral
// text that the CPU runtime was selected, so a reason added to the enum later still yields a
// label, but the default also keeps the compiler from pointing at this switch.
QString runtimeReasonLabel(const QWidget* c, Reason reason) {
  switch (reason) {
    case Reason::acceleratorUnavailable:
      return pmText(c, QStringLiteral("plugin_manager.runtime.fallback_unavailable"),
                    QStringLiteral("未检测到可用加速设备，已使用 CPU"));
    case Reason::acceleratorIncompatible:
      return pmText(c, QStringLiteral("plugin_manager.runtime.fallback_incompatible"),
                    QStringLiteral("加速设备与 runtime 不兼容，已使用 CPU"));
    case Reason::acceleratorRuntimeNotInstalled:
      return pmText(c, QStringLiteral("plugin_manager.runtime.fallback_runtime_missing"),
                    QStringLiteral("加速 runtime 未安装，已使用 CPU"));
    case Reason::acceleratorFailure:
      return pmText(c, QStringLiteral("plugin_manager.runtime.fallback_failure"),
                    QStringLiteral("GPU 运行失败，已自动降级到 CPU"));
    default:
      return pmText(c, QStringLiteral("plugin_manager.runtime.fallback_cpu"), QStringLiteral("已选择 CPU runtime"));
  }
}

// An unavailable and an incompatible accelerator share the default label, which asks to check the
// GPU and its driver. The label only names the repair: what a click does is up to the onRepair
// callback, so both have to follow the same reason.
QString runtimeRepairLabel(const QWidget* c, Reason reason) {
  switch (reason) {
    case Reason::acceleratorRuntimeNotInstalled:
      return pmText(c, QStringLiteral("plugin_manager.runtime.repair_download"), QStringLiteral("下载 GPU runtime"));
    case Reason::acceleratorFailure:
      return pmText(c, QStringLiteral("plugin_manager.runtime.repair_auto"), QStringLiteral("切回自动并重试"));
    default:
      return pmText(c, QStringLiteral("plugin_manager.runtime.repair_driver"), QStringLiteral("检查 GPU 与驱动"));
  }
}

namespace {

// The order here is the order of the menu entries, and showStatus pairs preferences_[i] with
// element i of this array. Reordering or extending it is fine as long as setupMenu stays the one
// place that fills preferences_.
constexpr PluginDevicePreference kRuntimePreferences[] = {PluginDevicePreference::automatic, PluginDevicePreference::cpuPreferred,
                                                   PluginDevicePreference::gpuPreferred};

// Skips the write when the text already matches, so a status that changes one field leaves the
// labels of the others untouched.
void runtimeSetText(QLabel* label, const QString& text) {
  if (label->text() != text) {
    core::widgets::setPlainText(label, text);
  }
}

}  // namespace

// The order of the calls at the end matters. setupInfo installs the row layout that setupMenu
// appends to, showStatus writes to widgets from both, and setActionsEnabled dereferences repair_
// and menu_.
PluginRuntimeSelector::PluginRuntimeSelector(QString pluginId, PluginRuntimeStatus status, bool enabled,
                                             std::function<void(PluginDevicePreference)> onPreferenceChanged,
                                             std::function<void()> onRepair, QWidget* parent)
    : QWidget(parent),
      pluginId_(std::move(pluginId)),
      status_(std::move(status)),
      enabled_(enabled),
      onPreferenceChanged_(std::move(onPreferenceChanged)),
      onRepair_(std::move(onRepair)) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  box_ = new RoundedBox(
      [this](const QWidget* w) {
        const auto& s = ThemeContextX::scheme(w);
        // status_.degraded is read when the box asks for its colours, not fixed at construction,
        // so a later fallback changes the tint without a new box.
        return BoxColors{withAlpha(toQColor(status_.degraded ? s.tertiaryContainer : s.surfaceContainerHighest), 0.45),
                         {}};
      },
      10, this);
  outer->addWidget(box_);
  setupInfo();
  setupMenu();
  showStatus();
  setActionsEnabled(enabled_);
}

void PluginRuntimeSelector::setupInfo() {
  auto* row = new QHBoxLayout(box_);
  row->setContentsMargins(Spacing::lg, Spacing::md, Spacing::md, Spacing::md);
  row->setSpacing(Spacing::mdPlus);
  icon_ = new PluginIcon(QStringLiteral("memory"), 18,
                         [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }, box_);
  row->addWidget(icon_, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(Spacing::xxs);
  // The labels and the repair button start with empty text; showStatus fills them and decides
  // which of them are visible.
  device_ = core::widgets::pageLabel(QString(), core::theme::TextRole::bodySmall, box_);
  column->addWidget(device_);
  runtime_ = core::widgets::pageLabel(QString(), core::theme::TextRole::labelSmall, box_, "secondary");
  column->addWidget(runtime_);
  reason_ = core::widgets::pageLabel(QString(), core::theme::TextRole::labelSmall, box_, nullptr, true);
  colorLabel(reason_, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onTertiaryContainer); });
  column->addWidget(reason_);
  repair_ = core::widgets::pageButton(QString(), "text", box_, QStringLiteral("build"));
  repair_->setObjectName(core::debug::MCPDebugKeys::pluginRuntimeRepair(pluginId_));
  connect(repair_, &QPushButton::clicked, this, [this] {
    // An empty std::function would throw when called, so a selector made without a repair callback
    // simply ignores the click.
    if (enabled_ && onRepair_) {
      onRepair_();
    }
  });
  column->addWidget(repair_, 0, Qt::AlignLeft);
  row->addLayout(column, 1);
}

void PluginRuntimeSelector::setupMenu() {
  menu_ = new QPushButton(box_);
  menu_->setObjectName(core::debug::MCPDebugKeys::pluginDevicePreference(pluginId_));
  menu_->setToolTip(pmText(this, QStringLiteral("plugin_manager.runtime.preference"), QStringLiteral("设备策略")));
  menu_->setProperty("variant", QStringLiteral("chip"));
  // The chip's face is its icon and label; Qt's menu arrow would sit over its corner.
  menu_->setStyleSheet(QStringLiteral("QPushButton::menu-indicator{image:none;width:0px;}"));
  menu_->setCursor(Qt::PointingHandCursor);
  // The icon is drawn in a colour of the current scheme, so it has to be made again when the theme
  // changes.
  core::theme::onThemeChange(menu_, [this] {
    menu_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("tune"),
                                                    toQColor(ThemeContextX::scheme(menu_).onSurfaceVariant), 16));
  });
  auto* menu = new QMenu(menu_);
  // An action group is exclusive by default, so checking one preference unchecks the one before
  // it.
  auto* group = new QActionGroup(menu);
  for (const auto preference : kRuntimePreferences) {
    // Qt takes a single ampersand in an action's text as a shortcut marker, so the label is
    // escaped to show it literally.
    auto* action = menu->addAction(core::widgets::escapeMnemonics(preferenceLabel(this, preference)));
    action->setCheckable(true);
    group->addAction(action);
    preferences_.append(action);
    // Chosen also when it is the current one.
    connect(action, &QAction::triggered, this, [this, preference] {
      // The triggered signal comes from a user's choice and not from setChecked, so showStatus can
      // move the check mark without calling back into the owner.
      if (enabled_ && onPreferenceChanged_) {
        onPreferenceChanged_(preference);
      }
    });
  }
  menu_->setMenu(menu);
  // The cast holds because setupInfo gave box_ a QHBoxLayout; another layout type there would make
  // this undefined behaviour.
  static_cast<QHBoxLayout*>(box_->layout())->addWidget(menu_, 0, Qt::AlignTop);
}

void PluginRuntimeSelector::setStatus(const PluginRuntimeStatus& status) {
  if (status == status_) {
    return;
  }
  // Stored before the refresh because showStatus takes no argument and reads status_ alone.
  status_ = status;
  showStatus();
}

// Kept apart from showStatus because an operation can start or end while the status stays equal,
// in which case setStatus returns early. The flag gates the click handlers as well as the widgets.
void PluginRuntimeSelector::setActionsEnabled(bool enabled) {
  enabled_ = enabled;
  repair_->setEnabled(enabled);
  menu_->setEnabled(enabled);
}

void PluginRuntimeSelector::showStatus() {
  // Any device value other than cpu gets the speed glyph.
  deviceIcon_ = status_.executionDevice == PluginExecutionDevice::cpu ? QStringLiteral("memory") : QStringLiteral("speed");
  if (icon_->glyph() != deviceIcon_) {
    icon_->setGlyph(deviceIcon_, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); });
  }
  const QString device = executionDeviceLabel(
      status_.executionDevice,
      pmText(this, QStringLiteral("plugin_manager.runtime.not_started"), QStringLiteral("待启动")));
  runtimeSetText(device_, pmText(this, QStringLiteral("plugin_manager.runtime.actual_device"),
                               QStringLiteral("实际设备：{device}"), {{QStringLiteral("device"), device}}));
  if (status_.runtimeId) {
    runtimeSetText(runtime_, pmText(this, QStringLiteral("plugin_manager.runtime.actual_runtime"),
                                  QStringLiteral("当前 Runtime：{runtime}"),
                                  {{QStringLiteral("runtime"), *status_.runtimeId}}));
  }
  // With no runtime the label keeps its last text and is hidden; runtimeLabel() returns null then,
  // so the old text is not handed out.
  runtime_->setVisible(status_.runtimeId.has_value());
  if (status_.degraded) {
    runtimeSetText(reason_, runtimeReasonLabel(this, status_.runtimeSelectionReason));
    const QString repair = runtimeRepairLabel(this, status_.runtimeSelectionReason);
    const QString shown = core::widgets::escapeMnemonics(repair);
    // Compared with the escaped form, since that is what the button holds: a label "A & B" is
    // stored as "A && B" and would never equal the raw text. The accessible name takes the raw
    // text, so the doubled ampersand is not read out.
    if (repair_->text() != shown) {
      repair_->setText(shown);
      repair_->setAccessibleName(repair);
    }
  }
  reason_->setVisible(status_.degraded);
  repair_->setVisible(status_.degraded);
  const QString preference = preferenceLabel(this, status_.devicePreference);
  menu_->setText(core::widgets::escapeMnemonics(preference));
  menu_->setAccessibleName(menu_->toolTip() + QStringLiteral(": ") + preference);
  for (qsizetype i = 0; i < preferences_.size(); ++i) {
    // For cpuPreferred the three actions get false, true, false.
    preferences_[i]->setChecked(kRuntimePreferences[i] == status_.devicePreference);
  }
  // The box's tint depends on status_.degraded, and no child widget's change is sure to repaint
  // it.
  box_->update();
}

// Decided by status_ and not by the label's visibility, which is also false while a parent widget
// is hidden.
QLabel* PluginRuntimeSelector::runtimeLabel() const { return status_.runtimeId ? runtime_ : nullptr; }

QLabel* PluginRuntimeSelector::reasonLabel() const { return status_.degraded ? reason_ : nullptr; }

QPushButton* PluginRuntimeSelector::repairButton() const { return status_.degraded ? repair_ : nullptr; }

QString PluginRuntimeSelector::deviceText() const { return device_->text(); }

}  // namespace features::plugin_manager
