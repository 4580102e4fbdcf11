/*
 * Builds and paints the bottom bar from two inputs: its inner width and the providers it watches.
 * The width becomes a StatusBarLayout, kept in layout_, and free functions turn that layout and
 * the stream's state into a list of items and a version text. updateView() reads layout_, so a
 * resize that crosses a threshold first runs applyLayout() and then schedules an update; without
 * the second step the figures would still be those of the old width. A StatusBarStat shows one
 * item and is reused from tick to tick, matched by icon name.
 */
#include "features/shell/bars/app_status_bar.h"

#include "core/async/frame.h"
#include "core/connection/connection_providers.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/services/active_space_providers.h"
#include "core/state/session.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/update/client_update_service.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "features/shell/bars/shell_recovery_status.h"
#include "features/shell/bars/transfer_ticker_widget.h"
#include "features/shell/domain/connection_presentation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::shell {

using core::i18n::tr;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// The version the build carries, the one the about page and the update check read too.
QString statusBarClientVersion() { return core::update::ClientUpdateService::clientVersion(); }

// A role other than "neutral" and "warning", the empty one included, falls to the scheme's primary
// colour. The colour comes from the widget's current theme, so one kept from before a theme change
// would be stale.
QColor itemColor(const QWidget* w, const QString& role) {
  if (role == QLatin1String("neutral")) return toQColor(ThemeContextX::statusVisual(w).neutral);
  if (role == QLatin1String("warning")) return toQColor(ThemeContextX::statusVisual(w).warning);
  return toQColor(ThemeContextX::scheme(w).primary);
}

}  // namespace

// One figure: a small icon and one line of text in the item's colour.
class StatusBarStat final : public QWidget {
 public:
  explicit StatusBarStat(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("status_bar_stat"));
    // A figure reads as one text: "CPU 12%".
    core::widgets::setAccessibleRole(this, QAccessible::StaticText);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Spacing::xs);
    icon_ = new QLabel(this);
    icon_->setFixedSize(14, 14);
    // The icon is drawn in a theme colour and has to be drawn again when the theme changes. Before
    // the first show() it has no name yet, and paintIcon() does nothing.
    core::theme::onThemeChange(icon_, [this] { paintIcon(); });
    text_ = new core::widgets::ElidedText(QString(), this);
    text_->setTextRole(core::theme::TextRole::labelSmall);
    text_->setMaxLines(1);
    text_->setColorOf([this](const QWidget* w) { return itemColor(w, item_.colorRole); });
    row->addWidget(icon_);
    row->addWidget(text_, 1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }

  // Hides QWidget::show() for callers that hold a StatusBarStat. An equal item returns at once, so
  // a tick that leaves the figure at "CPU 12%" touches neither text nor icon.
  void show(const SystemStatItem& item) {
    if (item == item_) return;
    const bool recolour = item.icon != item_.icon || item.colorRole != item_.colorRole;
    item_ = item;
    setAccessibleName(item.text);
    text_->setText(item.text);
    // From "CPU 12%" to "CPU 13%" icon and role are unchanged and the icon is left alone. From the
    // neutral "CPU --" to a first figure the role changes, and the text is repainted too, because
    // its colour function reads item_.
    if (recolour) {
      paintIcon();
      text_->update();
    }
  }

 private:
  void paintIcon() {
    if (!item_.icon.isEmpty()) core::theme::MaterialIcons::setOn(icon_, item_.icon, 14, itemColor(this, item_.colorRole));
  }

  SystemStatItem item_;
  QLabel* icon_ = nullptr;
  core::widgets::ElidedText* text_ = nullptr;
};

// The flags are tested separately, so a wider layout keeps those of a narrower one: 1250 gives
// showsTicker and wide, 700 gives none. compact excludes the other three.
StatusBarLayout statusBarLayoutFor(int innerWidth) {
  return StatusBarLayout{.compact = innerWidth < 600,
                         .showsTicker = innerWidth >= 900,
                         .wide = innerWidth >= 1200,
                         .extraWide = innerWidth >= 1600};
}

// Gives one item for an error or a compact layout, otherwise two, then four from 1200 and five
// from 1600. showItems() uses the icon names as row keys, so two items of one list must not share
// an icon.
QList<SystemStatItem> systemStatItems(const core::state::AsyncValue<core::services::SystemInfo>& info,
                                      const StatusBarLayout& layout,
                                      const std::optional<core::i18n::I18nService>& table) {
  // Once the stream stopped, the last figures are no longer the machine's: they are not shown.
  if (info.hasError()) {
    // An error that still carries a value means figures came before the failure, hence "stopped";
    // an error alone means there are none to speak of, hence "unavailable".
    if (info.hasValue()) {
      return {{QStringLiteral("warning_amber"),
               tr(table, QStringLiteral("status_bar.system_stopped"), QString::fromUtf8("系统资源已停止更新")),
               QStringLiteral("warning")}};
    }
    return {{QStringLiteral("warning_amber"),
             tr(table, QStringLiteral("status_bar.system_unavailable"), QString::fromUtf8("系统资源不可用")),
             QStringLiteral("warning")}};
  }
  const auto& snapshot = info.valueOrNone();
  // Neither error nor value is the loading state: the figures read "--" in the neutral colour
  // instead of a false zero.
  const QString role = snapshot ? QStringLiteral("primary") : QStringLiteral("neutral");
  const QString dash = QStringLiteral("--");
  const QString cpu = percentFigure(snapshot ? std::optional<double>(snapshot->cpuPercent) : std::nullopt);
  const QString memory = percentFigure(snapshot ? std::optional<double>(snapshot->memoryPercent) : std::nullopt);
  if (layout.compact) {
    return {{QStringLiteral("monitor_heart"),
             tr(table, QStringLiteral("status_bar.resources_compact"), QString::fromUtf8("CPU {cpu} · 内存 {memory}"),
                {{QStringLiteral("cpu"), cpu}, {QStringLiteral("memory"), memory}}),
             role}};
  }
  QList<SystemStatItem> items;
  items.append({QStringLiteral("speed"),
                tr(table, QStringLiteral("status_bar.cpu_usage"), QStringLiteral("CPU {value}"), {{QStringLiteral("value"), cpu}}),
                role});
  // The && binds before the ?:, so the used amount needs both a wide layout and a snapshot. While
  // loading, a wide bar shows a plain "--" here.
  const QString memoryValue =
      layout.wide && snapshot ? snapshot->memoryUsedFormatted() + QStringLiteral(" (") + memory + QLatin1Char(')') : memory;
  items.append({QStringLiteral("memory"),
                tr(table, QStringLiteral("status_bar.memory_usage"), QString::fromUtf8("内存 {value}"),
                   {{QStringLiteral("value"), memoryValue}}),
                role});
  if (layout.wide) {
    items.append({QStringLiteral("pie_chart"),
                  tr(table, QStringLiteral("status_bar.app_memory"), QString::fromUtf8("应用 {value}"),
                     {{QStringLiteral("value"), snapshot ? snapshot->processMemoryFormatted() : dash}}),
                  role});
    items.append({QStringLiteral("extension"),
                  tr(table, QStringLiteral("status_bar.plugins"), QString::fromUtf8("插件 {value}"),
                     {{QStringLiteral("value"), snapshot ? QString::number(snapshot->pluginConnected) + QLatin1Char('/') +
                                                               QString::number(snapshot->pluginTotal)
                                                         : dash}}),
                  role});
  }
  if (layout.extraWide) {
    items.append({QStringLiteral("account_tree"),
                  tr(table, QStringLiteral("status_bar.routines"), QString::fromUtf8("协程 {value}"),
                     {{QStringLiteral("value"), snapshot ? QString::number(snapshot->routineCount) : dash}}),
                  role});
  }
  return items;
}

QString statusBarVersionText(bool compact, const std::optional<core::i18n::I18nService>& table) {
  if (compact) {
    return tr(table, QStringLiteral("app.version"), std::nullopt, {{QStringLiteral("version"), statusBarClientVersion()}});
  }
  return tr(table, QStringLiteral("app.version_full"), std::nullopt,
            {{QStringLiteral("version"), statusBarClientVersion()}, {QStringLiteral("flavor"), tr(table, QStringLiteral("flavor.full_version"))}});
}

AppStatusBar::AppStatusBar(core::router::Router* router, QWidget* parent) : ConsumerWidget(parent), router_(router) {
  setObjectName(QStringLiteral("app_status_bar"));
  setFixedHeight(kHeight);
  setAttribute(Qt::WA_StyledBackground, false);
  setupRow();
}

void AppStatusBar::setupRow() {
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::none));
  row_->setSpacing(Spacing::md);
  // The reconnect coroutine can run after the bar is gone. The QPointer turns null then, and it is
  // passed as a parameter so that it lives in the coroutine's frame and not in the lambda.
  QPointer<AppStatusBar> self(this);
  recovery_ = new ShellRecoveryStatus(
      true, core::connection::NodeAgentConnectionState::initial(),
      core::async::bindFrame(
          [](auto self) -> QCoro::Task<bool> {
            if (!self || self->scope() == nullptr) {
              co_return false;
            }
            auto& notifier = self->scope()->read(core::connection::connectionNotifierProvider.notifier());
            co_return co_await notifier.reconnect();
          },
          self),
      this);
  row_->addWidget(recovery_);

  // Paints nothing itself: the bar's paintEvent() fills its geometry. As a direct child its
  // geometry is already in the bar's coordinates.
  separator_ = new QWidget(this);
  separator_->setFixedSize(1, 14);
  separator_->setObjectName(QStringLiteral("status_bar_separator"));
  row_->addWidget(separator_);

  stats_ = new QWidget(this);
  stats_->setObjectName(QStringLiteral("status_bar_system_stats"));
  statsRow_ = new QHBoxLayout(stats_);
  statsRow_->setContentsMargins(Insets::none);
  statsRow_->setSpacing(Spacing::xl);
  // Fills statsRow_, so that row must exist first. The stretch added after it has factor 0 while
  // the figures get 1, so the figures share the spare width.
  statItems_ = std::make_unique<core::widgets::KeyedRowList<StatusBarStat>>(statsRow_);
  statsRow_->addStretch(0);
  row_->addWidget(stats_, 3);

  tickerGap_ = new QWidget(this);
  tickerGap_->setFixedWidth(12 - row_->spacing() > 0 ? 12 - row_->spacing() : 0);
  row_->addWidget(tickerGap_);
  ticker_ = new TransferTicker(router_, this);
  row_->addWidget(ticker_, 2);

  versionGap_ = new QWidget(this);
  versionGap_->setFixedWidth(12 - row_->spacing());
  row_->addWidget(versionGap_);
  version_ = new core::widgets::ElidedText(QString(), this);
  version_->setObjectName(QStringLiteral("status_bar_version"));
  version_->setTextRole(core::theme::TextRole::labelSmall);
  version_->setMaxLines(1);
  version_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  version_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); });
  row_->addWidget(version_, 0, Qt::AlignVCenter);
  // Comes last because it touches the widgets made above; it also sets layout_ before the first
  // update.
  applyLayout();
}

QString AppStatusBar::versionText() const { return version_->text(); }

int AppStatusBar::versionMaxWidth() const { return version_->maximumWidth(); }

// The four watches run on every pass, with no early return before them, so a change of language,
// connection, figures or session leads here again.
void AppStatusBar::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto state = watch(core::connection::connectionNotifierProvider);
  const auto info = watch(core::services::systemInfoStreamProvider);
  // Signed out the stream holds the session's empty value, which is no figure of the machine.
  const bool signedIn = watch(core::state::sessionScopeProvider).has_value();
  recovery_->setExtended(!layout_.compact);
  recovery_->setState(state);
  // loading() carries no error either, so signing out also removes a "stopped" warning left by the
  // old session's stream.
  items_ = systemStatItems(signedIn ? info : core::state::AsyncValue<core::services::SystemInfo>::loading(), layout_, table);
  showItems();
  const QString version = statusBarVersionText(layout_.compact, table);
  version_->setText(version);
  core::widgets::setPlainToolTip(version_, version);
}

// The warning's icon matches no figure, so on an error its row takes the place of the figures'
// rows, and gives it back when figures return.
void AppStatusBar::showItems() {
  // A figure keeps its widget while the stream ticks; its icon names which figure it is.
  statItems_->sync(
      items_, [](const SystemStatItem& item) { return item.icon; },
      [this](const SystemStatItem&) { return new StatusBarStat(stats_); },
      [this](StatusBarStat& stat, const SystemStatItem& item) {
        stat.show(item);
        statsRow_->setStretchFactor(&stat, 1);
      });
}

// Defaulted here and not in the header, where KeyedRowList is just declared: the unique_ptr needs
// the complete type to delete it.
AppStatusBar::~AppStatusBar() = default;

void AppStatusBar::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // The thresholds apply inside the margins: with 12 at each end, a bar 924 wide counts as 900 and
  // gets the ticker.
  const auto next = statusBarLayoutFor(width() - row_->contentsMargins().left() - row_->contentsMargins().right());
  if (next != layout_) {
    applyLayout();
    scheduleUpdate();
  }
}

void AppStatusBar::applyLayout() {
  layout_ = statusBarLayoutFor(width() - row_->contentsMargins().left() - row_->contentsMargins().right());
  // The ticker's factor is 2, so beside it the figures get three parts of five. Without it nothing
  // else in the row stretches, and 1 is enough.
  row_->setStretchFactor(stats_, layout_.showsTicker ? 3 : 1);
  tickerGap_->setVisible(layout_.showsTicker);
  ticker_->setActive(layout_.showsTicker);
  versionGap_->setVisible(!layout_.compact);
  version_->setMaximumWidth(layout_.compact ? 72 : 180);
  recovery_->setExtended(!layout_.compact);
}

void AppStatusBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const auto& visual = ThemeContextX::visual(this);
  painter.fillRect(rect(), toQColor(visual.statusBarBackground));
  painter.setPen(QPen(toQColor(visual.hairline), 1));
  // The 0.5 puts the middle of the one-pixel pen on the middle of the top pixel row.
  painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
  if (separator_->isVisible()) {
    painter.fillRect(separator_->geometry(), toQColor(visual.hairline));
  }
}

}  // namespace features::shell
