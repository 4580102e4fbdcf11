#include "core/widgets/outside_markdown_limits.h"

#include "core/i18n/i18n_providers.h"

#include <algorithm>
#include <vector>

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

// Pipes, dashes, colons and blanks with a dash: what a delimiter row is made of. Its cells: at
// most one more than its pipes.
qsizetype delimiterCells(QStringView rest) {
  qsizetype pipes = 0;
  bool dash = false;
  for (const QChar c : rest) {
    if (c == u'|') {
      ++pipes;
    } else if (c == u'-') {
      dash = true;
    } else if (c != u':' && c != u' ' && c != u'\t') {
      return 0;
    }
  }
  return dash ? pipes + 1 : 0;
}

struct Line final {
  QStringView rest;
  bool blank = false;
};

}  // namespace

// Lines end at "\n", "\r\n" or "\r", as the reader's do. Nesting counts every line, inside code
// too: a line cannot hide from the count by following a line that looks like a fence.
std::optional<OutsideMarkdownRefusal> outsideMarkdownRefusal(QStringView markdown) {
  if (markdown.size() > kOutsideMarkdownMaxChars) return OutsideMarkdownRefusal::tooLarge;
  std::vector<qsizetype> cells;  // per line: the cells its delimiter row could give each line, 0 for none
  std::vector<bool> blank;
  for (qsizetype from = 0; from <= markdown.size();) {
    qsizetype end = from;
    while (end < markdown.size() && markdown[end] != u'\n' && markdown[end] != u'\r') ++end;
    const QStringView line = markdown.mid(from, end - from);
    qsizetype i = 0;
    int indent = 0;
    int depth = 0;
    int markers = 0;
    for (;;) {
      if (i < line.size() && (line[i] == u' ' || line[i] == u'\t' || line[i] == u'>')) {
        if (line[i] == u'>') {
          ++depth;
        } else {
          indent += line[i] == u'\t' ? 4 : 1;
        }
        ++i;
      } else if (const qsizetype marker = listMarkerLength(line.mid(i))) {
        ++markers;  // "- - - item" opens three lists
        i += marker;
      } else {
        break;
      }
    }
    const QStringView rest = line.mid(i);
    // A line of markers alone ("- - -", "* * *") is a rule, not nested lists.
    if (std::all_of(rest.begin(), rest.end(), [](QChar c) { return c == u'-' || c == u'*' || c == u'_' || c.isSpace(); })) {
      markers = std::min(markers, 1);
    }
    if (depth + markers > kOutsideMarkdownMaxDepth || indent > kMaxIndent) return OutsideMarkdownRefusal::tooDeep;
    const bool empty = rest.trimmed().isEmpty();
    blank.push_back(empty);
    cells.push_back(empty ? 0 : delimiterCells(rest));
    if (end >= markdown.size()) break;
    from = end + (markdown[end] == u'\r' && end + 1 < markdown.size() && markdown[end + 1] == u'\n' ? 2 : 1);
  }
  // From the end: the lines from each one up to the next blank line, and the header row above it.
  qint64 total = 0;
  qint64 run = 0;
  for (auto i = blank.size(); i-- > 0;) {
    run = blank[i] ? 0 : run + 1;
    if (cells[i] > 0) total += static_cast<qint64>(cells[i]) * (run + 1);
    if (total > kOutsideMarkdownMaxTableCells) return OutsideMarkdownRefusal::tooLarge;
  }
  return std::nullopt;
}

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
