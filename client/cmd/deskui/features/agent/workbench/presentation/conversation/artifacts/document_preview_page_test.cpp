#include "features/agent/workbench/presentation/conversation/artifacts/document_preview_page.h"

#include "core/async/event_loop.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTemporaryDir>
#include <QThread>
#include <QTextBrowser>
#include <QTextFrame>

#include "core/widgets/outside_markdown.h"
#include "testing/large_markdown.h"
#include "testing/loop_stall.h"
#include "testing/named_pipe_probe.h"

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

TEST(DocumentPreview, ReadsAtMostTheCapAsUtf8) {
  QTemporaryDir dir;
  const QString small = write(dir, "a.txt", "héllo");
  EXPECT_EQ(readPreviewText(small).text, QStringLiteral("héllo"));
  EXPECT_FALSE(readPreviewText(small).truncated);
  // A cap that falls inside "é" drops the cut character instead of failing.
  const auto cut = readPreviewText(small, 2);
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(cut.text, QStringLiteral("h"));
  EXPECT_THROW((void)readPreviewText(write(dir, "bad.txt", QByteArray("ok\xff\xfe"))), std::runtime_error);
  EXPECT_THROW((void)readPreviewText(dir.filePath("missing.txt")), std::runtime_error);
}

TEST(DocumentPreview, ShowsMarkdownOrPlainTextAndFailures) {
  QTemporaryDir dir;
  const auto page = [](const QString& path) {
    ArtifactInfo a;
    a.draftAbsPath = path;
    auto* p = new DocumentArtifactPreviewPage(a);
    // The read runs on a worker thread: wait for its answer to come back to the loop.
    for (int i = 0; i < 600 && !p->loaded(); ++i) {
      core::async::drainEvents();
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      QThread::msleep(5);
    }
    EXPECT_TRUE(p->loaded());
    return std::unique_ptr<DocumentArtifactPreviewPage>(p);
  };
  auto md = page(write(dir, "notes.MD", "# Title\n\n[link](https://example.com)"));
  auto* browser = md->findChild<QTextBrowser*>(QStringLiteral("document_preview_body"));
  ASSERT_NE(browser, nullptr);
  EXPECT_FALSE(browser->openLinks());
  EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Title")));
  // An agent's raw HTML is text, and a picture it names is not read.
  auto html = page(write(dir, "raw.md", "<font size=7>big</font>\n\n<img src=/etc/hostname>\n\n"
                                        "<table><tr><td>cell</td></tr></table>\n"));
  auto* raw = html->findChild<QTextBrowser*>(QStringLiteral("document_preview_body"));
  ASSERT_NE(raw, nullptr);
  for (const char* shown :
       {"<font size=7>big</font>", "<img src=/etc/hostname>", "<table><tr><td>cell</td></tr></table>"}) {
    EXPECT_TRUE(raw->toPlainText().contains(QString::fromUtf8(shown))) << raw->toPlainText().toStdString();
  }
  EXPECT_TRUE(raw->document()->rootFrame()->childFrames().isEmpty());
  // Nothing a Markdown file's image names is opened while the preview lays out and paints.
  {
    deskui_testing::NamedPipeProbe probe;
    ASSERT_TRUE(probe.valid());
    auto pictures = page(write(dir, "pictures.md", probe.markdown().toUtf8()));
    auto* view = pictures->findChild<QTextBrowser*>(QStringLiteral("document_preview_body"));
    ASSERT_NE(view, nullptr);
    view->resize(480, 640);
    EXPECT_FALSE(deskui_testing::NamedPipeProbe::showsRed(view->grab().toImage()));
    EXPECT_EQ(probe.opens(), 0);
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("shot 0")));
  }
  auto flow = page(write(dir, "flow.mmd", "graph TD; A-->B"));
  EXPECT_NE(flow->findChild<QPlainTextEdit*>(QStringLiteral("document_preview_body")), nullptr);
  auto missing = page(dir.filePath("gone.md"));
  EXPECT_NE(missing->findChild<QLabel*>(QStringLiteral("document_preview_failed")), nullptr);
}

// A log of one long line is made into its document off the Qt thread, cut into blocks that the
// plain view lays out one at a time (it lays out a block whole), every character there.
TEST(DocumentPreview, APlainFileOfOneLongLineShowsInBlocks) {
  QTemporaryDir dir;
  const QString line = deskui_testing::markdownSingleLine(1'000'000);
  ArtifactInfo artifact;
  artifact.absPath = write(dir, "run.log", line.toUtf8());
  DocumentArtifactPreviewPage page(artifact);
  ASSERT_TRUE(deskui_testing::longestStallUntil([] {}, [&] { return page.loaded(); }).reached);
  auto* body = page.findChild<QPlainTextEdit*>(QStringLiteral("document_preview_body"));
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->document()->parent(), body);
  EXPECT_GT(body->document()->blockCount(), 200);
  for (QTextBlock block = body->document()->begin(); block.isValid(); block = block.next()) {
    ASSERT_LE(block.length(), core::widgets::kBlockCharsAtOnce + 1);
  }
  EXPECT_EQ(body->toPlainText().remove(QLatin1Char('\n')), line);
  EXPECT_TRUE(body->isReadOnly());
}

// A Markdown file past the limits of outside Markdown (each of these held the window for seconds,
// a 5,000-row table for minutes) is read off the Qt thread and shows whole as plain text under a
// line that says why, the window never standing still for more than a moment.
TEST(DocumentPreview, LargeAndDeepMarkdownShowsPlainWithoutHoldingTheWindow) {
  QTemporaryDir dir;
  for (const auto& input : deskui_testing::largeMarkdownTexts()) {
    const QString path = write(dir, "large.md", input.make().toUtf8());
    ArtifactInfo artifact;
    artifact.absPath = path;
    std::unique_ptr<DocumentArtifactPreviewPage> page;
    const auto stall = deskui_testing::longestStallUntil(
        [&] {
          page = std::make_unique<DocumentArtifactPreviewPage>(artifact);
          page->resize(1000, 700);
          page->show();
        },
        [&] { return page && page->loaded(); });
    ASSERT_TRUE(stall.reached) << input.name;
    EXPECT_LT(stall.longestMs, deskui_testing::kWindowHeldMs) << input.name;
    auto* body = page->findChild<core::widgets::OutsideMarkdownBrowser*>(QStringLiteral("document_preview_body"));
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(body->refusal().has_value()) << input.name;
    EXPECT_EQ(body->document()->firstBlock().text(), core::widgets::outsideMarkdownRefusalLine(body, *body->refusal()));
    EXPECT_TRUE(body->toPlainText().trimmed().endsWith(deskui_testing::kLargeMarkdownEnd)) << input.name;
  }
}

}  // namespace
}  // namespace features::agent::conversation
