/*
 * Shows how a tool run ended and offers what to do next. setResult() stores the outcome and the
 * caller's actions, shows the buttons that have an action and calls applyLook(), which colours the
 * card from the stored outcome. Theme changes repeat applyLook() and language changes repeat
 * retranslate(), so neither needs the result given again. Closing is only signalled; the owner
 * decides what happens to the card.
 */
#include "features/tools/document/presentation/widgets/process_result_card.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/page_parts.h"
#include "features/tools/document/presentation/widgets/document_tool_parts.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

ProcessResultCard::ProcessResultCard(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("process_result_card"));
  core::widgets::keepSnackBarsClearOf(this);
  // The direction is only a start: resizeEvent() sets it by width. Icon and texts form one item
  // and the buttons another, so the icon stays with the texts when the two are stacked.
  main_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  main_->setContentsMargins(Spacing::xl, Spacing::lgPlus, Spacing::lg, Spacing::lgPlus);
  main_->setSpacing(Spacing::lg);
  auto* head = new QHBoxLayout();
  head->setSpacing(Spacing::lg);
  icon_ = new QLabel(this);
  head->addWidget(icon_, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(Spacing::xs);
  title_ = core::widgets::pageLabel(QString(), core::theme::TextRole::titleSmall, this, nullptr, true);
  title_->setStyleSheet(QStringLiteral("font-weight: 600;"));
  message_ = core::widgets::pageLabel(QString(), core::theme::TextRole::bodySmall, this, "secondary", true);
  // Lets the user select the message with the mouse, to copy a path or an error from it.
  message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  texts->addWidget(title_);
  texts->addWidget(message_);
  head->addLayout(texts, 1);
  main_->addLayout(head, 1);
  buttons_ = new QWidget(this);
  auto* row = new QHBoxLayout(buttons_);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::sm);
  // The leading stretch holds the buttons to the right, also when their row lies under the text.
  row->addStretch(1);
  openFile_ = new QPushButton(buttons_);
  openFile_->setObjectName(QStringLiteral("process_result_open_file"));
  core::theme::setVariant(openFile_, "variant", "text");
  setThemedIcon(openFile_, QStringLiteral("open_in_new"), IconTone::primary, 16);
  openFolder_ = new QPushButton(buttons_);
  openFolder_->setObjectName(QStringLiteral("process_result_open_folder"));
  core::theme::setVariant(openFolder_, "variant", "text");
  setThemedIcon(openFolder_, QStringLiteral("folder_open"), IconTone::primary, 16);
  close_ = dtIconButton(buttons_, QStringLiteral("process_result_close"), QStringLiteral("close"), IconTone::variant, 18);
  row->addWidget(openFile_);
  row->addWidget(openFolder_);
  row->addWidget(close_);
  main_->addWidget(buttons_, 0, Qt::AlignTop);
  // The handler reads the member at the click, so it runs the action of the latest result. The
  // check is needed because calling an empty std::function throws.
  connect(openFile_, &QPushButton::clicked, this, [this] {
    if (onOpenFile_) onOpenFile_();
  });
  connect(openFolder_, &QPushButton::clicked, this, [this] {
    if (onOpenFolder_) onOpenFolder_();
  });
  connect(close_, &QToolButton::clicked, this, &ProcessResultCard::closeRequested);
  core::theme::onThemeChange(this, [this] { applyLook(); });
  core::i18n::followTexts(this, [this](const auto&) { retranslate(); });
  // Sets the first button texts, which the constructor left empty.
  retranslate();
}

// Covers only the card's own words; title and message come from the caller and stay as given.
void ProcessResultCard::retranslate() {
  openFile_->setText(dtText(this, "document_tools.open_file", QStringLiteral("Open")));
  openFolder_->setText(dtText(this, "document_tools.open_folder", QStringLiteral("Folder")));
  const QString close = dtText(this, "document_tools.close", QStringLiteral("Close"));
  // Qt shows a tooltip that looks like markup as rich text, so the text is escaped there; the
  // accessible name is taken literally and gets it unescaped.
  close_->setToolTip(close.toHtmlEscaped());
  close_->setAccessibleName(close);
}

// Replaces the whole previous result, actions included. An empty message is hidden so that it
// takes no room under the title.
void ProcessResultCard::setResult(bool success, const QString& title, const QString& message,
                                  std::function<void()> onOpenFile, std::function<void()> onOpenFolder) {
  success_ = success;
  title_->setText(title);
  message_->setText(message);
  message_->setVisible(!message.isEmpty());
  onOpenFile_ = std::move(onOpenFile);
  onOpenFolder_ = std::move(onOpenFolder);
  // Tested on the members: the parameters have been moved from and no longer tell whether an
  // action was given.
  openFile_->setVisible(static_cast<bool>(onOpenFile_));
  openFolder_->setVisible(static_cast<bool>(onOpenFolder_));
  applyLook();
}

// Needs only success_ and the current theme, which is why a theme change can call it at any time.
void ProcessResultCard::applyLook() {
  const auto& status = core::theme::ThemeContextX::statusVisual(this);
  const QColor tone = core::theme::toQColor(success_ ? status.success : status.error);
  const QColor fill = core::theme::toQColor(success_ ? status.successBackground : status.errorBackground);
  QColor border = tone;
  // The border is the icon's colour at 40 % opacity, and HexArgb below carries that alpha into the
  // style sheet.
  border.setAlphaF(0.4);
  // Bound to the object name because the labels inside are QFrames too and would otherwise each
  // get a border and fill.
  setStyleSheet(QStringLiteral("QFrame#process_result_card { background: %1; border: 1px solid %2; border-radius: 12px; }")
                    .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
  core::theme::MaterialIcons::setOn(icon_, success_ ? QStringLiteral("check_circle") : QStringLiteral("error_outline"), 24, tone);
  icon_->setFixedSize(24, 24);
}

// Uses the new width from the event: 599 stacks the buttons under the text, 600 puts them beside
// it.
void ProcessResultCard::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  // Below 600 the buttons wrap under the text.
  main_->setDirection(event->size().width() < 600 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

}  // namespace features::document_tools
