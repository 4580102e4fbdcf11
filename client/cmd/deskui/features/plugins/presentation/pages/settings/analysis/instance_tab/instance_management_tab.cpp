/*
 * Builds and updates the instance page: a control bar, a metrics card, a list of loaded instances
 * and a row of language chips. The constructor creates the widgets for the various states once;
 * updateView then watches the providers and passes their values to the show methods, which switch
 * pages and change widgets in place. User actions flow the other way: they change live_ or
 * interval_ and schedule an update, invalidate a provider, or start an operation. live_ decides
 * whether the metrics come from the stream or from a single request.
 */
#include "features/plugins/presentation/pages/settings/analysis/instance_tab/instance_management_tab.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QToolButton>

#include "core/file/format_utils.h"
#include "core/i18n/i18n_providers.h"
#include "core/i18n/i18n_service.h"
#include "core/paging/paging_failure_text.h"
#include "core/paging/stream_ended.h"
#include "core/services/state_error.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

QString instanceText(const QWidget* context, const char* key, const char* fallback,
                     const core::i18n::I18nArgs& args = {}) {
  return pmText(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// This and the next function fit where a colour callback is expected, and serve for direct lookups
// as well.
QColor instancePrimary(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }
QColor instanceNeutral(const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).neutral); }

// A card in the default card look with a header row (icon and bold title).
struct InstanceCard {
  // Plain pointers without ownership: the widget belongs to its parent, and both layouts belong to
  // the widget.
  QWidget* card = nullptr;
  QHBoxLayout* header = nullptr;
  QVBoxLayout* body = nullptr;
};

// Leaves the header as icon, heading, stretch, at indexes 0, 1 and 2. Callers rely on this:
// inserting at 2 puts a widget beside the heading, and appending puts it at the right edge.
InstanceCard instanceCard(QWidget* parent, const QString& icon, const QString& title, RoundedBox::Paint paint) {
  InstanceCard c;
  auto* box = new RoundedBox(std::move(paint), 12, parent);
  c.card = box;
  c.body = new QVBoxLayout(box);
  c.body->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  c.body->setSpacing(Spacing::mdPlus);
  c.header = new QHBoxLayout;
  c.header->setSpacing(Spacing::md);
  c.header->addWidget(core::widgets::pageIcon(icon, 20, instancePrimary, box));
  auto* heading = core::widgets::pageLabel(title, TextRole::titleSmall, box);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  c.header->addWidget(heading);
  c.header->addStretch(1);
  c.body->addLayout(c.header);
  return c;
}

BoxColors instanceSurface(const QWidget* w) {
  const auto& s = ThemeContextX::scheme(w);
  return {toQColor(s.surfaceContainerLow), toQColor(s.outlineVariant)};
}

// Points at string literals and holds no resources, so it can be copied freely into the colour
// callbacks below.
struct StatusLook final {
  const char* key;
  const char* label;
  const char* icon;
  StatusTone tone;
  bool primary;
};

// The switch has no default, so a compiler can warn when a new status is left out. The unspecified
// status, and a number outside the enum, fall through to the unknown look at the end.
StatusLook statusLook(SpaCyInstanceStatus status) {
  switch (status) {
    case SpaCyInstanceStatus::unloaded:
      return {"plugin_manager.analysis.instance.status_unloaded", "未加载", "radio_button_unchecked",
              StatusTone::neutral, false};
    case SpaCyInstanceStatus::loading:
      return {"plugin_manager.analysis.instance.status_loading", "加载中", "downloading", StatusTone::warning, false};
    case SpaCyInstanceStatus::loaded:
      return {"plugin_manager.analysis.instance.status_loaded", "已加载", "check_circle", StatusTone::success, false};
    case SpaCyInstanceStatus::active:
      // The last field is true here, so statusColor returns the theme's primary colour and does
      // not consult the info tone.
      return {"plugin_manager.analysis.instance.status_active", "活跃", "play_circle", StatusTone::info, true};
    case SpaCyInstanceStatus::unloading:
      return {"plugin_manager.analysis.instance.status_unloading", "卸载中", "upload", StatusTone::warning, false};
    case SpaCyInstanceStatus::error:
      return {"plugin_manager.analysis.instance.status_error", "错误", "error", StatusTone::error, false};
    case SpaCyInstanceStatus::unspecified:
      break;
  }
  return {"plugin_manager.analysis.instance.status_unknown", "未知", "radio_button_unchecked", StatusTone::neutral,
          false};
}

// The primary flag is tested first and overrides the tone; neutral is also the result for a tone
// the switch does not know.
QColor statusColor(const QWidget* w, const StatusLook& look) {
  if (look.primary) {
    return instancePrimary(w);
  }
  const auto& s = ThemeContextX::statusVisual(w);
  switch (look.tone) {
    case StatusTone::success:
      return toQColor(s.success);
    case StatusTone::warning:
      return toQColor(s.warning);
    case StatusTone::error:
      return toQColor(s.error);
    case StatusTone::info:
      return toQColor(s.info);
    case StatusTone::neutral:
      break;
  }
  return toQColor(s.neutral);
}

QWidget* centredSpinner(QWidget* parent, RoundedBox::Paint paint) {
  auto* box = new RoundedBox(std::move(paint), 12, parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  column->addWidget(new PluginSpinner(28, box, 3), 0, Qt::AlignCenter);
  return box;
}

// Recognises a missing channel by type and text together: the error must be a StateError and its
// message must equal one of the two shared constants. Rewording a message where it is thrown
// without using the constant would turn this false.
bool isChannelMissing(const core::state::AsyncError& error) {
  const auto* state = error.as<core::services::StateError>();
  return state != nullptr && (state->message() == QString::fromLatin1(kAnalysisMetricsChannelUnavailable) ||
                              state->message() == QString::fromLatin1(kAnalysisInstanceChannelUnavailable));
}

}  // namespace

// The bar keeps no state of its own about live mode. It reports clicks as signals, and the owner
// calls show with the resulting values.
RealtimeControlBar::RealtimeControlBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("analysis_instance_control_bar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::symmetric(Spacing::xs, Spacing::none));
  row->setSpacing(Spacing::md);
  icon_ = new QLabel(this);
  state_ = core::widgets::pageLabel(QString(), TextRole::labelLarge, this);
  intervalLabel_ = core::widgets::pageLabel(instanceText(this, "plugin_manager.analysis.instance.interval", "间隔:"),
                           TextRole::bodySmall, this, "secondary");
  interval_ = new QComboBox(this);
  interval_->setObjectName(QStringLiteral("analysis_instance_interval"));
  core::widgets::setComboBoxTitle(interval_, instanceText(this, "plugin_manager.analysis.instance.interval", "间隔:"));
  // Division by 1000.0 keeps fractions: 500 gives "0.5s", where integer division would give "0s".
  // The milliseconds travel along as item data, so the label is never parsed back.
  for (const int ms : kAnalysisMetricsIntervals) {
    // visible-text-ok: seconds unit symbol
    interval_->addItem(QString::number(ms / 1000.0) + QStringLiteral("s"), ms);
  }
  switch_ = new PluginSwitch(this);
  switch_->setObjectName(QStringLiteral("analysis_instance_live_switch"));
  switch_->setAccessibleName(instanceText(this, "plugin_manager.analysis.instance.live", "实时刷新"));
  refresh_ = core::widgets::pageButton(instanceText(this, "plugin_manager.analysis.instance.refresh", "刷新"), "text", this,
                      QStringLiteral("refresh"));
  refresh_->setObjectName(QStringLiteral("analysis_instance_refresh"));
  row->addWidget(icon_);
  row->addWidget(state_);
  row->addSpacing(8);
  row->addWidget(intervalLabel_);
  row->addWidget(interval_);
  row->addStretch(1);
  row->addWidget(switch_);
  row->addWidget(refresh_);
  connect(switch_, &PluginSwitch::toggled, this, &RealtimeControlBar::liveChanged);
  // QComboBox emits activated for a choice by the user and not for setCurrentIndex, so the index
  // set in show does not come back as a change of interval.
  connect(interval_, &QComboBox::activated, this, [this](int i) { emit intervalChanged(interval_->itemData(i).toInt()); });
  connect(refresh_, &QPushButton::clicked, this, &RealtimeControlBar::refreshRequested);
  // Gives the bar a complete look before the owner's first update.
  show(true, 1000);
}

// Covers three cases. Live and running shows the primary colour and hides the refresh button; live
// but stopped keeps the stream icon and the interval box, turns neutral and offers a refresh; not
// live shows the pause icon and hides the interval.
void RealtimeControlBar::show(bool live, int intervalMs, bool stopped) {
  const bool following = live && !stopped;
  const QColor color = following ? instancePrimary(this) : instanceNeutral(this);
  icon_->setPixmap(
      core::theme::MaterialIcons::icon(live ? QStringLiteral("stream") : QStringLiteral("pause"), color, 18).pixmap(18, 18));
  core::widgets::setPlainText(
      state_, following ? instanceText(this, "plugin_manager.analysis.instance.live", "实时刷新")
              : live    ? instanceText(this, "plugin_manager.analysis.instance.live_stopped", "实时刷新已停止")
                        : instanceText(this, "plugin_manager.analysis.instance.paused", "已暂停"));
  colorLabel(state_, [following](const QWidget* w) { return following ? instancePrimary(w) : instanceNeutral(w); });
  intervalLabel_->setVisible(live);
  interval_->setVisible(live);
  // findData gives -1 for an interval that is not among the items, which leaves the box without a
  // selection.
  interval_->setCurrentIndex(interval_->findData(intervalMs));
  {
    // The switch is being set to a state the owner already knows. Without the blocker, toggled
    // would go out again as liveChanged for a change the user did not make.
    const QSignalBlocker block(switch_);
    switch_->setCheckable(true);
    switch_->setChecked(live);
  }
  // While the stream runs, new values arrive by themselves; in the other two cases the button is
  // the way to ask for them.
  refresh_->setVisible(!following);
}

// Creates eight cells that start at "0". setMetrics later replaces just the texts, so the layout
// is built once.
MetricsCard::MetricsCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("analysis_metrics_card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lgPlus));
  column->setSpacing(Spacing::lg);
  auto* header = new QHBoxLayout;
  header->addWidget(core::widgets::pageIcon(QStringLiteral("insights"), 20, instancePrimary, this));
  auto* title = core::widgets::pageLabel(instanceText(this, "plugin_manager.analysis.instance.metrics", "服务指标"), TextRole::titleSmall,
                        this);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  header->addWidget(title);
  liveBadge_ = new PluginTintChip(instanceText(this, "plugin_manager.analysis.instance.live_badge", "实时"),
                                  QStringLiteral("fiber_manual_record"),
                                  [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).success); }, this);
  header->addWidget(liveBadge_);
  header->addStretch(1);
  column->addLayout(header);
  const core::paging::StreamEnded ended(QStringLiteral("metrics"), true);
  endedNote_ = core::widgets::pageLabel(core::i18n::tr(this, ended.textKey(), ended.fallbackText()), TextRole::bodySmall,
                                        this, "secondary", true);
  endedNote_->setObjectName(QStringLiteral("analysis_metrics_ended"));
  // Stays hidden until setMetrics reports that a live stream has ended.
  endedNote_->hide();
  column->addWidget(endedNote_);
  struct Item {
    const char* key;
    const char* label;
    const char* icon;
  };
  // The order here is a contract with setMetrics, which fills the cells by index. Moving an entry
  // means moving the matching text there, or a number would appear under the wrong label.
  const std::array<Item, 8> items{{
      {"plugin_manager.analysis.instance.total_requests", "总请求", "north_east"},
      {"plugin_manager.analysis.instance.tokenize_requests", "分词请求", "text_fields"},
      {"plugin_manager.analysis.instance.split_requests", "切分请求", "splitscreen"},
      {"plugin_manager.analysis.instance.detect_requests", "检测请求", "language"},
      {"plugin_manager.analysis.instance.avg_tokenize", "平均分词", "timer"},
      {"plugin_manager.analysis.instance.avg_split", "平均切分", "timer"},
      {"plugin_manager.analysis.instance.active_instances", "活跃实例", "play_arrow"},
      {"plugin_manager.analysis.instance.memory", "内存占用", "memory"},
  }};
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(Spacing::lg);
  grid->setVerticalSpacing(Spacing::lg);
  for (std::size_t i = 0; i < items.size(); ++i) {
    auto* cell = new QWidget(this);
    auto* cellColumn = new QVBoxLayout(cell);
    cellColumn->setContentsMargins(Insets::none);
    cellColumn->setSpacing(Spacing::xxs);
    auto* top = new QHBoxLayout;
    top->setSpacing(Spacing::sm);
    top->addWidget(core::widgets::pageIcon(QString::fromLatin1(items[i].icon), 16, instancePrimary, cell));
    auto* value = core::widgets::pageLabel(QStringLiteral("0"), TextRole::titleMedium, cell);
    QFont valueFont = value->font();
    valueFont.setBold(true);
    value->setFont(valueFont);
    value->setObjectName(QStringLiteral("analysis_metric_%1").arg(i));
    values_[i] = value;
    top->addWidget(value);
    top->addStretch(1);
    cellColumn->addLayout(top);
    cellColumn->addWidget(
        core::widgets::pageLabel(instanceText(this, items[i].key, items[i].label), TextRole::labelSmall, cell, "secondary"));
    // Four cells to a row: item 5 goes to row 1, column 1, and item 7 is the last one, in row 1,
    // column 3.
    grid->addWidget(cell, static_cast<int>(i / 4), static_cast<int>(i % 4));
  }
  column->addLayout(grid);
}

// Live and ended together choose the marks in the header: the badge for a running stream, the note
// for one that has ended, and neither for a single request. The last values stay visible beside
// the note.
void MetricsCard::setMetrics(const AnalysisMetrics& metrics, bool live, bool ended) {
  // One decimal with the unit attached, so 12.34 becomes "12.3ms".
  const auto ms = [](double v) {
    return QString::number(v, 'f', 1) + QStringLiteral("ms");  // visible-text-ok: unit symbol
  };
  // Must list the values in the order of the items in the constructor.
  const std::array<QString, 8> texts{QString::number(metrics.totalRequests),     QString::number(metrics.tokenizeRequests),
                                     QString::number(metrics.chunkSplitRequests), QString::number(metrics.detectLanguageRequests),
                                     ms(metrics.avgTokenizeTimeMs),                ms(metrics.avgChunkSplitTimeMs),
                                     QString::number(metrics.activeInstances),     core::file::formatBytes(metrics.spacyMemoryBytes)};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // Snapshots may arrive every second or so, with many values unchanged; skipping equal texts
    // avoids needless label updates.
    if (values_[i]->text() != texts[i]) {
      core::widgets::setPlainText(values_[i], texts[i]);
    }
  }
  liveBadge_->setVisible(live && !ended);
  endedNote_->setVisible(live && ended);
}

// Paints the background under the child widgets: first the translucent fill, then the outline over
// its edge.
void MetricsCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  // Insetting by half a pixel puts the centre of the 1 pixel pen in the middle of a pixel. For a
  // width of 200 the path runs from 0.5 to 199.5, so the outline fills the outermost pixels and is
  // not cut off.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  const auto& scheme = ThemeContextX::scheme(this);
  QColor fill = toQColor(scheme.primaryContainer);
  fill.setAlphaF(0.35);
  painter.fillPath(path, fill);
  painter.setPen(QPen(toQColor(scheme.outlineVariant), 1));
  painter.drawPath(path);
}

// Language and status are treated differently: title, object names and the unload action are tied
// to the language given here, while showInstance may change the rest. A tile must therefore not be
// reused for another language.
InstanceListTile::InstanceListTile(const SpaCyInstance& instance, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("analysis_instance_%1").arg(instance.language));
  // Set before the colour callback below is created, as that callback reads it, and before
  // showInstance, which compares against it.
  status_ = instance.status;
  const StatusLook look = statusLook(status_);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::sm));
  row->setSpacing(Spacing::lg);
  square_ = new RoundedBox(
      [this](const QWidget* w) {
        // Reads status_ at the time of the call, so a repaint is enough after a change. The icon
        // and the chip capture a fixed look instead and have to be given a new one.
        QColor tint = statusColor(w, statusLook(status_));
        tint.setAlphaF(0.15);
        return BoxColors{tint, QColor()};
      },
      10, this);
  square_->setFixedSize(40, 40);
  auto* squareLayout = new QVBoxLayout(square_);
  squareLayout->setContentsMargins(Insets::none);
  icon_ = new PluginIcon(QString::fromLatin1(look.icon), 22,
                         [look](const QWidget* w) { return statusColor(w, look); }, square_);
  squareLayout->addWidget(icon_, 0, Qt::AlignCenter);
  row->addWidget(square_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(Spacing::md);
  auto* title = core::widgets::pageLabel(analysisLanguageName(instance.language, parent), TextRole::titleSmall, this);
  titleRow->addWidget(title);
  chip_ = new PluginTintChip(instanceText(this, look.key, look.label), {},
                             [look](const QWidget* w) { return statusColor(w, look); }, this);
  titleRow->addWidget(chip_);
  titleRow->addStretch(1);
  texts->addLayout(titleRow);
  model_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, this, "secondary");
  texts->addWidget(model_);
  facts_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, this, "secondary");
  texts->addWidget(facts_);
  error_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, this, "error", true);
  texts->addWidget(error_);
  row->addLayout(texts, 1);
  auto* menuButton = core::widgets::pageIconButton(QStringLiteral("more_vert"),
                                  instanceText(this, "plugin_manager.analysis.instance.more", "更多操作"), this, {}, 20);
  menuButton->setObjectName(QStringLiteral("analysis_instance_menu_%1").arg(instance.language));
  // QToolButton does not take ownership of a menu passed to setMenu, so the button is made its
  // parent and the two are destroyed together.
  auto* menu = new QMenu(menuButton);
  auto* unload = menu->addAction(core::theme::MaterialIcons::icon(QStringLiteral("memory"), instanceNeutral(this), 18),
                                 instanceText(this, "plugin_manager.analysis.instance.unload", "卸载实例"));
  unload->setObjectName(QStringLiteral("unload"));
  // The language is copied into the handler because the instance is a reference that ends with the
  // constructor.
  connect(unload, &QAction::triggered, this, [this, language = instance.language] { emit unloadRequested(language); });
  menuButton->setMenu(menu);
  menuButton->setPopupMode(QToolButton::InstantPopup);
  // The three dots say there is a menu; Qt's arrow under them reads as a stray mark.
  menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0px;}"));
  row->addWidget(menuButton, 0, Qt::AlignTop);
  // Fills in the model, facts and error labels created empty above. The status already matches, so
  // the look is not set a second time.
  showInstance(instance);
}

// Brings an existing tile up to date in place, so the widget and an open menu survive a refresh.
// The instance is expected to have the tile's own language.
void InstanceListTile::showInstance(const SpaCyInstance& instance) {
  const auto set = [](QLabel* label, const QString& text) {
    if (label->text() != text) {
      core::widgets::setPlainText(label, text);
    }
  };
  // Runs for a real change of status. Icon and chip receive a callback with the new look; the
  // square needs just a repaint, since its callback reads status_.
  if (instance.status != status_) {
    status_ = instance.status;
    const StatusLook look = statusLook(status_);
    const auto color = [look](const QWidget* w) { return statusColor(w, look); };
    icon_->setGlyph(QString::fromLatin1(look.icon), color);
    chip_->setText(instanceText(this, look.key, look.label));
    chip_->setLook({}, color);
    square_->update();
  }
  set(model_, instanceText(this, "plugin_manager.analysis.instance.model", "模型: {name}", {{"name", instance.modelName}}));
  QString facts = instanceText(this, "plugin_manager.analysis.instance.memory_line", "内存: {memory}",
                               {{"memory", instance.formattedMemory()}}) +
                  QStringLiteral("   ") +
                  instanceText(this, "plugin_manager.analysis.instance.requests_line", "请求: {count}",
                               {{"count", instance.requestCount}});
  // The idle part is left out at zero or below. An idle time of 95 seconds is shown as 1 minute,
  // as the formatter drops the remainder.
  if (instance.idleSeconds > 0) {
    facts += QStringLiteral("   ") + instanceText(this, "plugin_manager.analysis.instance.idle_line", "空闲: {idle}",
                                                  {{"idle", formatAnalysisDuration(instance.idleSeconds, this)}});
  }
  set(facts_, facts);
  // An error that is present but empty still shows the line; when there is none, the line is
  // hidden and its text cleared, so an old message does not linger.
  error_->setVisible(instance.errorText.has_value());
  set(error_, instance.errorText ? instanceText(this, "plugin_manager.analysis.instance.error_line", "错误: {error}",
                                                {{"error", *instance.errorText}})
                                 : QString());
}

// Taken from the chip, so it is the translated text on screen and not the status value.
QString InstanceListTile::statusText() const { return chip_->text(); }

// Builds the whole page before the first update. updateView uses the widgets without null checks,
// so the three setup methods must have run by then; their order is also the order of the sections
// from top to bottom.
InstanceManagementTab::InstanceManagementTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("analysis_instance_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  auto scrolled = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);
  bar_ = new RealtimeControlBar(scrolled.holder);
  scrolled.column->addWidget(bar_);
  connect(bar_, &RealtimeControlBar::liveChanged, this, &InstanceManagementTab::setLive);
  connect(bar_, &RealtimeControlBar::intervalChanged, this, &InstanceManagementTab::setIntervalMs);
  // The bar's button refreshes more than its name says: refreshOneRequest also drops the live
  // stream when live mode is on.
  connect(bar_, &RealtimeControlBar::refreshRequested, this, &InstanceManagementTab::refreshOneRequest);
  setupMetrics(scrolled.column);
  setupInstances(scrolled.column);
  setupLanguages(scrolled.column);
  scrolled.column->addStretch(1);
  scrolled.scroll->setWidget(scrolled.holder);
  outer->addWidget(scrolled.scroll);
}

// Prepares three pages, for values, waiting and failure, of which showMetrics selects one. Since
// they are kept, a failure in between does not discard the values card.
void InstanceManagementTab::setupMetrics(QVBoxLayout* column) {
  auto* holder = new QWidget(this);
  metricsPages_ = new QStackedLayout(holder);
  metrics_ = new MetricsCard(holder);
  metricsPages_->addWidget(metrics_);
  auto loading = instanceCard(holder, QStringLiteral("insights"),
                              instanceText(this, "plugin_manager.analysis.instance.metrics", "服务指标"),
                              [](const QWidget* w) {
                                QColor fill = toQColor(ThemeContextX::scheme(w).primaryContainer);
                                // The same fill and opacity as MetricsCard paints, so the card's
                                // background does not change when the first values replace the
                                // spinner.
                                fill.setAlphaF(0.35);
                                return BoxColors{fill, toQColor(ThemeContextX::scheme(w).outlineVariant)};
                              });
  loading.body->addWidget(new PluginSpinner(28, loading.card, 3), 0, Qt::AlignCenter);
  metricsLoading_ = loading.card;
  metricsPages_->addWidget(metricsLoading_);
  auto error = instanceCard(holder, QStringLiteral("error"),
                            instanceText(this, "plugin_manager.analysis.instance.metrics", "服务指标"),
                            [](const QWidget* w) {
                              const auto& s = ThemeContextX::statusVisual(w);
                              return BoxColors{toQColor(s.errorBackground), toQColor(s.errorBorder)};
                            });
  error.card->setObjectName(QStringLiteral("analysis_metrics_error"));
  error.body->addWidget(core::widgets::pageLabel(instanceText(this, "plugin_manager.analysis.instance.load_failed", "Load failed"),
                                TextRole::bodyMedium, error.card, "error"));
  metricsErrorHint_ = core::widgets::pageLabel(QString(), TextRole::bodySmall, error.card, "secondary", true);
  error.body->addWidget(metricsErrorHint_);
  auto* retry = core::widgets::pageButton(instanceText(this, "plugin_manager.analysis.instance.retry", "重试"), "outlined", error.card,
                         QStringLiteral("refresh"));
  retry->setObjectName(QStringLiteral("analysis_metrics_retry"));
  error.body->addWidget(retry, 0, Qt::AlignLeft);
  // Retry falls back from the stream to a single request. The invalidation is needed as well,
  // because that provider keeps its old answer, possibly an earlier failure. If live mode is
  // already off, setLive does nothing and the invalidation alone brings the new request.
  connect(retry, &QPushButton::clicked, this, [this] {
    if (auto* container = scope()) {
      container->invalidate(analysisMetricsProvider);
    }
    setLive(false);
  });
  metricsError_ = error.card;
  metricsPages_->addWidget(metricsError_);
  column->addWidget(holder);
}

// The list has the same three pages as the metrics, but they are selected on their own, so the
// instances can be shown while the metrics have failed.
void InstanceManagementTab::setupInstances(QVBoxLayout* column) {
  auto* holder = new QWidget(this);
  instancePages_ = new QStackedLayout(holder);
  auto card = instanceCard(holder, QStringLiteral("memory"),
                           instanceText(this, "plugin_manager.analysis.instance.instances", "SpaCy 实例"), instanceSurface);
  instancesCard_ = card.card;
  instancesCard_->setObjectName(QStringLiteral("analysis_instances_card"));
  instanceCount_ = core::widgets::pageLabel(QStringLiteral("0"), TextRole::labelSmall, card.card, "secondary");
  // Index 2 is the position of the header's stretch, so the count lands right behind the heading
  // and pushes the stretch along. The refresh button is appended after it and ends up at the right
  // edge.
  card.header->insertWidget(2, instanceCount_);
  instancesRefresh_ = core::widgets::pageButton(instanceText(this, "plugin_manager.analysis.instance.refresh", "刷新"), "text",
                               card.card, QStringLiteral("refresh"));
  instancesRefresh_->setObjectName(QStringLiteral("analysis_instances_refresh"));
  card.header->addWidget(instancesRefresh_);
  connect(instancesRefresh_, &QPushButton::clicked, this, [this] {
    if (auto* container = scope()) {
      container->invalidate(spacyInstancesProvider);
    }
  });
  card.body->addWidget(pluginDivider(card.card));
  auto* rows = new QVBoxLayout;
  rows->setSpacing(Spacing::none);
  card.body->addLayout(rows);
  instancesEmpty_ = core::widgets::pageLabel(instanceText(this, "plugin_manager.analysis.instance.empty", "暂无加载的实例"),
                            TextRole::bodyMedium, instancesCard_, "secondary");
  instancesEmpty_->setAlignment(Qt::AlignCenter);
  instancesEmpty_->setObjectName(QStringLiteral("analysis_instances_empty"));
  instancesEmpty_->hide();
  rows->addWidget(instancesEmpty_);
  // Handles the tiles by key inside the same layout that holds the empty text.
  instanceRows_ = std::make_unique<core::widgets::KeyedRows>(rows);
  instancePages_->addWidget(instancesCard_);
  instancesLoading_ = centredSpinner(holder, instanceSurface);
  instancePages_->addWidget(instancesLoading_);
  auto error = instanceCard(holder, QStringLiteral("memory"),
                            instanceText(this, "plugin_manager.analysis.instance.instances", "SpaCy 实例"),
                            instanceSurface);
  error.body->addWidget(core::widgets::pageLabel(instanceText(this, "plugin_manager.analysis.instance.load_failed", "Load failed"),
                                TextRole::bodyMedium, error.card, "error"),
                        0, Qt::AlignCenter);
  instancesError_ = error.card;
  instancesError_->setObjectName(QStringLiteral("analysis_instances_error"));
  instancePages_->addWidget(instancesError_);
  column->addWidget(holder);
}

// The three states share one layout and are hidden or shown directly. A hidden widget takes no
// space there, so the card shrinks to its present content, whereas a stacked layout would reserve
// room for its largest page.
void InstanceManagementTab::setupLanguages(QVBoxLayout* column) {
  auto card = instanceCard(this, QStringLiteral("language"),
                           instanceText(this, "plugin_manager.analysis.instance.languages", "支持的语言"), instanceSurface);
  card.card->setObjectName(QStringLiteral("analysis_languages_card"));
  card.body->addWidget(pluginDivider(card.card));
  auto* slot = new QVBoxLayout;
  card.body->addLayout(slot);
  languagesLoading_ = new QWidget(card.card);
  auto* bars = new QVBoxLayout(languagesLoading_);
  bars->setContentsMargins(Insets::none);
  for (int i = 0; i < 3; ++i) {
    auto* bar = new RoundedBox(
        [](const QWidget* w) { return BoxColors{toQColor(ThemeContextX::semantic(w).surfaceMuted), QColor()}; }, 6,
        languagesLoading_);
    bar->setFixedHeight(18);
    bars->addWidget(bar);
  }
  slot->addWidget(languagesLoading_);
  languagesError_ = core::widgets::pageLabel(instanceText(this, "plugin_manager.analysis.instance.load_failed", "Load failed"),
                            TextRole::bodyMedium, card.card, "error");
  // Placeholder bars are the starting state, so the error text and the chips begin hidden.
  languagesError_->hide();
  slot->addWidget(languagesError_);
  languagesData_ = new QWidget(card.card);
  languagesData_->hide();
  languageChips_ = std::make_unique<core::widgets::KeyedRows>(new core::widgets::WrapLayout(languagesData_, 8, 8));
  slot->addWidget(languagesData_);
  column->addWidget(card.card);
}

// Collects the tiles in row order; a row of another type would be skipped, not returned as null.
QList<InstanceListTile*> InstanceManagementTab::tiles() const {
  QList<InstanceListTile*> list;
  for (qsizetype i = 0; i < instanceRows_->count(); ++i) {
    if (auto* tile = qobject_cast<InstanceListTile*>(instanceRows_->at(i))) {
      list.append(tile);
    }
  }
  return list;
}

// Changes the mode and leaves the drawing to updateView, which then watches the other metrics
// source and also sets the bar. The early return avoids an update when nothing changed.
void InstanceManagementTab::setLive(bool live) {
  if (live_ == live) {
    return;
  }
  live_ = live;
  scheduleUpdate();
}

// A new interval means another member of the stream family, so the next update leaves the old
// stream and follows a new one.
void InstanceManagementTab::setIntervalMs(int intervalMs) {
  if (interval_ == intervalMs) {
    return;
  }
  interval_ = intervalMs;
  scheduleUpdate();
}

// In live mode the stream of the current interval is dropped too, which is how a stopped stream is
// started again by hand. With interval_ at 1000, streams of other intervals are untouched.
void InstanceManagementTab::refreshOneRequest() {
  if (auto* container = scope()) {
    if (live_) {
      container->invalidate(metricsStreamProvider(interval_));
    }
    container->invalidate(analysisMetricsProvider);
    container->invalidate(spacyInstancesProvider);
  }
}

// Reads the sources and passes them on; the show methods keep their own record of what is drawn,
// so frequent calls are cheap.
void InstanceManagementTab::updateView() {
  // One of the two sources is watched per run. Turning live mode off therefore lets go of the
  // stream, which ends once nothing else watches it.
  const auto metrics = live_ ? watch(metricsStreamProvider(interval_)) : watch(analysisMetricsProvider);
  // An ended stream and a failed one both count as stopped. The argument has no effect outside
  // live mode, where the bar shows its paused look anyway.
  bar_->show(live_, interval_, metrics.hasEnded() || asyncKindOf(metrics) == AsyncKind::error);
  // Watched in live mode too, because showInstances falls back on it while the stream has no data.
  const auto instances = watch(spacyInstancesProvider);
  showMetrics(metrics);
  showInstances(metrics, instances);
  showLanguages(watch(supportedLanguagesProvider));
}

// requireValue and error are each read in the branch where they must be present. A stream that
// ended after a snapshot still counts as data, and the ended flag adds the note to the card.
void InstanceManagementTab::showMetrics(const core::state::AsyncValue<AnalysisMetrics>& metrics) {
  switch (asyncKindOf(metrics)) {
    case AsyncKind::data:
      metrics_->setMetrics(metrics.requireValue(), live_, metrics.hasEnded());
      metricsPages_->setCurrentWidget(metrics_);
      break;
    case AsyncKind::loading:
      metricsPages_->setCurrentWidget(metricsLoading_);
      break;
    case AsyncKind::error:
      // A stopped plugin says so; a live stream that ended before its first snapshot says that;
      // any other failure shows its public message.
      core::widgets::setPlainText(
          metricsErrorHint_, isChannelMissing(*metrics.error())
                                 ? instanceText(this, "plugin_manager.analysis.instance.not_running",
                                                "文本分析插件未运行，请先在插件列表中启动它")
                                 : core::paging::listFailureText(this, metrics.error()->exception));
      metricsPages_->setCurrentWidget(metricsError_);
      break;
  }
}

// Picks the source of the list, then updates the tiles if the list differs from the one drawn.
void InstanceManagementTab::showInstances(const core::state::AsyncValue<AnalysisMetrics>& metrics,
                                          const core::state::AsyncValue<QList<SpaCyInstance>>& fallback) {
  instancesRefresh_->setVisible(!live_);
  std::optional<QList<SpaCyInstance>> list;
  // The instances that come with the metrics take precedence. The separate query, including its
  // spinner and error page, matters just while the metrics are loading or have failed.
  if (asyncKindOf(metrics) == AsyncKind::data) {
    list = metrics.requireValue().instances;
  } else {
    switch (asyncKindOf(fallback)) {
      case AsyncKind::loading:
        instancePages_->setCurrentWidget(instancesLoading_);
        return;
      case AsyncKind::error:
        instancePages_->setCurrentWidget(instancesError_);
        return;
      case AsyncKind::data:
        list = fallback.requireValue();
        break;
    }
  }
  // Comes before the comparison on purpose of order: after an error page the same list may return,
  // and it has to become visible again although no tile changes.
  instancePages_->setCurrentWidget(instancesCard_);
  // shownInstances_ starts without a value, which differs from an empty list. A first answer with
  // no instances thus passes this test and brings up the empty text.
  if (shownInstances_ == list) {
    return;
  }
  shownInstances_ = list;
  core::widgets::setPlainText(instanceCount_, QString::number(list->size()));
  instancesEmpty_->setVisible(list->isEmpty());
  // A tile is its language; a new status changes its look in place.
  QStringList keys;
  for (const auto& instance : *list) {
    keys.append(instance.language);
  }
  // The factory makes tiles for keys that have no row yet. It reads the local list by reference,
  // so it has to run within this call.
  instanceRows_->setKeys(keys, [this, &list](qsizetype i) -> QWidget* {
    auto* tile = new InstanceListTile((*list)[i], instancesCard_);
    connect(tile, &InstanceListTile::unloadRequested, this, [this](const QString& language) {
      if (auto* container = scope()) {
        // The click handler does not wait for the task. A QCoro coroutine goes on after its task
        // object is destroyed, and a successful unload shows up through the invalidated providers.
        auto task = container->read(instanceOperationProvider.notifier()).unloadInstance(language);
        (void)task;
      }
    });
    return tile;
  });
  // Rows and list are matched by index, which relies on the rows being in the order of the keys.
  // Kept tiles get their new figures here; for new ones this repeats what their constructor did.
  for (qsizetype i = 0; i < instanceRows_->count(); ++i) {
    static_cast<InstanceListTile*>(instanceRows_->at(i))->showInstance((*list)[i]);
  }
}

void InstanceManagementTab::showLanguages(const core::state::AsyncValue<QList<SupportedLanguage>>& languages) {
  const auto kind = asyncKindOf(languages);
  languagesLoading_->setVisible(kind == AsyncKind::loading);
  languagesError_->setVisible(kind == AsyncKind::error);
  languagesData_->setVisible(kind == AsyncKind::data);
  // Visibility is set above this return, so chips hidden by a failure reappear even when the same
  // languages come back.
  if (kind != AsyncKind::data || shownLanguages_ == languages.requireValue()) {
    return;
  }
  shownLanguages_ = languages.requireValue();
  // Refers to the stored copy, not to the argument, so the factory and the loop below read data
  // owned by this tab.
  const auto& list = *shownLanguages_;
  QStringList codes;
  for (const auto& language : list) {
    codes.append(language.code);
  }
  // The key is the code alone, so a language that becomes loaded keeps its button. The factory
  // leaves out text, icon and enabled state, which the loop below sets for new and kept chips
  // alike.
  languageChips_->setKeys(codes, [this, &list](qsizetype i) -> QWidget* {
    auto* chip = new QPushButton(languagesData_);
    chip->setProperty("variant", QStringLiteral("outlined"));
    chip->setObjectName(QStringLiteral("analysis_language_%1").arg(list[i].code));
    // A loaded language's chip is disabled, so a click always asks for a preload.
    connect(chip, &QPushButton::clicked, this, [this, code = list[i].code] {
      if (auto* container = scope()) {
        auto task = container->read(instanceOperationProvider.notifier()).preloadInstance(code);
        (void)task;
      }
    });
    return chip;
  });
  const auto& s = ThemeContextX::statusVisual(this);
  for (qsizetype i = 0; i < languageChips_->count(); ++i) {
    auto* chip = static_cast<QPushButton*>(languageChips_->at(i));
    const auto& language = list[i];
    // In a button text an ampersand marks a shortcut letter, so a name containing one has to be
    // escaped to appear as written. The comparison uses the escaped form, because that is what
    // text returns.
    const QString text = core::widgets::escapeMnemonics(language.name);
    if (chip->text() != text) {
      chip->setText(text);
    }
    chip->setIcon(core::theme::MaterialIcons::icon(
        language.isLoaded ? QStringLiteral("check") : QStringLiteral("cloud_download"),
        toQColor(language.isLoaded ? s.success : s.neutral), 16));
    // Updated on each new list, so a language that is unloaded later becomes clickable again.
    chip->setEnabled(!language.isLoaded);
  }
}

}  // namespace features::plugin_manager::analysis
