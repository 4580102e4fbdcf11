/*
 * Runs the refresh cycle of an instance tab and shows its outcome. Attachment, the timer and the
 * header's button all end in refresh(), which takes a number from loads_, awaits the derived tab's
 * load() and applies the answers only while that number is current. The outcome sits in loading_
 * and error_, and render() turns it into the error view or the cards. PluginModelCards is a
 * separate helper that puts two cards into the body's column and updates them in place.
 */
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/local_plugin_instance_tab.h"

#include <QBoxLayout>
#include <QLabel>

#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "features/plugins/data/hardware_monitoring_service_client.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

LocalPluginInstanceTab::LocalPluginInstanceTab(LocalPluginInstanceTabSpec spec, QWidget* parent)
    : ConsumerWidget(parent), spec_(std::move(spec)) {
  setObjectName(spec_.objectName);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  outer->setSpacing(Spacing::none);
  // interval_ is 5 at this point, so the drop-down and the timer agree when the intervals hold 5.
  header_ = new PluginInstanceHeader(spec_.intervals, interval_, this, spec_.header);
  outer->addWidget(header_);
  outer->addWidget(pluginDivider(this));
  body_ = new PluginInstanceBody(this);
  outer->addWidget(body_, 1);
  connect(header_, &PluginInstanceHeader::intervalChosen, this, &LocalPluginInstanceTab::chooseInterval);
  // A QCoro task starts at the call and runs on after its handle is dropped; refresh() itself
  // catches what load() throws.
  connect(header_, &PluginInstanceHeader::refreshRequested, this, [this] {
    auto task = refresh();
    (void)task;
  });
}

void LocalPluginInstanceTab::attachedToScope() {
  startAutoRefresh();
  auto task = refresh();
  (void)task;
}

// Serves as the restart too: timer_.start() cancels the running timer, so two never tick side by
// side.
void LocalPluginInstanceTab::startAutoRefresh() {
  if (spec_.intervals.empty()) {
    return;
  }
  timer_.start(interval_, [this] {
    auto task = refresh();
    (void)task;
  });
}

void LocalPluginInstanceTab::chooseInterval(int seconds) {
  interval_ = seconds;
  startAutoRefresh();
}

QCoro::Task<void> LocalPluginInstanceTab::refresh() {
  auto* container = scope();
  // Outside a scope there is no container to ask; the refresh number is not advanced either.
  if (container == nullptr) {
    co_return;
  }
  // Numbered before anything is asked: only the latest refresh's answer or failure is shown, so
  // a slow older one never lands over a newer one.
  const auto alive = lifetime_.token();
  const auto number = loads_.next();
  if (!connected(*container)) {
    // An older load may have set this and, now overtaken, will return without clearing it.
    loading_ = false;
    error_ = disconnectedText();
    render();
    co_return;
  }
  loading_ = true;
  render();
  try {
    const auto keep = co_await load(*container, alive);
    // alive is a local copy and is tested first, because loads_ must not be read once the tab is
    // gone. If refresh 2 starts while 1 waits, 1 stops here and loading_ stays true until 2 ends.
    if (!alive || !loads_.isCurrent(number)) {
      co_return;
    }
    // An empty function still counts as success and clears the error; an exception from keep() is
    // handled like a failed call.
    if (keep) {
      keep();
    }
    error_.reset();
  } catch (...) {
    if (!alive || !loads_.isCurrent(number)) {
      co_return;
    }
    pluginLogFailure(QString::fromLatin1(spec_.failurePrefix), spec_.log, std::current_exception());
    error_ = core::services::publicErrorMessage(std::current_exception());
  }
  loading_ = false;
  render();
}

QString LocalPluginInstanceTab::refreshTip() const {
  return core::i18n::tr(table_, QStringLiteral("plugin_manager.refresh_now"), QStringLiteral("立即刷新"));
}

void LocalPluginInstanceTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  // The lambda may hold t by reference because setTexts() calls it only while running and keeps no
  // copy.
  header_->setTexts(
      core::i18n::tr(t, QStringLiteral("plugin_manager.instance_monitor"), QStringLiteral("实例监控")),
      core::i18n::tr(t, QStringLiteral("plugin_manager.refresh_interval"), QStringLiteral("刷新间隔:")),
      [&t](int seconds) {
        return core::i18n::tr(t, QStringLiteral("plugin_manager.seconds"), QStringLiteral("{seconds}秒"),
                              {{QStringLiteral("seconds"), seconds}});
      },
      refreshTip());
  // A monitor that cannot be built leaves its card empty; the tab still shows itself.
  std::shared_ptr<HardwareMonitoringClient> hardware;
  try {
    hardware = spec_.hardware != nullptr ? watch(*spec_.hardware) : nullptr;
  } catch (...) {
    hardware = nullptr;
  }
  body_->setHardwareClient(hardware);
  render();
}

void LocalPluginInstanceTab::render() {
  renderStatus();
  // error_ is also empty before the first answer arrives, so renderCards() has to cope with having
  // nothing to show.
  if (error_ && !holdsAnswers()) {
    body_->showError(errorTitle(), *error_);
    return;
  }
  body_->showCards();
  renderCards();
}

// Builds both cards once, without texts until show(). The widgets belong to the body through their
// Qt parents, so show() must not be called after the body is gone.
PluginModelCards::PluginModelCards(const QString& prefix, const QString& rowGlyph, PluginInstanceBody* body)
    : rowGlyph_(rowGlyph) {
  auto* column = body->cardsLayout();
  auto* holder = body->cardsHolder();
  overview_ = new PluginCard(QStringLiteral("analytics"), QString(), holder);
  overview_->setObjectName(prefix + QStringLiteral("_instance_overview"));
  overview_->body()->addWidget(pluginDivider(overview_));
  modelCount_ = new PluginValueRow(90, overview_);
  overview_->body()->addWidget(modelCount_);
  otherCount_ = new PluginValueRow(90, overview_);
  overview_->body()->addWidget(otherCount_);
  column->addWidget(overview_);
  modelsCard_ = new PluginCard(QStringLiteral("memory"), QString(), holder);
  modelsCard_->setObjectName(prefix + QStringLiteral("_instance_models"));
  modelsCard_->body()->addWidget(pluginDivider(modelsCard_));
  modelRows_ = std::make_unique<core::widgets::KeyedRowList<PluginListRow>>(modelsCard_->body());
  noModels_ = pluginText(QString(), core::theme::TextRole::bodyMedium, modelsCard_, pluginHintColor());
  modelsCard_->body()->addWidget(noModels_);
  column->addWidget(modelsCard_);
}

void PluginModelCards::show(const std::optional<core::i18n::I18nService>& t, const QString& otherLabel,
                            const QString& otherValue, const QList<PluginModelLine>& models) {
  const QString title = core::i18n::tr(t, QStringLiteral("plugin_manager.available_models"), QStringLiteral("可用模型"));
  overview_->setTitle(core::i18n::tr(t, QStringLiteral("plugin_manager.service_overview"), QStringLiteral("服务概览")));
  modelCount_->setTexts(title, core::i18n::tr(t, QStringLiteral("plugin_manager.count_items"), QStringLiteral("{count} 个"),
                                              {{QStringLiteral("count"), models.size()}}));
  otherCount_->setTexts(otherLabel, otherValue);
  modelsCard_->setTitle(title);
  modelRows_->sync(
      models, [](const PluginModelLine& model) { return model.id; },
      [this](const PluginModelLine&) { return new PluginListRow(rowGlyph_, modelsCard_); },
      [](PluginListRow& row, const PluginModelLine& model) {
        // Id "m1" with details "zh" gives the two lines "m1" and "zh"; empty details leave the
        // line break at the end.
        row.setTexts(model.name, model.id + QLatin1Char('\n') + model.details);
      });
  noModels_->setVisible(models.isEmpty());
  core::widgets::setPlainText(
      noModels_, core::i18n::tr(t, QStringLiteral("plugin_manager.no_model_info"), QStringLiteral("暂无模型信息")));
}

}  // namespace features::plugin_manager
