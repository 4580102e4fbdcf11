#include "core/widgets/outside_markdown_limits.h"

#include "core/i18n/i18n_providers.h"

#include <algorithm>
#include <optional>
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

qsizetype utf8Length(QStringView text) {
  qsizetype bytes = 0;
  for (const QChar c : text) bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
  return bytes;
}

// Blank as the reader sees it: spaces and tabs only.
bool isBlankLine(QStringView line) {
  return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

qsizetype runOf(QStringView line, qsizetype from, QChar mark) {
  qsizetype end = from;
  while (end < line.size() && line[end] == mark) ++end;
  return end - from;
}

struct Fence final {
  QChar mark;
  qsizetype length = 0;
};

// A fence that opens at the very start of its line: three or more backticks with none after them,
// or three or more tildes.
std::optional<Fence> openingFenceAtLineStart(QStringView line) {
  if (line.isEmpty() || (line[0] != u'`' && line[0] != u'~')) return std::nullopt;
  const qsizetype run = runOf(line, 0, line[0]);
  if (run < 3 || (line[0] == u'`' && line.mid(run).contains(u'`'))) return std::nullopt;
  return Fence{line[0], run};
}

// The line that closes fence: up to three spaces, at least as many of its marks, then blanks.
bool closesFence(QStringView line, const Fence& fence) {
  qsizetype i = 0;
  while (i < line.size() && i < 3 && line[i] == u' ') ++i;
  const qsizetype run = runOf(line, i, fence.mark);
  return run >= fence.length && isBlankLine(line.mid(i + run));
}

// Three of the fence's marks after any indent: a line that some reading could take for its end.
bool looksLikeFenceEnd(QStringView line, const Fence& fence) {
  qsizetype i = 0;
  while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
  return runOf(line, i, fence.mark) >= 3;
}

// Could open a fence or an HTML block of its own inside another block: after any run of what
// indents, quotes and list markers are made of, it starts with three backticks or tildes or "<".
bool mayOpenInnerBlock(QStringView line) {
  qsizetype i = 0;
  while (i < line.size() && QStringView(u" \t>-+*.)0123456789").contains(line[i])) ++i;
  const QStringView rest = line.mid(i);
  return rest.startsWith(u"```") || rest.startsWith(u"~~~") || rest.startsWith(u'<');
}

// The runs of lines whose inlines the reader may parse, between blank lines, and their squares
// summed. A fenced code block counts for nothing while it is sure to be one: it opens at the very
// start of a line, and no line before could have opened a fence or an HTML block inside another
// block (there a line at the start could be code or HTML, or close a fence the scan never saw).
// From the first line that could, or a line in a sure fence that some reading could take for its
// end, every line counts, code too.
class InlineRuns final {
 public:
  // False for a line of sure code.
  bool add(QStringView line, qsizetype bytes) {
    if (fence_) {
      if (closesFence(line, *fence_)) {
        fence_.reset();
        return false;
      }
      if (!looksLikeFenceEnd(line, *fence_)) return false;
      fence_.reset();
      sure_ = false;
    }
    if (sure_) {
      if ((fence_ = openingFenceAtLineStart(line))) {
        endRun();
        return false;
      }
      if (mayOpenInnerBlock(line)) sure_ = false;
    }
    if (isBlankLine(line)) {
      endRun();
    } else {
      run_ += bytes;
    }
    return true;
  }

  [[nodiscard]] bool pastBound() const {
    constexpr qint64 bound = kOutsideMarkdownMaxRunBytes * kOutsideMarkdownMaxRunBytes;
    return squares_ > bound || run_ * run_ > bound - squares_;
  }

 private:
  void endRun() {
    squares_ += run_ * run_;
    run_ = 0;
  }

  bool sure_ = true;
  std::optional<Fence> fence_;
  qint64 run_ = 0;
  qint64 squares_ = 0;
};

// Each line with the bytes of its text and line break, until visit answers false. Lines end at "\n",
// "\r\n" or "\r", as the reader's do, and a byte order mark at the start is no text, as the reader
// skips it.
template <class F>
void forEachLine(QStringView markdown, F visit) {
  for (qsizetype from = markdown.startsWith(QChar(0xFEFF)) ? 1 : 0; from <= markdown.size();) {
    qsizetype end = from;
    while (end < markdown.size() && markdown[end] != u'\n' && markdown[end] != u'\r') ++end;
    const qsizetype next =
        end + (end < markdown.size() && markdown[end] == u'\r' && end + 1 < markdown.size() && markdown[end + 1] == u'\n' ? 2 : 1);
    const QStringView line = markdown.mid(from, end - from);
    if (!visit(line, utf8Length(line) + std::min(next, markdown.size()) - end) || end >= markdown.size()) return;
    from = next;
  }
}

}  // namespace

// Nesting counts every line, inside code too: a line cannot hide from the count by following a line
// that looks like a fence.
std::optional<OutsideMarkdownRefusal> outsideMarkdownRefusal(QStringView markdown) {
  if (markdown.size() > kOutsideMarkdownMaxChars) return OutsideMarkdownRefusal::tooLarge;
  std::vector<qsizetype> cells;  // per line: the cells its delimiter row could give each line, 0 for none
  std::vector<bool> blank;
  InlineRuns runs;
  bool deep = false;
  forEachLine(markdown, [&](QStringView line, qsizetype bytes) {
    runs.add(line, bytes);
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
    if (depth + markers > kOutsideMarkdownMaxDepth || indent > kMaxIndent) {
      deep = true;
      return false;
    }
    const bool empty = rest.trimmed().isEmpty();
    blank.push_back(empty);
    cells.push_back(empty ? 0 : delimiterCells(rest));
    return true;
  });
  if (deep) return OutsideMarkdownRefusal::tooDeep;
  if (runs.pastBound()) return OutsideMarkdownRefusal::tooLarge;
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

namespace detail {

std::vector<int> outsideMarkdownSureCodeLines(QStringView markdown) {
  std::vector<int> out;
  InlineRuns runs;
  int number = 0;
  forEachLine(markdown, [&](QStringView line, qsizetype bytes) {
    ++number;
    if (!runs.add(line, bytes)) out.push_back(number);
    return true;
  });
  return out;
}

}  // namespace detail

QString outsideMarkdownRefusalLine(const QWidget* context, OutsideMarkdownRefusal refusal) {
  if (refusal == OutsideMarkdownRefusal::unreadable) {
    return core::i18n::tr(context, QStringLiteral("outside_markdown.unreadable"),
                          QStringLiteral("这段内容无法按 Markdown 读取，以下按纯文本显示。"));
  }
  if (refusal == OutsideMarkdownRefusal::busy) {
    return core::i18n::tr(context, QStringLiteral("outside_markdown.readers_busy"),
                          QStringLiteral("等待读取的内容过多，这段内容未能按 Markdown 排版，以下按纯文本显示。"));
  }
  if (refusal == OutsideMarkdownRefusal::tooDeep) {
    return core::i18n::tr(context, QStringLiteral("outside_markdown.too_deep"),
                          QStringLiteral("这段内容的引用或列表嵌套超过 {depth} 层，无法按 Markdown 排版，以下按纯文本显示。"),
                          {{QStringLiteral("depth"), QString::number(kOutsideMarkdownMaxDepth)}});
  }
  return core::i18n::tr(context, QStringLiteral("outside_markdown.too_large"),
                        QStringLiteral("这段内容太大，无法及时按 Markdown 排版，以下按纯文本显示。"));
}

}  // namespace core::widgets
