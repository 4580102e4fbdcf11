/*
 * Draws a foldable card of live hardware figures, fed by a metrics stream that runs while the card
 * is shown. Showing the card leads through startWatching() and the reopener reopens_ to open(),
 * which subscribes to the client; a sample then replaces metrics_ and calls render(), which fills
 * the header and, when unfolded, the keyed sections of the body. watching_ and watchEnded_ decide
 * whether a new watch may start and whether the body shows a spinner or the note that the data has
 * stopped. Current values are also kept as dynamic properties on the widgets, so a theme change
 * can repaint them without a new sample.
 */
#include "features/plugins/presentation/hardware_monitor_card.h"

#include "core/async/event_loop.h"
#include "core/log/log.h"
#include "core/state/consumer.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/plugin_style.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// Built on first use, so it does not depend on the order in which statics of other source files
// are initialised.
const core::log::TaggedLogger& hardwareMonitorCardLogger() {
  static const core::log::TaggedLogger instance(QStringLiteral("HardwareMonitor"));
  return instance;
}

// The success case leaves the switch for the last return, which also gives a colour to a number
// cast from a property that matches no enumerator.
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
  // toggle must hold a callable: mouse, keyboard and assistive press all call it without a check.
  MonitorHeader(std::function<void()> toggle, QWidget* parent) : QWidget(parent), toggle_(std::move(toggle)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // It folds the card open and shut: a button to assistive technology.
    core::widgets::setAccessiblePress(this, [this] { toggle_(); });
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      toggle_();
    }
  }
  // Space, Return and Enter are consumed here. Other keys go to the base class, which ignores them
  // so that they travel on to the parent; without that call, keys meant for the page would be
  // swallowed while the header has focus.
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      toggle_();
      return;
    }
    QWidget::keyPressEvent(event);
  }

 private:
  std::function<void()> toggle_;
};

// The level a figure's colour follows is kept on the widget, so that a new sample recolours it
// in place and a theme change finds the current one.
QColor monitorLevelColor(const QWidget* w) {
  // The property name must match the one render() writes. Before the first sample it is unset and
  // reads as 0, which goes unseen because the header figures stay hidden until metrics_ has a
  // value.
  return levelColor(w, static_cast<MetricLevel>(w->property("metricLevel").toInt()));
}

// Takes its text from properties instead of arguments, so the theme callback can repaint with
// nothing but the label at hand. All three pieces go into one arg() call, which substitutes in a
// single pass: a value containing "%2" stays as it is, where chained calls would replace it.
void monitorPaintItem(QLabel* item) {
  const QString label = item->property("itemLabel").toString();
  const QString value = item->property("itemValue").toString();
  // plain-text-ok: rich on purpose, a colour name and escaped pieces
  item->setText(QStringLiteral("<span style=\"color:%1\">%2: </span><span style=\"font-weight:500\">%3</span>")
                    .arg(toQColor(ThemeContextX::statusVisual(item).neutral).name(), label.toHtmlEscaped(),
                         value.toHtmlEscaped()));
  // The plain form, without the markup: "PID" and "42" give "PID: 42". shownTexts() prefers this
  // name to the rich text too.
  item->setAccessibleName(label + QStringLiteral(": ") + value);
}

// The colour is chosen from the raw value and only the drawn length from the clamped one, so a
// reading above 1.0 still reaches barLevel() unchanged.
void monitorPaintBar(PluginProgressBar* bar) {
  const double value = bar->property("barValue").toDouble();
  const QColor color = levelColor(bar, barLevel(value));
  bar->setValue(clampedBarValue(value), color, withAlpha(color, 0.10));
}

// A widget just made waits for its layout to show it; only one hidden on purpose is not shown.
bool hiddenOnPurpose(const QWidget* widget, const QWidget* within) {
  // Climbs from the widget to within, which itself is not tested. A label in a folded body is
  // found through body_: the label was never hidden itself, but its ancestor was.
  for (; widget != nullptr && widget != within; widget = widget->parentWidget()) {
    if (widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide)) return true;
  }
  return false;
}

}  // namespace

// client may be null. The unfolded card then shows the disconnected text, and no subscription is
// made until setClient() brings one.
HardwareMonitorCard::HardwareMonitorCard(std::shared_ptr<HardwareMonitoringClient> client, QWidget* parent)
    : QWidget(parent), client_(std::move(client)) {
  setObjectName(QStringLiteral("hardware_monitor_card"));
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  column_->setSpacing(Spacing::mdPlus);
  // The header goes into column_ first and so sits on top. render() has to come after both
  // builders, because it uses their widgets without null checks.
  buildHeader();
  buildBody();
  render();
  // The card's own watch: shown while the card is.
  reopens_.setHooks({.open = [this](const core::connection::StreamKey& key) { open(key); }});
  reopens_.followShown(*this);
}

// Stops the reopener while the members still exist: the stream handlers capture this and write
// metrics_ and watching_, and members are destroyed only after this body has run.
HardwareMonitorCard::~HardwareMonitorCard() { reopens_.stop(); }

// Passing the same client again leaves a running watch untouched. Otherwise the old watch is
// stopped before the swap, since startWatching() returns at once while watching_ is set. metrics_
// is kept, so the last figures stay until the new client delivers a sample.
void HardwareMonitorCard::setClient(std::shared_ptr<HardwareMonitoringClient> client) {
  if (client == client_) {
    return;
  }
  stopWatching();
  watchEnded_ = false;
  client_ = std::move(client);
  // A hidden card only stores the client; showEvent() starts the watch later.
  if (isVisible()) startWatching();
  render();
}

// Samples that arrive while the card is folded update only metrics_ and the header, so unfolding
// needs this render() to bring the sections up to date.
void HardwareMonitorCard::setExpanded(bool expanded) {
  if (expanded != expanded_) {
    expanded_ = expanded;
    render();
  }
}

void HardwareMonitorCard::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Built before its page joined the page's scope, the card read the texts of no table: read
  // them again now that it shows in the page's language.
  const QString title = pmText(this, QStringLiteral("plugin_manager.hardware.title"), QStringLiteral("硬件资源监控"));
  // The title serves as the probe: if it reads differently now, the texts set by render() are read
  // again as well. The header is looked up by the object name given in buildHeader().
  if (title_->text() != title) {
    core::widgets::setPlainText(title_, title);
    if (auto* header = findChild<QWidget*>(QStringLiteral("hardware_monitor_header"))) header->setAccessibleName(title);
    render();
  }
  // Leaves a running watch alone, and one that ended stays with the reopener instead of being
  // started again from here.
  if (!watching_ && !watchEnded_) startWatching();
}

void HardwareMonitorCard::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // Nobody sees the figures: the node agent need not sample them.
  stopWatching();
  // Forgetting the end lets the next showEvent() start a new watch, as the note on the card tells
  // the user.
  watchEnded_ = false;
}

// Leaves watchEnded_ to the callers. With watching_ false, an ended() that still arrives does
// nothing, and startWatching() may run again.
void HardwareMonitorCard::stopWatching() {
  reopens_.stop();
  watching_ = false;
}

// Only asks the reopener to start; watching_ becomes true in open(), when the subscription is
// really attempted.
void HardwareMonitorCard::startWatching() {
  if (!client_ || watching_) {
    return;
  }
  // The scope is looked up here because the card may be built before it has joined one. The flag
  // keeps followReturns() to a single call; if no scope is found it stays false, and the next
  // start looks again.
  if (!followsReturns_) {
    if (auto* container = core::state::findScope(this)) {
      followsReturns_ = true;
      reopens_.followReturns(*container);
    }
  }
  reopens_.restart();
}

// The open hook of reopens_, run for the first subscription and for later attempts alike. Without
// a client it calls hold() and leaves the flags as they are.
void HardwareMonitorCard::open(const core::connection::StreamKey& key) {
  if (!client_) {
    reopens_.hold();
    return;
  }
  try {
    // Set before subscribing, because ended() ignores a stream that ends while watching_ is false.
    watching_ = true;
    // Clears the flag and remembers it, so the extra render() below runs only when the ended note
    // has to go.
    const bool wasEnded = std::exchange(watchEnded_, false);
    // The watch's events reach the card only while its reopener (a member) is there.
    reopens_.listen(client_->watchHardwareMetrics(key, kIntervalMs, true),
                    core::async::StreamHandlers<HardwareMetrics>{
                        .onData =
                            [this](const HardwareMetrics& metrics) {
                              metrics_ = metrics;
                              render();
                            },
                        .onError =
                            [this](std::exception_ptr error) {
                              // The last figures stay on the card while it waits.
                              hardwareMonitorCardLogger().e(
                                  QStringLiteral("Watch metrics error: ") + core::log::LogError::of(error).typeName,
                                  core::log::LogError::of(error), true);
                              // An error and a normal end take the same path. Should both arrive
                              // for one stream, the second finds watching_ false and returns.
                              ended();
                            },
                        .onDone = [this] { ended(); }});
    if (wasEnded) render();
  } catch (...) {
    // If this stayed true after a throw, startWatching() would take the card for watching and
    // return early.
    watching_ = false;
    hardwareMonitorCardLogger().e(QStringLiteral("Start watching error: ") + core::log::LogError::of(std::current_exception()).typeName,
               core::log::LogError::of(std::current_exception()), true);
    reopens_.hold();
  }
}

// The common end of a stream. Both flags are settled before render(), which reads watchEnded_ to
// swap the spinner for the note.
void HardwareMonitorCard::ended() {
  if (!watching_) return;
  watching_ = false;
  watchEnded_ = true;
  // The last step of its row: the watch goes on at its longest wait while the card shows.
  reopens_.hold();
  render();
}

void HardwareMonitorCard::buildHeader() {
  auto* header = new MonitorHeader([this] { setExpanded(!expanded_); }, this);
  header->setObjectName(QStringLiteral("hardware_monitor_header"));
  header->setAccessibleName(
      pmText(this, QStringLiteral("plugin_manager.hardware.title"), QStringLiteral("硬件资源监控")));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::mdPlus);
  row->addWidget(core::widgets::pageIcon(QStringLiteral("monitor_heart"), 20,
                        [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).secondary); }, header));
  title_ = core::widgets::pageLabel(pmText(this, QStringLiteral("plugin_manager.hardware.title"), QStringLiteral("硬件资源监控")),
                   TextRole::titleSmall, header);
  row->addWidget(title_);
  row->addStretch(1);
  figures_ = new QWidget(header);
  auto* figures = new QHBoxLayout(figures_);
  figures->setContentsMargins(Spacing::none, Spacing::none, Spacing::xs, Spacing::none);
  figures->setSpacing(5);
  // Makes one dot and text pair and hands the pointers out through its arguments, so the CPU and
  // memory members are filled by the same code. Both widgets take their colour from their own
  // metricLevel property.
  const auto figure = [&](QWidget** dot, QLabel** text) {
    *dot = new RoundedBox([](const QWidget* w) { return BoxColors{monitorLevelColor(w), {}}; }, 3, figures_);
    (*dot)->setFixedSize(6, 6);
    figures->addWidget(*dot);
    *text = core::widgets::pageLabel(QString(), TextRole::labelMedium, figures_);
    colorLabel(*text, monitorLevelColor);
    figures->addWidget(*text);
  };
  figure(&cpuDot_, &cpuFigure_);
  figures->addSpacing(8);
  figure(&memoryDot_, &memoryFigure_);
  row->addWidget(figures_);
  expandIcon_ = new QLabel(header);
  expandIcon_->setFixedSize(22, 22);
  // Reads expanded_ at the time of the change, so a new theme recolours the arrow without turning
  // it back. render() sets the same icon when the card folds.
  core::theme::onThemeChange(expandIcon_, [this] {
    core::theme::MaterialIcons::setOn(expandIcon_, expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                      22, toQColor(ThemeContextX::scheme(expandIcon_).onSurfaceVariant));
  });
  row->addWidget(expandIcon_);
  column_->addWidget(header);
}

// One part of the body (the CPU, a GPU), found by its key; its figures are kept by theirs.
class HardwareMonitorSection final : public QWidget {
 public:
  // The icon and the muted title colour that goes with it are fixed here; showSection() later
  // updates only the title, the figures and the bar.
  HardwareMonitorSection(const HardwareMonitorCard::Section& part, QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(Insets::none);
    column_->setSpacing(Spacing::sm);
    auto* line = new QHBoxLayout;
    line->setSpacing(Spacing::md);
    if (!part.icon.isEmpty()) {
      line->addWidget(core::widgets::pageIcon(part.icon, 16, [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }, this));
    }
    name_ = core::widgets::pageLabel(part.title, TextRole::labelLarge, this);
    if (!part.icon.isEmpty()) {
      colorLabel(name_, [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); });
    }
    line->addWidget(name_);
    line->addStretch(1);
    items_ = std::make_unique<core::widgets::KeyedRowList<QLabel>>(line);
    column_->addLayout(line);
  }

  void showSection(const HardwareMonitorCard::Section& part) {
    if (name_->text() != part.title) core::widgets::setPlainText(name_, part.title);
    items_->sync(
        part.items, [](const HardwareMonitorCard::Figure& f) { return f.key; },
        [this](const HardwareMonitorCard::Figure&) {
          auto* item = new QLabel(this);
          core::theme::setTextRole(item, TextRole::bodySmall);
          item->setTextFormat(Qt::RichText);  // both parts escaped when painted
          // The room after each figure.
          item->setContentsMargins(0, 0, 6, 0);
          core::theme::onThemeChange(item, [item] { monitorPaintItem(item); });
          return item;
        },
        [](QLabel& item, const HardwareMonitorCard::Figure& f) {
          // The last test is for a new label: unset properties read as empty strings, so a figure
          // with empty label and value would look unchanged and never be painted.
          if (item.property("itemLabel").toString() != f.label || item.property("itemValue").toString() != f.value ||
              item.text().isEmpty()) {
            // Both properties must be written before painting, as monitorPaintItem() reads nothing
            // else.
            item.setProperty("itemLabel", f.label);
            item.setProperty("itemValue", f.value);
            monitorPaintItem(&item);
          }
        });
    // Forces the first paint of a new bar: an unset barValue reads as 0, so a first value of 0.0
    // would pass for unchanged.
    bool fresh = false;
    // The bar is made when a part first brings a value, then kept; a later part without one only
    // hides it.
    if (part.bar && bar_ == nullptr) {
      bar_ = new PluginProgressBar(4, this);
      auto* bar = bar_;
      core::theme::onThemeChange(bar, [bar] { monitorPaintBar(bar); });
      column_->addWidget(bar_);
      fresh = true;
    }
    if (bar_ != nullptr) {
      if (part.bar && (fresh || bar_->property("barValue").toDouble() != *part.bar)) {
        bar_->setProperty("barValue", *part.bar);
        monitorPaintBar(bar_);
      }
      bar_->setVisible(part.bar.has_value());
    }
  }

 private:
  QVBoxLayout* column_ = nullptr;
  QLabel* name_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<QLabel>> items_;
  PluginProgressBar* bar_ = nullptr;
};

// Brings the widgets in line with metrics_, client_, expanded_ and watchEnded_. It changes none of
// them, so it can be called after any change, in any state.
void HardwareMonitorCard::render() {
  figures_->setVisible(metrics_.has_value());
  if (metrics_) {
    const auto setFigure = [](QWidget* dot, QLabel* text, const QString& shown, MetricLevel level) {
      dot->setProperty("metricLevel", int(level));
      // Writing a dynamic property does not repaint a widget by itself, so the dot has to be asked
      // to.
      dot->update();
      text->setProperty("metricLevel", int(level));
      core::widgets::setPlainText(text, shown);
      // Must follow the property write above, because monitorLevelColor() reads the level back
      // from the label. The HexArgb form keeps the colour's alpha.
      text->setStyleSheet(QStringLiteral("color: %1;").arg(monitorLevelColor(text).name(QColor::HexArgb)));
    };
    setFigure(cpuDot_, cpuFigure_, QStringLiteral("CPU: ") + formatMetricPercent(metrics_->cpu.processUsagePercent),
              headerFigureLevel(metrics_->cpu.processUsagePercent));
    // Text and colour come from different figures: the text is the memory of the process, the
    // colour follows the usage of the whole system. A small process can therefore show a warning
    // colour on a full machine.
    setFigure(memoryDot_, memoryFigure_,
              pmText(this, QStringLiteral("plugin_manager.hardware.memory"), QStringLiteral("内存")) + QStringLiteral(": ") +
                  formatMetricBytes(metrics_->memory.processRssBytes),
              headerFigureLevel(metrics_->memory.systemUsagePercent));
  }
  core::theme::MaterialIcons::setOn(expandIcon_, expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                    22, toQColor(ThemeContextX::scheme(expandIcon_).onSurfaceVariant));
  body_->setVisible(expanded_);
  // A folded card skips the rest; its body texts and sections may be old until setExpanded()
  // renders again.
  if (!expanded_) {
    return;
  }
  const auto setText = [](QLabel* label, const QString& text) {
    if (label->text() != text) core::widgets::setPlainText(label, text);
  };
  setText(disconnected_,
          pmText(this, QStringLiteral("plugin_manager.hardware.disconnected"), QStringLiteral("Plugin disconnected")));
  setText(ended_, pmText(this, QStringLiteral("plugin_manager.hardware.ended"),
                         QStringLiteral("插件已停止发送监控数据，再次打开此页可重新获取")));
  // Without figures one of three things shows: the disconnected text if there is no client, the
  // spinner while a client's watch has not ended, the ended note once it has. With figures the
  // sections stay, and the note joins them after an end.
  disconnected_->setVisible(!metrics_ && !client_);
  spinner_->setVisible(!metrics_ && client_ && !watchEnded_);
  divider_->setVisible(metrics_.has_value());
  // The figures above are the last ones sent: nothing follows them any more.
  ended_->setVisible(watchEnded_ && (metrics_ || client_));
  // Matching by key lets a section keep its widgets from sample to sample, so only changed texts
  // and bars are touched. Before the first sample the list is empty.
  sections_->sync(
      sections(), [](const Section& part) { return part.key; },
      [this](const Section& part) { return new HardwareMonitorSection(part, body_); },
      [](HardwareMonitorSection& row, const Section& part) { row.showSection(part); });
}

void HardwareMonitorCard::buildBody() {
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("hardware_monitor_body"));
  // hide() also marks the widget as hidden explicitly, which hiddenOnPurpose() tests to tell it
  // from one still waiting for its layout. The hide() calls below have the same effect.
  body_->hide();
  auto* body = new QVBoxLayout(body_);
  body->setContentsMargins(Insets::none);
  body->setSpacing(Spacing::lg);
  column_->addWidget(body_);
  disconnected_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, body_, "muted");
  disconnected_->setObjectName(QStringLiteral("hardware_monitor_disconnected"));
  disconnected_->hide();
  body->addWidget(disconnected_);
  spinner_ = new PluginSpinner(24, body_, 2);
  spinner_->hide();
  body->addWidget(spinner_, 0, Qt::AlignHCenter);
  auto* line = new QFrame(body_);
  line->setProperty("surface", QStringLiteral("divider"));
  line->setFrameShape(QFrame::HLine);
  line->setFixedHeight(1);
  line->hide();
  body->addWidget(line);
  divider_ = line;
  // The sections get a layout of their own, so however many GPUs come and go, the ended note added
  // afterwards stays below them.
  auto* sections = new QVBoxLayout;
  sections->setContentsMargins(Insets::none);
  sections->setSpacing(Spacing::lg);
  body->addLayout(sections);
  sections_ = std::make_unique<core::widgets::KeyedRowList<HardwareMonitorSection>>(sections);
  ended_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, body_, "muted", true);
  ended_->setObjectName(QStringLiteral("hardware_monitor_ended"));
  ended_->hide();
  body->addWidget(ended_);
}

// Turns the last sample into display data, with texts looked up afresh on each call. Keys are
// fixed words or built from the GPU index, never from translated titles, so a change of language
// keeps the rows. Bars take a fraction: a usage of 50 percent becomes 0.5.
QList<HardwareMonitorCard::Section> HardwareMonitorCard::sections() const {
  QList<Section> out;
  if (!metrics_) return out;
  const auto& m = *metrics_;
  out.append({QStringLiteral("cpu"),
              QStringLiteral("CPU"),
              {{QStringLiteral("system"), pmText(this, QStringLiteral("plugin_manager.hardware.system"), QStringLiteral("系统")), formatMetricPercent(m.cpu.systemUsagePercent)},
               {QStringLiteral("process"), pmText(this, QStringLiteral("plugin_manager.hardware.process"), QStringLiteral("进程")), formatMetricPercent(m.cpu.processUsagePercent)},
               {QStringLiteral("cores"), pmText(this, QStringLiteral("plugin_manager.hardware.cores"), QStringLiteral("核心")), QString::number(m.cpu.coreCount)}},
              m.cpu.processUsagePercent / 100,
              {}});
  // The bar follows the usage of the system here, whereas the CPU bar above follows the process.
  out.append({QStringLiteral("memory"),
              pmText(this, QStringLiteral("plugin_manager.hardware.memory"), QStringLiteral("内存")),
              {{QStringLiteral("system"), pmText(this, QStringLiteral("plugin_manager.hardware.system"), QStringLiteral("系统")), formatMetricPercent(m.memory.systemUsagePercent)},
               {QStringLiteral("rss"), pmText(this, QStringLiteral("plugin_manager.hardware.process_rss"), QStringLiteral("进程 RSS")), formatMetricBytes(m.memory.processRssBytes)},
               {QStringLiteral("available"), pmText(this, QStringLiteral("plugin_manager.hardware.available"), QStringLiteral("Available")), formatMetricBytes(m.memory.availableBytes)}},
              m.memory.systemUsagePercent / 100,
              {}});
  // One section per GPU, told apart by index: index 0 gives the key "gpu:0" and a title starting
  // with "GPU 0: ". With no GPUs, nothing is added.
  for (const auto& gpu : m.gpus) {
    QList<Figure> items{
        {QStringLiteral("usage"), pmText(this, QStringLiteral("plugin_manager.hardware.utilization"), QStringLiteral("利用率")), formatMetricPercent(gpu.usagePercent)},
        {QStringLiteral("vram"), pmText(this, QStringLiteral("plugin_manager.hardware.vram"), QStringLiteral("显存")),
         formatMetricBytes(gpu.memoryUsedBytes) + QStringLiteral(" / ") + formatMetricBytes(gpu.memoryTotalBytes)}};
    // A reading of 0 or below counts as absent, and the figure is left out instead of shown as
    // zero. Power below and the model cache of the disk follow the same rule.
    if (gpu.temperatureCelsius > 0) {
      items.append({QStringLiteral("temperature"), pmText(this, QStringLiteral("plugin_manager.hardware.temperature"), QStringLiteral("温度")), formatMetricTemperature(gpu.temperatureCelsius)});
    }
    if (gpu.powerWatts > 0) {
      items.append({QStringLiteral("power"), pmText(this, QStringLiteral("plugin_manager.hardware.power"), QStringLiteral("功率")), formatMetricPower(gpu.powerWatts)});
    }
    // The bar shows how full the video memory is, not the utilization, which appears only as a
    // figure.
    out.append({QStringLiteral("gpu:") + QString::number(gpu.index),
                QStringLiteral("GPU ") + QString::number(gpu.index) + QStringLiteral(": ") + gpu.name, items,
                gpu.memoryUsagePercent / 100, {}});
  }
  QList<Figure> disk{{QStringLiteral("usage"), pmText(this, QStringLiteral("plugin_manager.hardware.usage"), QStringLiteral("使用率")), formatMetricPercent(m.disk.usagePercent)},
                     {QStringLiteral("available"), pmText(this, QStringLiteral("plugin_manager.hardware.available"), QStringLiteral("Available")), formatMetricBytes(m.disk.availableBytes)}};
  if (m.disk.modelCacheBytes > 0) {
    disk.append({QStringLiteral("cache"), pmText(this, QStringLiteral("plugin_manager.hardware.model_cache"), QStringLiteral("模型缓存")), formatMetricBytes(m.disk.modelCacheBytes)});
  }
  out.append({QStringLiteral("disk"), pmText(this, QStringLiteral("plugin_manager.hardware.disk"), QStringLiteral("磁盘")), disk, m.disk.usagePercent / 100, {}});
  // No share of a whole to draw here, so the bar is nullopt. This is the one section with an icon,
  // and so with a muted title.
  out.append({QStringLiteral("process"),
              pmText(this, QStringLiteral("plugin_manager.hardware.process"), QStringLiteral("进程")),
              {{QStringLiteral("pid"), QStringLiteral("PID"), QString::number(m.process.pid)},
               {QStringLiteral("uptime"), pmText(this, QStringLiteral("plugin_manager.hardware.uptime"), QStringLiteral("运行时间")), formatMetricDuration(m.process.uptimeSeconds)},
               {QStringLiteral("threads"), pmText(this, QStringLiteral("plugin_manager.hardware.threads"), QStringLiteral("线程")), QString::number(m.process.threadCount)}},
              std::nullopt,
              QStringLiteral("settings_applications")});
  return out;
}

// Collects the texts of labels at any depth, skipping those in a folded body. The accessible name
// comes first because the text of a figure label is markup; labels with neither, such as a bare
// icon, add nothing.
QStringList HardwareMonitorCard::shownTexts() const {
  QStringList texts;
  for (auto* label : findChildren<QLabel*>()) {
    if (hiddenOnPurpose(label, this)) {
      continue;
    }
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
  // The outline is one pixel wide and centred on its path, so the path is moved in by half a
  // pixel: in a card 200 wide it runs from 0.5 to 199.5, and the stroke fills whole pixels without
  // being cut off at the edge.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

}  // namespace features::plugin_manager
