// Renders the conversion pages offscreen on the demo node agent's answers, in Simplified Chinese
// and English, light and dark, to PNG files under the build tree (convert_tools_renders/): the
// catalogue, the one-file pages with a file chosen or converted, a batch running and finished, and
// the format check's results. Each render is also walked as a screen reader meets it.

#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "features/tools/convert/presentation/pages/hub/convert_full_page.h"
#include "features/tools/convert/presentation/pages/local/batch_image_convert_page.h"
#include "features/tools/convert/presentation/pages/local/format_detection_page.h"
#include "features/tools/convert/presentation/pages/local/image_convert_page.h"
#include "features/tools/convert/presentation/pages/node_agent/advanced_image_pages.h"
#include "features/tools/convert/presentation/pages/node_agent/batch_convert_tool_page.h"
#include "features/tools/convert/presentation/pages/node_agent/convert_tool_page.h"
#include "features/tools/convert/presentation/pages/node_agent/media_convert_pages.h"
#include "features/tools/convert/testing/convert_page_fixture.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/reduced_motion.h"
#include "core/widgets/app_snack_bar_host.h"
#include "testing/card_text_checks.h"
#include "testing/scoped_render_host.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>

#include <algorithm>

namespace features::convert_tools {
namespace {

using core::async::blockingWait;
using deskui_testing::RenderLook;
using Host = deskui_testing::ScopedRenderHost<deskui_testing::RenderPanel>;

// The node agent, its connector and the two gRPC services are started once and shared by the tests
// of the suite; the temporary folder, the scripted dialogs and the provider container are new for
// each test, because gtest builds a fresh fixture object every time.
class ConvertToolsRender : public ::testing::Test {
 protected:
  // The order matters: the connector reads its files from the running agent's data directory, and
  // both services keep using the connector. If the agent does not start, ASSERT_TRUE leaves this
  // function at once and the remaining pointers stay null, which TearDownTestSuite can still
  // delete.
  static void SetUpTestSuite() {
    core::connection::NodeAgentConnector::resetEndpointForTesting();
    agent = new core::connection::testing::FakeNodeAgentProcess;
    ASSERT_TRUE(agent->start(deskui_testing::demoFragmentScenario(QStringLiteral(CONVERT_TOOLS_DEMO_FRAGMENT))));
    connector = new core::connection::NodeAgentConnector(core::connection::nodeAgentFilesIn(agent->dataDir()));
    blockingWait(connector->initialize());
    advanced = new ConvertAdvancedGrpcService(*connector);
    media = new MediaConvertGrpcService(*connector);
  }
  // Reverse order of creation, so the services go before the connector they were built on, and the
  // connector before its agent.
  static void TearDownTestSuite() {
    delete media;
    delete advanced;
    delete connector;
    delete agent;
  }

  // A fatal failure here makes gtest skip the test body, so no page is given a path in a folder
  // that could not be created.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  // The video length is fixed at 47.5 so the video pages show the same length in every run,
  // whatever filler bytes the chosen file holds. The service pointers belong to the suite.
  ConvertServices services() const {
    return {.advanced = advanced, .media = media, .videoLength = std::make_shared<testing::FixedVideoLength>(47.5),
            .connector = connector};
  }

  // Lets pending events run first so the layout has caught up, then writes the picture as name,
  // underscore and the look's suffix. The accessibility check is switched off in saveRender and
  // made here instead, since here problems that mention one of fixedTexts can be dropped before
  // the rest fail the test.
  void save(Host& host, const QString& name, const RenderLook& look, const QStringList& fixedTexts = {}) {
    deskui_testing::runEvents(6);
    const QString fileName = name + QLatin1Char('_') + look.suffix;
    deskui_testing::saveRender(host.host, nullptr, QStringLiteral(CONVERT_TOOLS_RENDER_DIR), fileName, look.rules,
                               {.colours = 24, .accessibility = false, .snackBar = true});
    QStringList problems = deskui_testing::accessibilityProblems(&host.host, look.rules);
    // Matches by substring. With the default empty list any_of is false for every problem, so
    // nothing is dropped.
    problems.removeIf([&fixedTexts](const QString& problem) {
      return std::any_of(fixedTexts.cbegin(), fixedTexts.cend(), [&problem](const QString& text) { return problem.contains(text); });
    });
    EXPECT_TRUE(problems.isEmpty()) << fileName.toStdString() << "\n" << problems.join(QLatin1Char('\n')).toStdString();
  }

  // Draws a small landscape whose colours follow from the hue, so pictures in one list can be told
  // apart. The format argument alone decides the encoding; the extension in the name does not, so
  // "IMG_2041.HEIC" holds JPEG data. The hue itself must lie in 0 to 359, as only the derived hues
  // are wrapped: 280 gives (280 + 120) % 360 = 40 for the hill.
  QString photo(const QString& name, int hue, const char* format = "JPEG", QSize size = {960, 640}) {
    const QString path = dir.filePath(name);
    // Names carry subfolders such as "1/phone/", and neither QImage nor QFile creates missing
    // folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor::fromHsv(hue, 90, 250));
    sky.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 160, 200));
    // A new QImage has undefined pixels, so the gradient has to cover the whole rectangle before
    // anything else is drawn.
    p.fillRect(image.rect(), sky);
    p.setBrush(QColor::fromHsv((hue + 120) % 360, 140, 120));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(size.width() / 3, size.height()), size.width() / 2, size.height() / 2);
    p.setBrush(QColor(255, 220, 120));
    p.drawEllipse(QPoint(size.width() * 3 / 4, size.height() / 4), 50, 50);
    p.end();
    image.save(path, format);
    return path;
  }
  // Writes the content as it is and returns the full path. The QFile is closed and flushed by its
  // destructor on return, so the caller gets a finished file; an existing file of that name is
  // replaced.
  QString bytes(const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
  }

  QTemporaryDir dir;
  // Declared before root, whose initializer hands this same object to the container as the file
  // dialogs. Swapping the two members would copy the pointer before it is set.
  std::shared_ptr<ScriptedConvertFileDialogs> dialogs = std::make_shared<ScriptedConvertFileDialogs>();
  core::state::ProviderContainer root{
      {convertFileDialogsProvider.overrideWithValue(std::shared_ptr<ConvertFileDialogs>(dialogs))}};
  static inline core::connection::testing::FakeNodeAgentProcess* agent = nullptr;
  static inline core::connection::NodeAgentConnector* connector = nullptr;
  static inline ConvertAdvancedGrpcService* advanced = nullptr;
  static inline MediaConvertGrpcService* media = nullptr;
};

TEST_F(ConvertToolsRender, EveryPageInEveryLook) {
  // Each look gets its own subfolder, "1", "2" and so on, because all looks share one temporary
  // folder and would otherwise meet files and results of the look before.
  int round = 0;
  for (const auto& look : deskui_testing::renderLooks()) {
    // Numbers and dates formatted with a default-constructed QLocale follow the look; the end of
    // the test sets the C locale again, as this default holds for the whole process.
    QLocale::setDefault(look.locale);
    const QString run = QString::number(++round);
    {
      // Each block has its own Host, so a page and its state are gone before the next page is
      // shown.
      Host host(root, look, 0);
      host.showPage<ConvertFullPage>(std::function<void(const QString&)>());
      save(host, "catalog", look);
    }
    {
      Host host(root, look, 0);
      auto* page = host.showPage<AudioConvertPage>(services());
      // The content is filler of a plausible size, not audio. The page gets its answers from the
      // demo agent, so only the name and the size have to look real.
      blockingWait(page->chooseFile(bytes(run + "/music/Evening Walk.flac", QByteArray(3'400'000, '\1'))));
      save(host, "audio_chosen", look);
      // Goes on with the page rendered just before, so the second picture shows the same file
      // after its conversion.
      blockingWait(page->startConvert());
      save(host, "audio_converted", look);
    }
    {
      // A narrow window: the settings stand under the main column.
      Host host(root, look, 0);
      auto* page = host.showPage<AudioConvertPage>(services());
      host.host.resize(720, 900);
      blockingWait(page->chooseFile(bytes(run + "/music/Morning.wav", QByteArray(900'000, '\4'))));
      save(host, "audio_narrow", look);
    }
    {
      Host host(root, look, 0);
      auto* page = host.showPage<VideoToGifPage>(services());
      blockingWait(page->chooseFile(bytes(run + "/video/Harbour at dusk.mp4", QByteArray(12'000'000, '\2'))));
      // Both values lie inside the 47.5 that services() gives as the video's length.
      page->setRange(12.5, 6);
      save(host, "video_to_gif", look);
    }
    {
      Host host(root, look, 0);
      auto* page = host.showPage<VideoConvertPage>(services());
      blockingWait(page->chooseFile(bytes(run + "/video/Interview.mkv", QByteArray(8'000'000, '\3'))));
      page->setTargetFormat("WEBM");
      save(host, "video_convert", look);
    }
    {
      Host host(root, look, 0);
      auto* page = host.showPage<HeicConvertPage>(services());
      blockingWait(page->chooseFile(photo(run + "/phone/IMG_2041.HEIC", 200)));
      save(host, "heic", look);
    }
    {
      Host host(root, look, 0);
      auto* page = host.showPage<SvgConvertPage>(services());
      blockingWait(page->chooseFile(bytes(run + "/art/Logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>")));
      save(host, "svg", look);
    }
    {
      Host host(root, look, 0);
      auto* page = host.showPage<IcoGeneratePage>(services());
      blockingWait(page->chooseFile(photo(run + "/art/app-icon.png", 280, "PNG", {512, 512})));
      save(host, "ico", look);
    }
    {
      Host host(root, look, 0);
      auto* page = host.showPage<ImageConvertPage>(services());
      // The target is changed before the start, so the run and the rendered result are for TIFF.
      page->selectInput(photo(run + "/photos/Lake.jpg", 190));
      page->updateTargetFormat("TIFF");
      blockingWait(page->startConvert());
      save(host, "image_converted", look);
    }
    {
      Host host(root, look, 0);
      // Repeats by hand the configuration buildConvertToolPage uses for "convert_document"; a
      // change made there does not reach this render until it is made here too.
      auto* page = host.showPage<ConvertToolPage>(ConvertToolConfig{.titleKey = "convert_tools.generic.document_title",
                                                                 .title = QStringLiteral("文档转换"),
                                                                 .descriptionKey = "convert_tools.generic.document_desc",
                                                                 .description = QStringLiteral("通用文档格式转换"),
                                                                 .icon = QStringLiteral("description"),
                                                                 .acceptedExtensions = {"docx", "pdf", "md", "txt", "rtf"},
                                                                 .targetFormats = {"PDF", "DOCX", "TXT"},
                                                                 .defaultFormat = "PDF"},
                                         services());
      page->selectFile(bytes(run + "/docs/Quarterly report.docx", QByteArray(48'000, 'd')));
      blockingWait(page->process());
      save(host, "document_converted", look);
    }
    {
      Host host(root, look, 0);
      auto* page = host.showPage<BatchConvertToolPage>(BatchConvertKind::video, services());
      save(host, "batch_empty", look);
      QStringList clips;
      for (const char* name : {"Opening.mov", "Interview A.avi", "Interview B.avi", "Drone shot.mkv", "Closing.mp4", "Bonus.wmv"}) {
        // The size is computed before the append, so the clips grow step by step: 2,500,000 bytes
        // for the first, 3,200,000 for the second, 6,000,000 for the sixth.
        clips.append(bytes(run + "/clips/" + QLatin1String(name), QByteArray(2'500'000 + clips.size() * 700'000, 'v')));
      }
      page->addFiles(clips);
      // The scripted answer has to be in place before process() starts, as no one is there to pick
      // a folder.
      dialogs->folderAnswers = {dir.filePath(run + "/converted")};
      // Not waited for, unlike the other conversions, so the page can be rendered halfway. The
      // returned object is kept until the block ends.
      auto convert = page->process();
      // At least two of the six clips rather than exactly two, since several may complete between
      // two looks at the list and an exact count could be missed.
      deskui_testing::settle([page] {
        return std::count_if(page->files().cbegin(), page->files().cend(),
                             [](const auto& f) { return f.status == BatchFileStatus::completed; }) >= 2;
      });
      save(host, "batch_running", look);
      // Now the whole batch is left to finish, so the last render shows its final state.
      deskui_testing::settle([page] { return !page->isProcessing(); });
      save(host, "batch_finished", look);
    }
    {
      Host host(root, look, 0);
      auto* page = host.showPage<BatchImageConvertPage>(services());
      QStringList pictures;
      // Gives "Photo 1.jpg" to "Photo 5.jpg" with hues 30, 90, 150, 210 and 270.
      for (int i = 0; i < 5; ++i) pictures.append(photo(run + QStringLiteral("/album/Photo %1.jpg").arg(i + 1), 30 + i * 60));
      page->addPaths(pictures);
      page->setOutputDirectory(dir.filePath(run + "/album_png"));
      blockingWait(page->startConvert());
      save(host, "batch_image_finished", look);
    }
    {
      Host host(root, look, 0);
      auto* page = host.showPage<FormatDetectionPage>(services());
      const QString folder = run + "/downloads/";
      photo(folder + "Holiday.jpg", 20);
      photo(folder + "Screenshot 0412.jpg", 220, "PNG");  // a PNG with the wrong extension
      bytes(folder + "Invoice 2026.pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj");
      bytes(folder + "Meeting notes.txt", "Meeting notes");
      // The length is given because the content has zero bytes: without it QByteArray would stop
      // at the first one and keep 5 of the 8 bytes here, 4 of the song's 8, and none of the last
      // file's 6.
      bytes(folder + "Archive.docx", QByteArray("PK\x03\x04\x14\x00\x06\x00", 8));
      bytes(folder + "Song.mp3", QByteArray("ID3\x04\x00\x00\x00\x00", 8));
      bytes(folder + "Mystery.dat", QByteArray("\x00\x01\x02\x03\x04\x05", 6));
      // The scan fills the page's list and must be done before the analysis, which works on the
      // files found.
      blockingWait(page->scanDirectory(dir.filePath(folder)));
      blockingWait(page->startAnalyze());
      save(host, "detection_results", look);
      // Taken once into a local list, so both iterators of the search belong to the same
      // container.
      const auto files = page->files();
      // A file may have no result, so that is tested before the result is read. The picture named
      // .jpg with PNG data is the file meant to be found.
      const auto wrong = std::find_if(files.cbegin(), files.cend(), [](const auto& f) { return f->result && f->result->isMismatch; });
      if (wrong != files.cend()) page->select(*wrong);
      save(host, "detection_detail", look);
    }
  }
  QLocale::setDefault(QLocale::c());
}

// The catalogue and each page in the content area App leaves it at a 1280×850 and a 1000×660
// window (sidebar open): its settings beside or under the main column, nothing cut off, no card
// text cut short.
TEST_F(ConvertToolsRender, EveryPageInTheContentAreaOfBothWindowSizes) {
  // The content areas are 240 narrower and 84 lower than their windows: 1280×850 leaves 1040×766,
  // and 1000×660 leaves 760×576.
  const struct {
    QSize size;
    const char* tag;
  } sizes[] = {{{1040, 766}, "w1280"}, {{760, 576}, "w1000"}};
  int round = 100;
  for (const auto& look : deskui_testing::renderLooks()) {
    QLocale::setDefault(look.locale);
    // Must stay a reference: the index into kShellRooms is computed below from the element's
    // address, and a copy would not lie inside the array.
    for (const auto& at : sizes) {
      const QString run = QString::number(++round);
      const QString tag = QLatin1Char('_') + QLatin1String(at.tag);
      // Shows one page in a host of its own, resizes it after the page is built and filled, and
      // saves it with the size tag in the name. The host dies when the lambda returns, so a page
      // pointer must not leave the build function.
      const auto one = [&](const QString& name, const std::function<void(Host&)>& build) {
        Host host(root, look, 0);
        build(host);
        host.host.resize(at.size);
        save(host, name + tag, look);
      };
      {
        // Pointer difference as index: 0 for the larger window, 1 for the smaller, so kShellRooms
        // has to list its rooms in the same order as sizes.
        const auto& room = deskui_testing::kShellRooms[&at - sizes];
        Host host(root, look, 0);
        host.showPage<ConvertFullPage>(std::function<void(const QString&)>());
        host.host.resize(room.page);
        save(host, QStringLiteral("catalog_") + QLatin1String(room.name), look);
        // Measured after save(), which has run the pending events, so the texts are checked in
        // their final layout at this size.
        const QStringList cut = deskui_testing::cutCardTexts(&host.host);
        EXPECT_TRUE(cut.isEmpty()) << room.name << " " << look.suffix.toStdString() << "\n"
                                   << cut.join(QLatin1Char('\n')).toStdString();
      }
      one("audio", [&](Host& h) {
        blockingWait(h.showPage<AudioConvertPage>(services())->chooseFile(bytes(run + "/Evening Walk.flac", QByteArray(900'000, '\1'))));
      });
      one("video_to_gif", [&](Host& h) {
        blockingWait(h.showPage<VideoToGifPage>(services())->chooseFile(bytes(run + "/Harbour at dusk.mp4", QByteArray(1'000'000, '\2'))));
      });
      one("video_convert", [&](Host& h) {
        blockingWait(h.showPage<VideoConvertPage>(services())->chooseFile(bytes(run + "/Interview.mkv", QByteArray(800'000, '\3'))));
      });
      one("heic", [&](Host& h) { blockingWait(h.showPage<HeicConvertPage>(services())->chooseFile(photo(run + "/IMG_2041.HEIC", 200))); });
      one("svg", [&](Host& h) {
        blockingWait(h.showPage<SvgConvertPage>(services())->chooseFile(bytes(run + "/Logo.svg", "<svg xmlns='http://www.w3.org/2000/svg'/>")));
      });
      one("ico", [&](Host& h) {
        blockingWait(h.showPage<IcoGeneratePage>(services())->chooseFile(photo(run + "/app-icon.png", 280, "PNG", {256, 256})));
      });
      one("image", [&](Host& h) { h.showPage<ImageConvertPage>(services())->selectInput(photo(run + "/Lake.jpg", 190)); });
      {
        // After a run the result, with its path and folder button, is in view without scrolling.
        const auto& room = deskui_testing::kShellRooms[&at - sizes];
        Host host(root, look, 0);
        auto* page = host.showPage<ImageConvertPage>(services());
        // Resized before the file is chosen, not after the work as in one(): what must be in view
        // after the run depends on the size the page has while it runs.
        host.host.resize(room.page);
        page->selectInput(photo(run + "/Harbour.jpg", 150));
        deskui_testing::runEvents(4);
        blockingWait(page->startConvert());
        // Gives the page time to lay out the result card before its position is measured.
        deskui_testing::runEvents(8);
        // And the snack bar that reports it stands clear of the result and of the start button.
        core::theme::setReducedMotion(true);
        // Declared after the render host and so destroyed before it, while the widget it was given
        // still exists.
        core::widgets::AppSnackBarHost snacks(&host.host);
        // The text is looked up in the look's own table, so the bar has the length it would have
        // in that language; a longer text can make a taller bar.
        snacks.enqueue(core::widgets::AppSnackBar::success(
            &host.host, core::i18n::tr(std::optional<core::i18n::I18nService>(look.table),
                                       QStringLiteral("convert_tools.feedback.image_convert_complete"), QStringLiteral("图片转换完成"))));
        deskui_testing::runEvents(4);
        save(host, QStringLiteral("image_converted_") + QLatin1String(room.name), look);
        // Both widgets are found by object name, so renaming them in the page fails here. ASSERT
        // is used since the pointers are dereferenced below.
        auto* card = page->findChild<QWidget*>(QStringLiteral("convert_lite_image_result_card"));
        auto* start = page->findChild<QWidget*>(QStringLiteral("convert_lite_start_image_convert"));
        ASSERT_NE(card, nullptr);
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE(card->isVisible());
        const std::string where = room.name + std::string(" ") + look.suffix.toStdString();
        // The visible region is clipped by the widgets around the card, so it equals the full
        // rectangle only when nothing is scrolled out: a card 100 high with 30 below the edge
        // would give 70.
        EXPECT_EQ(card->visibleRegion().boundingRect(), card->rect()) << where;
        // Brings widgets with different parents into the host's coordinates, without which their
        // rectangles could not be compared. From here to the end of the block the name hides the
        // loop variable, so the room has to be looked up before.
        const auto at = [&host](const QWidget* w) { return QRect(w->mapTo(&host.host, QPoint(0, 0)), w->size()); };
        ASSERT_NE(snacks.current(), nullptr);
        EXPECT_FALSE(at(snacks.current()).intersects(at(card))) << where;
        EXPECT_FALSE(at(snacks.current()).intersects(at(start))) << where;
        // Reduced motion is a setting shared by later pages, so it is switched back before the
        // next one is rendered.
        snacks.clear();
        core::theme::setReducedMotion(false);
      }
      one("document", [&](Host& h) {
        auto* page = h.showPage<ConvertToolPage>(ConvertToolConfig{.titleKey = "convert_tools.generic.document_title",
                                                                   .title = QStringLiteral("文档转换"),
                                                                   .descriptionKey = "convert_tools.generic.document_desc",
                                                                   .description = QStringLiteral("通用文档格式转换"),
                                                                   .icon = QStringLiteral("description"),
                                                                   .acceptedExtensions = {"docx", "pdf", "md", "txt", "rtf"},
                                                                   .targetFormats = {"PDF", "DOCX", "TXT"},
                                                                   .defaultFormat = "PDF"},
                                                 services());
        // Chosen but not processed: these renders check the layout of the filled form, while the
        // other test covers the converted state.
        page->selectFile(bytes(run + "/Quarterly report.docx", QByteArray(48'000, 'd')));
      });
      one("batch", [&](Host& h) {
        auto* page = h.showPage<BatchConvertToolPage>(BatchConvertKind::video, services());
        page->addFiles({bytes(run + "/clips/Opening.mov", QByteArray(250'000, 'v')),
                        bytes(run + "/clips/Interview A.avi", QByteArray(350'000, 'v'))});
      });
      one("batch_image", [&](Host& h) {
        h.showPage<BatchImageConvertPage>(services())->addPaths({photo(run + "/album/Photo 1.jpg", 30), photo(run + "/album/Photo 2.jpg", 90)});
      });
      one("detection", [&](Host& h) {
        auto* page = h.showPage<FormatDetectionPage>(services());
        // Writing the two files also creates the downloads folder, so this comes before the scan.
        photo(run + "/downloads/Screenshot 0412.jpg", 220, "PNG");
        bytes(run + "/downloads/Invoice 2026.pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj");
        blockingWait(page->scanDirectory(dir.filePath(run + "/downloads")));
        blockingWait(page->startAnalyze());
      });
    }
  }
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::convert_tools
