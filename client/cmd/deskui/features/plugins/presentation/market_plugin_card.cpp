/*
 * Draws one market entry as a clickable card and shows an official plugin's details in a dialog.
 * marketActionFor turns the entry's state into one of three actions, and the card, the dialog and
 * the button factory share it, so a label and the callback behind it agree. The card is built once
 * from its own copy of the entry; later only the place of its action button changes with the
 * width. The dialog body watches the details provider and replaces its content as the answer
 * loads, fails, turns out to be for another plugin or arrives. Installing, updating and removing
 * are left to callbacks handed in by the caller.
 */
#include "features/plugins/presentation/market_plugin_card.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/utils/number_text.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/desktop_focus_outline.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/wrap_layout.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/plugin_manager_providers.h"
#include "features/plugins/presentation/plugin_style.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Installation is tested before the update flag. An entry with installed false and updateAvailable
// true gives install, although build() gives it the update badge; with installed true the same
// flag gives update, and without it uninstall.
MarketAction marketActionFor(const MarketPlugin& plugin) {
  if (!plugin.installed) {
    return MarketAction::install;
  }
  return plugin.updateAvailable ? MarketAction::update : MarketAction::uninstall;
}

// outlinedUninstall matters for the uninstall case alone: the card passes true and gets an
// outlined button with a delete icon, the details dialog passes false and gets a tonal one without
// an icon. The caller connects the click.
QPushButton* marketActionButton(const QWidget* c, const MarketPlugin& plugin, QWidget* parent, bool outlinedUninstall) {
  switch (marketActionFor(plugin)) {
    case MarketAction::install:
      return core::widgets::pageButton(pmText(c, QStringLiteral("plugin_manager.install"), QStringLiteral("安装")), "filled", parent);
    case MarketAction::update:
      return core::widgets::pageButton(pmText(c, QStringLiteral("plugin_manager.update"), QStringLiteral("更新")), "tonal", parent);
    case MarketAction::uninstall:
      // Leaves the switch instead of returning, so the uninstall button also serves as the final
      // return that every path needs.
      break;
  }
  return core::widgets::pageButton(pmText(c, QStringLiteral("plugin_manager.uninstall"), QStringLiteral("卸载")),
                  outlinedUninstall ? "outlined" : "tonal", parent, outlinedUninstall ? QStringLiteral("delete") : QString());
}

MarketPluginCard::MarketPluginCard(MarketPlugin plugin, std::function<void()> onInstall,
                                   std::function<void()> onUninstall, std::function<void()> onUpdate,
                                   std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      plugin_(std::move(plugin)),
      onInstall_(std::move(onInstall)),
      onUninstall_(std::move(onUninstall)),
      onUpdate_(std::move(onUpdate)),
      onTap_(std::move(onTap)) {
  // Strong focus lets both Tab and a click focus the card; the key handling and the focus border
  // in paintEvent depend on it.
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  core::widgets::setPlainToolTip(this, plugin_.info.name);
  // The whole card opens the plugin: one button to assistive technology, pressable there too.
  core::widgets::setAccessiblePress(this, [this] {
    if (onTap_) {
      onTap_();
    }
  });
  setAccessibleName(plugin_.info.name);
  // With this attribute Qt repaints the card when the pointer enters or leaves. paintEvent reads
  // underMouse(), so without it the hover colour could lag behind.
  setAttribute(Qt::WA_Hover);
  // The layout must exist before build(), which adds its rows to column_.
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::lgPlus);
  column_->setSpacing(Spacing::mdPlus);
  build();
}

// Runs once, from the constructor, and fills column_ from top to bottom: header, the row kept for
// a narrow card, description, then rating, downloads and tags. The pointers placeAction() works on
// are all set here before its first call.
void MarketPluginCard::build() {
  const auto& info = plugin_.info;
  auto* header = new QHBoxLayout;
  header_ = header;
  header->setSpacing(Spacing::lg);
  header->addWidget(categoryBadge(info.category, this), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xs);
  auto* name = core::widgets::pageLabel(info.name, TextRole::titleMedium, this, nullptr, true);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  name_ = name;
  texts->addWidget(name);
  // The badge checks the update first.
  StatusTone tone = StatusTone::neutral;
  QString icon;
  if (plugin_.updateAvailable) {
    badgeText_ = pmText(this, QStringLiteral("plugin_manager.update_available"), QStringLiteral("有可用更新"));
    tone = StatusTone::warning;
    icon = QStringLiteral("system_update");
  } else if (plugin_.installed) {
    badgeText_ = pmText(this, QStringLiteral("plugin_manager.installed"), QStringLiteral("已安装"));
    tone = StatusTone::success;
    icon = QStringLiteral("check_circle_outline");
  } else {
    // The tone stays neutral in this branch, and that is what selects the separate palette for the
    // badge below.
    badgeText_ = pmText(this, QStringLiteral("plugin_manager.not_installed"), QStringLiteral("未安装"));
    icon = QStringLiteral("download");
  }
  auto* meta = new QHBoxLayout;
  meta->setSpacing(Spacing::md);
  // The palette is a function of the widget rather than three fixed colours, so the theme is read
  // whenever the chip asks for it.
  auto* badge = new PluginChip(
      badgeText_,
      tone == StatusTone::neutral
          ? PluginChip::Palette([](const QWidget* w) {
              const auto& sem = ThemeContextX::semantic(w);
              return PluginChip::Colors{toQColor(sem.textSecondary), toQColor(sem.surfaceBase), toQColor(sem.border)};
            })
          : statusChipPalette(tone),
      this, 11);
  badge->setAccessibleName(badgeText_);
  badge->setObjectName(QStringLiteral("plugin_market_status_badge"));
  meta->addWidget(badge);
  meta->addWidget(core::widgets::pageLabel(QStringLiteral("v") + info.version, TextRole::bodySmall, this, "secondary"));
  meta->addWidget(core::widgets::pageLabel(plugin_.formattedPackageSize(), TextRole::bodySmall, this, "muted"));
  // The stretch takes the spare width and keeps badge, version and size together at the left.
  meta->addStretch(1);
  texts->addLayout(meta);
  header->addLayout(texts, 1);

  action_ = marketActionButton(this, plugin_, this, true);
  action_->setObjectName(QStringLiteral("plugin_market_action_") + info.pluginId);
  // The action is worked out again from plugin_ at the click, by the same function that chose the
  // button's label.
  connect(action_, &QPushButton::clicked, this, [this] {
    const auto action = marketActionFor(plugin_);
    // All three operands are members of one type, so the conditional yields a reference to the
    // chosen one and no std::function is copied.
    const auto& callback = action == MarketAction::install ? onInstall_
                           : action == MarketAction::update ? onUpdate_
                                                            : onUninstall_;
    // Calling an empty std::function throws, so a callback the caller left out makes the click do
    // nothing.
    if (callback) {
      callback();
    }
  });
  actionBox_ = new core::widgets::DesktopFocusOutline(action_, nullptr, 8, this);
  column_->addLayout(header);
  // This row stays in the column at any width. While the card is wide it holds just the stretch;
  // when narrow, the stretch pushes the action to the right edge.
  compactRow_ = new QHBoxLayout;
  compactRow_->addStretch(1);
  column_->addLayout(compactRow_);
  // compact_ is still false here, so the action starts in the header and the first resize moves it
  // if the card is narrow.
  placeAction();
  auto* description = core::widgets::pageLabel(info.description, TextRole::bodyMedium, this, "secondary", true);
  // Limits the description to two lines of text plus 4 pixels: with a line spacing of 20 that is
  // 20 * 2 + 4 = 44. Longer text is cut off on the card; the details dialog shows it without this
  // limit.
  description->setMaximumHeight(description->fontMetrics().lineSpacing() * 2 + 4);
  column_->addWidget(description);

  auto* stats = new QHBoxLayout;
  stats->setSpacing(Spacing::sm);
  stats->addWidget(core::widgets::pageIcon(QStringLiteral("star"), 16,
                          [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).warning); }, this));
  stats->addWidget(core::widgets::pageLabel(core::utils::formatFixed(plugin_.rating, 1), TextRole::labelLarge, this));
  stats->addWidget(core::widgets::pageLabel(QStringLiteral(" (") + QString::number(plugin_.ratingCount) + QLatin1Char(')'),
                           TextRole::bodySmall, this, "muted"));
  stats->addSpacing(10);
  stats->addWidget(core::widgets::pageIcon(QStringLiteral("download"), 16,
                          [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); }, this));
  stats->addWidget(core::widgets::pageLabel(formatDownloadCount(plugin_.downloadCount), TextRole::bodyMedium, this, "secondary"));
  stats->addSpacing(10);
  // mid(0, 2) takes at most two tags and copes with shorter lists: five tags give two chips, one
  // gives one, none gives none.
  for (const auto& tag : info.tags.mid(0, 2)) {
    stats->addWidget(new PluginChip(tag, neutralChipPalette(), this));
  }
  stats->addStretch(1);
  column_->addLayout(stats);
}

void MarketPluginCard::placeAction() {
  // Moved within the card, never remade: a focused action keeps the focus.
  header_->removeWidget(actionBox_);
  compactRow_->removeWidget(actionBox_);
  if (compact_) {
    compactRow_->addWidget(actionBox_);
  } else {
    header_->addWidget(actionBox_, 0, Qt::AlignTop);
  }
  // The name may take four lines when the card is narrow and two when the action sits beside it.
  // At a line spacing of 20 the limits are 82 and 42 pixels.
  name_->setMaximumHeight(name_->fontMetrics().lineSpacing() * (compact_ ? 4 : 2) + 2);
}

// The layout is touched only when the width crosses the compact limit, not at every resize step.
// The test uses the width less 32, so a card of 632 pixels is judged as 600.
void MarketPluginCard::resizeEvent(QResizeEvent* event) {
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(width() - 32);
  if (compact != compact_) {
    compact_ = compact;
    placeAction();
  }
  QWidget::resizeEvent(event);
}

void MarketPluginCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = ThemeContextX::scheme(this);
  // A focused card gets a border 2 pixels wide in the primary colour, otherwise a thin outline.
  p.setPen(QPen(hasFocus() ? toQColor(s.primary) : toQColor(s.outlineVariant), hasFocus() ? 2 : 1));
  p.setBrush(toQColor(underMouse() ? s.surfaceContainer : s.surfaceContainerLow));
  // A pen is centred on its path, so the 2 pixel focus border reaches 1 pixel outwards. Pulling
  // the rectangle in by 1 on each side keeps that stroke inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
}

// Opens on release, and only if the pointer is still over the card, so a press can be called off
// by dragging away first.
void MarketPluginCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) {
    onTap_();
  }
  QWidget::mouseReleaseEvent(event);
}

void MarketPluginCard::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onTap_) {
    onTap_();
    // Returning without the base handler keeps the key event accepted, so it doesn't travel on to
    // the parent. Other keys, and these three when there is no onTap_, go to the base class.
    return;
  }
  QWidget::keyPressEvent(event);
}

// plugin_ is the entry the user opened. It supplies the id to ask for and the identity the answer
// is compared with; the column stays empty until updateView() runs.
MarketPluginDetailsBody::MarketPluginDetailsBody(MarketPlugin plugin, QWidget* parent)
    : ConsumerWidget(parent), plugin_(std::move(plugin)) {
  setObjectName(QStringLiteral("plugin_market_details_body"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(Insets::none);
  column_->setSpacing(Spacing::none);
}

// Maps the provider's value to one Shown state. Each branch first checks whether that state is
// already on screen and rebuilds the column only on a change, so repeated updates with the same
// outcome leave the widgets alone.
void MarketPluginDetailsBody::updateView() {
  const auto value = watch(marketPluginDetailsProvider(plugin_.info.pluginId));
  const auto kind = asyncKindOf(value);
  if (kind == AsyncKind::loading) {
    if (shown_ != Shown::loading) {
      shown_ = Shown::loading;
      // Dropped here and in both error branches, so details_ holds a value only while shown_ is
      // details.
      details_.reset();
      core::widgets::rebuildKeepingPlace(
          column_, [this] { column_->addWidget(new PluginSpinner(28, this, 3), 0, Qt::AlignHCenter); });
    }
    return;
  }
  if (kind == AsyncKind::error) {
    if (shown_ == Shown::failure) {
      return;
    }
    shown_ = Shown::failure;
    details_.reset();
    core::widgets::rebuildKeepingPlace(column_, [this] {
      auto* text = core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.market.details_error"),
                                  QStringLiteral("无法加载官方插件详情")),
                           TextRole::bodyMedium, this, "error", true);
      text->setAccessibleName(text->text());
      column_->addWidget(text);
      column_->addSpacing(8);
      auto* retry = core::widgets::pageButton(pmText(this, QStringLiteral("common.retry"), QStringLiteral("重试")), "text", this,
                             QStringLiteral("refresh"));
      retry->setObjectName(QStringLiteral("plugin_market_details_retry"));
      // Invalidates the entry for this plugin id alone. Outside a provider scope the click does
      // nothing.
      connect(retry, &QPushButton::clicked, this, [this] {
        if (auto* container = scope()) {
          container->invalidate(marketPluginDetailsProvider(plugin_.info.pluginId));
        }
      });
      column_->addWidget(retry, 0, Qt::AlignLeft);
    });
    return;
  }
  const auto& details = value.requireValue();
  const auto& found = details.plugin;
  // The answer must be a V1 official plugin with the same id and the same worker type as the
  // opened entry. If the id matches but the worker type differs, it still counts as a mismatch and
  // none of its text is shown.
  if (!isV1OfficialPlugin(found) || found.info.pluginId != plugin_.info.pluginId ||
      found.info.workerType != plugin_.info.workerType) {
    if (shown_ == Shown::identityMismatch) {
      return;
    }
    shown_ = Shown::identityMismatch;
    details_.reset();
    core::widgets::rebuildKeepingPlace(column_, [this] {
      auto* text = core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.market.details_identity_error"),
                                  QStringLiteral("官方插件详情身份不一致，请重试")),
                           TextRole::bodyMedium, this, "error", true);
      text->setAccessibleName(text->text());
      column_->addWidget(text);
    });
    return;
  }
  // Compares the whole answer by value, so a reload that brings the same details keeps the present
  // widgets.
  if (shown_ == Shown::details && details_ == details) {
    return;
  }
  shown_ = Shown::details;
  details_ = details;
  // Which sections exist follows the details: a new answer lays them out again in its place.
  core::widgets::rebuildKeepingPlace(column_, [this, details] { showDetails(details); });
}

// Only appends to column_, so it must run inside the rebuild in updateView(). Tags, readme,
// dependencies and changelog are optional, and a missing one leaves no heading behind.
void MarketPluginDetailsBody::showDetails(const MarketPluginDetails& details) {
  const auto& plugin = details.plugin;
  column_->addWidget(core::widgets::pageLabel(plugin.info.description, TextRole::bodyLarge, this, nullptr, true));
  column_->addSpacing(16);
  const auto row = [this](const QString& label, const QString& value) {
    auto* line = new QHBoxLayout;
    auto* name = core::widgets::pageLabel(label, TextRole::labelLarge, this);
    // One fixed label width makes the values of all rows start at the same x position; the top
    // alignment keeps a label level with the first line of a wrapped value.
    name->setFixedWidth(112);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    line->addWidget(name, 0, Qt::AlignTop);
    auto* text = core::widgets::pageLabel(value, TextRole::bodyMedium, this, "secondary", true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    line->addWidget(text, 1);
    column_->addLayout(line);
    column_->addSpacing(8);
  };
  row(pmText(this, QStringLiteral("plugin_manager.market.details_version"), QStringLiteral("版本")), plugin.info.version);
  row(pmText(this, QStringLiteral("plugin_manager.market.details_size"), QStringLiteral("下载大小")),
      plugin.formattedPackageSize());
  row(pmText(this, QStringLiteral("plugin_manager.market.details_publisher"), QStringLiteral("发布者")), plugin.info.author);
  if (!plugin.info.tags.isEmpty()) {
    column_->addSpacing(4);
    // The chips get a widget of their own because WrapLayout is installed on it. All tags are
    // shown here, not just the first two as on the card.
    auto* tags = new QWidget(this);
    auto* wrap = new core::widgets::WrapLayout(tags, 8, 8);
    for (const auto& tag : plugin.info.tags) {
      wrap->addWidget(new PluginChip(tag, neutralChipPalette(), tags));
    }
    column_->addWidget(tags);
  }
  const auto section = [this](const QString& heading, const QString& text) {
    column_->addSpacing(16);
    column_->addWidget(core::widgets::pageLabel(heading, TextRole::titleSmall, this));
    column_->addSpacing(8);
    auto* body = core::widgets::pageLabel(text, TextRole::bodyMedium, this, "secondary", true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column_->addWidget(body);
  };
  if (!details.readme.isEmpty()) {
    section(pmText(this, QStringLiteral("plugin_manager.market.details_readme"), QStringLiteral("官方说明")), details.readme);
  }
  if (!details.dependencies.isEmpty()) {
    QStringList lines;
    for (const auto& dependency : details.dependencies) {
      // One line per dependency: the worker type's name, a colon and the requirement, for example
      // a requirement of ">=1.2" ends its line with ": >=1.2".
      lines << workerTypeName(dependency.workerType) + QStringLiteral(": ") + dependency.versionRequirement;
    }
    section(pmText(this, QStringLiteral("plugin_manager.market.details_dependencies"), QStringLiteral("依赖")),
            lines.join(QLatin1Char('\n')));
  }
  if (plugin.changelog) {
    section(pmText(this, QStringLiteral("plugin_manager.changelog"), QStringLiteral("更新日志:")), *plugin.changelog);
  }
}

core::widgets::ResponsiveDialog* showMarketPluginDetailsDialog(QWidget* context, std::function<void()> onInstall,
                                                               std::function<void()> onUninstall,
                                                               std::function<void()> onUpdate,
                                                               const MarketPlugin& plugin) {
  // The body is first a child of the page, so it is hidden at once to keep it from appearing
  // there. An explicit hide lasts until show(), which is why show() is called at the end, after
  // the dialog has been opened.
  auto* body = new MarketPluginDetailsBody(plugin, context);
  body->hide();
  auto* close = pmDialogButton(pmText(context, QStringLiteral("common.close"), QStringLiteral("关闭")), "text",
                               QStringLiteral("plugin_market_details_close"));
  auto* closeBox = new core::widgets::DesktopFocusOutline(close, nullptr, 8);
  auto* action = marketActionButton(context, plugin, nullptr, false);
  action->setObjectName(QStringLiteral("plugin_market_details_action"));
  auto* dialog = openPluginDialog(
      context, plugin.info.name, body, {closeBox, action}, true,
      core::debug::MCPDebugKeys::pluginMarketDetails(plugin.info.pluginId),
      pmText(context, QStringLiteral("plugin_manager.market.details_semantics"), QStringLiteral("{name} 插件详情"),
             {{QStringLiteral("name"), plugin.info.name}}));
  QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
  const auto which = marketActionFor(plugin);
  // Copied by value into the click handler, since this function has returned long before the
  // button is pressed.
  auto callback = which == MarketAction::install ? onInstall : which == MarketAction::update ? onUpdate : onUninstall;
  QObject::connect(action, &QPushButton::clicked, dialog, [dialog, callback] {
    // The details close before the callback runs, because the market tab's callbacks open a dialog
    // of their own.
    dialog->accept();
    if (callback) {
      callback();
    }
  });
  body->show();
  return dialog;
}

}  // namespace features::plugin_manager
