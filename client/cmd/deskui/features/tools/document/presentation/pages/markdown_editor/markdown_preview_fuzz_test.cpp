// The Markdown editor opens any file: whatever the text, the preview is either built, laid out and
// painted, or refused as too large, and it never loads a resource. Each text is parsed by the reader
// process, as App's are: a reader that dies on one is a finding.

#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_page.h"

#include "testing/fuzz_harness.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>

#include "core/reader/outside_reader.h"
#include "core/widgets/outside_markdown.h"

#include <gtest/gtest.h>

namespace features::document_tools {
namespace {

// Sends each input through `readOutsideMarkdown` with the same styling function the preview uses,
// then lays the result out, paints it into an image and looks up every picture it names. A refusal
// is a valid end; a dead reader or a picture other than the placeholder is not.
TEST(MarkdownPreviewFuzz, AnyTextIsPreviewedOrRefusedAndLoadsNothing) {
  MarkdownPreviewStyle style;
  // Shared by all inputs and never cleared, since no pixel is checked; painting only has to
  // finish.
  QImage frame(320, 240, QImage::Format_ARGB32_Premultiplied);
  corvane_testing::runFuzz(
      corvane_testing::FuzzOptions{
          .name = "markdown_editor",
          .corpus = std::filesystem::path(CORVANE_FUZZ_CORPUS_DIR) / "markdown",
          .dictionary = {"**", "*", "_", "~~", "`", "```", "~~~", "![", "](", ")", "[", "]", "|", "|---|", "\n",
                         "\n\n", "# ", "###### ", "> ", "- ", "1. ", "    ", "\t", "<img src=\"x.png\">", "&amp;",
                         "- [ ] ", "---\n", "<br>", "[x]: file:///etc/passwd", "![i](file:///tmp/x.png)",
                         "![i](http://example.invalid/x.png)", "\xe4\xb8\xad"}},
      [&](std::string_view input) {
        // Malformed UTF-8 becomes replacement characters, so any bytes give a usable string. The
        // explicit size keeps embedded zero bytes.
        const QString text = QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size()));
        core::widgets::OutsideMarkdownOptions options;
        // Captured by reference, which holds because `style` outlives the whole `runFuzz` call.
        options.style = [&style](QTextDocument& document) { styleMarkdownPreview(document, style); };
        const auto read = core::widgets::readOutsideMarkdown(text, options);
        // Checked before the refusal, so that a reader's death cannot pass for one. A failed
        // assertion leaves only this lambda.
        ASSERT_EQ(core::reader::ReaderPool::shared().deaths(core::reader::ReaderKind::markdown), 0) << "the reader died on this text";
        if (read.refusal) {
          corvane_testing::fuzzFeature("refused");
          return;
        }
        {
          const auto& doc = read.document;
          ASSERT_NE(doc, nullptr);
          // A fixed width makes long lines wrap, so line breaking is exercised too.
          doc->setTextWidth(300);
          QPainter painter(&frame);
          doc->drawContents(&painter, QRectF(0, 0, 320, 240));
          EXPECT_GE(doc->size().height(), 0);
          corvane_testing::fuzzFeature("blocks", static_cast<std::uint64_t>(doc->blockCount()));
          for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
              const QTextCharFormat format = it.fragment().charFormat();
              if (!format.isImageFormat()) continue;
              corvane_testing::fuzzFeature("image");
              const QString name = format.toImageFormat().name();
              EXPECT_EQ(qvariant_cast<QImage>(doc->resource(QTextDocument::ImageResource, QUrl(name))),
                        core::widgets::outsideImagePlaceholder())
                  << name.toStdString();
            }
          }
        }
      });
}

}  // namespace
}  // namespace features::document_tools
