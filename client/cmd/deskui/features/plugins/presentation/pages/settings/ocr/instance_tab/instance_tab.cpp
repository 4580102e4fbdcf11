#include "features/plugins/presentation/pages/settings/ocr/instance_tab/instance_tab.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <array>

#include "core/async/event_loop.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/theme_context.h"
#include "features/plugins/presentation/pages/settings/ocr/instance_tab/instance_cards.h"
#include "features/plugins/presentation/pages/settings/ocr/instance_tab/providers/instance_providers.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

namespace features::plugin_manager {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

constexpr std::array<int, 4> kInstanceIntervals{1000, 2000, 5000, 10000};

enum class StreamBadge { error, live, connecting };

StreamBadge streamBadgeOf(const MetricsStreamState& state) {
  if (state.error) {
    return StreamBadge::error;
  }
  return state.isConnected ? StreamBadge::live : StreamBadge::connecting;
}

}  // namespace

InstanceTab::InstanceTab(const InstalledPlugin& /*plugin*/, QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("ocr_instance_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* header = new QWidget(this);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(16, 12, 16, 10);
  row->setSpacing(10);
  row->addWidget(pmIcon(
      QStringLiteral("dashboard"), 20, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); },
      header));
  title_ = pmLabel(QString(), core::theme::TextRole::titleMedium, header);
  title_->setTextFormat(Qt::PlainText);
  row->addWidget(title_);
  badgeSlot_ = new QWidget(header);
  auto* slot = new QHBoxLayout(badgeSlot_);
  slot->setContentsMargins(0, 0, 0, 0);
  row->addWidget(badgeSlot_);
  row->addStretch(1);
  intervalLabel_ = pmLabel(QString(), core::theme::TextRole::bodyMedium, header);
  intervalLabel_->setTextFormat(Qt::PlainText);
  row->addWidget(intervalLabel_);
  interval_ = new QComboBox(header);
  interval_->setObjectName(QStringLiteral("ocr_instance_refresh_interval"));
  for (const int ms : kInstanceIntervals) {
    interval_->addItem(QString::number(ms / 1000), ms);
  }
  interval_->setCurrentIndex(1);
  intervalLabel_->setBuddy(interval_);
  row->addWidget(interval_);
  refresh_ = pmIconButton(QStringLiteral("refresh"), QString(), header);
  refresh_->setObjectName(QStringLiteral("ocr_instance_refresh_now"));
  row->addWidget(refresh_);
  outer->addWidget(header);
  outer->addWidget(pluginDivider(this));

  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);
  column->addWidget(new EngineStatusCard(holder));
  column->addWidget(new QueueStatusCard(holder));
  column->addWidget(new MetricsCard(holder));
  column->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll, 1);

  connect(interval_, &QComboBox::activated, this, [this](int index) {
    const QVariant chosen = interval_->itemData(index);
    if (chosen.isValid()) {
      chooseInterval(chosen.toInt());
    }
  });
  connect(refresh_, &QToolButton::clicked, this, &InstanceTab::refresh);
}

void InstanceTab::attachedToScope() {
  // After the tab's first frame, at the interval of a new tab (2 seconds).
  QPointer<InstanceTab> self(this);
  core::async::afterFrame(this, [self] {
    if (self && self->scope() != nullptr) {
      self->scope()->read(metricsStreamProvider.notifier()).startSubscription(self->refreshIntervalMs_);
    }
  });
}

void InstanceTab::chooseInterval(int intervalMs) {
  refreshIntervalMs_ = intervalMs;
  const int index = interval_->findData(intervalMs);
  if (index >= 0 && index != interval_->currentIndex()) {
    interval_->setCurrentIndex(index);
  }
  if (auto* container = scope()) {
    container->read(metricsStreamProvider.notifier()).updateInterval(intervalMs);
  }
}

void InstanceTab::refresh() {
  if (auto* container = scope()) {
    refreshInstanceStatus(*container);
    container->read(metricsStreamProvider.notifier()).startSubscription(refreshIntervalMs_);
  }
}

QWidget* InstanceTab::connectionBadge() const { return badge_; }

QString InstanceTab::connectionLabel() const { return badge_ != nullptr ? badge_->text() : QString(); }

void InstanceTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  title_->setText(core::i18n::tr(t, QStringLiteral("plugin_manager.instance_monitor"), QStringLiteral("实例监控")));
  intervalLabel_->setText(
      core::i18n::tr(t, QStringLiteral("plugin_manager.refresh_interval"), QStringLiteral("刷新间隔:")));
  for (int i = 0; i < interval_->count(); ++i) {
    interval_->setItemText(i, core::i18n::tr(t, QStringLiteral("plugin_manager.seconds"), QStringLiteral("{seconds}秒"),
                                             {{QStringLiteral("seconds"), interval_->itemData(i).toInt() / 1000}}));
  }
  interval_->setAccessibleName(intervalLabel_->text());
  const QString refreshTip =
      core::i18n::tr(t, QStringLiteral("plugin_manager.refresh_now"), QStringLiteral("立即刷新"));
  refresh_->setToolTip(refreshTip);
  refresh_->setAccessibleName(refreshTip);

  const auto state = watch(metricsStreamProvider);
  QString label;
  QString tooltip;
  QString icon;
  std::function<QColor(const QWidget*)> color;
  switch (streamBadgeOf(state)) {
    case StreamBadge::error:
      label = core::i18n::tr(t, QStringLiteral("plugin_manager.image.stream_disconnected"), QStringLiteral("断开"));
      tooltip = core::i18n::tr(t, QStringLiteral("plugin_manager.image.stream_error_tooltip"),
                               QStringLiteral("连接错误: {error}"), {{QStringLiteral("error"), *state.error}});
      icon = QStringLiteral("error_outline");
      color = [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); };
      break;
    case StreamBadge::live:
      label = core::i18n::tr(t, QStringLiteral("plugin_manager.image.stream_live"), QStringLiteral("实时"));
      tooltip =
          core::i18n::tr(t, QStringLiteral("plugin_manager.image.stream_live_tooltip"), QStringLiteral("实时连接中"));
      icon = QStringLiteral("wifi");
      color = [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).success); };
      break;
    case StreamBadge::connecting:
      label = core::i18n::tr(t, QStringLiteral("plugin_manager.image.stream_connecting"), QStringLiteral("连接中"));
      tooltip = core::i18n::tr(t, QStringLiteral("plugin_manager.image.stream_connecting_tooltip"),
                               QStringLiteral("正在连接..."));
      icon = QStringLiteral("wifi_off");
      color = [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).warning); };
      break;
  }
  if (badge_ != nullptr) {
    badgeSlot_->layout()->removeWidget(badge_);
    badge_->deleteLater();
  }
  badge_ = new PluginTintChip(label, icon, color, badgeSlot_, true);
  badge_->setObjectName(QStringLiteral("ocr_instance_stream_badge"));
  badge_->setToolTip(tooltip.toHtmlEscaped());
  badge_->setAccessibleDescription(tooltip);
  badgeSlot_->layout()->addWidget(badge_);
}

}  // namespace features::plugin_manager
