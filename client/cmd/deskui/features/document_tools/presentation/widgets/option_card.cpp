/*
 * Builds a framed card with a header row of icon, title and help icon above one optional child
 * widget. The constructor fixes the layout; setTitle and setTooltip later fill the label and the
 * help icon it made, and the help icon stays hidden until a tooltip with text is set.
 */
#include "features/document_tools/presentation/widgets/option_card.h"

#include "features/document_tools/presentation/widgets/document_tool_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace features::document_tools {

OptionCard::OptionCard(const QString& icon, QWidget* child, QWidget* parent) : QFrame(parent), child_(child) {
  setObjectName(QStringLiteral("option_card"));
  styleAsTintedBox(this, 12);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 14, 14);
  column->setSpacing(10);
  auto* row = new QHBoxLayout();
  row->setSpacing(8);
  row->addWidget(dtIconLabel(this, icon, IconTone::primary, 18), 0, Qt::AlignTop);
  title_ = dtLabel(this, core::theme::TextRole::titleSmall);
  // Plain text, so a title that contains markup is shown literally.
  title_->setTextFormat(Qt::PlainText);
  title_->setWordWrap(true);
  title_->setStyleSheet(QStringLiteral("font-weight: 600;"));
  row->addWidget(title_, 1);
  help_ = dtIconLabel(this, QStringLiteral("info_outline"), IconTone::variant, 16);
  help_->hide();
  row->addWidget(help_, 0, Qt::AlignTop);
  column->addLayout(row);
  if (child_ != nullptr) {
    // The card becomes the child's Qt parent and deletes the child with itself.
    child_->setParent(this);
    column->addWidget(child_);
  }
}

void OptionCard::setTitle(const QString& title) {
  // At most two lines.
  title_->setText(title);
  title_->setAccessibleName(title);
  // With a line spacing of 18 pixels the cap is 38, so a third wrapped line is cut off.
  title_->setMaximumHeight(title_->fontMetrics().lineSpacing() * 2 + 2);
}

void OptionCard::setTooltip(const QString& tooltip) {
  help_->setVisible(!tooltip.isEmpty());
  help_->setToolTip(tooltip.toHtmlEscaped());
  help_->setAccessibleName(tooltip);
}

}  // namespace features::document_tools
