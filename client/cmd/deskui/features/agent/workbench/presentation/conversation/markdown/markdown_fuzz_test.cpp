// Readers of what an agent answers, under a bounded fuzz run in every test pass: the Markdown view
// end to end (the reader process's parse, the tree built here, the chat restyle, the pieces of long
// blocks, layout and paint) and the answer sanitiser (batch and growing forms must agree).

#include "features/agent/domain/utils/incremental_sanitizer.h"
#include "features/agent/domain/utils/message_sanitizer.h"
#include "features/agent/workbench/presentation/conversation/markdown/markdown_view.h"
#include "testing/default_theme.h"
#include "testing/fuzz_harness.h"

#include "core/async/event_loop.h"
#include "core/reader/outside_reader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

using corvane_testing::FuzzOptions;

const std::filesystem::path kCorpus(CORVANE_FUZZ_CORPUS_DIR);

TEST(MarkdownFuzz, TheViewReadsStylesAndPaintsAnyText) {
  const auto light = buildChatMarkdownStyleSheet(*deskui_testing::defaultTheme(false), false);
  const auto user = buildChatMarkdownStyleSheet(*deskui_testing::defaultTheme(true), true);
  QImage frame(320, 240, QImage::Format_ARGB32_Premultiplied);
  int round = 0;
  corvane_testing::runFuzz(
      FuzzOptions{.name = "markdown",
                  .corpus = kCorpus / "markdown",
                  .dictionary = {"**", "*", "_", "~~", "`", "```", "~~~", "![", "](", ")", "[", "]", "|", "|---|",
                                 "\n", "\n\n", "# ", "> ", "- ", "1. ", "    ", "<img src=\"x\">", "&amp;", "\\",
                                 "- [ ] ", "---\n", "<br>", "\t", "\xe4\xb8\xad"}},
      [&](std::string_view input) {
        const QString text = QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size()));
        MarkdownView view;
        view.setStyleSheetOf(++round % 2 ? light : user);
        // As while streaming: a prefix first, then the whole, so pieces are kept and re-read, each
        // parsed by the reader process as App's are.
        view.setMarkdown(text.left(text.size() / 2));
        view.setMarkdown(text);
        QElapsedTimer reading;
        reading.start();
        while (view.isReading() && reading.elapsed() < 20000) {
          core::async::drainEvents();
          QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        ASSERT_FALSE(view.isReading());
        ASSERT_EQ(core::reader::ReaderPool::shared().deaths(core::reader::ReaderKind::markdown), 0) << "the reader died on this text";
        const int height = view.heightForWidth(300);
        EXPECT_GE(height, 0);
        corvane_testing::fuzzFeature("height", static_cast<std::uint64_t>(std::max(height, 0)));
        view.resize(300, std::min(height, 240));
        QPainter painter(&frame);
        view.render(&painter);
        corvane_testing::fuzzFeature("shown", static_cast<std::uint64_t>(view.shownText().size()));
      });
}

TEST(MarkdownFuzz, TheSanitiserAgreesWithItselfWhileAnAnswerGrows) {
  corvane_testing::runFuzz(
      FuzzOptions{.name = "answer",
                  .corpus = kCorpus / "answer",
                  .dictionary = {"<tool_calls>", "</tool_calls>", "<\xef\xbd\x9c\xef\xbd\x9c" "DSML\xef\xbd\x9c\xef\xbd\x9ctool_calls>",
                                 "</\xef\xbd\x9c\xef\xbd\x9c" "DSML\xef\xbd\x9c\xef\xbd\x9ctool_calls>", "```", "```json\n",
                                 "\n", "{", "}", "[", "]", "\"entities\": []", ", \"relations\": []",
                                 "\"tool\": \"graph_neighbors\"", " ", "\xe3\x80\x80"}},
      [](std::string_view input) {
        const QString text = QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size()));
        IncrementalMessageSanitizer growing;
        for (const qsizetype cut : {text.size() / 3, (2 * text.size()) / 3, text.size()}) {
          const QStringView prefix = QStringView(text).left(cut);
          const QString visible = MessageSanitizer::visibleContent(prefix.toString());
          ASSERT_EQ(growing.visibleContent(prefix), visible);
          corvane_testing::fuzzFeature(visible.size() < prefix.size() ? "cut" : "kept",
                                       static_cast<std::uint64_t>(prefix.size() - visible.size()));
        }
      });
}

}  // namespace
}  // namespace features::agent::conversation
