#include "core/widgets/outside_markdown_limits.h"

#include "core/i18n/i18n_providers.h"

#include <algorithm>

namespace core::widgets {

namespace {

// Past this many columns of indent the layout of nested blocks costs as much as deep nesting.
constexpr int kMaxIndent = 96;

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

// The inline marks of one line, weighted by what each costs the reader: a code span's backtick and
// an autolink's "<" twice the rest. An underscore inside a word opens nothing.
qsizetype inlineMarksOf(QStringView line) {
  qsizetype marks = 0;
  for (qsizetype i = 0; i < line.size(); ++i) {
    switch (line[i].unicode()) {
      case u'*':
      case u'~':
      case u'[':
      case u']':
      case u'\\':
      case u'&':
        ++marks;
        break;
      case u'`':
      case u'<':
        marks += 2;
        break;
      case u'_':
        if (i == 0 || i + 1 == line.size() || !line[i - 1].isLetterOrNumber() || !line[i + 1].isLetterOrNumber()) ++marks;
        break;
      default:
        break;
    }
  }
  return marks;
}

// "#" to "######", then a space or the line's end: a heading, which ends a paragraph.
bool isHeading(QStringView rest) {
  qsizetype hashes = 0;
  while (hashes < rest.size() && rest[hashes] == u'#') ++hashes;
  return hashes >= 1 && hashes <= 6 && (hashes == rest.size() || rest[hashes] == u' ' || rest[hashes] == u'\t');
}

// A table's delimiter row: pipes, dashes, colons and blanks, with a pipe and a dash.
bool isDelimiterRow(QStringView rest) {
  return rest.contains(u'|') && rest.contains(u'-') &&
         std::all_of(rest.begin(), rest.end(), [](QChar c) { return c == u'|' || c == u'-' || c == u':' || c == u' ' || c == u'\t'; });
}

// A walk over the text's lines that knows where each paragraph ends: at a blank line, and where a
// line surely starts a block of its own (a heading, a table row after the delimiter row, a list
// item that may interrupt a paragraph). Where that is not sure the lines count as one paragraph,
// so that a text cannot pass as many small paragraphs what Qt reads as one.
struct ParagraphWalk final {
  qsizetype marks = 0;
  qsizetype chars = 0;
  qint64 cost = 0;
  bool inTable = false;
  bool inList = false;
  void end() {
    cost += static_cast<qint64>(marks) * marks;
    marks = 0;
    chars = 0;
  }
  // One line of the text, its quotes, indent and list markers taken off (rest); lists: the markers
  // opened on it; interrupts: its first marker may start a list within a paragraph (a bullet, "1.").
  void add(QStringView rest, int indent, int lists, bool interrupts) {
    if (rest.trimmed().isEmpty()) {
      end();
      inTable = inList = false;
      return;
    }
    const bool delimiter = isDelimiterRow(rest);
    const bool own = isHeading(rest) || delimiter || (inTable && rest.contains(u'|'));
    // Any marker starts a list at a paragraph's start; within one, only one that may interrupt it.
    const bool item = lists > 0 && (interrupts || inList || chars == 0);
    if (item || own) end();
    marks += inlineMarksOf(rest);
    chars += rest.size() + 1;
    paragraphMarks = std::max(paragraphMarks, marks);
    paragraphChars = std::max(paragraphChars, chars);
    if (own) end();
    inTable = delimiter || (inTable && rest.contains(u'|'));
    inList = item || (inList && indent >= 2);
  }
  [[nodiscard]] qint64 total() const { return cost + static_cast<qint64>(marks) * marks; }
  // The most of one paragraph so far.
  qsizetype paragraphMarks = 0;
  qsizetype paragraphChars = 0;
};

struct Scan final {
  std::optional<OutsideMarkdownRefusal> refusal;
  qint64 inlineCost = 0;
};

// The one walk over the lines: with refuse, it ends at the first limit passed.
Scan scanOutsideMarkdown(QStringView markdown, bool refuse) {
  Scan out;
  const auto refused = [&out](OutsideMarkdownRefusal why) {
    out.refusal = why;
    return out;
  };
  if (refuse && markdown.size() > kOutsideMarkdownMaxChars) return refused(OutsideMarkdownRefusal::tooLarge);
  int tableRows = 0;
  int listItems = 0;
  bool fenced = false;
  ParagraphWalk walk;
  for (const QStringView line : markdown.split(u'\n')) {
    qsizetype i = 0;
    int indent = 0;
    int quotes = 0;
    int lists = 0;
    bool interrupts = false;
    for (;;) {
      if (i < line.size() && (line[i] == u' ' || line[i] == u'\t' || line[i] == u'>')) {
        if (line[i] == u'>') {
          ++quotes;
        } else {
          indent += line[i] == u'\t' ? 4 : 1;
        }
        ++i;
      } else if (const qsizetype marker = fenced ? 0 : listMarkerLength(line.mid(i))) {
        if (lists == 0) interrupts = !line[i].isDigit() || line.mid(i, marker).startsWith(u"1.") || line.mid(i, marker).startsWith(u"1)");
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
    if (refuse && (quotes + lists > kOutsideMarkdownMaxDepth || indent > kMaxIndent)) return refused(OutsideMarkdownRefusal::tooDeep);
    if (rest.startsWith(u"```") || rest.startsWith(u"~~~")) {
      fenced = !fenced;
      walk.end();
      continue;
    }
    if (fenced) continue;
    walk.add(rest, indent, lists, interrupts);
    if (!refuse) continue;
    if (rest.contains(u'|') && ++tableRows > kOutsideMarkdownMaxTableRows) return refused(OutsideMarkdownRefusal::tooLarge);
    if (lists > 0 && (listItems += lists) > kOutsideMarkdownMaxListItems) return refused(OutsideMarkdownRefusal::tooLarge);
    if (walk.paragraphMarks > kOutsideMarkdownMaxInlineMarks || walk.paragraphChars > kOutsideMarkdownMaxParagraphChars ||
        walk.total() > kOutsideMarkdownMaxInlineCost) {
      return refused(OutsideMarkdownRefusal::tooLarge);
    }
  }
  out.inlineCost = walk.total();
  return out;
}

}  // namespace

std::optional<OutsideMarkdownRefusal> outsideMarkdownRefusal(QStringView markdown) {
  return scanOutsideMarkdown(markdown, true).refusal;
}

qint64 outsideMarkdownInlineCost(QStringView markdown) { return scanOutsideMarkdown(markdown, false).inlineCost; }

QString outsideMarkdownRefusalLine(const QWidget* context, OutsideMarkdownRefusal refusal) {
  if (refusal == OutsideMarkdownRefusal::tooDeep) {
    return core::i18n::tr(context, QStringLiteral("outside_markdown.too_deep"),
                          QStringLiteral("这段内容的引用或列表嵌套超过 {depth} 层，无法按 Markdown 排版，以下按纯文本显示。"),
                          {{QStringLiteral("depth"), QString::number(kOutsideMarkdownMaxDepth)}});
  }
  return core::i18n::tr(context, QStringLiteral("outside_markdown.too_large"),
                        QStringLiteral("这段内容太大，无法及时按 Markdown 排版，以下按纯文本显示。"));
}

}  // namespace core::widgets
