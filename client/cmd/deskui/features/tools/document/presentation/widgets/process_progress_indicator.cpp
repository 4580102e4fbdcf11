/*
 * Draws a status text and a percentage above a bar that spans both. setState() is the one entry
 * for changes and switches between a measured bar and a running one; percentText() gives the same
 * figure to the label and to the accessible name.
 */
#include "features/tools/document/presentation/widgets/process_progress_indicator.h"
#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"

#include "core/theme/theme_context.h"
#include "features/tools/document/presentation/widgets/document_tool_parts.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

ProcessProgressIndicator::ProcessProgressIndicator(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("process_progress_indicator"));
  styleAsTintedBox(this, 12);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  grid->setVerticalSpacing(Spacing::md);
  status_ = dtLabel(this, core::theme::TextRole::bodyMedium);
  // Without this QLabel guesses the format, and a status text that looks like markup would be
  // rendered as such.
  status_->setTextFormat(Qt::PlainText);
  percent_ = dtLabel(this, core::theme::TextRole::labelLarge, "primary");
  percent_->setStyleSheet(QStringLiteral("font-weight: 600;"));
  bar_ = new QProgressBar(this);
  bar_->setTextVisible(false);
  bar_->setFixedHeight(8);
  // The callback can outlast neither check nor bar: it looks at the guarded pointer before each
  // use.
  QPointer<QProgressBar> b(bar_);
  auto apply = [b] {
    if (!b) return;
    const auto& s = core::theme::ThemeContextX::scheme(b);
    b->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 4px; }"
                                    "QProgressBar::chunk { background: %2; border-radius: 4px; }")
                         .arg(core::theme::toQColor(s.surfaceContainerHighest).name(QColor::HexArgb),
                              core::theme::toQColor(s.primary).name(QColor::HexArgb)));
  };
  core::theme::onThemeChange(bar_, apply);
  apply();
  grid->addWidget(status_, 0, 0);
  grid->addWidget(percent_, 0, 1, Qt::AlignRight);
  grid->addWidget(bar_, 1, 0, 1, 2);
  // The status column takes the spare width, which keeps the percentage at the right edge.
  grid->setColumnStretch(0, 1);
}

QString ProcessProgressIndicator::percentText(double progress) {
  // The finite test comes first because std::clamp passes NaN through. Infinity gives 0 too, not
  // 100. Rounding down keeps 100% for work that is done: 0.999 becomes 99.9 and then 99.
  const double p = std::isfinite(progress) ? progress : 0;
  return QString::number(static_cast<qint64>(std::floor(std::clamp(p, 0.0, 1.0) * 100))) + QLatin1Char('%');
}

void ProcessProgressIndicator::setState(double progress, const QString& statusText, bool indeterminate) {
  status_->setText(statusText);
  percent_->setVisible(!indeterminate);
  if (indeterminate) {
    // An empty range turns the bar into a running one; the accessible name then carries the status
    // alone.
    bar_->setRange(0, 0);
    bar_->setAccessibleName(statusText);
    return;
  }
  // Restores the range that a running state set to 0..0. A thousand steps move the bar more finely
  // than the whole percent: 0.999 stands at 999.
  bar_->setRange(0, 1000);
  const double p = std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
  bar_->setValue(static_cast<int>(p * 1000));
  core::widgets::setPlainText(percent_, percentText(progress));
  bar_->setAccessibleName(statusText + QLatin1Char(' ') + percentText(progress));
}

}  // namespace features::document_tools
