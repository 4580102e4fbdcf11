/*
 * Edits the OCR queue's limits in a local working copy and exchanges them with the worker through
 * queueConfigProvider. The constructor builds the controls without text, and their signals write
 * straight into working_. updateView copies the loaded configuration into working_ once, then
 * leaves the user's edits alone when the provider publishes again. save sends the whole copy made
 * by toConfig, while reset clears initialised_ so that the next updateView takes the provider's
 * configuration afresh.
 */
#include "features/plugins/presentation/pages/settings/ocr/config_tab/queue_config_card.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/ocr/config_tab/providers/config_providers.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;

namespace features::plugin_manager {

namespace {

// The key is plain ASCII but the fallback is Chinese text in UTF-8, so each needs its own
// conversion; reading the fallback as Latin-1 would garble it.
QString queueText(const std::optional<core::i18n::I18nService>& table, const char* key, const char* fallback) {
  return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

}  // namespace

QueueConfigCard::QueueConfigCard(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("ocr_queue_config_card"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  card_ = new PluginCard(QStringLiteral("queue"), QString(), this);
  outer->addWidget(card_);
  error_ = pluginErrorLine(card_);
  error_->setObjectName(QStringLiteral("ocr_queue_config_error"));
  card_->body()->addWidget(error_);
  description_ = pluginHintLabel(QString(), card_);
  card_->body()->addWidget(description_);
  card_->body()->addWidget(pluginDivider(card_));

  // The numbers are the lowest value, the highest value and the count of steps: (16 - 1) / 15
  // gives steps of 1 here, (1000 - 10) / 99 steps of 10 for the queue, (600 - 30) / 57 steps of 10
  // seconds and (4096 - 256) / 15 steps of 256 MB. A changed bound needs a matching count to keep
  // the grid round.
  concurrency_ = new PluginSliderField(QString(), 1, 16, 15, working_.maxConcurrency);
  concurrency_->slider()->setObjectName(QStringLiteral("ocr_queue_max_concurrency"));
  queueSize_ = new PluginSliderField(QString(), 10, 1000, 99, working_.maxQueueSize);
  queueSize_->slider()->setObjectName(QStringLiteral("ocr_queue_max_queue_size"));
  capacity_ = new PluginPairRow(concurrency_, queueSize_, 360, 16, card_);
  card_->body()->addWidget(capacity_);
  timeout_ = new PluginSliderField(QString(), 30, 600, 57, working_.taskTimeoutSeconds, card_);
  timeout_->slider()->setObjectName(QStringLiteral("ocr_queue_task_timeout"));
  card_->body()->addWidget(timeout_);
  memoryLimit_ = new PluginSwitchRow(QString(), QString(), false, card_);
  memoryLimit_->toggle()->setObjectName(QStringLiteral("ocr_queue_enable_memory_limit"));
  card_->body()->addWidget(memoryLimit_);
  memory_ = new PluginSliderField(QString(), 256, 4096, 15, working_.memoryLimitMb, card_);
  memory_->slider()->setObjectName(QStringLiteral("ocr_queue_memory_limit"));
  card_->body()->addWidget(memory_);

  connect(concurrency_, &PluginSliderField::valueChanged, this, [this](int v) { working_.maxConcurrency = v; });
  connect(queueSize_, &PluginSliderField::valueChanged, this, [this](int v) { working_.maxQueueSize = v; });
  connect(timeout_, &PluginSliderField::valueChanged, this, [this](int v) { working_.taskTimeoutSeconds = v; });
  connect(memory_, &PluginSliderField::valueChanged, this, [this](int v) { working_.memoryLimitMb = v; });
  connect(memoryLimit_, &PluginSwitchRow::toggled, this, [this](bool on) {
    working_.enableMemoryLimit = on;
    showWorking();
  });

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  resetButton_ = core::widgets::pageButton(QString(), "outlined", card_, QStringLiteral("restart_alt"));
  resetButton_->setObjectName(QStringLiteral("ocr_queue_config_reset"));
  saveButton_ = core::widgets::pageButton(QString(), "filled", card_, QStringLiteral("save"));
  saveButton_->setObjectName(QStringLiteral("ocr_queue_config_save"));
  row->addWidget(resetButton_);
  row->addWidget(saveButton_);
  card_->body()->addLayout(row);
  connect(resetButton_, &QPushButton::clicked, this, &QueueConfigCard::reset);
  connect(saveButton_, &QPushButton::clicked, this, &QueueConfigCard::save);
  showWorking();
}

void QueueConfigCard::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto state = watch(queueConfigProvider);
  // Without this guard every publication, even one that changes only the loading flag or the
  // error, would put the loaded values over edits not yet saved.
  if (!initialised_ && state.config) {
    takeFrom(*state.config);
    initialised_ = true;
  }
  card_->setBusy(state.isLoading);
  setPluginErrorLine(error_, state.error);
  // Before a configuration is held, working_ has only the built-in defaults, and Save would send
  // those in place of the worker's own values.
  saveButton_->setEnabled(!state.isLoading && state.config.has_value());
  applyTexts();
  showWorking();
}

void QueueConfigCard::applyTexts() {
  const auto& t = table_;
  card_->setTitle(queueText(t, "plugin_manager.image.queue_config", "队列配置"));
  description_->setText(queueText(t, "plugin_manager.image.queue_config_desc",
                                  "控制同时识别的任务数、排队上限、单个任务的超时和内存上限"));
  concurrency_->setLabel(queueText(t, "plugin_manager.image.max_concurrency", "最大并发数"));
  queueSize_->setLabel(queueText(t, "plugin_manager.image.max_queue_size", "最大队列长度"));
  timeout_->setLabel(queueText(t, "plugin_manager.image.task_timeout_seconds", "任务超时（秒）"));
  memoryLimit_->setTexts(
      queueText(t, "plugin_manager.image.enable_memory_limit", "限制内存"),
      queueText(t, "plugin_manager.image.enable_memory_limit_desc", "队列占用的内存超过上限时暂停接收新任务"));
  memory_->setLabel(queueText(t, "plugin_manager.image.memory_limit_mb", "内存上限（MB）"));
  const QString reset = queueText(t, "common.reset", "重置");
  resetButton_->setText(reset);
  resetButton_->setAccessibleName(reset);
  const QString save = queueText(t, "common.save", "保存");
  saveButton_->setText(save);
  saveButton_->setAccessibleName(save);
}

// A section that the configuration lacks keeps its working values: with no timeout section on the
// first load, the time-out stays at 300. The switch is not set here but by showWorking, which
// updateView calls afterwards.
void QueueConfigCard::takeFrom(const OcrQueueConfig& config) {
  if (config.capacity) {
    working_.maxConcurrency = config.capacity->maxConcurrency;
    working_.maxQueueSize = config.capacity->maxQueueSize;
  }
  if (config.timeout) {
    working_.taskTimeoutSeconds = config.timeout->taskTimeoutSeconds;
  }
  if (config.memory) {
    working_.memoryLimitMb = config.memory->memoryLimitMb;
    working_.enableMemoryLimit = config.memory->enableMemoryLimit;
  }
  concurrency_->setValue(working_.maxConcurrency);
  queueSize_->setValue(working_.maxQueueSize);
  timeout_->setValue(working_.taskTimeoutSeconds);
  memory_->setValue(working_.memoryLimitMb);
}

void QueueConfigCard::showWorking() {
  memoryLimit_->setChecked(working_.enableMemoryLimit);
  memory_->setVisible(working_.enableMemoryLimit);
}

OcrQueueConfig QueueConfigCard::toConfig() const {
  OcrQueueConfig data;
  // The braces fill the fields by position, queue size before concurrency, the reverse of Working;
  // the defaults give {100, 4}. Both values are int, so a swap would compile unnoticed.
  data.capacity = OcrQueueCapacityConfig{working_.maxQueueSize, working_.maxConcurrency};
  data.timeout = OcrQueueTimeoutConfig{working_.taskTimeoutSeconds};
  // The limit in MB is sent even while the switch is off and its slider is hidden, so the chosen
  // number is not lost.
  data.memory = OcrQueueMemoryConfig{working_.enableMemoryLimit, working_.memoryLimitMb};
  return data;
}

void QueueConfigCard::save() {
  auto* container = scope();
  if (container == nullptr) {
    return;
  }
  // The lambda captures nothing because captures would die with the temporary closure at the first
  // suspension, while parameters live in the coroutine's frame. toConfig runs at the click, so
  // sliders moved during the wait do not alter what is sent.
  [](QPointer<QueueConfigCard> self, core::state::ProviderContainer* scope,
     OcrQueueConfig data) -> QCoro::Task<> {
    const bool saved = co_await scope->read(queueConfigProvider.notifier()).updateConfig(std::move(data));
    // The card can be destroyed during the wait; the QPointer is then null and the message is
    // skipped.
    if (self && saved) {
      scope->read(core::feedback::appFeedbackProvider.notifier())
          .success(core::i18n::tr(scope, QStringLiteral("plugin_manager.config.saved"), QStringLiteral("配置已保存")));
    }
  }(QPointer<QueueConfigCard>(this), container, toConfig());
}

void QueueConfigCard::reset() {
  auto* container = scope();
  if (container == nullptr) {
    return;
  }
  [](QPointer<QueueConfigCard> self, core::state::ProviderContainer* scope) -> QCoro::Task<> {
    const bool done = co_await scope->read(queueConfigProvider.notifier()).resetConfig();
    if (self && done) {
      // Clearing the flag comes before the scheduled update, which would otherwise see an
      // initialised card and leave the old values on the sliders. A failed reset skips this and
      // keeps the user's edits.
      self->initialised_ = false;
      self->scheduleUpdate();
      scope->read(core::feedback::appFeedbackProvider.notifier())
          .success(core::i18n::tr(scope, QStringLiteral("plugin_manager.config.reset"), QStringLiteral("配置已重置")));
    }
  }(QPointer<QueueConfigCard>(this), container);
}

}  // namespace features::plugin_manager
