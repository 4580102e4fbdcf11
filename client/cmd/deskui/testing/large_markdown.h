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

struct LargeMarkdown {
  const char* name;
  std::function<QString()> make;
};

inline QString withEnd(const QString& text) { return text + QStringLiteral("\n\n") + kLargeMarkdownEnd + QLatin1Char('\n'); }

// Past the limits of outside Markdown, each in its own way.
inline const std::vector<LargeMarkdown>& largeMarkdownTexts() {
  static const std::vector<LargeMarkdown> texts = {
      {"2,000-row table", [] { return withEnd(markdownTable(2000)); }},
      {"8,000 list items", [] { return withEnd(markdownList(8000)); }},
      {"2,000 lines quoted 60 deep", [] { return withEnd(markdownQuoted(2000, 60)); }},
      {"5,000-row table", [] { return withEnd(markdownTable(5000)); }},
      {"2 MB text", [] { return withEnd(markdownParagraphs(2'000'000)); }},
      {"199,000 characters of emphasis pairs", [] { return withEnd(markdownEmphasisPairs(199'000)); }},
      {"180,000 characters of nested emphasis", [] { return withEnd(markdownNestedEmphasis(180'000)); }},
      {"2 MB line", [] { return withEnd(markdownSingleLine(2'000'000)); }},
  };
  return texts;
}

// The largest of each kind within the limits.
inline const std::vector<LargeMarkdown>& largestWithinLimits() {
  static const std::vector<LargeMarkdown> texts = {
      {"800-row table", [] { return withEnd(markdownTable(798)); }},  // with its header and delimiter rows
      {"1,500 list items", [] { return withEnd(markdownList(1495)); }},
      {"2,000 lines quoted 24 deep", [] { return withEnd(markdownQuoted(2000, 24)); }},
      {"190,000 characters", [] { return withEnd(markdownParagraphs(190'000)); }},
  };
  return texts;
}

}  // namespace deskui_testing
