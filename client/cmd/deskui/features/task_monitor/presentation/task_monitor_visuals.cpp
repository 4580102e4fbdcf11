/*
 * Turns task states and categories into what the task monitor draws: tones, theme colours, icon
 * names and text keys, plus a flat icon button and a percentage label. Colour is found in two
 * steps, state to tone and tone to theme colour, so states that share a tone share a colour. The
 * lookups keep no state and read the theme through the widget passed in, so a colour has to be
 * asked for again after a theme change. Label keys are not yet texts and still go through a
 * translation such as tmText.
 */
#include "features/task_monitor/presentation/task_monitor_visuals.h"

#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"

#include <QEvent>
#include <QToolButton>

#include <algorithm>

namespace features::task_monitor {

using core::theme::ThemeContextX;
using core::theme::toQColor;

QString tmText(const QWidget* context, const QString& key, const core::i18n::I18nArgs& args) {
  return core::i18n::tr(context, key, std::nullopt, args);
}

// Pending, queued, paused and retrying have no case of their own and reach the default, warning. A
// status added to the enum later would be drawn as warning too, without a compiler pointing at
// this switch.
StatusTone statusTone(MonitorTaskStatus status) {
  switch (status) {
    case MonitorTaskStatus::processing:
      return StatusTone::info;
    case MonitorTaskStatus::completed:
      return StatusTone::success;
    case MonitorTaskStatus::failed:
    case MonitorTaskStatus::retryExhausted:
      return StatusTone::error;
    case MonitorTaskStatus::cancelled:
      return StatusTone::neutral;
    default:
      return StatusTone::warning;
  }
}

QColor statusToneColor(const QWidget* context, StatusTone tone) {
  const auto& s = ThemeContextX::statusVisual(context);
  switch (tone) {
    case StatusTone::warning:
      return toQColor(s.warning);
    case StatusTone::info:
      return toQColor(s.info);
    case StatusTone::success:
      return toQColor(s.success);
    case StatusTone::error:
      return toQColor(s.error);
    case StatusTone::neutral:
      return toQColor(s.neutral);
  }
  // Reached only by a value outside the enumerators, as the switch has a case for each of them.
  return toQColor(s.neutral);
}

QColor statusColor(const QWidget* context, MonitorTaskStatus status) {
  return statusToneColor(context, statusTone(status));
}

// Pending, queued, processing and retrying give the same symbol whatever outlined says; the others
// come in pairs, so failed is "error" in a row and "error_outline" when outlined. Failed and
// retryExhausted share tone and symbols, which leaves the label key to tell them apart.
QString statusIconName(MonitorTaskStatus status, bool outlined) {
  switch (status) {
    case MonitorTaskStatus::pending:
    case MonitorTaskStatus::queued:
      return QStringLiteral("hourglass_empty");
    case MonitorTaskStatus::processing:
      return QStringLiteral("sync");
    case MonitorTaskStatus::completed:
      return outlined ? QStringLiteral("check_circle_outline") : QStringLiteral("check_circle");
    case MonitorTaskStatus::failed:
    case MonitorTaskStatus::retryExhausted:
      return outlined ? QStringLiteral("error_outline") : QStringLiteral("error");
    case MonitorTaskStatus::cancelled:
      return outlined ? QStringLiteral("highlight_off") : QStringLiteral("cancel");
    case MonitorTaskStatus::paused:
      return outlined ? QStringLiteral("pause_circle_outline") : QStringLiteral("pause_circle_filled");
    case MonitorTaskStatus::retrying:
      return QStringLiteral("schedule");
  }
  return QStringLiteral("hourglass_empty");
}

// Each status has a key of its own. Pending borrows the title of the waiting section, which is
// also what a value outside the enum gets.
QString statusLabelKey(MonitorTaskStatus status) {
  switch (status) {
    case MonitorTaskStatus::pending:
      return QStringLiteral("task_monitor.section.waiting");
    case MonitorTaskStatus::queued:
      return QStringLiteral("task_monitor.status.queued");
    case MonitorTaskStatus::processing:
      return QStringLiteral("task_monitor.status.processing");
    case MonitorTaskStatus::completed:
      return QStringLiteral("task_monitor.status.completed");
    case MonitorTaskStatus::failed:
      return QStringLiteral("task_monitor.status.failed");
    case MonitorTaskStatus::cancelled:
      return QStringLiteral("task_monitor.status.cancelled");
    case MonitorTaskStatus::paused:
      return QStringLiteral("task_monitor.status.paused");
    case MonitorTaskStatus::retryExhausted:
      return QStringLiteral("task_monitor.status.retry_exhausted");
    case MonitorTaskStatus::retrying:
      return QStringLiteral("task_monitor.status.retrying");
  }
  return QStringLiteral("task_monitor.section.waiting");
}

// Categories without a case, such as fileProcessing and meetingTranscription, get "task_alt".
QString categoryIconName(TaskCategory category) {
  switch (category) {
    case TaskCategory::unspecified:
      return QStringLiteral("all_inclusive");
    case TaskCategory::knowledgeBase:
      return QStringLiteral("library_books");
    case TaskCategory::fileSplitting:
      return QStringLiteral("content_cut");
    case TaskCategory::embedding:
      return QStringLiteral("hub");
    case TaskCategory::ocr:
      return QStringLiteral("document_scanner");
    case TaskCategory::lanDownload:
      return QStringLiteral("downloading");
    case TaskCategory::lanUpload:
      return QStringLiteral("upload");
    case TaskCategory::other:
      return QStringLiteral("more_horiz");
    default:
      return QStringLiteral("task_alt");
  }
}

QToolButton* iconButton(QWidget* parent, const QString& objectName, const QString& icon, int iconSize,
                        std::function<QColor(const QWidget*)> color) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setMaximumSize(32, 32);
  button->setIconSize(QSize(iconSize, iconSize));
  // The colour function is passed on uncalled, so no colour is fixed at construction.
  core::widgets::setThemedIcon(button, icon, std::move(color), iconSize);
  return button;
}

PercentLabel::PercentLabel(QString widest, QWidget* parent) : QLabel(parent), widest_(std::move(widest)) {
  setTextFormat(Qt::PlainText);
  // Against the row's end, where a label as wide as its text would end too.
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // The text is still empty here, so the first size comes from the sample alone.
  fit();
}

void PercentLabel::setPercent(const QString& text) {
  // Progress that moves by less than the rounding gives the same text again, which needs no
  // measuring or repaint.
  if (text == this->text()) return;
  setText(text);
  // Compared with the sample, not with the present width: for the sample "100%", "7%" keeps the
  // size and "1000%" calls fit. A shorter text that follows does not shrink the label by itself.
  if (fontMetrics().horizontalAdvance(text) > fontMetrics().horizontalAdvance(widest_)) fit();
}

void PercentLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  // The base class has handled the event by now, and fit measures the font in force after the
  // change.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) fit();
}

void PercentLabel::fit() {
  const QFontMetrics fm(font());
  const QMargins m = contentsMargins();
  const int extra = 2 * margin();
  // margin() is QLabel's own border on each side, separate from the contents margins, hence twice.
  // A sample 30 pixels wide with no contents margins and a margin of 1 gives a width of 32.
  const QSize size(std::max(fm.horizontalAdvance(widest_), fm.horizontalAdvance(text())) + m.left() + m.right() + extra,
                   fm.height() + m.top() + m.bottom() + extra);
  // A fixed size is an equal minimum and maximum, so both are compared; setting it only on a
  // difference spares the row a new layout.
  if (minimumSize() != size || maximumSize() != size) setFixedSize(size);
}

}  // namespace features::task_monitor
