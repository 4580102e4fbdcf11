/*
 * Draws the OCR instance tab's cards for engines, queue and performance. A card's updateView()
 * watches its providers and then shows one page at a time in the card's slot: a skeleton while
 * loading, a notice for an empty answer or an error, or the figures. Pages are made on first use,
 * kept, and refilled in place, so a new sample changes texts and colours instead of rebuilding
 * widgets. The queue and metrics cards prefer a sample from the live stream to the answer of their
 * query. table_ has to be refreshed before a page is shown, because the base class takes its own
 * texts from it.
 */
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
#include "core/widgets/keyed_rows.h"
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

// Names what a colour means rather than the colour itself; instanceColor() looks it up in the
// theme.
enum class InstanceTone { success, info, warning, error, neutral, tertiary };

// Returns a function, not a colour, so the theme is read anew on each call and for the widget
// passed in. A caller can therefore keep the result across theme changes.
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
    // Reached only by a value outside the enumerators; it gives the lambda a result on that path
    // too.
    return toQColor(v.neutral);
  };
}

QColor instanceHint(const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }

// The key is read as Latin-1 and the fallback as UTF-8. The difference matters: the fallbacks hold
// Chinese text, which fromLatin1() would garble.
QString instanceText(const std::optional<core::i18n::I18nService>& table, const char* key, const char* fallback,
                     const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Plain text is forced because some labels show strings that come with the engine records, and
// markup in them must appear as typed. An empty colour function is allowed and leaves the label in
// its default colour.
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

// Does nothing when the text is the same, so a stream that repeats its figures does not touch the
// labels on every sample.
void setShownText(QLabel* label, const QString& text) {
  if (label->text() != text) {
    core::widgets::setPlainText(label, text);
  }
}

// A message in the middle of a card (no data, a failure).
QLabel* instanceNotice(InstanceColor color, QWidget* parent) {
  auto* label = instanceLabel(QString(), parent, 13, false, std::move(color));
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  label->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::lg));
  return label;
}

// A plain function, so that showSkeleton() can pass it by name as the row builder.
QWidget* instanceSkeleton() { return new core::widgets::ShimmerListTile(40, 160, 240); }

// A figure: its label in the hint style above its value in bold.
class MetricItem final : public QWidget {
 public:
  MetricItem(InstanceColor color, QWidget* parent) : QWidget(parent) {
    // The role is set in the constructor, ahead of the first showFigure(), which gives the item
    // its accessible name.
    core::widgets::setAccessibleRole(this, QAccessible::StaticText);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Spacing::none, Spacing::none, Spacing::lg, Spacing::none);
    column->setSpacing(Spacing::xxs);
    label_ = instanceLabel(QString(), this, 11, false, instanceHint);
    column->addWidget(label_);
    value_ = instanceLabel(QString(), this, 15, true, std::move(color));
    column->addWidget(value_);
    setMinimumWidth(96);
  }
  void showFigure(const QString& label, const QString& value) {
    setShownText(label_, label);
    setShownText(value_, value);
    // The two labels are joined into one name, so assistive technology can present the figure as a
    // unit, for instance "P95: " followed by its value.
    setAccessibleName(label + QStringLiteral(": ") + value);
  }

 private:
  QLabel* label_ = nullptr;
  QLabel* value_ = nullptr;
};

// A titled group of figures, as many as colours given.
class MetricSection final : public QWidget {
 public:
  // The number of items is fixed here by the number of colours; showFigures() only fills them and
  // never adds or removes one.
  MetricSection(const std::vector<InstanceColor>& colors, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
    column->setSpacing(Spacing::sm);
    title_ = instanceLabel(QString(), this, 12, true, instanceHint);
    column->addWidget(title_);
    auto* wrapHolder = new QWidget(this);
    auto* wrap = new core::widgets::WrapLayout(wrapHolder, 16, 8);
    wrap->setContentsMargins(Insets::none);
    for (const auto& color : colors) {
      // Every item takes its own copy of the colour function, which may be empty for a figure in
      // the default colour.
      items_.push_back(new MetricItem(color, wrapHolder));
      wrap->addWidget(items_.back());
    }
    column->addWidget(wrapHolder);
  }
  void showFigures(const QString& title, const std::vector<std::pair<QString, QString>>& figures) {
    setShownText(title_, title);
    // The shorter list ends the loop. With four items and three figures the fourth item keeps its
    // previous text; with five figures the last one is dropped.
    for (std::size_t i = 0; i < items_.size() && i < figures.size(); ++i) {
      items_[i]->showFigure(figures[i].first, figures[i].second);
    }
  }

 private:
  QLabel* title_ = nullptr;
  std::vector<MetricItem*> items_;
};

// The performance figures, made once and shown anew from every sample.
class MetricsFigures final : public QWidget {
 public:
  explicit MetricsFigures(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::md);
    uptime_ = instanceLabel(QString(), this, 12, false, instanceHint);
    // Hidden until a sample brings an uptime, so no blank line is left at the top.
    uptime_->hide();
    column->addWidget(uptime_);
    // An empty function, which instanceLabel() takes as "no special colour".
    const InstanceColor plain;
    const auto section = [&](std::vector<InstanceColor> colors) {
      auto* part = new MetricSection(colors, this);
      column->addWidget(part);
      return part;
    };
    // Colours and figures are matched by position only. The second and third must stay success and
    // failure, in step with the order in which showMetrics() passes the task figures.
    tasks_ = section({plain, instanceColor(InstanceTone::success), instanceColor(InstanceTone::error), plain});
    performance_ = section({plain, plain, plain, plain});
    recognition_ = section({plain, plain, plain, plain});
    queue_ = section({plain, plain, plain, plain});
    // Hidden at first because the queue part of a sample is optional.
    queue_->hide();
  }

  // Uptime and queue may be missing from a sample. Their old texts then stay in the labels but are
  // hidden, and they are overwritten before the part is shown again.
  void showMetrics(const std::optional<core::i18n::I18nService>& t, const OcrMetrics& m) {
    if (m.uptimeSeconds) {
      setShownText(uptime_, instanceText(t, "plugin_manager.image.uptime_value", "运行时长：{value}",
                                         {{QStringLiteral("value"), instanceFormatDuration(*m.uptimeSeconds)}}));
    }
    uptime_->setVisible(m.uptimeSeconds.has_value());
    const auto& p = m.processing;
    // The total is not read from the sample but added up here: 95 successes and 5 failures show as
    // 100. The success rate is worked out from the same two counts.
    tasks_->showFigures(
        instanceText(t, "plugin_manager.image.task_stats", "任务统计"),
        {{instanceText(t, "plugin_manager.image.total_tasks", "总任务"), QString::number(p.successCount + p.failedCount)},
         {instanceText(t, "plugin_manager.image.success", "成功"), QString::number(p.successCount)},
         {instanceText(t, "plugin_manager.image.failed", "失败"), QString::number(p.failedCount)},
         {instanceText(t, "plugin_manager.success_rate", "成功率"), instanceSuccessRate(p.successCount, p.failedCount)}});
    // The cast cuts off the fraction before formatting, so 12.9 ms is handed on as 12.
    const auto ms = [](double value) { return ImageUtils::formatProcessingTime(static_cast<std::int64_t>(value)); };
    performance_->showFigures(instanceText(t, "plugin_manager.image.processing_performance", "处理性能"),
                              {{instanceText(t, "plugin_manager.image.avg_duration", "平均耗时"), ms(p.avgProcessingTimeMs)},
                               {QStringLiteral("P50"), ms(p.p50ProcessingTimeMs)},
                               {QStringLiteral("P95"), ms(p.p95ProcessingTimeMs)},
                               {QStringLiteral("P99"), ms(p.p99ProcessingTimeMs)}});
    recognition_->showFigures(
        instanceText(t, "plugin_manager.image.recognition_stats", "识别统计"),
        {{instanceText(t, "plugin_manager.image.recognized_chars", "识别字数"), instanceFormatNumber(p.totalCharsRecognized)},
         {instanceText(t, "plugin_manager.image.processed_images", "处理图片"), instanceFormatNumber(p.totalImagesProcessed)},
         {instanceText(t, "plugin_manager.image.last_minute", "近一分钟"), QString::number(p.lastMinuteCount)},
         {instanceText(t, "plugin_manager.image.avg_confidence", "平均置信度"), ImageUtils::formatPercent(p.avgConfidence)}});
    if (m.queue) {
      const auto& q = *m.queue;
      // With 2 of at most 4 running and 3.14 images per second, the last two figures read "2/4"
      // and "3.1/s".
      queue_->showFigures(
          instanceText(t, "plugin_manager.image.queue_status", "队列状态"),
          {{instanceText(t, "plugin_manager.image.metrics_pending", "Pending"), QString::number(q.pendingTasks)},
           {instanceText(t, "plugin_manager.image.metrics_processing", "Processing"), QString::number(q.processingTasks)},
           {instanceText(t, "plugin_manager.image.concurrency", "并发"),
            QStringLiteral("%1/%2").arg(q.currentConcurrency).arg(q.maxConcurrency)},
           {instanceText(t, "plugin_manager.image.throughput", "吞吐量"),
            QString::number(q.imagesPerSecond, 'f', 1) + QStringLiteral("/s")}});
    }
    queue_->setVisible(m.queue.has_value());
  }

 private:
  QLabel* uptime_ = nullptr;
  MetricSection* tasks_ = nullptr;
  MetricSection* performance_ = nullptr;
  MetricSection* recognition_ = nullptr;
  MetricSection* queue_ = nullptr;
};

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
  // Matters only for figures from a queue status; the chip ignores it when fromStream is set.
  bool accepting = true;
  // Tells the view where the figures came from, which decides the wording of the warning chip.
  bool fromStream = true;
  // Carries one of two conditions: memory pressure for stream figures, a full queue for a queue
  // status.
  bool warningActive = false;
};

// The fields are filled by position, and many neighbours share a type, so the compiler would not
// notice two of them swapped. A change to the order in QueueFigures has to be repeated in both
// overloads. The two literal values here are accepting and fromStream.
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

// Here the accepting flag is taken from the status, and the literal false marks the figures as not
// coming from the stream.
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
  explicit QueueTilesRow(QWidget* parent) : QWidget(parent), wrap_(new core::widgets::WrapLayout(this, 8, 8)) {
    wrap_->setContentsMargins(Insets::none);
  }
  // Takes the tile over as a child and also remembers it, because resizeEvent() has to set its
  // width later. The order of the calls is the order of the tiles.
  void addTile(QWidget* tile) {
    tile->setParent(this);
    wrap_->addWidget(tile);
    tiles_.push_back(tile);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // All tiles get the same fixed width, derived from the row's new width, so they line up in
    // columns when they wrap.
    const int w = queueTileWidth(width());
    for (auto* tile : tiles_) {
      tile->setFixedWidth(w);
    }
  }

 private:
  core::widgets::WrapLayout* wrap_;
  std::vector<QWidget*> tiles_;
};

// Not a widget but a handle on one. The box is created without a parent and must be given one
// through widget(), as QueueTilesRow::addTile() does; from then on Qt's parent deletes it, and
// this object merely points to it.
class QueueTile final {
 public:
  explicit QueueTile(InstanceColor color) {
    // The box's lambda holds its own copy of the colour function, so moving the parameter into the
    // value label further down does not affect it. The fill is that colour at a tenth of full
    // opacity.
    tile_ = new RoundedBox(
        [color](const QWidget* w) {
          const QColor c = color(w);
          return BoxColors{withAlpha(c, 0.1), QColor()};
        },
        12, nullptr);
    core::widgets::setAccessibleRole(tile_, QAccessible::StaticText);
    // A starting width, replaced as soon as the row is resized.
    tile_->setFixedWidth(120);
    auto* column = new QVBoxLayout(tile_);
    column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    column->setSpacing(Spacing::xxs);
    value_ = instanceLabel(QString(), tile_, 22, true, std::move(color));
    column->addWidget(value_);
    label_ = instanceLabel(QString(), tile_, 12, false, instanceHint);
    column->addWidget(label_);
  }
  [[nodiscard]] QWidget* widget() const { return tile_; }
  // The accessible name is built from the same label and number as the visible texts, so it has to
  // be renewed with every value.
  void showValue(const QString& label, int value) {
    setShownText(value_, QString::number(value));
    setShownText(label_, label);
    tile_->setAccessibleName(label + QStringLiteral(": ") + QString::number(value));
  }

 private:
  RoundedBox* tile_ = nullptr;
  QLabel* value_ = nullptr;
  QLabel* label_ = nullptr;
};

// A labelled bar with its figures; its colour may follow the figures.
class QueueBar final : public QWidget {
 public:
  explicit QueueBar(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::xs);
    auto* row = new QHBoxLayout;
    label_ = instanceLabel(QString(), this, 12, false);
    // The stretch lets the label take the free width, which pushes the figures to the right end.
    row->addWidget(label_, 1);
    figures_ = instanceLabel(QString(), this, 12, true);
    row->addWidget(figures_);
    column->addLayout(row);
    bar_ = new PluginProgressBar(8, this);
    // The role first: naming the bar makes its accessible object.
    core::widgets::setAccessibleRole(bar_, QAccessible::ProgressBar);
    // The bar is given finished colours rather than a colour function, so a theme change has to
    // compute and set them again.
    core::theme::onThemeChange(bar_, [this] { paintBar(); });
    column->addWidget(bar_);
  }
  // The suffix is put behind both numbers: 512 and 1024 with "MB" give "512 MB / 1024 MB" and a
  // half-filled bar, while 3 and 4 without a suffix give "3 / 4" and three quarters.
  void showValues(const QString& label, std::int64_t current, std::int64_t maximum, const QString& suffix,
                  InstanceColor color) {
    const QString unit = suffix.isEmpty() ? QString() : QStringLiteral(" ") + suffix;
    const QString figures = QString::number(current) + unit + QStringLiteral(" / ") + QString::number(maximum) + unit;
    setShownText(label_, label);
    setShownText(figures_, figures);
    bar_->setAccessibleName(label);
    bar_->setAccessibleDescription(figures);
    // A maximum below 1 gives an empty bar instead of a division by zero. The cast avoids integer
    // division, which would turn 3 / 4 into 0. The clamp limits only the bar: 5 of 4 fills it
    // completely while the text still says "5 / 4".
    fraction_ = maximum < 1 ? 0.0 : std::clamp(static_cast<double>(current) / maximum, 0.0, 1.0);
    color_ = std::move(color);
    paintBar();
  }

 private:
  void paintBar() {
    // There is no colour before the first showValues(), and calling an empty std::function would
    // throw.
    if (!color_) {
      return;
    }
    const QColor c = color_(bar_);
    // The track behind the bar is the same colour at a fifth of full opacity.
    bar_->setValue(fraction_, c, withAlpha(c, 0.2));
  }

  QLabel* label_ = nullptr;
  QLabel* figures_ = nullptr;
  PluginProgressBar* bar_ = nullptr;
  double fraction_ = 0;
  InstanceColor color_;
};

// With invertColor the active state is the bad one: active gives the error colour and inactive the
// success colour. Without it, active gives success and inactive neutral, so a chip that is merely
// off does not look like a fault.
InstanceColor statusChipColor(bool active, bool invertColor) {
  return invertColor ? instanceColor(active ? InstanceTone::error : InstanceTone::success)
                     : instanceColor(active ? InstanceTone::success : InstanceTone::neutral);
}

// The queue's tiles, bars and chips, made once and shown anew from every figure.
class QueueFiguresView final : public QWidget {
 public:
  // The tiles are members by value, so their boxes already exist without a parent when the body
  // starts; the loop below hands them to the row.
  explicit QueueFiguresView(QWidget* parent)
      : QWidget(parent),
        pending_(instanceColor(InstanceTone::warning)),
        processing_(instanceColor(InstanceTone::info)),
        paused_(instanceColor(InstanceTone::neutral)),
        images_(instanceColor(InstanceTone::tertiary)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::lg);
    auto* tiles = new QueueTilesRow(this);
    // This list sets the order on screen, independent of the order of the members.
    for (auto* tile : {&pending_, &processing_, &paused_, &images_}) {
      tiles->addTile(tile->widget());
    }
    column->addWidget(tiles);
    concurrency_ = new QueueBar(this);
    column->addWidget(concurrency_);
    memory_ = new QueueBar(this);
    column->addWidget(memory_);
    auto* chips = new QHBoxLayout;
    chips->setSpacing(Spacing::md);
    accepting_ = new PluginTintChip(QString(), QStringLiteral("input"), statusChipColor(true, false), this);
    chips->addWidget(accepting_);
    warning_ = new PluginTintChip(QString(), QStringLiteral("warning"), statusChipColor(false, true), this);
    chips->addWidget(warning_);
    chips->addStretch(1);
    column->addLayout(chips);
  }

  // Rewrites every text along with its figure, so a change of language needs nothing more than
  // another call with the new table.
  void showFigures(const std::optional<core::i18n::I18nService>& t, const QueueFigures& q) {
    pending_.showValue(instanceText(t, "plugin_manager.image.pending", "等待中"), q.pending);
    processing_.showValue(instanceText(t, "plugin_manager.image.processing", "处理中"), q.processing);
    paused_.showValue(instanceText(t, "plugin_manager.image.paused", "已暂停"), q.paused);
    images_.showValue(instanceText(t, "plugin_manager.image.images", "待处理图片"), q.images);
    concurrency_->showValues(instanceText(t, "plugin_manager.image.concurrency_usage", "并发使用"), q.currentConcurrency,
                             q.maxConcurrency, {}, instanceColor(InstanceTone::info));
    // Both sizes are cut down to whole units: 1572864 bytes, one and a half times this value,
    // shows as 1. A limit smaller than one unit becomes 0, which leaves the bar empty.
    constexpr std::int64_t kMiB = 1048576;
    memory_->showValues(instanceText(t, "plugin_manager.image.memory_usage", "内存使用"), q.memoryBytes / kMiB,
                        q.memoryLimitBytes / kMiB, QStringLiteral("MB"),
                        instanceColor(q.memoryFraction > 0.8 ? InstanceTone::error : InstanceTone::success));
    accepting_->setText(instanceText(t, "plugin_manager.image.accepting_tasks", "接收任务"));
    // Stream figures always colour this chip as accepting; only a queue status can turn it
    // neutral.
    accepting_->setLook(QStringLiteral("input"), statusChipColor(q.fromStream || q.accepting, false));
    // One chip serves both origins, so its text has to be chosen together with the meaning of
    // warningActive.
    warning_->setText(q.fromStream ? instanceText(t, "plugin_manager.image.memory_pressure", "内存压力")
                                   : instanceText(t, "plugin_manager.image.queue_full", "队列已满"));
    warning_->setLook(QStringLiteral("warning"), statusChipColor(q.warningActive, true));
  }

 private:
  QueueTile pending_;
  QueueTile processing_;
  QueueTile paused_;
  QueueTile images_;
  QueueBar* concurrency_ = nullptr;
  QueueBar* memory_ = nullptr;
  PluginTintChip* accepting_ = nullptr;
  PluginTintChip* warning_ = nullptr;
};

// Any tone other than success and warning ends up neutral, so a low rating is never painted as an
// error.
InstanceColor ratingColor(int rating) {
  const auto tone = ratingTone(rating);
  return instanceColor(tone == RatingTone::success   ? InstanceTone::success
                       : tone == RatingTone::warning ? InstanceTone::warning
                                                     : InstanceTone::neutral);
}

// One engine, found by its name; a new record of it is shown on the same parts.
class EngineItem final : public QWidget {
 public:
  explicit EngineItem(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    // Reads available_ through this whenever a colour is asked for, so the box, the dot and the
    // message need no new colour function when the state changes. The widgets that hold copies of
    // it are children of this item.
    const auto status = [this](const QWidget* w) { return statusColor(w); };
    auto* box = new RoundedBox(
        [status](const QWidget* w) {
          return BoxColors{QColor(Qt::transparent), withAlpha(status(w), 0.3)};
        },
        10, this);
    box->setObjectName(QStringLiteral("ocr_engine_item"));
    outer->addWidget(box);
    box_ = box;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    column->setSpacing(Spacing::sm);
    auto* head = new QHBoxLayout;
    head->setSpacing(Spacing::md);
    dot_ = new RoundedBox([status](const QWidget* w) { return BoxColors{status(w), QColor()}; }, 4, box);
    dot_->setFixedSize(8, 8);
    head->addWidget(dot_);
    name_ = instanceLabel(QString(), box, 14, true);
    // With the Ignored policy a long engine name does not widen the item; the label takes what the
    // stretch leaves it. The minimum width keeps part of the name in view beside the chips.
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name_->setMinimumWidth(60);
    head->addWidget(name_, 1);
    version_ = new PluginTintChip(QString(), {}, instanceHint, box);
    head->addWidget(version_);
    message_ = instanceLabel(QString(), box, 12, false, status);
    message_->hide();
    head->addWidget(message_);
    column->addLayout(head);
    description_ = instanceLabel(QString(), box, 12, false, instanceHint);
    description_->setWordWrap(true);
    description_->hide();
    column->addWidget(description_);
    auto* chipsHolder = new QWidget(box);
    auto* chips = new core::widgets::WrapLayout(chipsHolder, 6, 6);
    chips->setContentsMargins(Insets::none);
    // The rating of 0 only supplies a first colour; showEngine() sets text and colour from the
    // record.
    speed_ = new PluginTintChip(QString(), {}, ratingColor(0), chipsHolder);
    chips->addWidget(speed_);
    accuracy_ = new PluginTintChip(QString(), {}, ratingColor(0), chipsHolder);
    chips->addWidget(accuracy_);
    // Goes through the addresses of the members so that the loop can assign them. The four chips
    // look alike and stay hidden until a record says the engine has the feature.
    for (auto** chip : {&table_, &formula_, &handwriting_, &layout_}) {
      *chip = new PluginTintChip(QString(), QStringLiteral("check"), instanceColor(InstanceTone::success), chipsHolder);
      (*chip)->hide();
      chips->addWidget(*chip);
    }
    network_ = new PluginTintChip(QString(), QStringLiteral("wifi"), instanceColor(InstanceTone::warning), chipsHolder);
    network_->hide();
    chips->addWidget(network_);
    column->addWidget(chipsHolder);
    languages_ = instanceLabel(QString(), box, 12, false, instanceHint);
    languages_->setWordWrap(true);
    languages_->hide();
    column->addWidget(languages_);
  }

  // The item may have shown an earlier record, so every part is written or hidden again; nothing
  // may be left over from the last one.
  void showEngine(const std::optional<core::i18n::I18nService>& t, const OcrEngineInfo& e) {
    // available_ starts as false and the colours are built for that state, so a first record of an
    // unavailable engine needs no recolouring. The message label has to be coloured again, whereas
    // the box and the dot are only asked to repaint.
    if (available_ != e.available) {
      available_ = e.available;
      // The message's colour and the box's follow the availability.
      colorLabel(message_, [this](const QWidget* w) { return statusColor(w); });
      box_->update();
      dot_->update();
    }
    setShownText(name_, e.name);
    // visible-text-ok: the version number's prefix
    version_->setText(QStringLiteral("v") + e.version);
    setShownText(message_, e.statusMessage);
    message_->setVisible(!e.statusMessage.isEmpty());
    setShownText(description_, e.description);
    description_->setVisible(!e.description.isEmpty());
    // Sets the colour with the number, since ratingColor() depends on the value.
    const auto rating = [](PluginTintChip* chip, const QString& label, int value) {
      chip->setText(label + QStringLiteral(": ") + QString::number(value));
      chip->setLook({}, ratingColor(value));
    };
    rating(speed_, instanceText(t, "plugin_manager.image.speed", "速度"), e.speedRating);
    rating(accuracy_, instanceText(t, "plugin_manager.image.accuracy", "准确度"), e.accuracyRating);
    const auto feature = [](PluginTintChip* chip, const QString& label, bool on) {
      chip->setText(label);
      chip->setVisible(on);
    };
    feature(table_, instanceText(t, "plugin_manager.image.table_feature", "Table"), e.supportsTable);
    feature(formula_, instanceText(t, "plugin_manager.image.formula", "公式"), e.supportsFormula);
    feature(handwriting_, instanceText(t, "plugin_manager.image.handwriting", "手写"), e.supportsHandwriting);
    feature(layout_, instanceText(t, "plugin_manager.image.layout", "版面分析"), e.supportsLayout);
    feature(network_, instanceText(t, "plugin_manager.image.requires_network", "需要联网"), e.requiresNetwork);
    // An empty list leaves the old text alone because the label is hidden below. Otherwise "zh"
    // and "en" are joined as "zh, en" in place of the placeholder.
    if (!e.supportedLanguages.isEmpty()) {
      setShownText(languages_,
                   instanceText(t, "plugin_manager.image.supported_languages_value", "支持语言：{languages}",
                                {{QStringLiteral("languages"), e.supportedLanguages.join(QStringLiteral(", "))}}));
    }
    languages_->setVisible(!e.supportedLanguages.isEmpty());
  }

 private:
  // Picks the colour function for the current state and calls it at once, so nothing is cached.
  [[nodiscard]] QColor statusColor(const QWidget* w) const {
    return instanceColor(available_ ? InstanceTone::success : InstanceTone::error)(w);
  }

  bool available_ = false;
  QWidget* box_ = nullptr;
  QWidget* dot_ = nullptr;
  QLabel* name_ = nullptr;
  PluginTintChip* version_ = nullptr;
  QLabel* message_ = nullptr;
  QLabel* description_ = nullptr;
  PluginTintChip* speed_ = nullptr;
  PluginTintChip* accuracy_ = nullptr;
  PluginTintChip* table_ = nullptr;
  PluginTintChip* formula_ = nullptr;
  PluginTintChip* handwriting_ = nullptr;
  PluginTintChip* layout_ = nullptr;
  PluginTintChip* network_ = nullptr;
  QLabel* languages_ = nullptr;
};

// The engines, one item per engine name.
class EngineList final : public QWidget {
 public:
  explicit EngineList(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(10);
    items_ = std::make_unique<core::widgets::KeyedRowList<EngineItem>>(column);
  }
  void showEngines(const std::optional<core::i18n::I18nService>& t, const QList<OcrEngineInfo>& engines) {
    // The name is the key of a row: a new record under the same name refills its item, and a
    // renamed engine counts as another row. The factory makes only a bare item, the last callback
    // fills it. That callback refers to t, so it is valid only during this call.
    items_->sync(
        engines, [](const OcrEngineInfo& e) { return e.name; }, [this](const OcrEngineInfo&) { return new EngineItem(this); },
        [&t](EngineItem& item, const OcrEngineInfo& e) { item.showEngine(t, e); });
  }

 private:
  std::unique_ptr<core::widgets::KeyedRowList<EngineItem>> items_;
};

}  // namespace

// The title stays empty until the derived card sets it in updateView(). slot_ is a layout of its
// own inside the card body and receives the pages.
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

// No table has been watched yet when the constructors call this, so the button starts with a text
// translated without one; showPage() replaces it. The connection has this card as its context and
// ends with it.
void InstanceCardBase::addRefresh(const QString& objectName, std::function<void()> action) {
  auto* button =
      core::widgets::pageIconButton(QStringLiteral("refresh"),
                   core::i18n::trWithoutTable(QStringLiteral("common.refresh"), QStringLiteral("刷新")), card_, {}, 18);
  button->setObjectName(objectName);
  connect(button, &QToolButton::clicked, this, [action = std::move(action)] { action(); });
  card_->header()->addWidget(button);
}

// Makes the page a child of the card and hides it, so adding it does not show it beside the
// current one. Hidden widgets take no room in a Qt layout. The page is returned so that callers
// can create and store it in one statement.
QWidget* InstanceCardBase::keep(QWidget* page) {
  page->setParent(card_);
  page->hide();
  slot_->addWidget(page);
  return page;
}

// Keeps at most one page visible: the old one is hidden before the new one is shown, and showing
// the current page again changes nothing. The page must have gone through keep() first.
void InstanceCardBase::showPage(QWidget* page) {
  if (content_ != page) {
    if (content_ != nullptr) {
      content_->hide();
    }
    content_ = page;
    content_->show();
  }
  // The refresh button's tooltip follows the language.
  const QString tip = core::i18n::tr(table_, QStringLiteral("common.refresh"), QStringLiteral("刷新"));
  // The search is limited to direct children, so tool buttons inside a page are left alone. Every
  // tool button placed directly on the card gets the refresh text, which matters to anyone adding
  // a second one.
  for (auto* button : card_->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
    button->setToolTip(tip);
    button->setAccessibleName(tip);
  }
}

// The count is used only on the first call; later calls show the skeleton that already exists.
void InstanceCardBase::showSkeleton(int count) {
  if (skeleton_ == nullptr) {
    skeleton_ = keep(core::widgets::buildShimmerSkeleton(instanceSkeleton, count));
  }
  showPage(skeleton_);
}

// The reference selects one of two stored labels, so the assignment below fills the right member.
// There are two because the colour is fixed when a label is made.
void InstanceCardBase::showNotice(const QString& text, bool failure) {
  QLabel*& notice = failure ? failure_ : notice_;
  if (notice == nullptr) {
    notice = instanceNotice(failure ? instanceColor(InstanceTone::error) : InstanceColor(instanceHint), nullptr);
    keep(notice);
  }
  setShownText(notice, text);
  showPage(notice);
}

// For a query that succeeded but returned no value, as opposed to one that failed.
void InstanceCardBase::showDisconnected() {
  showNotice(instanceText(table_, "plugin_manager.service_disconnected", "服务未连接"), false);
}

void InstanceCardBase::showFailure() {
  showNotice(instanceText(table_, "plugin_manager.market.load_failed", "加载失败"), true);
}

EngineStatusCard::EngineStatusCard(QWidget* parent)
    : InstanceCardBase(QStringLiteral("ocr_engine_status_card"), QStringLiteral("memory"), parent) {
  // The scope is looked up at the click, not when the card is built, and without one the click
  // does nothing.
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
  // An empty optional and an empty engine list are different results: the first means no service,
  // the second a service without engines. The handlers return 0 only to give when() a result,
  // which is dropped.
  value.when(
      [&](const std::optional<OcrSupportedEngines>& response) {
        if (!response) {
          showDisconnected();
        } else if (response->engines.isEmpty()) {
          showNotice(instanceText(t, "plugin_manager.image.no_engines", "暂无可用引擎"), false);
        } else {
          // The list is made at the first answer that has engines and then kept, so its rows
          // survive a spell of loading or failure. The cast relies on this being the place where
          // engines_ is set.
          if (engines_ == nullptr) {
            engines_ = keep(new EngineList(nullptr));
          }
          static_cast<EngineList*>(engines_)->showEngines(t, response->engines);
          showPage(engines_);
        }
        return 0;
      },
      [&](const core::state::AsyncError&) {
        showFailure();
        return 0;
      },
      [&] {
        showSkeleton(1);
        return 0;
      });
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
  // Both providers are watched before either is used, so the early return below does not drop the
  // query from what this view depends on.
  const auto stream = watch(metricsStreamProvider);
  const auto value = watch(queueStatusProvider);
  // Shared by the stream and the query, which are first brought into the same QueueFigures form.
  const auto showQueue = [&](const QueueFigures& figures) {
    if (figures_ == nullptr) {
      figures_ = keep(new QueueFiguresView(nullptr));
    }
    static_cast<QueueFiguresView*>(figures_)->showFigures(t, figures);
    showPage(figures_);
  };
  // A stream sample may come without a queue part; the card then falls back to the query. While
  // the stream does deliver one, a loading or failed query is not shown.
  if (stream.metrics && stream.metrics->queue) {
    showQueue(queueFiguresOf(*stream.metrics->queue));
    return;
  }
  value.when(
      [&](const std::optional<OcrQueueStatus>& response) {
        if (!response) {
          showDisconnected();
        } else {
          showQueue(queueFiguresOf(*response));
        }
        return 0;
      },
      [&](const core::state::AsyncError&) {
        showFailure();
        return 0;
      },
      [&] {
        showSkeleton(2);
        return 0;
      });
}

MetricsCard::MetricsCard(QWidget* parent)
    : InstanceCardBase(QStringLiteral("ocr_metrics_card"), QStringLiteral("analytics"), parent) {
  // Added to the header before the refresh button, so it comes first in the row.
  live_ = new PluginTintChip(QString(), QStringLiteral("sensors"), instanceColor(InstanceTone::success), card());
  live_->hide();
  card()->header()->addWidget(live_);
  addRefresh(QStringLiteral("ocr_metrics_refresh"), [this] {
    if (auto* container = scope()) {
      // Refreshing covers both sources: the query is invalidated and the stream subscription is
      // started again.
      container->invalidate(metricsProvider);
      // The default interval, whatever the tab's drop-down shows.
      container->read(metricsStreamProvider.notifier()).startSubscription();
    }
  });
}

// Asks whether the mark would be visible if the card were, so the answer also holds while the card
// itself is hidden, when isVisible() would be false.
bool MetricsCard::showsLiveMark() const { return live_->isVisibleTo(const_cast<MetricsCard*>(this)); }

void MetricsCard::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  card()->setTitle(instanceText(t, "plugin_manager.image.performance_metrics", "性能指标"));
  static_cast<PluginTintChip*>(live_)->setText(instanceText(t, "plugin_manager.image.live_updating", "实时更新中"));
  const auto stream = watch(metricsStreamProvider);
  // Watching the query sends it once after start-up and after each invalidation.
  const auto value = watch(metricsProvider);
  // The mark follows the presence of a stream sample, the same condition that makes the figures
  // below come from the stream.
  live_->setVisible(stream.metrics.has_value());
  const auto showMetrics = [&](const OcrMetrics& metrics) {
    if (figures_ == nullptr) {
      figures_ = keep(new MetricsFigures(nullptr));
    }
    static_cast<MetricsFigures*>(figures_)->showMetrics(t, metrics);
    showPage(figures_);
  };
  // A stream sample wins over the query's answer, so the query's loading and error states appear
  // only while there is none.
  if (stream.metrics) {
    showMetrics(*stream.metrics);
    return;
  }
  value.when(
      [&](const std::optional<OcrMetrics>& response) {
        if (!response) {
          showDisconnected();
        } else {
          showMetrics(*response);
        }
        return 0;
      },
      [&](const core::state::AsyncError&) {
        showFailure();
        return 0;
      },
      [&] {
        showSkeleton(2);
        return 0;
      });
}

// A stand-alone placeholder that draws its own background and does not use the page slot of the
// other cards.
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
  // The alignment keeps the spinner at its own size in the middle; without it the layout could
  // stretch it across the column.
  column->addWidget(spinner, 0, Qt::AlignHCenter);
}

void MetricsCardLoading::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = ThemeContextX::scheme(this);
  QColor fill = toQColor(scheme.primaryContainer);
  // A fully transparent container colour would leave the background invisible, so the primary
  // colour stands in. The test has to come before withAlpha() sets the opacity to a half.
  if (fill.alpha() == 0) {
    fill = toQColor(scheme.primary);
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(withAlpha(fill, 0.5));
  painter.drawRoundedRect(QRectF(rect()), 14, 14);
}

}  // namespace features::plugin_manager
