/*
 * Lays out the instance header above a scrolled column of three cards and ties the header's
 * controls to the metrics stream. The stream is first started after a frame has been shown, once
 * the tab has a scope. From then on an interval choice or a refresh goes to the stream's notifier,
 * and the state it publishes comes back through updateView, which words and colours the badge. The
 * chosen interval is kept here in milliseconds, while the header counts in seconds.
 */
#include "features/plugins/presentation/pages/settings/ocr/instance_tab/instance_tab.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QPointer>
#include <QScrollArea>
#include <array>
#include <vector>

#include "core/async/event_loop.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugins/presentation/pages/settings/ocr/instance_tab/instance_cards.h"
#include "features/plugins/presentation/pages/settings/ocr/instance_tab/providers/instance_providers.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

constexpr std::array<int, 4> kInstanceIntervals{1, 2, 5, 10};  // seconds

enum class StreamBadge { error, live, connecting };

// An error wins over the connected flag. With neither set the badge reads as connecting, which
// covers a stream not yet started as well as one that ended cleanly.
StreamBadge streamBadgeOf(const MetricsStreamState& state) {
  if (state.error) {
    return StreamBadge::error;
  }
  return state.isConnected ? StreamBadge::live : StreamBadge::connecting;
}

}  // namespace

// The badge is not built here: its text needs the translations and the stream state, so the first
// updateView makes it. The plugin argument is not used.
InstanceTab::InstanceTab(const InstalledPlugin& /*plugin*/, QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("ocr_instance_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  outer->setSpacing(Spacing::none);

  // The header takes seconds, so the starting 2000 ms is passed as 2, which is one of the offered
  // intervals.
  header_ = new PluginInstanceHeader(std::vector<int>(kInstanceIntervals.begin(), kInstanceIntervals.end()),
                                     refreshIntervalMs_ / 1000, this,
                                     {QMargins(16, 12, 16, 10), 10, core::theme::TextRole::bodyMedium});
  header_->intervalBox()->setObjectName(QStringLiteral("ocr_instance_refresh_interval"));
  header_->refreshButton()->setObjectName(QStringLiteral("ocr_instance_refresh_now"));
  outer->addWidget(header_);
  outer->addWidget(pluginDivider(this));

  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);
  column->addWidget(new EngineStatusCard(holder));
  column->addWidget(new QueueStatusCard(holder));
  column->addWidget(new MetricsCard(holder));
  // The stretch takes up spare height, so the cards stay together at the top of a tall window.
  column->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll, 1);

  connect(header_, &PluginInstanceHeader::intervalChosen, this,
          [this](int seconds) { chooseInterval(seconds * 1000); });
  connect(header_, &PluginInstanceHeader::refreshRequested, this, &InstanceTab::refresh);
}

void InstanceTab::attachedToScope() {
  // After the tab's first frame, at the interval of a new tab (2 seconds).
  QPointer<InstanceTab> self(this);
  // The callback runs later, when the tab may be deleted or out of its scope. The QPointer turns
  // null on deletion, and the scope is asked for again instead of being captured.
  core::async::afterFrame(this, [self] {
    if (self && self->scope() != nullptr) {
      self->scope()->read(metricsStreamProvider.notifier()).startSubscription(self->refreshIntervalMs_);
    }
  });
}

void InstanceTab::chooseInterval(int intervalMs) {
  // Stored before the scope is looked up, so the choice also counts for a later start when there
  // is no scope now.
  refreshIntervalMs_ = intervalMs;
  auto* box = header_->intervalBox();
  const int index = box->findData(intervalMs / 1000);
  // findData gives -1 for an interval that is not offered, such as 3000 ms, and the box then keeps
  // its selection while the stream still gets the new value. When the choice came from the box
  // itself the index already matches, and it is not set again.
  if (index >= 0 && index != box->currentIndex()) {
    box->setCurrentIndex(index);
  }
  if (auto* container = scope()) {
    container->read(metricsStreamProvider.notifier()).updateInterval(intervalMs);
  }
}

// Drops the results of the one-shot queries and starts the stream anew whatever its state. Unlike
// an interval choice, this also brings back a stream that has ended or given up.
void InstanceTab::refresh() {
  if (auto* container = scope()) {
    refreshInstanceStatus(*container);
    container->read(metricsStreamProvider.notifier()).startSubscription(refreshIntervalMs_);
  }
}

QWidget* InstanceTab::connectionBadge() const { return badge_; }

QComboBox* InstanceTab::intervalBox() const { return header_->intervalBox(); }

// Empty until the first updateView has made the badge.
QString InstanceTab::connectionLabel() const { return badge_ != nullptr ? badge_->text() : QString(); }

// Both the translations and the stream state are watched, so a language change or a new stream
// state brings the tab back here. The whole header is then worded again, and the cards are left
// alone.
void InstanceTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  header_->setTexts(
      core::i18n::tr(t, QStringLiteral("plugin_manager.instance_monitor"), QStringLiteral("实例监控")),
      core::i18n::tr(t, QStringLiteral("plugin_manager.refresh_interval"), QStringLiteral("刷新间隔:")),
      [&t](int seconds) {
        return core::i18n::tr(t, QStringLiteral("plugin_manager.seconds"), QStringLiteral("{seconds}秒"),
                              {{QStringLiteral("seconds"), seconds}});
      },
      core::i18n::tr(t, QStringLiteral("plugin_manager.refresh_now"), QStringLiteral("立即刷新")));

  const auto state = watch(metricsStreamProvider);
  QString label;
  QString tooltip;
  QString icon;
  // The colour is handed over as a function of the widget, so it is taken from that widget's theme
  // when asked for and not fixed at this point.
  std::function<QColor(const QWidget*)> color;
  switch (streamBadgeOf(state)) {
    case StreamBadge::error:
      label = core::i18n::tr(t, QStringLiteral("plugin_manager.image.stream_disconnected"), QStringLiteral("断开"));
      // The error can be dereferenced here because streamBadgeOf picks this case only when one is
      // set.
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
  // The chip is made once and changed in place afterwards, so a new metrics sample does not
  // replace the widget that connectionBadge hands out.
  if (badge_ == nullptr) {
    badge_ = new PluginTintChip(label, icon, color, header_, true);
    badge_->setObjectName(QStringLiteral("ocr_instance_stream_badge"));
    header_->statusSlot()->addWidget(badge_);
  } else {
    badge_->setText(label);
    badge_->setLook(icon, color);
  }
  // The tooltip may carry error text from the stream, so it goes through plainToolTip before Qt
  // shows it; the accessible description takes the string as it is.
  badge_->setToolTip(core::widgets::plainToolTip(tooltip));
  badge_->setAccessibleDescription(tooltip);
}

}  // namespace features::plugin_manager
