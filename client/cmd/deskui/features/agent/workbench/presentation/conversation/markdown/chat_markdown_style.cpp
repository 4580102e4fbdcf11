/*
 * Derives a set of colours and fonts from the theme, then lays it over a document that already
 * holds parsed Markdown. The styling reads the block and character properties left by the parser
 * to tell headings, code, quotes and links apart, so it has to run after parsing. It rewrites each
 * block first, then gives tables their borders and bold first row, and last tints horizontal
 * rules. Nothing is kept between calls: the style sheet carries all the state, and the text itself
 * is not changed.
 */
#include "features/agent/workbench/presentation/conversation/markdown/chat_markdown_style.h"

#include "core/theme/app_style.h"
#include "core/theme/visual_tokens.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <vector>

namespace features::agent::conversation {

using core::theme::toQColor;
using core::theme::withOpacity;

// The order is a preference: Qt takes the first family it can find, with the generic name as the
// last resort.
QStringList chatMonospaceFamilies() {
  return {QStringLiteral("Menlo"), QStringLiteral("Consolas"), QStringLiteral("DejaVu Sans Mono"),
          QStringLiteral("Courier New"), QStringLiteral("monospace")};
}

ChatMarkdownStyleSheet buildChatMarkdownStyleSheet(const core::theme::ThemeData& theme, bool isUser, double textScale) {
  const auto& s = theme.scheme;
  const auto& t = theme.typography;
  ChatMarkdownStyleSheet style;
  style.text = toQColor(isUser ? s.onPrimary : s.onSurface);
  // In a user bubble the softer tones are the text colour at low opacity (0.15 behind code, 0.30
  // for rules), so they follow the theme's onPrimary.
  style.codeBackground = toQColor(isUser ? withOpacity(s.onPrimary, 0.15) : s.surfaceContainerHighest);
  style.rule = toQColor(isUser ? withOpacity(s.onPrimary, 0.30) : s.outlineVariant);
  style.quoteAccent = toQColor(isUser ? s.onPrimary : s.primary);
  style.link = toQColor(isUser ? s.inversePrimary : s.primary);
  const auto font = [&](const core::theme::TextStyle& ts, int weight = 0) {
    QFont f = core::theme::fontFor(theme, ts, textScale);
    // Weight 0 means the theme's own weight stays; only h5 and h6 pass 700, as they borrow body
    // text styles.
    if (weight) f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
  };
  style.paragraph = font(t.bodyMedium);
  style.h1 = font(t.headlineSmall);
  style.h2 = font(t.titleLarge);
  style.h3 = font(t.titleMedium);
  style.h4 = font(t.titleSmall);
  style.h5 = font(t.bodyLarge, 700);
  style.h6 = font(t.bodyMedium, 700);
  style.code = font(t.bodySmall);
  // Swaps only the families, so code keeps the size that bodySmall and textScale gave it.
  style.code.setFamilies(chatMonospaceFamilies());
  style.code.setStyleHint(QFont::Monospace);
  return style;
}

namespace {

// Any level outside 1 to 5 gets h6. The result refers into the style, which must outlive its use.
const QFont& headingFont(const ChatMarkdownStyleSheet& style, int level) {
  switch (level) {
    case 1: return style.h1;
    case 2: return style.h2;
    case 3: return style.h3;
    case 4: return style.h4;
    case 5: return style.h5;
    default: return style.h6;
  }
}

// One mark is enough. The fixed-pitch test looks at the block's own character format, not its
// fragments, so a paragraph is not judged by the inline code in it.
bool isCodeBlock(const QTextBlock& block) {
  const QTextBlockFormat f = block.blockFormat();
  return f.hasProperty(QTextFormat::BlockCodeFence) || f.hasProperty(QTextFormat::BlockCodeLanguage) ||
         block.charFormat().fontFixedPitch();
}

}  // namespace

void applyChatMarkdownStyle(QTextDocument& document, const ChatMarkdownStyleSheet& style) {
  document.setDefaultFont(style.paragraph);
  document.setDocumentMargin(0);
  QTextCursor cursor(&document);
  // Groups every change below, including those made through other cursors, into one edit, so the
  // layout is told once at the end. It must be paired with endEditBlock.
  cursor.beginEditBlock();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    // Edits a copy of the existing format, so properties not touched here, such as heading and
    // quote levels, survive when it is written back.
    QTextBlockFormat bf = block.blockFormat();
    const int heading = bf.headingLevel();
    const bool code = isCodeBlock(block);
    const int quote = bf.property(QTextFormat::BlockQuoteLevel).toInt();
    QTextCharFormat base;
    base.setForeground(style.text);
    if (heading > 0) {
      base.setFont(headingFont(style, heading), QTextCharFormat::FontPropertiesSpecifiedOnly);
    } else if (code) {
      base.setFont(style.code, QTextCharFormat::FontPropertiesSpecifiedOnly);
      bf.setBackground(style.codeBackground);
      bf.setLeftMargin(12);
      bf.setRightMargin(12);
    } else {
      base.setFont(style.paragraph, QTextCharFormat::FontPropertiesSpecifiedOnly);
      // Proportional height is a percentage: the default 1.6 becomes 160.
      bf.setLineHeight(style.lineHeight * 100, QTextBlockFormat::ProportionalHeight);
    }
    if (quote > 0) {
      QColor quoted = style.text;
      quoted.setAlphaF(0.85);
      base.setForeground(quoted);
      base.setFontItalic(true);
      // Replaces the left margin of 12 that code sets: code in a second-level quote gets 24 on the
      // left and keeps 12 on the right.
      bf.setLeftMargin(12 * quote);
    }
    QTextCursor bc(block);
    bc.setBlockFormat(bf);
    // Fragment by fragment, so inline code, links and emphasis keep their own marks. The spans are
    // taken first: setting a format merges and splits fragments, which ends any walk over them.
    struct Span {
      int position;
      int length;
      QTextCharFormat format;
    };
    std::vector<Span> spans;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.isValid()) spans.push_back({fragment.position(), fragment.length(), fragment.charFormat()});
    }
    for (const Span& span : spans) {
      const QTextCharFormat& cf = span.format;
      // An image keeps its own format: a plain one would drop the picture.
      if (cf.isImageFormat()) continue;
      // setCharFormat below replaces the whole format, so whatever a span must keep is copied onto
      // the block's base here.
      QTextCharFormat merged = base;
      if (cf.fontWeight() > QFont::Normal) merged.setFontWeight(cf.fontWeight());
      if (cf.fontItalic()) merged.setFontItalic(true);
      if (cf.fontStrikeOut()) merged.setFontStrikeOut(true);
      // Inside a code block the base font and block background already do this.
      if (!code && cf.fontFixedPitch()) {
        merged.setFont(style.code, QTextCharFormat::FontPropertiesSpecifiedOnly);
        merged.setBackground(style.codeBackground);
      }
      if (cf.isAnchor()) {
        merged.setAnchor(true);
        merged.setAnchorHref(cf.anchorHref());
        // Set after the base colour, so a link in a quote shows the link colour and not the faded
        // text.
        merged.setForeground(style.link);
        merged.setFontUnderline(true);
      }
      QTextCursor fc(&document);
      // Positions stay valid across spans because only formats change: a span at 10 of length 5
      // selects 10 to 15.
      fc.setPosition(span.position);
      fc.setPosition(span.position + span.length, QTextCursor::KeepAnchor);
      fc.setCharFormat(merged);
    }
  }
  // Tables and rules take the rule colour.
  for (QTextFrame* frame : document.rootFrame()->childFrames()) {
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
      QTextTableFormat tf = table->format();
      tf.setBorderBrush(style.rule);
      tf.setBorder(0.5);
      tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
      tf.setCellPadding(4);
      table->setFormat(tf);
      for (int c = 0; c < table->columns(); ++c) {
        QTextTableCell cell = table->cellAt(0, c);
        QTextCursor hc = cell.firstCursorPosition();
        hc.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // Merging adds only the weight, so colours and links set above remain in the header cells.
        hc.mergeCharFormat(bold);
      }
    }
  }
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    QTextBlockFormat bf = block.blockFormat();
    if (bf.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
      // Qt draws a horizontal rule in its block's background colour, so the brush tints the line.
      bf.setProperty(QTextFormat::BackgroundBrush, QBrush(style.rule));
      QTextCursor(block).setBlockFormat(bf);
    }
  }
  cursor.endEditBlock();
}

}  // namespace features::agent::conversation
