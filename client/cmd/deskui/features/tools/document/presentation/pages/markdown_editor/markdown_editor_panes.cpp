// The editor and preview panes of the Markdown editor, and the preview's rendering.

#include "core/theme/theme_context.h"
#include "core/theme/spacing.h"
#include "core/widgets/outside_markdown.h"
#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_page.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

namespace {

QColor withAlpha(QColor c, double a) {
  c.setAlphaF(a);
  return c;
}

}  // namespace

QWidget* MarkdownEditorPage::buildPaneHeader(QWidget* parent, const QString& icon, QLabel** title, QLabel** trailing) {
  auto* header = new QWidget(parent);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::md));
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

void MarkdownEditorPage::buildEditorPane(QWidget* pane) {
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  column->addWidget(buildPaneHeader(pane, QStringLiteral("code"), &editorTitle_, &lineCount_));
  column->addWidget(dtDivider(pane));
  editor_ = new QPlainTextEdit(pane);
  editor_->setObjectName(QStringLiteral("markdown_editor_input"));
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(14);
  editor_->setFont(mono);
  editor_->setFrameShape(QFrame::NoFrame);
  editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; border-radius: 0px; background: transparent; padding: 8px 12px; }"));
  column->addWidget(editor_, 1);
}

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
  preview_->setOpenLinks(false);
  preview_->setOpenExternalLinks(false);
  preview_->setFrameShape(QFrame::NoFrame);
  preview_->setStyleSheet(QStringLiteral("QTextBrowser { border: none; border-radius: 0px; background: transparent; padding: 8px 16px; }"));
  preview_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Selectable text whose links are never followed, by mouse or by keyboard.
  preview_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  previewStack_->addWidget(preview_);
  auto* notice = new QWidget(previewStack_);
  auto* noticeColumn = new QVBoxLayout(notice);
  noticeColumn->setContentsMargins(Insets::all(Spacing::xxl));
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
  style.basePixels = preview->font().pixelSize() > 0 ? preview->font().pixelSize() : 14;
  return style;
}

namespace {

// A list marker at the start of text: "-", "*" or "+", or digits with "." or ")", then a space; its
// length with the space, 0 when there is none.
qsizetype listMarkerLength(QStringView text) {
  qsizetype digits = 0;
  while (digits < text.size() && digits < 10 && text[digits].isDigit()) ++digits;
  const qsizetype mark = digits > 0 ? digits : 0;
  if (mark >= text.size()) return 0;
  const QChar c = text[mark];
  const bool marker = digits > 0 ? (c == u'.' || c == u')') : (c == u'-' || c == u'*' || c == u'+');
  return marker && mark + 1 < text.size() && text[mark + 1].isSpace() ? mark + 2 : 0;
}

}  // namespace

std::optional<MarkdownPreviewRefusal> markdownPreviewRefusal(const QString& markdown) {
  if (markdown.size() > kMarkdownPreviewMaxChars) return MarkdownPreviewRefusal::tooLarge;
  // Qt's Markdown reader takes time that grows with the square of a table's rows and of a
  // list's items, and its layout with the nesting of quotes and lists.
  constexpr int kMaxTableRows = 800;
  constexpr int kMaxListItems = 1500;
  constexpr int kMaxIndent = 96;
  int tableRows = 0;
  int listItems = 0;
  bool fenced = false;
  for (const QStringView line : QStringView(markdown).split(u'\n')) {
    qsizetype i = 0;
    int indent = 0;
    int quotes = 0;
    int lists = 0;
    for (;;) {
      if (i < line.size() && (line[i] == u' ' || line[i] == u'\t' || line[i] == u'>')) {
        if (line[i] == u'>') {
          ++quotes;
        } else {
          indent += line[i] == u'\t' ? 4 : 1;
        }
        ++i;
      } else if (const qsizetype marker = fenced ? 0 : listMarkerLength(line.mid(i))) {
        ++lists;  // "- - - item" opens three lists
        i += marker;
      } else {
        break;
      }
    }
    const QStringView rest = line.mid(i);
    // A line of markers alone ("- - -", "* * *") is a rule, not nested lists.
    if (std::all_of(rest.begin(), rest.end(), [](QChar c) { return c == u'-' || c == u'*' || c == u'_' || c.isSpace(); })) {
      lists = std::min(lists, 1);
    }
    if (quotes + lists > kMarkdownPreviewMaxDepth || indent > kMaxIndent) return MarkdownPreviewRefusal::tooDeep;
    if (rest.startsWith(u"```") || rest.startsWith(u"~~~")) {
      fenced = !fenced;
      continue;
    }
    if (fenced) continue;
    if (rest.contains(u'|') && ++tableRows > kMaxTableRows) return MarkdownPreviewRefusal::tooLarge;
    if (lists > 0 && (listItems += lists) > kMaxListItems) return MarkdownPreviewRefusal::tooLarge;
  }
  return std::nullopt;
}

std::shared_ptr<QTextDocument> buildMarkdownPreview(const QString& markdown, const MarkdownPreviewStyle& style) {
  // Released through the loop of the thread it ends on, wherever the last holder lets it go.
  auto* doc = new core::widgets::InertTextDocument;
  std::shared_ptr<QTextDocument> owned(doc, [](QTextDocument* d) { d->deleteLater(); });
  doc->setDefaultFont(style.font);
  core::widgets::setOutsideMarkdown(*doc, markdown);
  const double headingScale[] = {2.0, 1.6, 1.35, 1.2, 1.1, 1.0};

  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    QTextBlockFormat bf = block.blockFormat();
    QTextCursor bc(block);
    bc.select(QTextCursor::BlockUnderCursor);
    const int level = bf.headingLevel();
    if (level > 0) {
      QTextCharFormat cf;
      cf.setFontWeight(QFont::Bold);
      cf.setFontPointSize(style.basePixels * headingScale[std::clamp(level, 1, 6) - 1] * 0.75);
      cf.setForeground(style.onSurface);
      bc.mergeCharFormat(cf);
      bf.setTopMargin(level <= 2 ? 14 : 10);
      bf.setBottomMargin(6);
    } else if (bf.hasProperty(QTextFormat::BlockCodeFence) || bf.nonBreakableLines()) {
      bf.setBackground(style.codeFill);
      bf.setLeftMargin(8);
      bf.setRightMargin(8);
      QTextCharFormat cf;
      cf.setFont(style.mono);
      bc.mergeCharFormat(cf);
    } else if (bf.property(QTextFormat::BlockQuoteLevel).toInt() > 0) {
      bf.setBackground(style.quoteFill);
    } else {
      bf.setLineHeight(160, QTextBlockFormat::ProportionalHeight);
      QTextCharFormat cf;
      cf.setForeground(style.onSurface);
      bc.mergeCharFormat(cf);
    }
    QTextCursor(block).setBlockFormat(bf);
    // Inline code.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      QTextCharFormat f = fragment.charFormat();
      if (f.fontFixedPitch() && !bf.hasProperty(QTextFormat::BlockCodeFence)) {
        QTextCursor fc(doc);
        fc.setPosition(fragment.position());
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
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
      QTextTableFormat tf = table->format();
      tf.setBorder(1);
      tf.setBorderBrush(style.outline);
      tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      tf.setCellPadding(6);
      tf.setCellSpacing(0);
      table->setFormat(tf);
    }
  }
  cursor.endEditBlock();
  return owned;
}

}  // namespace features::document_tools
