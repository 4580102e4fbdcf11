#pragma once

// What every task monitor screen draws alike: texts without fallback, the status colours and
// icons, and small icon buttons. Icons, tips and progress tracks are core/widgets'.

#include "core/i18n/i18n_providers.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/themed_parts.h"
#include "features/task_monitor/domain/task_enums.h"

#include <QColor>
#include <QLabel>

class QToolButton;
class QWidget;

namespace features::task_monitor {

// The task monitor's keys carry no fallback: without a table the key itself shows.
[[nodiscard]] QString tmText(const QWidget* context, const QString& key, const core::i18n::I18nArgs& args = {});

enum class StatusTone { warning, info, success, error, neutral };
[[nodiscard]] StatusTone statusTone(MonitorTaskStatus status);
[[nodiscard]] QColor statusToneColor(const QWidget* context, StatusTone tone);
[[nodiscard]] QColor statusColor(const QWidget* context, MonitorTaskStatus status);
// The row's icon (filled symbols); the graph uses outlined ones.
[[nodiscard]] QString statusIconName(MonitorTaskStatus status, bool outlined = false);
// The graph's status label key.
[[nodiscard]] QString statusLabelKey(MonitorTaskStatus status);
[[nodiscard]] QString categoryIconName(TaskCategory category);

// A flat icon button outside the style sheet's icon variant, at most 32 pixels square; its tip and
// name are core::widgets::setTipAndName's.
QToolButton* iconButton(QWidget* parent, const QString& objectName, const QString& icon, int iconSize,
                        std::function<QColor(const QWidget*)> color);

// A percentage that changes on every progress event. It keeps one size, that of its widest
// sample or of a wider text once one comes: a widget of one fixed size repaints on a new text
// without asking its row, and so the whole list, to be laid out again.
class PercentLabel final : public QLabel {
 public:
  PercentLabel(QString widest, QWidget* parent);
  void setPercent(const QString& text);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void fit();

  QString widest_;
};

}  // namespace features::task_monitor
