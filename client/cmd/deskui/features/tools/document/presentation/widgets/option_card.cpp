/*
 * Lays out a settings card: an icon, a title and an optional help icon in a row, with the
 * setting's control below. The full title is kept apart from what the label displays, because
 * fitTitle may shorten the label's text to two lines. It runs when the title is set and, through
 * an event filter on the label, when the label's size or font changes.
 */
#include "features/tools/document/presentation/widgets/option_card.h"

#include "core/theme/spacing.h"
#include "core/widgets/plain_text.h"
#include "features/tools/document/presentation/widgets/document_tool_parts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>
#include <QVBoxLayout>

using core::theme::Spacing;

namespace features::document_tools {

OptionCard::OptionCard(const QString& icon, QWidget* child, QWidget* parent) : QFrame(parent), child_(child) {
  setObjectName(QStringLiteral("option_card"));
  styleAsTintedBox(this, 12);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::lgPlus, Spacing::lg, Spacing::lgPlus, Spacing::lgPlus);
  column->setSpacing(Spacing::mdPlus);
  auto* row = new QHBoxLayout();
  row->setSpacing(Spacing::md);
  row->addWidget(dtIconLabel(this, icon, IconTone::primary, 18), 0, Qt::AlignTop);
  title_ = dtLabel(this, core::theme::TextRole::titleSmall);
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  title_->setStyleSheet(QStringLiteral("font-weight: 600;"));
  // Lets the layout make the label narrower than its longest word, so a long title doesn't force
  // the card wide.
  title_->setMinimumWidth(1);
  title_->installEventFilter(this);
  row->addWidget(title_, 1);
  help_ = dtIconLabel(this, QStringLiteral("info_outline"), IconTone::variant, 16);
  help_->hide();
  row->addWidget(help_, 0, Qt::AlignTop);
  column->addLayout(row);
  if (child_ != nullptr) {
    child_->setParent(this);
    column->addWidget(child_);
  }
}

void OptionCard::setTitle(const QString& title) {
  if (title == fullTitle_ && !title_->text().isEmpty()) return;
  fullTitle_ = title;
  title_->setAccessibleName(title);
  fitTitle();
}

bool OptionCard::eventFilter(QObject* watched, QEvent* event) {
  if (watched == title_ && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)) fitTitle();
  return QFrame::eventFilter(watched, event);
}

void OptionCard::fitTitle() {
  const int width = title_->contentsRect().width();
  QString shown = fullTitle_;
  if (width > 0 && !fullTitle_.isEmpty()) {
    // The first line as it wraps, then the rest on one line cut to the width.
    QTextLayout layout(fullTitle_, title_->font());
    layout.beginLayout();
    QTextLine first = layout.createLine();
    first.setLineWidth(width);
    QTextLine second = layout.createLine();
    if (second.isValid()) {
      second.setLineWidth(width);
      // A title that wraps as "Compress ", "images ", "strongly" has a third line, so its first 9
      // characters are trimmed to "Compress" and the rest from position 9, "images strongly", is
      // elided onto the second line. Titles of one or two lines stay whole.
      const bool more = layout.createLine().isValid();
      if (more) {
        const QString rest = fullTitle_.mid(second.textStart());
        shown = fullTitle_.left(first.textLength()).trimmed() + QLatin1Char('\n') +
                title_->fontMetrics().elidedText(rest, Qt::ElideRight, width);
      }
    }
    layout.endLayout();
  }
  // Setting the text can resize the label and bring the event filter back here; the comparison
  // ends that round once the text has settled.
  if (title_->text() != shown) title_->setText(shown);
}

void OptionCard::setTooltip(const QString& tooltip) {
  help_->setVisible(!tooltip.isEmpty());
  help_->setToolTip(core::widgets::plainToolTip(tooltip));
  help_->setAccessibleName(tooltip);
}

}  // namespace features::document_tools
