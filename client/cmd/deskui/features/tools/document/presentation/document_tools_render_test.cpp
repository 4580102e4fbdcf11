// Renders every local document tool page offscreen with a document or a text loaded, in Simplified
// Chinese and English, light and dark, to PNG files under the build tree (document_tools_renders/),
// and checks what a screen reader meets.

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "features/tools/document/presentation/pages/document_stats/document_stats_page.h"
#include "features/tools/document/presentation/pages/file_hash/file_hash_page.h"
#include "features/tools/document/presentation/pages/images_to_pdf_page.h"
#include "features/tools/document/presentation/pages/markdown_editor/markdown_editor_page.h"
#include "features/tools/document/presentation/pages/pdf_extract_page.h"
#include "features/tools/document/presentation/pages/pdf_merge_page.h"
#include "features/tools/document/presentation/pages/pdf_split_page.h"
#include "features/tools/document/presentation/pages/text_diff_page.h"
#include "features/tools/document/presentation/pages/text_transform_page.h"
#include "features/tools/document/testing/document_page_fixtures.h"
#include "testing/accessibility_walk.h"
#include "testing/render_gallery.h"
#include "testing/scoped_render_host.h"

#include <QDir>
#include <QLineEdit>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace features::document_tools {
namespace {

using deskui_testing::RenderLook;
using Host = deskui_testing::ScopedRenderHost<deskui_testing::RenderPanel>;

class DocumentToolsRender : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    files = testing::writeGalleryFiles(dir.path());
  }

  // One page in one look, shown at the width of a desktop window's content area. The page is built
  // inside the look's scope, as the app builds it under the theme in effect.
  template <class Page, class... Args>
  Page* show(Host& host, Args&&... args) {
    auto* page = new Page(std::forward<Args>(args)..., &host.host);
    host.column->addWidget(page);
    host.host.resize(size);
    host.host.show();
    deskui_testing::runEvents(4);
    return page;
  }

  // fixedTexts: texts that read the same in every language by design, which the walk may meet in
  // an English look.
  void save(Host& host, QWidget* dialog, const QString& name, const RenderLook& look, const QStringList& fixedTexts = {},
            const std::optional<deskui_testing::GallerySnack>& notice = std::nullopt) {
    const QString file = name + suffix + QLatin1Char('_') + look.suffix;
    deskui_testing::saveRender(host.host, dialog, QStringLiteral(DOCUMENT_TOOLS_RENDER_DIR), file, look.rules,
                               {.colours = 24, .accessibility = false, .snackBar = !notice});
    // The page's own notice drawn where the shell shows it, to be read in the look.
    if (notice) {
      (void)deskui_testing::snackBarCovers(host.host, QStringLiteral(DOCUMENT_TOOLS_RENDER_DIR), file + QStringLiteral("_notice"),
                                           *notice);
    }
    QStringList problems = deskui_testing::accessibilityProblems(dialog ? dialog : &host.host, look.rules);
    problems.removeIf([&fixedTexts](const QString& problem) {
      return std::any_of(fixedTexts.cbegin(), fixedTexts.cend(),
                         [&problem](const QString& text) { return problem.endsWith(QLatin1Char('"') + text + QLatin1Char('"')); });
    });
    EXPECT_TRUE(problems.isEmpty()) << file.toStdString() << "\n" << problems.join(QLatin1Char('\n')).toStdString();
  }

  // What the page last said through the app's feedback, if anything.
  static std::optional<deskui_testing::GallerySnack> lastNotice(Host& host) {
    const auto event = host.scope.read(core::feedback::appFeedbackProvider);
    if (!event) return std::nullopt;
    using core::widgets::SnackBarKind;
    const auto kind = [&] {
      switch (event->severity) {
        case core::feedback::AppFeedbackSeverity::info: return SnackBarKind::info;
        case core::feedback::AppFeedbackSeverity::warning: return SnackBarKind::warning;
        case core::feedback::AppFeedbackSeverity::error: return SnackBarKind::error;
        case core::feedback::AppFeedbackSeverity::success: break;
      }
      return SnackBarKind::success;
    }();
    return deskui_testing::GallerySnack{.title = event->title.value_or(QString()), .message = event->message, .kind = kind};
  }

  // Every page of the gallery in one look, at the size set.
  void renderEveryPage(const RenderLook& look, testing::ScriptedFileDialogs* dialogs) {
    QLocale::setDefault(look.locale);
    const bool english = look.tag == QStringLiteral("en_US");
    {
      Host host(root, look, 0);
      auto* page = show<ImagesToPdfPage>(host);
      page->addFiles(files.images + QStringList{files.cutImage});
      deskui_testing::settle([page] { return !page->isInspecting(); });
      deskui_testing::runEventsFor(800);
      save(host, nullptr, QStringLiteral("images_to_pdf"), look);
    }
    {
      Host host(root, look, 0);
      auto* page = show<ImagesToPdfPage>(host);
      save(host, nullptr, QStringLiteral("images_to_pdf_empty"), look);
      (void)page;
    }
    {
      Host host(root, look, 0);
      auto* page = show<PDFMergePage>(host);
      auto added = page->addFilesFromPaths(files.mergePdfs);
      deskui_testing::settle([page, this] { return page->files().size() == files.mergePdfs.size(); });
      page->setPageRange(page->files().at(1).id, QStringLiteral("1-3, 6"));
      dialogs->folderAnswers = {files.outputFolder};
      page->selectOutputDirectory();
      deskui_testing::runEvents(4);
      save(host, nullptr, QStringLiteral("merge_pdf"), look);
      // A file the merge cannot take says why on its card.
      auto broken = page->addFilesFromPaths({files.brokenPdf});
      deskui_testing::settle([page, this] { return page->files().size() == files.mergePdfs.size() + 1; });
      save(host, nullptr, QStringLiteral("merge_pdf_problem"), look);
    }
    {
      Host host(root, look, 0);
      auto* page = show<PDFSplitPage>(host);
      auto loaded = page->loadFile(files.reportPdf);
      deskui_testing::settle([page] { return page->pageCount() > 0 && !page->isLoadingThumbnails(); });
      page->setPagesPerFile(10);
      page->setOutputFolder(files.outputFolder);
      deskui_testing::runEvents(4);
      save(host, nullptr, QStringLiteral("split_pdf_count"), look);
      page->setSplitMode(SplitMode::byRange);
      page->setRangeText(QStringLiteral("1-4, 5-8, 9-12"));
      page->setOutputFolder(files.outputFolder);
      deskui_testing::runEvents(4);
      save(host, nullptr, QStringLiteral("split_pdf"), look);
      auto split = page->startSplit();
      deskui_testing::settle([page] { return page->result().has_value(); });
      save(host, nullptr, QStringLiteral("split_pdf_result"), look);
    }
    {
      // A PDF with a page lost from its tree: the pages it holds, the notice naming the lost one.
      Host host(root, look, 0);
      auto* page = show<PDFSplitPage>(host);
      auto loaded = page->loadFile(files.lostPagePdf);
      deskui_testing::settle([page] { return page->pageCount() > 0 && !page->isLoadingThumbnails(); });
      deskui_testing::runEventsFor(1500);
      page->setPagesPerFile(3);
      page->setOutputFolder(files.outputFolder);
      deskui_testing::runEvents(4);
      save(host, nullptr, QStringLiteral("split_pdf_lost_page"), look, {}, lastNotice(host));
    }
    {
      // The same file to extract from: its lost page's tile says so in place of a picture.
      Host host(root, look, 0);
      auto* page = show<PDFExtractPage>(host);
      auto loaded = page->loadFile(files.lostPagePdf);
      deskui_testing::settle([page] { return page->pageCount() > 0; });
      deskui_testing::runEventsFor(1500);
      page->rangeField()->setText(QStringLiteral("1-4"));
      deskui_testing::runEvents(4);
      save(host, nullptr, QStringLiteral("extract_pdf_lost_page"), look, {}, lastNotice(host));
    }
    {
      Host host(root, look, 0);
      auto* page = show<PDFExtractPage>(host);
      auto loaded = page->loadFile(files.reportPdf);
      deskui_testing::settle([page] { return page->pageCount() > 0; });
      deskui_testing::runEventsFor(600);
      page->rangeField()->setText(QStringLiteral("1-3, 7, 10-11"));
      deskui_testing::runEvents(4);
      save(host, nullptr, QStringLiteral("extract_pdf_pages"), look);
      page->rangeField()->setText(QStringLiteral("2, 14-16"));
      dialogs->saveAnswers = {QDir(files.outputFolder).filePath(QStringLiteral("chapter"))};
      auto run = page->startExtract();
      deskui_testing::settle([page] { return page->result().has_value(); });
      save(host, nullptr, QStringLiteral("extract_pdf_pages_error"), look);
    }
    {
      Host host(root, look, 0);
      auto* page = show<TextTransformPage>(host, english ? TextTransformTab::caseConvert : TextTransformTab::pinyin);
      page->input()->setPlainText(english ? testing::galleryEnglishIdentifiers() : testing::galleryChinesePoem());
      if (english) page->selectTransform(QStringLiteral("toSnakeCase"));
      deskui_testing::settle([page] { return !page->output()->toPlainText().isEmpty(); });
      // The identifier styles are named by their own look ("snake_case") in every language.
      save(host, nullptr, QStringLiteral("text_transform"), look, {QStringLiteral("snake_case")});
    }
    {
      Host host(root, look, 0);
      auto* page = show<TextDiffPage>(host);
      page->editor(0)->setPlainText(testing::galleryDiffLeft(english));
      page->editor(1)->setPlainText(testing::galleryDiffRight(english));
      page->compare();
      deskui_testing::settle([page] { return page->result().has_value(); });
      save(host, nullptr, QStringLiteral("text_diff"), look);
    }
    if (suffix.isEmpty()) {
      // A long comparison scrolled to its end, where the texts differ: six-digit line numbers, and
      // the right panel following the left one.
      Host host(root, look, 0);
      auto* page = show<TextDiffPage>(host);
      constexpr int kCopies = 12500;
      page->editor(0)->setPlainText(testing::galleryDiffLeft(english).repeated(kCopies));
      page->editor(1)->setPlainText(testing::galleryDiffLeft(english).repeated(kCopies - 1) + testing::galleryDiffRight(english));
      page->compare();
      deskui_testing::settle([page] { return page->result().has_value(); });
      QScrollBar* left = page->diffView(0)->verticalScrollBar();
      left->setValue(left->maximum());
      deskui_testing::runEvents(4);
      save(host, nullptr, QStringLiteral("text_diff_long"), look);
    }
    {
      Host host(root, look, 0);
      auto* page = show<DocumentStatsPage>(host);
      page->input()->setPlainText(testing::galleryArticle(english));
      deskui_testing::settle([page] { return page->stats().has_value() && !page->isAnalyzing(); });
      // The reading time is a fixed Chinese phrase in every language.
      save(host, nullptr, QStringLiteral("doc_stats"), look, {page->stats()->formattedReadingTime()});
    }
    {
      Host host(root, look, 0);
      auto* page = show<FileHashPage>(host);
      save(host, nullptr, QStringLiteral("file_hash_empty"), look);
      dialogs->openAnswers = {{files.reportPdf}};
      page->selectFile();
      deskui_testing::settle([page] { return page->result().has_value(); });
      auto* verify = page->findChild<QPlainTextEdit*>(QStringLiteral("file_hash_verify_input"));
      // The verify input shows its placeholder or its lines whole, up to two, and scrolls only past them.
      const auto shownWhole = [verify](const char* what) {
        const int lines = static_cast<int>(verify->document()->documentLayout()->documentSize().height());
        const int room = static_cast<int>(verify->viewport()->height() - 2 * verify->document()->documentMargin());
        EXPECT_GE(room, std::min(std::max(lines, 1), 2) * verify->fontMetrics().height()) << what;
        EXPECT_EQ(verify->verticalScrollBar()->isVisible(), lines > 2) << what;
      };
      // Scrolled to the verify section, which is what these renders are of.
      const auto scrollToVerify = [verify] {
        for (QWidget* at = verify->parentWidget(); at != nullptr; at = at->parentWidget()) {
          if (auto* area = qobject_cast<QScrollArea*>(at)) area->ensureWidgetVisible(verify->parentWidget());
        }
        deskui_testing::runEvents(4);
      };
      deskui_testing::runEvents(4);
      scrollToVerify();
      save(host, nullptr, QStringLiteral("file_hash_verify_empty"), look);
      shownWhole("the placeholder");
      verify->setPlainText(page->result()->sha256.toUpper());
      deskui_testing::runEvents(4);
      save(host, nullptr, QStringLiteral("file_hash"), look);
      shownWhole("a SHA-256 value");
      verify->setPlainText(page->result()->sha512 + QLatin1Char('\n') + page->result()->md5);
      deskui_testing::runEvents(4);
      scrollToVerify();
      save(host, nullptr, QStringLiteral("file_hash_verify_long"), look);
      shownWhole("a SHA-512 and an MD5 value");
    }
    {
      Host host(root, look, 0);
      auto* page = show<MarkdownEditorPage>(host);
      deskui_testing::runEventsFor(400);
      page->editor()->moveCursor(QTextCursor::End);
      page->editor()->insertPlainText(QStringLiteral("\n"));
      deskui_testing::runEventsFor(400);
      save(host, nullptr, QStringLiteral("md_editor"), look);
      page->editor()->setPlainText(QStringLiteral("> ").repeated(100) + QStringLiteral("deep\n"));
      deskui_testing::settle([page] { return page->previewRefusal().has_value(); });
      save(host, nullptr, QStringLiteral("md_editor_too_deep"), look);
      // A line longer than a block holds, between two short ones: one line of the count, however
      // many rows it wraps to.
      const QString sentence = english ? QStringLiteral("The sync engine now keeps every change in order while it is offline. ")
                                       : QStringLiteral("同步引擎在离线时也会按顺序保留每一处修改。");
      page->editor()->setText(QStringLiteral("# Notes\n") + sentence.repeated(12000 / sentence.size()) + QStringLiteral("\nEnd."));
      deskui_testing::settle([page] { return page->editor()->lineCount() == 3 && !page->isPreviewBuilding(); });
      EXPECT_EQ(page->editor()->lineCount(), 3);
      save(host, nullptr, QStringLiteral("md_editor_long_line"), look);
    }
  }

  QTemporaryDir dir;
  testing::GalleryFiles files;
  // The content area of a 1280 × 850 window beside the sidebar, then of the smallest, 1000 × 660.
  QSize size{1024, 764};
  QString suffix;
  core::state::ProviderContainer root{{documentFileDialogsProvider.overrideWithValue(
      std::shared_ptr<DocumentFileDialogs>(std::make_shared<testing::ScriptedFileDialogs>()))}};
};

TEST_F(DocumentToolsRender, EveryPageWithItsDocumentInEveryLook) {
  auto dialogs = std::static_pointer_cast<testing::ScriptedFileDialogs>(root.read(documentFileDialogsProvider));
  for (const auto& [windowSize, windowSuffix] : {std::pair{QSize(1024, 764), ""}, std::pair{QSize(744, 574), "_small"}}) {
    size = windowSize;
    suffix = QString::fromLatin1(windowSuffix);
    for (const auto& look : deskui_testing::renderLooks()) renderEveryPage(look, dialogs.get());
  }
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::document_tools
