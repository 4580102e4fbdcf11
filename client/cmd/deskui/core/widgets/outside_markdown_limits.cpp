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

}  // namespace

std::optional<OutsideMarkdownRefusal> outsideMarkdownRefusal(QStringView markdown) {
  if (markdown.size() > kOutsideMarkdownMaxChars) return OutsideMarkdownRefusal::tooLarge;
  int tableRows = 0;
  int listItems = 0;
  bool fenced = false;
  for (const QStringView line : markdown.split(u'\n')) {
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
    if (quotes + lists > kOutsideMarkdownMaxDepth || indent > kMaxIndent) return OutsideMarkdownRefusal::tooDeep;
    if (rest.startsWith(u"```") || rest.startsWith(u"~~~")) {
      fenced = !fenced;
      continue;
    }
    if (fenced) continue;
    if (rest.contains(u'|') && ++tableRows > kOutsideMarkdownMaxTableRows) return OutsideMarkdownRefusal::tooLarge;
    if (lists > 0 && (listItems += lists) > kOutsideMarkdownMaxListItems) return OutsideMarkdownRefusal::tooLarge;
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
