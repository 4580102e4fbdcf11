/*
 * Draws one transfer or import line at a time in the status bar and opens the task monitor when
 * pressed. updateView turns the watched task groups into the ticker's own types, builds lines from
 * them and hands these to model_, and showLine copies the model's current line into the child
 * widgets. Model callbacks, theme changes and setActive lead to showLine as well, so it has to
 * work from any earlier state. rowKey_ remembers which row was last drawn, and slideIn runs when a
 * different one takes its place.
 */
#include "features/shell/bars/transfer_ticker_widget.h"

#include "core/file/format_utils.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/theme_manager.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "features/shell/bars/status_colors.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QVariantAnimation>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::shell {

using core::theme::ThemeContextX;
using core::theme::toQColor;
using task_monitor::MonitorTaskStatus;

namespace {

// Folds the monitor's states into the ticker's smaller set: pending, queued and paused become
// pending, so a paused task is not told apart from a waiting one here. The return after the switch
// covers a value outside the enumerators.
TickerTaskStatus tickerStatusOf(MonitorTaskStatus status) {
  switch (status) {
    case MonitorTaskStatus::pending:
    case MonitorTaskStatus::queued:
    case MonitorTaskStatus::paused:
      return TickerTaskStatus::pending;
    case MonitorTaskStatus::processing:
      return TickerTaskStatus::running;
    case MonitorTaskStatus::retrying:
      return TickerTaskStatus::retrying;
    case MonitorTaskStatus::completed:
      return TickerTaskStatus::completed;
    case MonitorTaskStatus::failed:
      return TickerTaskStatus::failed;
    case MonitorTaskStatus::cancelled:
      return TickerTaskStatus::cancelled;
    case MonitorTaskStatus::retryExhausted:
      return TickerTaskStatus::retryExhausted;
  }
  return TickerTaskStatus::pending;
}

// Keeps the id, the mapped status and nextRetryAt of a task and leaves the rest behind; the order
// stays the same.
QList<TickerTask> tickerTasksOf(const QList<task_monitor::TaskSnapshotInfo>& tasks) {
  QList<TickerTask> out;
  for (const auto& task : tasks) {
    out.append(TickerTask{task.id, tickerStatusOf(task.status), task.nextRetryAt});
  }
  return out;
}

constexpr int kRowHeight = 24;

}  // namespace

TickerLanGroup tickerGroupOf(const task_monitor::LanTransferGroup& g) {
  return TickerLanGroup{g.key,      g.isDownload, g.peerId, g.peerName, tickerTasksOf(g.tasks), g.progress,
                        static_cast<double>(g.speedBytesPerSecond), g.activeCount, g.completedCount, g.failedCount};
}

// The group is titled with knowledgeBaseName when that is set and with rootName otherwise.
TickerKbGroup tickerGroupOf(const task_monitor::KBImportGroup& g) {
  return TickerKbGroup{g.rootId,
                       g.knowledgeBaseName ? g.knowledgeBaseName : g.rootName,
                       tickerTasksOf(g.tasks),
                       g.progress,
                       g.totalChunks,
                       g.completedChunks,
                       g.activeCount,
                       g.completedCount,
                       g.failedCount};
}

TransferTicker::TransferTicker(core::router::Router* router, QWidget* parent) : ConsumerWidget(parent), router_(router) {
  setObjectName(QStringLiteral("status_bar_transfer_ticker"));
  setCursor(Qt::PointingHandCursor);
  setMaximumWidth(kMaxWidth);
  setMinimumWidth(160);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFixedHeight(kRowHeight);
  // A button to the keyboard and a screen reader as well; its name is read in updateView.
  setFocusPolicy(Qt::TabFocus);
  // The assistive press, the mouse release and the keys end in openTaskMonitor, so a change to
  // what a press does belongs there.
  core::widgets::setAccessiblePress(this, [this] { openTaskMonitor(); });

  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::none));
  slot_ = new QWidget(this);
  outer->addWidget(slot_);
  // row_ is a plain child of slot_, outside any layout, so the slide can move it freely; in return
  // its size has to be set by hand, in showLine and paintEvent.
  row_ = new QWidget(slot_);
  auto* row = new QHBoxLayout(row_);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::sm);
  icon_ = new QLabel(row_);
  icon_->setFixedSize(14, 14);
  row->addWidget(icon_);
  title_ = new core::widgets::ElidedText(QString(), row_);
  title_->setTextRole(core::theme::TextRole::labelSmall);
  title_->setMaxLines(1);
  title_->setMinimumWidth(40);
  row->addWidget(title_, 1);
  progress_ = new QProgressBar(row_);
  progress_->setFixedSize(50, 4);
  progress_->setTextVisible(false);
  row->addWidget(progress_);
  percent_ = new QLabel(row_);
  core::theme::setTextRole(percent_, core::theme::TextRole::labelSmall);
  row->addWidget(percent_);
  secondary_ = new core::widgets::ElidedText(QString(), row_);
  secondary_->setTextRole(core::theme::TextRole::labelSmall);
  secondary_->setMaxLines(1);
  secondary_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); });
  row->addWidget(secondary_, 1);
  unfold_ = new QLabel(row_);
  unfold_->setFixedSize(14, 14);
  row->addWidget(unfold_);
  // With this attribute mouse events pass the row and its labels by and land on the ticker, whose
  // mouseReleaseEvent handles them.
  for (QWidget* child : {static_cast<QWidget*>(slot_), row_}) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }

  slide_ = new QVariantAnimation(this);
  slide_->setDuration(400);
  slide_->setEasingCurve(QEasingCurve::OutCubic);
  slide_->setStartValue(0.0);
  slide_->setEndValue(1.0);
  // The row takes ownership of the effect, and both animation handlers below hold it by raw
  // pointer, so installing another effect on row_ would delete this one under them.
  auto* opacity = new QGraphicsOpacityEffect(row_);
  opacity->setOpacity(1.0);
  opacity->setEnabled(false);  // only while a row slides in
  row_->setGraphicsEffect(opacity);
  connect(slide_, &QVariantAnimation::finished, this, [this, opacity] {
    opacity->setEnabled(false);
    row_->move(0, 0);
  });
  connect(slide_, &QVariantAnimation::valueChanged, this, [this, opacity](const QVariant& v) {
    const double t = v.toDouble();
    opacity->setOpacity(t);
    // Moves the row up from below the slot: with a slot 24 high, t = 0.25 puts it at y = 18 and t
    // = 1 at y = 0.
    row_->move(0, static_cast<int>((1.0 - t) * slot_->height()));
  });

  QPointer<TransferTicker> self(this);
  model_.onChanged = [self] {
    if (self) {
      self->showLine();
    }
  };
  core::theme::onThemeChange(this, [this] { showLine(); });
  // Starts hidden, as there is no line yet; showLine brings the widget up.
  hide();
}

QString TransferTicker::shownTitle() const {
  const auto line = model_.shownLine();
  return line ? line->title : QString();
}

// Asks isHidden rather than isVisible, because the latter is also false while a parent is hidden,
// which says nothing about the hint.
bool TransferTicker::showsRotationHint() const { return !unfold_->isHidden(); }

void TransferTicker::setActive(bool active) {
  if (active_ != active) {
    active_ = active;
    showLine();
  }
}

void TransferTicker::updateView() {
  QList<TickerLanGroup> lan;
  for (const auto& g : watch(task_monitor::lanTransferGroupsProvider)) {
    lan.append(tickerGroupOf(g));
  }
  QList<TickerKbGroup> kb;
  for (const auto& g : watch(task_monitor::kbIngestGroupsProvider)) {
    kb.append(tickerGroupOf(g));
  }
  const auto i18n = watch(core::i18n::effectiveI18nProvider);
  setAccessibleName(core::i18n::tr(i18n, QStringLiteral("task_monitor.status_bar.view_transfer_tasks"),
                                   QString::fromUtf8("查看传输任务")));
  // The speed travels as a double and is cut to a whole number for formatSpeed. The table pointer
  // comes from the local i18n and is null without one, so nothing may keep it past this call.
  model_.setLines(buildTransferLines(
      lan, kb, [](double speed) { return core::file::formatSpeed(static_cast<qint64>(speed)); },
      i18n ? &i18n->table() : nullptr));
  showLine();
}

void TransferTicker::showLine() {
  const auto line = model_.shownLine();
  if (!line || !active_) {
    // Clearing the key makes the next line count as the first one, so after a gap it appears in
    // place instead of sliding in.
    rowKey_.clear();
    hide();
    return;
  }
  show();
  const QColor color = statusColor(this, line->color);
  core::theme::MaterialIcons::setOn(icon_, line->icon, 14, color);
  title_->setText(line->title);
  // A terminal line shows its title in the status colour; another line gets the theme's text
  // colour, looked up when the function is called.
  title_->setColorOf(line->terminal ? core::widgets::ElidedText::ColorOf([color](const QWidget*) { return color; })
                                    : core::widgets::ElidedText::ColorOf([](const QWidget* w) {
                                        return toQColor(ThemeContextX::scheme(w).onSurface);
                                      }));
  title_->update();
  progress_->setVisible(!line->terminal);
  // The bar counts in thousandths: a progress of 0.5 gives 500 of 1000. A line without a value
  // gets the range 0 to 0, which Qt shows as a busy bar, so unknown progress does not look like
  // zero.
  if (line->progress) {
    progress_->setRange(0, 1000);
    progress_->setValue(static_cast<int>(*line->progress * 1000));
  } else {
    progress_->setRange(0, 0);
  }
  const auto& status = ThemeContextX::statusVisual(this);
  // HexArgb keeps the alpha of the colour, which the default name() would drop.
  progress_->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:2px;}"
                                          "QProgressBar::chunk{background:%2;border-radius:2px;}")
                               .arg(core::theme::cssColor(status.neutralBackground), color.name(QColor::HexArgb)));
  percent_->setVisible(!line->terminal && !line->percentText.isEmpty());
  core::widgets::setPlainText(percent_, line->percentText);
  QFont bold = percent_->font();
  bold.setBold(true);
  percent_->setFont(bold);
  percent_->setStyleSheet(QStringLiteral("color:%1;").arg(color.name(QColor::HexArgb)));
  secondary_->setVisible(!line->terminal && line->secondaryText.has_value());
  secondary_->setText(line->secondaryText.value_or(QString()));
  unfold_->setVisible(model_.visibleLines().size() > 1);
  core::theme::MaterialIcons::setOn(unfold_, QStringLiteral("unfold_more"), 14,
                                    toQColor(ThemeContextX::semantic(this).textMuted));
  row_->resize(slot_->size());
  const QString key = model_.shownRowKey();
  // New figures for the same row are written in place; a slide needs a changed key and a row
  // already on show. For the keys a, a, b after an empty rowKey_, the slide comes once, at b.
  if (key != rowKey_) {
    const bool first = rowKey_.isEmpty();
    rowKey_ = key;
    if (!first) {
      slideIn();
    }
  }
  update();
}

void TransferTicker::slideIn() {
  // start() does nothing on a running animation, so a row that changes mid-slide needs the stop to
  // begin again from t = 0.
  slide_->stop();
  if (core::theme::ThemeManager::instance().animationsDisabled()) {
    row_->move(0, 0);
    return;
  }
  if (auto* effect = row_->graphicsEffect()) {
    effect->setEnabled(true);
  }
  slide_->start();
}

void TransferTicker::paintEvent(QPaintEvent*) {
  const auto line = model_.shownLine();
  if (!line) {
    return;
  }
  // Lays a wash of the line's colour at 8% opacity behind the row. active_ needs no test here,
  // since showLine hides an inactive ticker and a hidden widget is not painted.
  QColor tint = statusColor(this, line->color);
  tint.setAlphaF(0.08);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(tint);
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
  // The slot may get its final size after showLine has run, so the row is fitted to it again on
  // painting.
  row_->resize(slot_->size());
}

void TransferTicker::mouseReleaseEvent(QMouseEvent* event) {
  // Letting go outside the ticker drops the press, as with an ordinary button.
  if (rect().contains(event->position().toPoint())) {
    openTaskMonitor();
  }
  ConsumerWidget::mouseReleaseEvent(event);
}

void TransferTicker::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    openTaskMonitor();
    // Returning without the base call leaves the key accepted, so it does not travel on to the
    // parent.
    return;
  }
  ConsumerWidget::keyPressEvent(event);
}

void TransferTicker::openTaskMonitor() {
  // router_ is null by default and clears itself when the router is destroyed; a press then does
  // nothing.
  if (router_) {
    router_->go(QStringLiteral("/task-monitor"));
  }
}

}  // namespace features::shell
