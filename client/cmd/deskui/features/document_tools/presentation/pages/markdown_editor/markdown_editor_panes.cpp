// The editor and preview panes of the Markdown editor, and the preview's rendering.

#include "core/file/file_utils_service.h"
#include "core/theme/theme_context.h"
#include "features/document_tools/presentation/pages/markdown_editor/markdown_editor_page.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QVBoxLayout>

namespace features::document_tools {

namespace {

// A preview that loads nothing on its own: no images or other resources from disk or elsewhere.
class MarkdownPreviewBrowser final : public QTextBrowser {
 public:
  using QTextBrowser::QTextBrowser;
  QVariant loadResource(int, const QUrl&) override { return {}; }
};

// Takes the colour by value, so the caller's colour keeps its own alpha; a runs from 0 to 1.
QColor withAlpha(QColor c, double a) {
  c.setAlphaF(a);
  return c;
}

}  // namespace

// Returns a header row owned by parent and hands its labels back through the pointers. title must
// not be null; trailing may be, and then the row has no second label. The labels start without
// text. The title takes the spare width, which pushes the trailing label to the right edge.
QWidget* MarkdownEditorPage::buildPaneHeader(QWidget* parent, const QString& icon, QLabel** title, QLabel** trailing) {
  auto* header = new QWidget(parent);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(16, 8, 16, 8);
  row->addWidget(dtIconLabel(header, icon, IconTone::primary, 16));
  *title = dtLabel(header, core::theme::TextRole::titleSmall);
  (*title)->setStyleSheet(QStringLiteral("font-weight: 600;"));
  row->addWidget(*title, 1);
  if (trailing != nullptr) {
    *trailing = dtLabel(header, core::theme::TextRole::labelSmall, "muted");
    row->addWidget(*trailing);
  }
  return header;
}

// Sets editor_, editorTitle_ and lineCount_, which are null until this has run.
void MarkdownEditorPage::buildEditorPane(QWidget* pane) {
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildPaneHeader(pane, QStringLiteral("code"), &editorTitle_, &lineCount_));
  column->addWidget(dtDivider(pane));
  editor_ = new QPlainTextEdit(pane);
  editor_->setObjectName(QStringLiteral("markdown_editor_input"));
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // Sized in pixels, so the text does not grow or shrink with the screen's DPI as a point size
  // would.
  mono.setPixelSize(14);
  editor_->setFont(mono);
  editor_->setFrameShape(QFrame::NoFrame);
  editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; border-radius: 0px; background: transparent; padding: 8px 12px; }"));
  column->addWidget(editor_, 1);
}

// Sets preview_ and previewTitle_. This header has no trailing label, hence the null argument.
void MarkdownEditorPage::buildPreviewPane(QWidget* pane) {
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(buildPaneHeader(pane, QStringLiteral("visibility"), &previewTitle_, nullptr));
  column->addWidget(dtDivider(pane));
  preview_ = new MarkdownPreviewBrowser(pane);
  preview_->setObjectName(QStringLiteral("markdown_editor_preview"));
  // With link opening off, a click does not replace the preview with the link's target. The
  // browser still emits anchorClicked, and the handler below decides what happens.
  preview_->setOpenLinks(false);
  preview_->setOpenExternalLinks(false);
  preview_->setFrameShape(QFrame::NoFrame);
  preview_->setStyleSheet(QStringLiteral("QTextBrowser { border: none; border-radius: 0px; background: transparent; padding: 8px 16px; }"));
  // A scroll bar that is always there keeps the text width constant, so lines do not wrap anew
  // when the document outgrows the view.
  preview_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  connect(preview_, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
    // Links that fail the check do nothing when clicked.
    if (isOpenableMarkdownLink(url)) {
      (void)core::file::FileUtilsService::instance().openUrl(url.toString());
    }
  });
  column->addWidget(preview_, 1);
}

// Works in two passes: Qt parses the Markdown into a document, then the blocks, inline code and
// tables are restyled from the theme. Each call replaces the whole content, so the scroll position
// is read first and put back at the end.
void renderMarkdownPreview(QTextBrowser* preview, const QString& markdown) {
  const int scroll = preview->verticalScrollBar()->value();
  auto* doc = preview->document();
  doc->setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                             QTextDocument::MarkdownNoHTML));
  const auto& s = core::theme::ThemeContextX::scheme(preview);
  const QColor onSurface = core::theme::toQColor(s.onSurface);
  const QColor primary = core::theme::toQColor(s.primary);
  const QColor codeFill = core::theme::toQColor(s.surfaceContainerHighest);
  const QColor quoteFill = withAlpha(core::theme::toQColor(s.primaryContainer), 0.3);
  const QColor outline = core::theme::toQColor(s.outlineVariant);
  const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // pixelSize() is -1 when the font was set in points; 14 is used then.
  const int base = preview->font().pixelSize() > 0 ? preview->font().pixelSize() : 14;
  const double headingScale[] = {2.0, 1.6, 1.35, 1.2, 1.1, 1.0};

  QTextCursor cursor(doc);
  // Groups the format changes below into one edit, so the document is not laid out again after
  // each of them.
  cursor.beginEditBlock();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    QTextBlockFormat bf = block.blockFormat();
    QTextCursor bc(block);
    bc.select(QTextCursor::BlockUnderCursor);
    const int level = bf.headingLevel();
    // The tests run in this order and the first match wins: a heading inside a quote gets the
    // heading style and not the quote's fill.
    if (level > 0) {
      QTextCharFormat cf;
      cf.setFontWeight(QFont::Bold);
      // The factor 0.75 turns pixels into points at 96 DPI. With a base of 14, level 1 gives 14 *
      // 2.0 * 0.75 = 21 points and level 6 gives 10.5. The clamp keeps the index inside the six
      // scales.
      cf.setFontPointSize(base * headingScale[std::clamp(level, 1, 6) - 1] * 0.75);
      cf.setForeground(onSurface);
      bc.mergeCharFormat(cf);
      bf.setTopMargin(level <= 2 ? 14 : 10);
      bf.setBottomMargin(6);
    } else if (bf.hasProperty(QTextFormat::BlockCodeFence) || bf.nonBreakableLines()) {
      bf.setBackground(codeFill);
      bf.setLeftMargin(8);
      bf.setRightMargin(8);
      QTextCharFormat cf;
      cf.setFont(mono);
      bc.mergeCharFormat(cf);
    } else if (bf.property(QTextFormat::BlockQuoteLevel).toInt() > 0) {
      bf.setBackground(quoteFill);
    } else {
      bf.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
      QTextCharFormat cf;
      cf.setForeground(onSurface);
      bc.mergeCharFormat(cf);
    }
    // setBlockFormat replaces the format completely. Since bf began as a copy of the block's own
    // format, list, quote and heading properties survive.
    QTextCursor(block).setBlockFormat(bf);
    // Inline code and links.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QTextCharFormat f = fragment.charFormat();
      // A fixed-pitch fragment outside a fenced block is taken as inline code; fenced blocks
      // already have their fill and font.
      if (f.fontFixedPitch() && !bf.hasProperty(QTextFormat::BlockCodeFence)) {
        QTextCursor fc(doc);
        fc.setPosition(fragment.position());
        fc.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        QTextCharFormat code;
        code.setForeground(primary);
        code.setBackground(codeFill);
        code.setFont(mono);
        // Merging changes only the properties set in code, so bold or italic text keeps its style.
        fc.mergeCharFormat(code);
      }
    }
  }
  // Tables: borders on all sides in the outline colour.
  for (QTextFrame* frame : doc->rootFrame()->childFrames()) {
    // Child frames can be of other kinds; only tables are given borders.
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
      QTextTableFormat tf = table->format();
      tf.setBorder(1);
      tf.setBorderBrush(outline);
      tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      tf.setCellPadding(6);
      tf.setCellSpacing(0);
      table->setFormat(tf);
    }
  }
  cursor.endEditBlock();
  // Done after the edit has ended, when the new layout sets the scroll range. If the document
  // became shorter, the bar limits the value to its new maximum.
  preview->verticalScrollBar()->setValue(scroll);
}

}  // namespace features::document_tools
