/*
 * Checks the scan's idea of sure code against cmark-gfm itself. Random texts are put together from
 * awkward lines and line breaks, the library parses each one, and the lines of its code blocks are
 * compared with what outsideMarkdownSureCodeLines() answers. The check runs one way: a line the
 * scan calls sure code must be code to the reader, while code the scan does not claim passes.
 */
#include "core/widgets/outside_markdown_limits.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include <random>
#include <utility>
#include <vector>

namespace core::widgets {
namespace {

// The lines of the reader's code blocks, by its own source positions, and its last line.
std::vector<std::pair<int, int>> codeBlockLines(const QString& markdown, int& lastLine) {
  // The static initializer runs once, on the first call. It has to come before
  // cmark_find_syntax_extension(), which looks names up among the registered extensions.
  static const bool registered = [] {
    cmark_gfm_core_extensions_ensure_registered();
    return true;
  }();
  (void)registered;
  const QByteArray utf8 = markdown.toUtf8();
  cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_SOURCEPOS);
  for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
    cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
  }
  cmark_parser_feed(parser, utf8.constData(), static_cast<size_t>(utf8.size()));
  cmark_node* root = cmark_parser_finish(parser);
  lastLine = cmark_node_get_end_line(root);
  std::vector<std::pair<int, int>> out;
  cmark_iter* iter = cmark_iter_new(root);
  for (cmark_event_type event; (event = cmark_iter_next(iter)) != CMARK_EVENT_DONE;) {
    cmark_node* node = cmark_iter_get_node(iter);
    // A code block is a leaf, for which cmark gives an enter event and no exit event, so each is
    // listed once. Both line numbers count from 1 and the end line is inclusive.
    if (event == CMARK_EVENT_ENTER && cmark_node_get_type(node) == CMARK_NODE_CODE_BLOCK) {
      out.emplace_back(cmark_node_get_start_line(node), cmark_node_get_end_line(node));
    }
  }
  cmark_iter_free(iter);
  cmark_node_free(root);
  cmark_parser_free(parser);
  return out;
}

// Every line the bound on runs counts for nothing is code to the reader, in texts drawn from lines
// that open, close or only look like fences at every indent and in every container, HTML, tables,
// lists and quotes, with every line break and a byte order mark.
TEST(OutsideMarkdownLimits, SureCodeIsCodeToTheReader) {
  const QStringList lines = {
      QStringLiteral("```"),     QStringLiteral("````"),    QStringLiteral("~~~"),       QStringLiteral("~~~~"),
      QStringLiteral("```a`"),   QStringLiteral("``` info"), QStringLiteral("    ```"),  QStringLiteral("  ```"),
      QStringLiteral("   ```"),  QStringLiteral("\t```"),   QStringLiteral("> ```"),     QStringLiteral(">```"),
      QStringLiteral("- ```"),   QStringLiteral("* ```"),   QStringLiteral("1. ```"),    QStringLiteral("10) ```"),
      QStringLiteral("  - ```"), QStringLiteral("- - ```"), QStringLiteral("```  "),     QStringLiteral("``` ` "),
      QStringLiteral("~~~ `x`"), QStringLiteral("``"),      QStringLiteral("\\```"),     QStringLiteral("\u00a0```"),
      QStringLiteral("- a"),     QStringLiteral("  b"),     QStringLiteral("    c"),     QStringLiteral("> q"),
      QStringLiteral(">"),       QStringLiteral("text"),    QString(),                   QStringLiteral(" "),
      QStringLiteral("<div>"),   QStringLiteral("<!--"),    QStringLiteral("-->"),       QStringLiteral("</div>"),
      QStringLiteral("<pre>"),   QStringLiteral("</pre>"),  QStringLiteral("| a |"),     QStringLiteral("|---|"),
      QStringLiteral("a | b"),   QStringLiteral("---"),     QStringLiteral("***"),       QStringLiteral("# h"),
      QStringLiteral("==="),     QStringLiteral("[a]: b"),  QStringLiteral("1. a"),      QStringLiteral("   ~~~"),
  };
  const QStringList breaks = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};
  int sureLines = 0;
  for (unsigned seed = 0; seed < 20000; ++seed) {
    // Each text has a generator of its own, so the seed in a failure message is enough to build
    // that text again without the ones before it.
    std::mt19937 random(seed);
    const auto pick = [&random](const QStringList& from) {
      return from[static_cast<qsizetype>(random() % static_cast<unsigned>(from.size()))];
    };
    QString text = random() % 20 == 0 ? QString(QChar(0xFEFF)) : QString();
    const int count = 1 + static_cast<int>(random() % 30);
    // Breaks can merge across picks: "\r" and then an empty line with "\n" give "\r\n", one break
    // and not two, which both sides must number alike.
    for (int i = 0; i < count; ++i) text += pick(lines) + pick(breaks);
    int lastLine = 0;
    const std::vector<std::pair<int, int>> code = codeBlockLines(text, lastLine);
    for (const int line : detail::outsideMarkdownSureCodeLines(text)) {
      // Each text ends in a line break, after which the scan still visits an empty line. In a
      // fence left open it counts as sure code, though the reader has no such line.
      if (line > lastLine) continue;  // after the last line break: no line
      ++sureLines;
      const bool inCode = std::any_of(code.begin(), code.end(), [line](const auto& span) {
        return span.first <= line && line <= span.second;
      });
      ASSERT_TRUE(inCode) << "line " << line << " of seed " << seed << ": "
                          << QString(text).replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n\n")).toStdString();
    }
  }
  // Keeps the test from passing on nothing: a scan that never claimed sure code would give the
  // loop above no line to check.
  EXPECT_GT(sureLines, 10000) << "the texts hold sure code";
}

}  // namespace
}  // namespace core::widgets
