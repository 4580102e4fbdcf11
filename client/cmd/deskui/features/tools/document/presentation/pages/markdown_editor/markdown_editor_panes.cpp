// The editor and preview panes of the Markdown editor, and the preview's rendering.

#include "core/theme/theme_context.h"
#include "core/theme/spacing.h"
#include "core/widgets/outside_markdown.h"
#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_input.h"
#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_page.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

// Works on its own copy, so the theme colour passed in keeps its opacity.
QColor withAlpha(QColor c, double a) {
  c.setAlphaF(a);
  return c;
}

}  // namespace

// Returns the header row and hands its labels back through the out parameters, still without text,
// so that the page can fill them in later. `title` is written unconditionally and must not be
// null. `trailing` may be null, and the row then holds only the icon and the title.
QWidget* MarkdownEditorPage::buildPaneHeader(QWidget* parent, const QString& icon, QLabel** title, QLabel** trailing) {
  auto* header = new QWidget(parent);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::md));
  row->addWidget(dtIconLabel(header, icon, IconTone::primary, 16));
  *title = dtLabel(header, core::theme::TextRole::titleSmall);
  (*title)->setStyleSheet(QStringLiteral("font-weight: 600;"));
  // The stretch gives the title all the spare width, which pushes a trailing label to the far
  // edge.
  row->addWidget(*title, 1);
  if (trailing != nullptr) {
    *trailing = dtLabel(header, core::theme::TextRole::labelSmall, "muted");
    row->addWidget(*trailing);
  }
  return header;
}

// Sets `editorTitle_`, `lineCount_` and `editor_`, so code that uses those members must run after
// this.
void MarkdownEditorPage::buildEditorPane(QWidget* pane) {
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  column->addWidget(buildPaneHeader(pane, QStringLiteral("code"), &editorTitle_, &lineCount_));
  column->addWidget(dtDivider(pane));
  editor_ = new MarkdownEditorInput(pane);
  editor_->setObjectName(QStringLiteral("markdown_editor_input"));
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(14);
  editor_->setFont(mono);
  editor_->setFrameShape(QFrame::NoFrame);
  editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; border-radius: 0px; background: transparent; padding: 8px 12px; }"));
  // Only the editor has a stretch factor, so it takes all the height left under the header and
  // divider.
  column->addWidget(editor_, 1);
}

// Builds a stack of two pages: the browser at index 0 and a centred notice at index 1. A stacked
// widget shows the first page added to it, so the browser is current until something switches the
// stack. The order of the two `addWidget` calls therefore matters.
void MarkdownEditorPage::buildPreviewPane(QWidget* pane) {
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  column->addWidget(buildPaneHeader(pane, QStringLiteral("visibility"), &previewTitle_, nullptr));
  column->addWidget(dtDivider(pane));
  previewStack_ = new QStackedWidget(pane);
  // Loads nothing on its own, neither through the browser nor through the documents it shows.
  preview_ = new core::widgets::OutsideMarkdownBrowser(previewStack_);
  preview_->setObjectName(QStringLiteral("markdown_editor_preview"));
  // The browser would otherwise navigate to an activated link by itself and replace the previewed
  // document.
  preview_->setOpenLinks(false);
  preview_->setOpenExternalLinks(false);
  preview_->setFrameShape(QFrame::NoFrame);
  preview_->setStyleSheet(QStringLiteral("QTextBrowser { border: none; border-radius: 0px; background: transparent; padding: 8px 16px; }"));
  // A bar that came and went would change the width of the viewport, and the text would wrap anew
  // each time it grew past the height of the pane.
  preview_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Selectable text whose links are never followed, by mouse or by keyboard.
  preview_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  previewStack_->addWidget(preview_);
  auto* notice = new QWidget(previewStack_);
  auto* noticeColumn = new QVBoxLayout(notice);
  noticeColumn->setContentsMargins(Insets::all(Spacing::xxl));
  // The stretches of 1 above and 2 below leave a third of the spare height over the notice, so it
  // sits a little above the middle.
  noticeColumn->addStretch(1);
  noticeColumn->addWidget(dtIconLabel(notice, QStringLiteral("visibility_off"), IconTone::variant, 32), 0, Qt::AlignHCenter);
  previewNotice_ = dtLabel(notice, core::theme::TextRole::bodyMedium, "secondary");
  previewNotice_->setObjectName(QStringLiteral("markdown_editor_preview_notice"));
  previewNotice_->setWordWrap(true);
  previewNotice_->setAlignment(Qt::AlignHCenter);
  noticeColumn->addWidget(previewNotice_);
  noticeColumn->addStretch(2);
  previewStack_->addWidget(notice);
  column->addWidget(previewStack_, 1);
}

// Copies the colours and fonts out of the widget's theme into plain values, so the styling itself
// needs no widget. The result does not follow later changes: after a change of theme or font it
// has to be taken again.
MarkdownPreviewStyle markdownPreviewStyleOf(const QWidget* preview) {
  const auto& s = core::theme::ThemeContextX::scheme(preview);
  MarkdownPreviewStyle style;
  style.onSurface = core::theme::toQColor(s.onSurface);
  style.primary = core::theme::toQColor(s.primary);
  style.codeFill = core::theme::toQColor(s.surfaceContainerHighest);
  style.quoteFill = withAlpha(core::theme::toQColor(s.primaryContainer), 0.3);
  style.outline = core::theme::toQColor(s.outlineVariant);
  style.font = preview->font();
  style.mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // `pixelSize()` is -1 for a font whose size was set in points, and 14 then stands in as the base
  // for the headings.
  style.basePixels = preview->font().pixelSize() > 0 ? preview->font().pixelSize() : 14;
  return style;
}

// Restyles an already parsed document in place. It recognises headings, code and quotes by the
// block properties that the parsing left behind, so it has to run after the text is in the
// document.
void styleMarkdownPreview(QTextDocument& document, const MarkdownPreviewStyle& style) {
  QTextDocument* doc = &document;
  doc->setDefaultFont(style.font);
  const double headingScale[] = {2.0, 1.6, 1.35, 1.2, 1.1, 1.0};

  QTextCursor cursor(doc);
  // Groups all the changes below, so the layout hears of them once at `endEditBlock` instead of
  // after each block. Nothing between the two calls may return early.
  cursor.beginEditBlock();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    QTextBlockFormat bf = block.blockFormat();
    QTextCursor bc(block);
    bc.select(QTextCursor::BlockUnderCursor);
    const int level = bf.headingLevel();
    if (level > 0) {
      QTextCharFormat cf;
      cf.setFontWeight(QFont::Bold);
      // The base is in pixels and the setter takes points, hence the factor 0.75. With a base of
      // 14, a level 1 heading gets 14 × 2.0 × 0.75 = 21 points and a level 6 heading 10.5. The
      // clamp keeps the index within the six entries.
      cf.setFontPointSize(style.basePixels * headingScale[std::clamp(level, 1, 6) - 1] * 0.75);
      cf.setForeground(style.onSurface);
      bc.mergeCharFormat(cf);
      bf.setTopMargin(level <= 2 ? 14 : 10);
      bf.setBottomMargin(6);
    } else if (bf.hasProperty(QTextFormat::BlockCodeFence) || bf.nonBreakableLines()) {
      // The first matching branch wins, so a code block inside a quote gets the code fill and not
      // the quote fill.
      bf.setBackground(style.codeFill);
      bf.setLeftMargin(8);
      bf.setRightMargin(8);
      QTextCharFormat cf;
      cf.setFont(style.mono);
      bc.mergeCharFormat(cf);
    } else if (bf.property(QTextFormat::BlockQuoteLevel).toInt() > 0) {
      bf.setBackground(style.quoteFill);
    } else {
      // Proportional height is a percentage, so 160 gives 1.6 times the normal line height.
      bf.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
      QTextCharFormat cf;
      cf.setForeground(style.onSurface);
      bc.mergeCharFormat(cf);
    }
    // This replaces the whole block format. `bf` began as a copy of the old one, so the heading
    // level, quote level and other properties not touched above survive.
    QTextCursor(block).setBlockFormat(bf);
    // Inline code.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QTextCharFormat f = fragment.charFormat();
      // Runs after the block's own formatting, because the merge above colours the whole block and
      // would cover the inline code colour. Fenced blocks are left out: they already have their
      // fill and font, and their text would otherwise turn to the primary colour.
      if (f.fontFixedPitch() && !bf.hasProperty(QTextFormat::BlockCodeFence)) {
        QTextCursor fc(doc);
        fc.setPosition(fragment.position());
        // Moving with the anchor kept selects just this run: a fragment at position 10 with length
        // 4 selects 10 to 14.
        fc.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        QTextCharFormat code;
        code.setForeground(style.primary);
        code.setBackground(style.codeFill);
        code.setFont(style.mono);
        fc.mergeCharFormat(code);
      }
    }
  }
  // Tables: borders on all sides in the outline colour.
  for (QTextFrame* frame : doc->rootFrame()->childFrames()) {
    // Only direct children of the root frame are visited, and the cast gives null for a frame that
    // is not a table.
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
      // Starts from the table's present format, so settings not named here, such as column widths,
      // are kept.
      QTextTableFormat tf = table->format();
      tf.setBorder(1);
      tf.setBorderBrush(style.outline);
      tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      tf.setCellPadding(6);
      // Without spacing the borders of neighbouring cells meet instead of leaving gaps.
      tf.setCellSpacing(0);
      table->setFormat(tf);
    }
  }
  cursor.endEditBlock();
}

}  // namespace features::document_tools
