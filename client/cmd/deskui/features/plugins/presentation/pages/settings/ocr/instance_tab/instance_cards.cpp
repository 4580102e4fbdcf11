#include "features/plugins/presentation/pages/settings/ocr/instance_tab/instance_cards.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/async_value_shimmer.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/wrap_layout.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/ocr/instance_tab/instance_formats.h"
#include "features/plugins/presentation/pages/settings/ocr/instance_tab/providers/instance_providers.h"
#include "features/plugins/presentation/pages/settings/ocr/utils/image_utils.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;
using InstanceColor = std::function<QColor(const QWidget*)>;

enum class InstanceTone { success, info, warning, error, neutral, tertiary };

InstanceColor instanceColor(InstanceTone tone) {
  return [tone](const QWidget* w) {
    const auto& v = ThemeContextX::statusVisual(w);
    switch (tone) {
      case InstanceTone::success:
        return toQColor(v.success);
      case InstanceTone::info:
        return toQColor(v.info);
      case InstanceTone::warning:
        return toQColor(v.warning);
      case InstanceTone::error:
        return toQColor(v.error);
      case InstanceTone::neutral:
        return toQColor(v.neutral);
      case InstanceTone::tertiary:
        return toQColor(ThemeContextX::scheme(w).tertiary);
    }
    return toQColor(v.neutral);
  };
}

QColor instanceHint(const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }

QString instanceText(const std::optional<core::i18n::I18nService>& table, const char* key, const char* fallback,
                     const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QLabel* instanceLabel(const QString& text, QWidget* parent, int pixel, bool bold, InstanceColor color = {}) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont f = label->font();
  f.setPixelSize(pixel);
  f.setBold(bold);
  label->setFont(f);
  if (color) {
    colorLabel(label, std::move(color));
  }
  return label;
}

// A message in the middle of a card (no data, a failure).
QWidget* instanceNotice(const QString& text, InstanceColor color) {
  auto* label = instanceLabel(text, nullptr, 13, false, std::move(color));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::lg));
  return label;
}

QWidget* instanceSkeleton() { return new core::widgets::ShimmerListTile(40, 160, 240); }

// A figure: its label in the hint style above its value in bold.
QWidget* metricItem(const QString& label, const QString& value, InstanceColor color = {}) {
  auto* item = new QWidget;
  core::widgets::setAccessibleRole(item, QAccessible::StaticText);
  item->setAccessibleName(label + QStringLiteral(": ") + value);
  auto* column = new QVBoxLayout(item);
  column->setContentsMargins(Spacing::none, Spacing::none, Spacing::lg, Spacing::none);
  column->setSpacing(Spacing::xxs);
  column->addWidget(instanceLabel(label, item, 11, false, instanceHint));
  column->addWidget(instanceLabel(value, item, 15, true, std::move(color)));
  item->setMinimumWidth(96);
  return item;
}

QWidget* metricSection(const QString& title, const std::vector<QWidget*>& items) {
  auto* section = new QWidget;
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
  column->setSpacing(Spacing::sm);
  column->addWidget(instanceLabel(title, section, 12, true, instanceHint));
  auto* wrapHolder = new QWidget(section);
  auto* wrap = new core::widgets::WrapLayout(wrapHolder, 16, 8);
  wrap->setContentsMargins(Insets::none);
  for (auto* item : items) {
    item->setParent(wrapHolder);
    wrap->addWidget(item);
  }
  column->addWidget(wrapHolder);
  return section;
}

QWidget* metricsFigures(const std::optional<core::i18n::I18nService>& t, const OcrMetrics& m) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  if (m.uptimeSeconds) {
    column->addWidget(
        instanceLabel(instanceText(t, "plugin_manager.image.uptime_value", "运行时长：{value}",
                                   {{QStringLiteral("value"), instanceFormatDuration(*m.uptimeSeconds)}}),
                      content, 12, false, instanceHint));
  }
  const auto& p = m.processing;
  column->addWidget(metricSection(instanceText(t, "plugin_manager.image.task_stats", "任务统计"),
                                  {metricItem(instanceText(t, "plugin_manager.image.total_tasks", "总任务"),
                                              QString::number(p.successCount + p.failedCount)),
                                   metricItem(instanceText(t, "plugin_manager.image.success", "成功"),
                                              QString::number(p.successCount), instanceColor(InstanceTone::success)),
                                   metricItem(instanceText(t, "plugin_manager.image.failed", "失败"),
                                              QString::number(p.failedCount), instanceColor(InstanceTone::error)),
                                   metricItem(instanceText(t, "plugin_manager.success_rate", "成功率"),
                                              instanceSuccessRate(p.successCount, p.failedCount))}));
  const auto ms = [](double value) { return ImageUtils::formatProcessingTime(static_cast<std::int64_t>(value)); };
  column->addWidget(metricSection(
      instanceText(t, "plugin_manager.image.processing_performance", "处理性能"),
      {metricItem(instanceText(t, "plugin_manager.image.avg_duration", "平均耗时"), ms(p.avgProcessingTimeMs)),
       metricItem(QStringLiteral("P50"), ms(p.p50ProcessingTimeMs)),
       metricItem(QStringLiteral("P95"), ms(p.p95ProcessingTimeMs)),
       metricItem(QStringLiteral("P99"), ms(p.p99ProcessingTimeMs))}));
  column->addWidget(metricSection(instanceText(t, "plugin_manager.image.recognition_stats", "识别统计"),
                                  {metricItem(instanceText(t, "plugin_manager.image.recognized_chars", "识别字数"),
                                              instanceFormatNumber(p.totalCharsRecognized)),
                                   metricItem(instanceText(t, "plugin_manager.image.processed_images", "处理图片"),
                                              instanceFormatNumber(p.totalImagesProcessed)),
                                   metricItem(instanceText(t, "plugin_manager.image.last_minute", "近一分钟"),
                                              QString::number(p.lastMinuteCount)),
                                   metricItem(instanceText(t, "plugin_manager.image.avg_confidence", "平均置信度"),
                                              ImageUtils::formatPercent(p.avgConfidence))}));
  if (m.queue) {
    const auto& q = *m.queue;
    column->addWidget(
        metricSection(instanceText(t, "plugin_manager.image.queue_status", "队列状态"),
                      {metricItem(instanceText(t, "plugin_manager.image.metrics_pending", "Pending"),
                                  QString::number(q.pendingTasks)),
                       metricItem(instanceText(t, "plugin_manager.image.metrics_processing", "Processing"),
                                  QString::number(q.processingTasks)),
                       metricItem(instanceText(t, "plugin_manager.image.concurrency", "并发"),
                                  QStringLiteral("%1/%2").arg(q.currentConcurrency).arg(q.maxConcurrency)),
                       metricItem(instanceText(t, "plugin_manager.image.throughput", "吞吐量"),
                                  QString::number(q.imagesPerSecond, 'f', 1) + QStringLiteral("/s"))}));
  }
  return content;
}

// What the queue card shows, from the stream's queue metrics or from a queue status.
struct QueueFigures final {
  int pending = 0;
  int processing = 0;
  int paused = 0;
  int images = 0;
  int currentConcurrency = 0;
  int maxConcurrency = 0;
  std::int64_t memoryBytes = 0;
  std::int64_t memoryLimitBytes = 0;
  double memoryFraction = 0;
  bool accepting = true;
  bool fromStream = true;
  bool warningActive = false;
};

QueueFigures queueFiguresOf(const OcrQueueMetrics& q) {
  return QueueFigures{q.pendingTasks,
                      q.processingTasks,
                      q.pausedTasks,
                      q.pendingImages,
                      q.currentConcurrency,
                      q.maxConcurrency,
                      q.queueMemoryBytes,
                      q.memoryLimitBytes,
                      q.memoryUtilization,
                      true,
                      true,
                      q.memoryPressure};
}

QueueFigures queueFiguresOf(const OcrQueueStatus& q) {
  return QueueFigures{q.pendingTasks,
                      q.processingTasks,
                      q.pausedTasks,
                      q.totalPendingImages,
                      q.currentConcurrency,
                      q.maxConcurrency,
                      q.currentMemoryBytes,
                      q.memoryLimitBytes,
                      q.memoryUsagePercent,
                      q.isAcceptingTasks,
                      false,
                      q.isQueueFull};
}

// Four tiles to a row from 520 wide, two below, never narrower than 120.
class QueueTilesRow final : public QWidget {
 public:
  QueueTilesRow() : wrap_(new core::widgets::WrapLayout(this, 8, 8)) { wrap_->setContentsMargins(Insets::none); }
  void addTile(QWidget* tile) {
    tile->setParent(this);
    wrap_->addWidget(tile);
    tiles_.push_back(tile);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    const int w = queueTileWidth(width());
    for (auto* tile : tiles_) {
      tile->setFixedWidth(w);
    }
  }

 private:
  core::widgets::WrapLayout* wrap_;
  std::vector<QWidget*> tiles_;
};

QWidget* queueTile(const QString& label, int value, InstanceColor color) {
  auto* tile = new RoundedBox(
      [color](const QWidget* w) {
        const QColor c = color(w);
        return BoxColors{withAlpha(c, 0.1), QColor()};
      },
      12, nullptr);
  core::widgets::setAccessibleRole(tile, QAccessible::StaticText);
  tile->setAccessibleName(label + QStringLiteral(": ") + QString::number(value));
  tile->setFixedWidth(120);
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  column->setSpacing(Spacing::xxs);
  column->addWidget(instanceLabel(QString::number(value), tile, 22, true, color));
  column->addWidget(instanceLabel(label, tile, 12, false, instanceHint));
  return tile;
}

QWidget* queueBar(const QString& label, std::int64_t current, std::int64_t maximum, const QString& suffix,
                  InstanceColor color) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  auto* row = new QHBoxLayout;
  row->addWidget(instanceLabel(label, box, 12, false), 1);
  const QString unit = suffix.isEmpty() ? QString() : QStringLiteral(" ") + suffix;
  const QString figures = QString::number(current) + unit + QStringLiteral(" / ") + QString::number(maximum) + unit;
  row->addWidget(instanceLabel(figures, box, 12, true));
  column->addLayout(row);
  auto* bar = new PluginProgressBar(8, box);
  // The role first: naming the bar makes its accessible object.
  core::widgets::setAccessibleRole(bar, QAccessible::ProgressBar);
  bar->setAccessibleName(label);
  bar->setAccessibleDescription(figures);
  const double fraction = maximum < 1 ? 0.0 : std::clamp(static_cast<double>(current) / maximum, 0.0, 1.0);
  core::theme::onThemeChange(bar, [bar, fraction, color] {
    const QColor c = color(bar);
    bar->setValue(fraction, c, withAlpha(c, 0.2));
  });
  column->addWidget(bar);
  return box;
}

QWidget* statusChip(const QString& label, bool active, const QString& icon, bool invertColor) {
  const InstanceColor color = invertColor ? instanceColor(active ? InstanceTone::error : InstanceTone::success)
                                          : instanceColor(active ? InstanceTone::success : InstanceTone::neutral);
  return new PluginTintChip(label, icon, color);
}

QWidget* queueLayout(const std::optional<core::i18n::I18nService>& t, const QueueFigures& q) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  auto* tiles = new QueueTilesRow;
  tiles->setParent(content);
  tiles->addTile(queueTile(instanceText(t, "plugin_manager.image.pending", "等待中"), q.pending,
                           instanceColor(InstanceTone::warning)));
  tiles->addTile(queueTile(instanceText(t, "plugin_manager.image.processing", "处理中"), q.processing,
                           instanceColor(InstanceTone::info)));
  tiles->addTile(queueTile(instanceText(t, "plugin_manager.image.paused", "已暂停"), q.paused,
                           instanceColor(InstanceTone::neutral)));
  tiles->addTile(queueTile(instanceText(t, "plugin_manager.image.images", "待处理图片"), q.images,
                           instanceColor(InstanceTone::tertiary)));
  column->addWidget(tiles);
  column->addWidget(queueBar(instanceText(t, "plugin_manager.image.concurrency_usage", "并发使用"),
                             q.currentConcurrency, q.maxConcurrency, {}, instanceColor(InstanceTone::info)));
  constexpr std::int64_t kMiB = 1048576;
  column->addWidget(queueBar(instanceText(t, "plugin_manager.image.memory_usage", "内存使用"), q.memoryBytes / kMiB,
                             q.memoryLimitBytes / kMiB, QStringLiteral("MB"),
                             instanceColor(q.memoryFraction > 0.8 ? InstanceTone::error : InstanceTone::success)));
  auto* chips = new QHBoxLayout;
  chips->setSpacing(Spacing::md);
  chips->addWidget(statusChip(instanceText(t, "plugin_manager.image.accepting_tasks", "接收任务"),
                              q.fromStream || q.accepting, QStringLiteral("input"), false));
  chips->addWidget(statusChip(q.fromStream ? instanceText(t, "plugin_manager.image.memory_pressure", "内存压力")
                                           : instanceText(t, "plugin_manager.image.queue_full", "队列已满"),
                              q.warningActive, QStringLiteral("warning"), true));
  chips->addStretch(1);
  column->addLayout(chips);
  return content;
}

QWidget* ratingChip(const QString& label, int rating) {
  const auto tone = ratingTone(rating);
  return new PluginTintChip(label + QStringLiteral(": ") + QString::number(rating), {},
                            instanceColor(tone == RatingTone::success   ? InstanceTone::success
                                          : tone == RatingTone::warning ? InstanceTone::warning
                                                                        : InstanceTone::neutral));
}

QWidget* featureChip(const QString& label, bool active, const QString& icon = {}) {
  return new PluginTintChip(label, icon.isEmpty() ? (active ? QStringLiteral("check") : QStringLiteral("close")) : icon,
                            instanceColor(active ? InstanceTone::success : InstanceTone::warning));
}

QWidget* engineItem(const std::optional<core::i18n::I18nService>& t, const OcrEngineInfo& e) {
  const InstanceColor status = instanceColor(e.available ? InstanceTone::success : InstanceTone::error);
  auto* box = new RoundedBox(
      [status](const QWidget* w) {
        return BoxColors{QColor(Qt::transparent), withAlpha(status(w), 0.3)};
      },
      10, nullptr);
  box->setObjectName(QStringLiteral("ocr_engine_item"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  column->setSpacing(Spacing::sm);
  auto* head = new QHBoxLayout;
  head->setSpacing(Spacing::md);
  auto* dot = new RoundedBox([status](const QWidget* w) { return BoxColors{status(w), QColor()}; }, 4, box);
  dot->setFixedSize(8, 8);
  head->addWidget(dot);
  auto* name = instanceLabel(e.name, box, 14, true);
  name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  name->setMinimumWidth(60);
  head->addWidget(name, 1);
  head->addWidget(new PluginTintChip(QStringLiteral("v") + e.version, {}, instanceHint, box));
  if (!e.statusMessage.isEmpty()) {
    head->addWidget(instanceLabel(e.statusMessage, box, 12, false, status));
  }
  column->addLayout(head);
  if (!e.description.isEmpty()) {
    auto* description = instanceLabel(e.description, box, 12, false, instanceHint);
    description->setWordWrap(true);
    column->addWidget(description);
  }
  auto* chipsHolder = new QWidget(box);
  auto* chips = new core::widgets::WrapLayout(chipsHolder, 6, 6);
  chips->setContentsMargins(Insets::none);
  const auto add = [&](QWidget* chip) {
    chip->setParent(chipsHolder);
    chips->addWidget(chip);
  };
  add(ratingChip(instanceText(t, "plugin_manager.image.speed", "速度"), e.speedRating));
  add(ratingChip(instanceText(t, "plugin_manager.image.accuracy", "准确度"), e.accuracyRating));
  if (e.supportsTable) {
    add(featureChip(instanceText(t, "plugin_manager.image.table_feature", "Table"), true));
  }
  if (e.supportsFormula) {
    add(featureChip(instanceText(t, "plugin_manager.image.formula", "公式"), true));
  }
  if (e.supportsHandwriting) {
    add(featureChip(instanceText(t, "plugin_manager.image.handwriting", "手写"), true));
  }
  if (e.supportsLayout) {
    add(featureChip(instanceText(t, "plugin_manager.image.layout", "版面分析"), true));
  }
  if (e.requiresNetwork) {
    add(featureChip(instanceText(t, "plugin_manager.image.requires_network", "需要联网"), false,
                    QStringLiteral("wifi")));
  }
  column->addWidget(chipsHolder);
  if (!e.supportedLanguages.isEmpty()) {
    const QStringList& languages = e.supportedLanguages;
    auto* line =
        instanceLabel(instanceText(t, "plugin_manager.image.supported_languages_value", "支持语言：{languages}",
                                   {{QStringLiteral("languages"), languages.join(QStringLiteral(", "))}}),
                      box, 12, false, instanceHint);
    line->setWordWrap(true);
    column->addWidget(line);
  }
  return box;
}

QWidget* instanceColumn(const std::vector<QWidget*>& items, int spacing = 10) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(spacing);
  for (auto* item : items) {
    item->setParent(content);
    column->addWidget(item);
  }
  return content;
}

}  // namespace

InstanceCardBase::InstanceCardBase(const QString& objectName, const QString& icon, QWidget* parent)
    : ConsumerWidget(parent) {
  setObjectName(objectName);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  card_ = new PluginCard(icon, QString(), this);
  outer->addWidget(card_);
  slot_ = new QVBoxLayout;
  card_->body()->addLayout(slot_);
}

void InstanceCardBase::addRefresh(const QString& objectName, std::function<void()> action) {
  auto* button =
      core::widgets::pageIconButton(QStringLiteral("refresh"),
                   core::i18n::trWithoutTable(QStringLiteral("common.refresh"), QStringLiteral("刷新")), card_, {}, 18);
  button->setObjectName(objectName);
  connect(button, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
  card_->header()->addWidget(button);
}

void InstanceCardBase::setContent(QWidget* content) {
  if (content_ != nullptr) {
    slot_->removeWidget(content_);
    content_->hide();
    content_->deleteLater();
  }
  content_ = content;
  content_->setParent(card_);
  slot_->addWidget(content_);
  content_->show();
  // The refresh button's tooltip follows the language.
  const QString tip = core::i18n::tr(table_, QStringLiteral("common.refresh"), QStringLiteral("刷新"));
  for (auto* button : card_->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    button->setToolTip(tip);
    button->setAccessibleName(tip);
  }
}

EngineStatusCard::EngineStatusCard(QWidget* parent)
    : InstanceCardBase(QStringLiteral("ocr_engine_status_card"), QStringLiteral("memory"), parent) {
  addRefresh(QStringLiteral("ocr_engine_status_refresh"), [this] {
    if (auto* container = scope()) {
      container->invalidate(engineStatusProvider);
    }
  });
}

void EngineStatusCard::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  card()->setTitle(instanceText(t, "plugin_manager.image.engine_status", "引擎状态"));
  const auto value = watch(engineStatusProvider);
  setContent(core::widgets::AsyncValueShimmerX::whenShimmer(
      value,
      [&](const std::optional<OcrSupportedEngines>& response) -> QWidget* {
        if (!response) {
          return instanceNotice(instanceText(t, "plugin_manager.service_disconnected", "服务未连接"), instanceHint);
        }
        if (response->engines.isEmpty()) {
          return instanceNotice(instanceText(t, "plugin_manager.image.no_engines", "暂无可用引擎"), instanceHint);
        }
        std::vector<QWidget*> items;
        for (const auto& engine : response->engines) {
          items.push_back(engineItem(t, engine));
        }
        return instanceColumn(items);
      },
      [&](const core::state::AsyncError&) -> QWidget* {
        return instanceNotice(instanceText(t, "plugin_manager.market.load_failed", "加载失败"),
                              instanceColor(InstanceTone::error));
      },
      instanceSkeleton, 1));
}

QueueStatusCard::QueueStatusCard(QWidget* parent)
    : InstanceCardBase(QStringLiteral("ocr_queue_status_card"), QStringLiteral("queue"), parent) {
  addRefresh(QStringLiteral("ocr_queue_status_refresh"), [this] {
    if (auto* container = scope()) {
      container->invalidate(queueStatusProvider);
    }
  });
}

void QueueStatusCard::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  card()->setTitle(instanceText(t, "plugin_manager.image.queue_status", "队列状态"));
  const auto stream = watch(metricsStreamProvider);
  const auto value = watch(queueStatusProvider);
  if (stream.metrics && stream.metrics->queue) {
    setContent(queueLayout(t, queueFiguresOf(*stream.metrics->queue)));
    return;
  }
  setContent(core::widgets::AsyncValueShimmerX::whenShimmer(
      value,
      [&](const std::optional<OcrQueueStatus>& response) -> QWidget* {
        if (!response) {
          return instanceNotice(instanceText(t, "plugin_manager.service_disconnected", "服务未连接"), instanceHint);
        }
        return queueLayout(t, queueFiguresOf(*response));
      },
      [&](const core::state::AsyncError&) -> QWidget* {
        return instanceNotice(instanceText(t, "plugin_manager.market.load_failed", "加载失败"),
                              instanceColor(InstanceTone::error));
      },
      instanceSkeleton, 2));
}

MetricsCard::MetricsCard(QWidget* parent)
    : InstanceCardBase(QStringLiteral("ocr_metrics_card"), QStringLiteral("analytics"), parent) {
  live_ = new PluginTintChip(QString(), QStringLiteral("sensors"), instanceColor(InstanceTone::success), card());
  live_->hide();
  card()->header()->addWidget(live_);
  addRefresh(QStringLiteral("ocr_metrics_refresh"), [this] {
    if (auto* container = scope()) {
      container->invalidate(metricsProvider);
      // The default interval, whatever the tab's drop-down shows.
      container->read(metricsStreamProvider.notifier()).startSubscription();
    }
  });
}

bool MetricsCard::showsLiveMark() const { return live_->isVisibleTo(const_cast<MetricsCard*>(this)); }

void MetricsCard::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  card()->setTitle(instanceText(t, "plugin_manager.image.performance_metrics", "性能指标"));
  static_cast<PluginTintChip*>(live_)->setText(instanceText(t, "plugin_manager.image.live_updating", "实时更新中"));
  const auto stream = watch(metricsStreamProvider);
  // Watching the query sends it once after start-up and after each invalidation.
  const auto value = watch(metricsProvider);
  live_->setVisible(stream.metrics.has_value());
  if (stream.metrics) {
    setContent(metricsFigures(t, *stream.metrics));
    return;
  }
  setContent(core::widgets::AsyncValueShimmerX::whenShimmer(
      value,
      [&](const std::optional<OcrMetrics>& response) -> QWidget* {
        if (!response) {
          return instanceNotice(instanceText(t, "plugin_manager.service_disconnected", "服务未连接"), instanceHint);
        }
        return metricsFigures(t, *response);
      },
      [&](const core::state::AsyncError&) -> QWidget* {
        return instanceNotice(instanceText(t, "plugin_manager.market.load_failed", "加载失败"),
                              instanceColor(InstanceTone::error));
      },
      instanceSkeleton, 2));
}

MetricsCardLoading::MetricsCardLoading(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("metrics_card_loading"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::xl, Spacing::lgPlus, Spacing::xl, Spacing::xl);
  column->setSpacing(Spacing::lg);
  auto* head = new QHBoxLayout;
  head->addWidget(core::widgets::pageIcon(
      QStringLiteral("insights"), 20, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); },
      this));
  auto* title =
      instanceLabel(core::i18n::tr(this, QStringLiteral("plugin_manager.service_metrics"), QStringLiteral("服务指标")),
                    this, 16, true);
  head->addWidget(title, 1);
  column->addLayout(head);
  auto* spinner = new PluginSpinner(24, this);
  column->addWidget(spinner, 0, Qt::AlignHCenter);
}

void MetricsCardLoading::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = ThemeContextX::scheme(this);
  QColor fill = toQColor(scheme.primaryContainer);
  if (fill.alpha() == 0) {
    fill = toQColor(scheme.primary);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(fill, 0.5));
  painter.drawRoundedRect(QRectF(rect()), 14, 14);
}

}  // namespace features::plugin_manager
