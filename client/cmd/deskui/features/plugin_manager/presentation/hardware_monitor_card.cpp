/*
 * Draws a collapsible card of load figures and rebuilds its content whenever something it shows
 * changes. A sample from the client's stream is stored in metrics_, then render() clears the
 * column and makes a new header and, when the card is expanded, a new body. Folding the card and
 * changing the client end in the same render(). The child widgets are therefore short-lived; what
 * lasts from one render to the next is the client, the last sample, the subscription and the
 * expanded flag.
 */
#include "features/plugin_manager/presentation/hardware_monitor_card.h"

#include "core/widgets/accessible_role.h"
#include "core/log/log.h"
#include "core/theme/theme_context.h"
#include "features/plugin_manager/presentation/plugin_style.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

namespace features::plugin_manager {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// The static inside the function is built on the first call, not at program start, and is then
// shared by the cards.
const core::log::TaggedLogger& logger() {
  static const core::log::TaggedLogger instance(QStringLiteral("HardwareMonitor"));
  return instance;
}

// There is no default case, so a compiler with switch warnings on can point out a level added
// later. Success leaves the switch by break and shares the last return with any value outside the
// enum, so the function has a colour for every input.
QColor levelColor(const QWidget* w, MetricLevel level) {
  const auto& v = ThemeContextX::statusVisual(w);
  switch (level) {
    case MetricLevel::error:
      return toQColor(v.error);
    case MetricLevel::warning:
      return toQColor(v.warning);
    case MetricLevel::success:
      break;
  }
  return toQColor(v.success);
}

// The header: tapping anywhere on it toggles the card.
class MonitorHeader final : public QWidget {
 public:
  MonitorHeader(std::function<void()> toggle, QWidget* parent) : QWidget(parent), toggle_(std::move(toggle)) {
    setCursor(Qt::PointingHandCursor);
    // A plain QWidget takes no keyboard focus by default, and without focus keyPressEvent() below
    // would not be reached.
    setFocusPolicy(Qt::StrongFocus);
    // It folds the card open and shut: a button to assistive technology.
    core::widgets::setAccessibleRole(this, QAccessible::Button);
  }

 protected:
  // Acts when the left button is let go; releasing another button leaves the card as it is.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      toggle_();
    }
  }
  // Key_Return is the main key and Key_Enter the one on the number pad, so both are tested along
  // with the space bar.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      toggle_();
      return;
    }
    // The base class ignores a key it has no use for, which lets the event travel on to the parent
    // widget.
    QWidget::keyPressEvent(event);
  }

 private:
  std::function<void()> toggle_;
};

// Builds one header figure, a dot and a text such as "CPU: " followed by the value. The colour
// functions capture the level by value and look the colour up from the widget they are given, so
// they do not depend on this call's arguments still being there.
QWidget* miniFigure(QWidget* parent, const QString& label, const QString& value, MetricLevel level) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(5);
  auto* dot = new RoundedBox([level](const QWidget* w) { return BoxColors{levelColor(w, level), {}}; }, 3, box);
  dot->setFixedSize(6, 6);
  row->addWidget(dot);
  auto* text = pmLabel(label + QStringLiteral(": ") + value, TextRole::labelMedium, box);
  colorLabel(text, [level](const QWidget* w) { return levelColor(w, level); });
  row->addWidget(text);
  return box;
}

}  // namespace

// A null client is allowed: the watch is then not started, and an expanded card says that the
// plugin is disconnected.
HardwareMonitorCard::HardwareMonitorCard(std::shared_ptr<HardwareMonitoringClient> client, QWidget* parent)
    : QWidget(parent), client_(std::move(client)) {
  setObjectName(QStringLiteral("hardware_monitor_card"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(16, 12, 16, 12);
  column_->setSpacing(10);
  // render() fills column_, so the layout has to exist by now. Rendering before the watch starts
  // gives the card its header even if no sample ever comes.
  render();
  startWatching();
}

// Ends the watch along with the card. The sample callback also checks a QPointer, so one that
// still runs after the card is gone does nothing.
HardwareMonitorCard::~HardwareMonitorCard() { subscription_.cancel(); }

void HardwareMonitorCard::setClient(std::shared_ptr<HardwareMonitoringClient> client) {
  // Compares the addresses of the two clients, so passing the current one again neither restarts
  // the stream nor rebuilds the card.
  if (client == client_) {
    return;
  }
  // The old subscription is cancelled before the new one is made, so that samples of two clients
  // do not take turns in metrics_.
  subscription_.cancel();
  client_ = std::move(client);
  startWatching();
  // metrics_ is not cleared, so the figures of the former client stay until the new one sends a
  // sample. The render still matters for an expanded card that has no sample: its body changes
  // between the spinner and the disconnected text depending on client_.
  render();
}

void HardwareMonitorCard::setExpanded(bool expanded) {
  // An unchanged value is dropped here, which saves a rebuild of all the child widgets.
  if (expanded != expanded_) {
    expanded_ = expanded;
    render();
  }
}

// Does not cancel an earlier watch itself: setClient() does so before calling, and the constructor
// has none yet.
void HardwareMonitorCard::startWatching() {
  if (!client_) {
    return;
  }
  // The callback holds a guarded pointer instead of a bare this, because it may be kept by the
  // stream for longer than the card lives.
  QPointer<HardwareMonitorCard> self(this);
  try {
    // An error delivered by the stream goes to the second callback, while an exception thrown as
    // the watch is being set up goes to the catch below. Neither touches metrics_, so the card
    // keeps what it had.
    subscription_ = client_->watchHardwareMetrics(kIntervalMs, true)
                        .listen(
                            [self](const HardwareMetrics& metrics) {
                              if (self) {
                                // The sample has to be stored first, as render() reads its figures
                                // from metrics_. It replaces the previous one whole; nothing is
                                // merged.
                                self->metrics_ = metrics;
                                self->render();
                              }
                            },
                            [](std::exception_ptr error) {
                              // No retry: the last figures stay on the card.
                              logger().e(QStringLiteral("Watch metrics error: ") +
                                             core::log::LogError::of(error).typeName,
                                         core::log::LogError::of(error), true);
                            });
  } catch (...) {
    // Caught here so that a failed start does not leave the constructor or setClient() as an
    // exception; the card goes on without a watch.
    logger().e(QStringLiteral("Start watching error: ") + core::log::LogError::of(std::current_exception()).typeName,
               core::log::LogError::of(std::current_exception()), true);
  }
}

// Builds everything anew from client_, metrics_ and expanded_, so a change to one of them shows
// only after a call to this method.
void HardwareMonitorCard::render() {
  // Without this, each sample would add another header and body below the old ones.
  clearLayout(column_);
  // The closure reads expanded_ when the header is used, not when it is built, so it flips the
  // state of that moment.
  auto* header = new MonitorHeader([this] { setExpanded(!expanded_); }, this);
  header->setObjectName(QStringLiteral("hardware_monitor_header"));
  // The header is a bare widget whose title sits in a child label, so it needs a name of its own
  // for assistive technology.
  header->setAccessibleName(
      pmText(this, QStringLiteral("plugin_manager.hardware.title"), QStringLiteral("硬件资源监控")));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(10);
  row->addWidget(pmIcon(QStringLiteral("monitor_heart"), 20,
                        [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).secondary); }, header));
  row->addWidget(pmLabel(pmText(this, QStringLiteral("plugin_manager.hardware.title"), QStringLiteral("硬件资源监控")),
                         TextRole::titleSmall, header));
  row->addStretch(1);
  // Before the first sample the header holds just icon, title and arrow. The figures stay once
  // there, even if the client is taken away.
  if (metrics_) {
    row->addWidget(miniFigure(header, QStringLiteral("CPU"), formatMetricPercent(metrics_->cpu.processUsagePercent),
                              headerFigureLevel(metrics_->cpu.processUsagePercent)));
    row->addSpacing(8);
    // Text and colour come from different figures: the text is the memory of the process, the
    // level that of the whole machine. A small process on a machine at 95 percent is coloured for
    // 95.
    row->addWidget(miniFigure(
        header, pmText(this, QStringLiteral("plugin_manager.hardware.memory"), QStringLiteral("内存")),
        formatMetricBytes(metrics_->memory.processRssBytes), headerFigureLevel(metrics_->memory.systemUsagePercent)));
    row->addSpacing(4);
  }
  row->addWidget(pmIcon(expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 22,
                        [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }, header));
  column_->addWidget(header);
  if (expanded_) {
    // This layout has no parent until addLayout() below, which is why renderBody() and section()
    // give their widgets the card as parent.
    auto* body = new QVBoxLayout;
    body->setSpacing(12);
    renderBody(body);
    column_->addLayout(body);
  }
}

// Adds one block to the body: title and items on one line, and below it a bar if there is one. The
// bar is a fraction, so callers divide a percentage by 100 and 45 percent arrives as 0.45.
void HardwareMonitorCard::section(QVBoxLayout* body, const QString& title, const QList<std::pair<QString, QString>>& items,
                                  std::optional<double> bar, const QString& icon) {
  auto* box = new QWidget(this);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* line = new QHBoxLayout;
  line->setSpacing(8);
  if (!icon.isEmpty()) {
    line->addWidget(pmIcon(icon, 16, [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }, box));
  }
  auto* name = pmLabel(title, TextRole::labelLarge, box);
  // A title with an icon takes the icon's muted colour; one without keeps the colour of its text
  // role.
  if (!icon.isEmpty()) {
    colorLabel(name, [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); });
  }
  line->addWidget(name);
  line->addStretch(1);
  for (const auto& [label, value] : items) {
    auto* item = new QLabel(box);
    core::theme::setTextRole(item, TextRole::bodySmall);
    item->setTextFormat(Qt::RichText);
    // The colour is written into the markup, so a change of theme needs the text built again. The
    // closure copies label and value, since the items may be gone by then. The three-argument
    // arg() fills its places in one pass, so a %1 inside a value stays as it is.
    core::theme::onThemeChange(item, [item, label = label, value = value] {
      // plain-text-ok: rich on purpose, a colour name and escaped pieces
      item->setText(QStringLiteral("<span style=\"color:%1\">%2: </span><span style=\"font-weight:500\">%3</span>")
                        .arg(toQColor(ThemeContextX::statusVisual(item).neutral).name(), label.toHtmlEscaped(),
                             value.toHtmlEscaped()));
    });
    // The same words without markup, for assistive technology and for shownTexts(), which prefers
    // this name to the label's text.
    item->setAccessibleName(label + QStringLiteral(": ") + value);
    line->addWidget(item);
    line->addSpacing(6);
  }
  column->addLayout(line);
  // Tests whether a bar was asked for, not its value: 0.0 still gets a bar.
  if (bar) {
    auto* progress = new PluginProgressBar(4, box);
    const double value = *bar;
    core::theme::onThemeChange(progress, [progress, value] {
      // The level is judged on the value as given; only the value to be drawn goes through
      // clampedBarValue().
      const QColor color = levelColor(progress, barLevel(value));
      progress->setValue(clampedBarValue(value), color, withAlpha(color, 0.10));
    });
    column->addWidget(progress);
  }
  body->addWidget(box);
}

// A stored sample comes first: with one, the sections are shown even when there is no client any
// more. Without one, a missing client gives the disconnected text and a present one the spinner.
void HardwareMonitorCard::renderBody(QVBoxLayout* body) {
  if (!metrics_) {
    if (!client_) {
      auto* text = pmLabel(
          pmText(this, QStringLiteral("plugin_manager.hardware.disconnected"), QStringLiteral("Plugin disconnected")),
          TextRole::bodySmall, this, "muted");
      text->setObjectName(QStringLiteral("hardware_monitor_disconnected"));
      body->addWidget(text);
    } else {
      body->addWidget(new PluginSpinner(24, this, 2), 0, Qt::AlignHCenter);
    }
    return;
  }
  auto* line = new QFrame(this);
  line->setProperty("surface", QStringLiteral("divider"));
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  body->addWidget(line);
  // A reference into the stored sample, not a copy. It stays valid because nothing in this method
  // replaces metrics_.
  const auto& m = *metrics_;
  // The bar follows the share of the process, not of the machine. A reading above 100 gives a
  // fraction above 1, which section() passes through clampedBarValue().
  section(body, QStringLiteral("CPU"),
          {{pmText(this, QStringLiteral("plugin_manager.hardware.system"), QStringLiteral("系统")),
            formatMetricPercent(m.cpu.systemUsagePercent)},
           {pmText(this, QStringLiteral("plugin_manager.hardware.process"), QStringLiteral("进程")),
            formatMetricPercent(m.cpu.processUsagePercent)},
           {pmText(this, QStringLiteral("plugin_manager.hardware.cores"), QStringLiteral("核心")),
            QString::number(m.cpu.coreCount)}},
          m.cpu.processUsagePercent / 100);
  // Unlike the CPU block, the bar here follows the whole machine, and the process appears as an
  // amount of bytes.
  section(body, pmText(this, QStringLiteral("plugin_manager.hardware.memory"), QStringLiteral("内存")),
          {{pmText(this, QStringLiteral("plugin_manager.hardware.system"), QStringLiteral("系统")),
            formatMetricPercent(m.memory.systemUsagePercent)},
           {pmText(this, QStringLiteral("plugin_manager.hardware.process_rss"), QStringLiteral("进程 RSS")),
            formatMetricBytes(m.memory.processRssBytes)},
           {pmText(this, QStringLiteral("plugin_manager.hardware.available"), QStringLiteral("Available")),
            formatMetricBytes(m.memory.availableBytes)}},
          m.memory.systemUsagePercent / 100);
  // One block for each GPU in the sample; with an empty list the body goes straight from memory to
  // disk.
  for (const auto& gpu : m.gpus) {
    QList<std::pair<QString, QString>> items{
        {pmText(this, QStringLiteral("plugin_manager.hardware.utilization"), QStringLiteral("利用率")),
         formatMetricPercent(gpu.usagePercent)},
        {pmText(this, QStringLiteral("plugin_manager.hardware.vram"), QStringLiteral("显存")),
         formatMetricBytes(gpu.memoryUsedBytes) + QStringLiteral(" / ") + formatMetricBytes(gpu.memoryTotalBytes)}};
    // Temperature and power appear only when above zero, so a reading of 0 leaves its item out
    // instead of showing it as a figure.
    if (gpu.temperatureCelsius > 0) {
      items.append({pmText(this, QStringLiteral("plugin_manager.hardware.temperature"), QStringLiteral("温度")),
                    formatMetricTemperature(gpu.temperatureCelsius)});
    }
    if (gpu.powerWatts > 0) {
      items.append({pmText(this, QStringLiteral("plugin_manager.hardware.power"), QStringLiteral("功率")),
                    formatMetricPower(gpu.powerWatts)});
    }
    // The bar shows how full the GPU's memory is; its utilization is given as text only. The index
    // in the title tells two cards of the same name apart.
    section(body, QStringLiteral("GPU ") + QString::number(gpu.index) + QStringLiteral(": ") + gpu.name, items,
            gpu.memoryUsagePercent / 100);
  }
  QList<std::pair<QString, QString>> disk{
      {pmText(this, QStringLiteral("plugin_manager.hardware.usage"), QStringLiteral("使用率")),
       formatMetricPercent(m.disk.usagePercent)},
      {pmText(this, QStringLiteral("plugin_manager.hardware.available"), QStringLiteral("Available")),
       formatMetricBytes(m.disk.availableBytes)}};
  if (m.disk.modelCacheBytes > 0) {
    disk.append({pmText(this, QStringLiteral("plugin_manager.hardware.model_cache"), QStringLiteral("模型缓存")),
                 formatMetricBytes(m.disk.modelCacheBytes)});
  }
  section(body, pmText(this, QStringLiteral("plugin_manager.hardware.disk"), QStringLiteral("磁盘")), disk,
          m.disk.usagePercent / 100);
  // There is no share to draw here, hence no bar. It is the one block with an icon, and so the one
  // with a muted title.
  section(body, pmText(this, QStringLiteral("plugin_manager.hardware.process"), QStringLiteral("进程")),
          {{QStringLiteral("PID"), QString::number(m.process.pid)},
           {pmText(this, QStringLiteral("plugin_manager.hardware.uptime"), QStringLiteral("运行时间")),
            formatMetricDuration(m.process.uptimeSeconds)},
           {pmText(this, QStringLiteral("plugin_manager.hardware.threads"), QStringLiteral("线程")),
            QString::number(m.process.threadCount)}},
          std::nullopt, QStringLiteral("settings_applications"));
}

QStringList HardwareMonitorCard::shownTexts() const {
  QStringList texts;
  for (auto* label : findChildren<QLabel*>()) {
    // The items made by section() hold HTML in text(), so their accessible name is taken instead.
    // Labels without a name give their text, and labels with neither are left out.
    if (!label->accessibleName().isEmpty()) {
      texts << label->accessibleName();
    } else if (!label->text().isEmpty()) {
      texts << label->text();
    }
  }
  return texts;
}

void HardwareMonitorCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& s = ThemeContextX::scheme(this);
  p.setPen(QPen(toQColor(s.outlineVariant), 1));
  p.setBrush(toQColor(s.surfaceContainerLow));
  // A 1 px pen is centred on its path, so the path is moved in by half a pixel. On a card 200 px
  // wide it runs from 0.5 to 199.5 and the line covers the outermost pixels in full.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

}  // namespace features::plugin_manager
