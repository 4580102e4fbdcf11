#pragma once

// Outside Markdown that held the Qt thread for seconds when read there (the parse grows with the
// square of a table's rows and a list's items, and with the nesting of quotes), for the tests and
// the benchmark of the views that show it. Each text ends with kLargeMarkdownEnd, so that a view
// shows it whole when it shows that line.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace deskui_testing {

inline const QString kLargeMarkdownEnd = QStringLiteral("The end of the text.");

inline QString markdownTable(int rows) {
  QString text = QStringLiteral("| name | value | note |\n|---|---:|---|\n");
  for (int i = 0; i < rows; ++i) text += QStringLiteral("| row %1 | **%2** | the loader keeps `v%1` mapped |\n").arg(i).arg(i * 7);
  return text;
}

inline QString markdownList(int items) {
  QString text;
  for (int i = 0; i < items; ++i) text += QStringLiteral("- item %1 keeps *its* place\n").arg(i);
  return text;
}

// Items numbered from one, each of text.
inline QString markdownNumberedList(int items, const QString& text) {
  QString out;
  for (int i = 1; i <= items; ++i) out += QStringLiteral("%1. ").arg(i) + text + QLatin1Char('\n');
  return out;
}

inline QString markdownQuoted(int lines, int depth) {
  const QString marks = QStringLiteral("> ").repeated(depth);
  QString text;
  for (int i = 0; i < lines; ++i) text += marks + QStringLiteral("line %1 of the quote\n").arg(i);
  return text;
}

inline QString markdownParagraphs(qsizetype chars) {
  QString text;
  for (int i = 0; text.size() < chars; ++i) {
    text += QStringLiteral("Paragraph %1 says **something** about [the loader](https://example.com/%1) and more.\n\n").arg(i);
  }
  return text;
}

// One paragraph of emphasis pairs ("*em* word "): Qt's reader takes time that grows with the square
// of a paragraph's inline spans.
inline QString markdownEmphasisPairs(qsizetype chars) { return QStringLiteral("*em* word ").repeated(chars / 10); }

// Emphasis nested as deep as the text is long: "*_*_ … x … _*_*".
inline QString markdownNestedEmphasis(qsizetype chars) {
  const auto pairs = chars / 4;
  return QStringLiteral("*_").repeated(pairs) + QLatin1Char('x') + QStringLiteral("_*").repeated(pairs);
}

// A single line without a break, as a minified JSON file is.
inline QString markdownSingleLine(qsizetype chars) {
  return QStringLiteral("{\"key\":12345,\"value\":\"abcdefgh\"},").repeated(chars / 33);
}

// Paragraphs of emphasis pairs, each of about chars characters.
inline QString markdownEmphasisParagraphs(int paragraphs, qsizetype chars) {
  QString text;
  for (int i = 0; i < paragraphs; ++i) text += markdownEmphasisPairs(chars) + QStringLiteral("\n\n");
  return text;
}

// Emphasis pairs of four characters ("*a* ") after a first line that only looks like a code fence
// opening: one whose info string holds a backtick (text to CommonMark), one indented four spaces (an
// indented code block), one ended by a lone carriage return.
inline QString markdownAfterFakeFence(const QString& fence, int pairs) {
  return fence + QStringLiteral("*a* ").repeated(pairs);
}

// A table of rows with cells each holding marks emphasis marks ("*a* *a* ...").
inline QString markdownMarkedTable(int rows, int cells, int marks) {
  QStringList cell;
  for (int i = 0; i < marks / 2; ++i) cell.append(QStringLiteral("*a*"));
  const QString one = cell.join(QLatin1Char(' '));
  QString row = QStringLiteral("|");
  QString head = QStringLiteral("|");
  QString rule = QStringLiteral("|");
  for (int c = 0; c < cells; ++c) {
    row += QLatin1Char(' ') + one + QStringLiteral(" |");
    head += QStringLiteral(" h%1 |").arg(c);
    rule += QStringLiteral("---|");
  }
  return head + QLatin1Char('\n') + rule + QLatin1Char('\n') + (row + QLatin1Char('\n')).repeated(rows);
}

// Paragraphs of a bare autolink repeated ("a@b.c ", "http://a.b ", "www.a.b "), each just short of
// chars characters.
inline QString markdownBareLinkParagraphs(const QString& link, int paragraphs, qsizetype chars) {
  return (link.repeated(chars / link.size()) + QStringLiteral("\n\n")).repeated(paragraphs);
}

// The shapes that take CommonMark readers to quadratic time when they are not linear: nested and
// unmatched emphasis, unmatched and nested brackets, backtick runs, unclosed links, link
// reference definitions, tables, autolinks. Each is about chars characters.
inline std::vector<std::pair<const char*, QString>> markdownPathologicalTexts(qsizetype chars) {
  const auto times = [chars](const QString& unit) { return static_cast<int>(chars / unit.size()); };
  std::vector<std::pair<const char*, QString>> out;
  const int nested = times(QStringLiteral("*a **a  a** a*"));
  out.emplace_back("nested_strong", QStringLiteral("*a **a ").repeated(nested) + QLatin1Char('b') +
                                        QStringLiteral(" a** a*").repeated(nested));
  out.emplace_back("emph_closers", QStringLiteral("a_ ").repeated(times(QStringLiteral("a_ "))));
  out.emplace_back("emph_openers", QStringLiteral("_a ").repeated(times(QStringLiteral("_a "))));
  out.emplace_back("emph_mismatch", QStringLiteral("*a_ ").repeated(times(QStringLiteral("*a_ "))));
  out.emplace_back("emph_of_three", QStringLiteral("a**b") + QStringLiteral("c* ").repeated(times(QStringLiteral("c* "))));
  out.emplace_back("link_closers", QStringLiteral("a]").repeated(times(QStringLiteral("a]"))));
  out.emplace_back("link_openers", QStringLiteral("[a").repeated(times(QStringLiteral("[a"))));
  out.emplace_back("link_emph", QStringLiteral("[ a_").repeated(times(QStringLiteral("[ a_"))));
  out.emplace_back("bracket_paren", QStringLiteral("[ (](").repeated(times(QStringLiteral("[ (]("))));
  out.emplace_back("image_brackets", QStringLiteral("![[]()").repeated(times(QStringLiteral("![[]()"))));
  const int brackets = static_cast<int>(chars / 2);
  out.emplace_back("nested_brackets", QString(brackets, QLatin1Char('[')) + QLatin1Char('a') + QString(brackets, QLatin1Char(']')));
  out.emplace_back("unclosed_link_a", QStringLiteral("[a](<b").repeated(times(QStringLiteral("[a](<b"))));
  out.emplace_back("unclosed_link_b", QStringLiteral("[a](b").repeated(times(QStringLiteral("[a](b"))));
  QString backticks;
  for (int i = 1; backticks.size() < chars; ++i) backticks += QLatin1Char('e') + QString(i, QLatin1Char('`'));
  out.emplace_back("backtick_runs", backticks);
  out.emplace_back("backtick_lone", QStringLiteral("`a ").repeated(times(QStringLiteral("`a "))));
  QString definitions;
  for (int i = 0; definitions.size() < chars / 2; ++i) definitions += QStringLiteral("[l%1]: u\n").arg(i);
  QString uses;
  for (int i = 0; uses.size() < chars / 2; ++i) uses += QStringLiteral("[l%1] [x%1] ").arg(i);
  out.emplace_back("link_definitions", definitions + QLatin1Char('\n') + uses);
  out.emplace_back("link_label_long", (QStringLiteral("[") + QString(999, QLatin1Char('a')) + QStringLiteral("]: u\n")).repeated(times(QString(1005, QLatin1Char('a')))) + QStringLiteral("[a]"));
  QString nestedList;
  for (int i = 0; nestedList.size() < chars; ++i) nestedList += QString(2 * i, QLatin1Char(' ')) + QStringLiteral("* a\n");
  out.emplace_back("nested_lists", nestedList);
  out.emplace_back("nested_quotes", QStringLiteral("> ").repeated(times(QStringLiteral("> "))) + QLatin1Char('a'));
  out.emplace_back("table_rows_empty", QStringLiteral("a|b\n-|-\n") + QStringLiteral("|\n").repeated(times(QStringLiteral("|\n"))));
  const int columns = static_cast<int>(chars / 8);
  out.emplace_back("table_wide", QStringLiteral("|a").repeated(columns) + QStringLiteral("|\n") + QStringLiteral("|-").repeated(columns) +
                                     QStringLiteral("|\n") + QStringLiteral("|b\n").repeated(columns));
  out.emplace_back("table_pipes", QStringLiteral("a|b\n-|-\n") + QStringLiteral("\\|").repeated(times(QStringLiteral("\\|"))));
  out.emplace_back("autolink_www_dots", QStringLiteral("www.") + QStringLiteral("a.").repeated(times(QStringLiteral("a."))));
  out.emplace_back("autolink_at_runs", QStringLiteral("a@").repeated(times(QStringLiteral("a@"))));
  out.emplace_back("autolink_colons", QStringLiteral("http:").repeated(times(QStringLiteral("http:"))));
  out.emplace_back("autolink_underscores", QStringLiteral("www.a_").repeated(times(QStringLiteral("www.a_"))));
  out.emplace_back("angle_unclosed", QStringLiteral("<a").repeated(times(QStringLiteral("<a"))));
  out.emplace_back("entities", QStringLiteral("&#").repeated(times(QStringLiteral("&#"))));
  out.emplace_back("strike_runs", QStringLiteral("~a ").repeated(times(QStringLiteral("~a "))));
  return out;
}

// A table of `columns` under a one-word first line (so that no splitter takes its header for a
// table's), whose delimiter row ends in delimiterEnd (a vertical tab, a form feed) and is followed by
// afterDelimiter (an NBSP or vertical-tab line), then rows of one short cell: cmark-gfm pads every
// row to the header's width, so a few kilobytes become hundreds of thousands of cells.
inline QString markdownPaddedTable(int columns, int rows, const QString& delimiterEnd, const QString& afterDelimiter = {}) {
  QStringList header;
  QStringList rule;
  for (int c = 0; c < columns; ++c) {
    header.append(QStringLiteral("a"));
    rule.append(QStringLiteral("-"));
  }
  return QStringLiteral("word\n") + header.join(QLatin1Char('|')) + QLatin1Char('\n') + rule.join(QLatin1Char('|')) + delimiterEnd +
         QLatin1Char('\n') + afterDelimiter + QStringLiteral("a\n").repeated(rows);
}

// "a\n-|-\v\n" repeated to about chars characters, in one run of lines: a shape whose parse grows
// with the square of the run.
inline QString markdownDelimiterRun(qsizetype chars) {
  const QString unit = QStringLiteral("a\n-|-\v\n");
  return unit.repeated(static_cast<int>(chars / unit.size()));
}

struct LargeMarkdown {
  const char* name;
  std::function<QString()> make;
};

inline QString withEnd(const QString& text) { return text + QStringLiteral("\n\n") + kLargeMarkdownEnd + QLatin1Char('\n'); }

// Past the limits of outside Markdown, each in its own way.
inline const std::vector<LargeMarkdown>& largeMarkdownTexts() {
  static const std::vector<LargeMarkdown> texts = {
      {"8,000 list items", [] { return withEnd(markdownList(8000)); }},
      {"2,000 lines quoted 60 deep", [] { return withEnd(markdownQuoted(2000, 60)); }},
      {"5,000-row table", [] { return withEnd(markdownTable(5000)); }},
      {"table of 1,000 columns", [] { return withEnd(markdownMarkedTable(60, 1000, 0)); }},
      {"2 MB text", [] { return withEnd(markdownParagraphs(2'000'000)); }},
      {"2 MB line", [] { return withEnd(markdownSingleLine(2'000'000)); }},
  };
  return texts;
}

// The largest of each kind within the limits, and the shapes that held other readers for seconds.
inline const std::vector<LargeMarkdown>& largestWithinLimits() {
  static const std::vector<LargeMarkdown> texts = {
      {"2,000-row table", [] { return withEnd(markdownTable(2000)); }},
      {"1,500 list items", [] { return withEnd(markdownList(1495)); }},
      {"2,000 lines quoted 24 deep", [] { return withEnd(markdownQuoted(2000, 24)); }},
      {"190,000 characters", [] { return withEnd(markdownParagraphs(190'000)); }},
      {"199,000 characters of emphasis pairs", [] { return withEnd(markdownEmphasisPairs(199'000)); }},
      {"180,000 characters of nested emphasis", [] { return withEnd(markdownNestedEmphasis(180'000)); }},
      {"45,000 emphasis pairs after a fence with a backtick", [] { return withEnd(markdownAfterFakeFence(QStringLiteral("```a`\n"), 45'000)); }},
      {"797 rows of marked cells", [] { return withEnd(markdownMarkedTable(797, 4, 30)); }},
      {"nine paragraphs of bare e-mail links", [] { return withEnd(markdownBareLinkParagraphs(QStringLiteral("a@b.c "), 9, 19'990)); }},
  };
  return texts;
}

}  // namespace deskui_testing
