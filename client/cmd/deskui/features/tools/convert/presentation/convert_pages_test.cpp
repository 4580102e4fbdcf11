// The node-agent conversion pages against the fake node agent: what each request carries, the
// names proposed (free ones: nothing is ever replaced), the answers shown, the batch run with its
// cancel and summary, and the catalogue's search and routing.

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/widgets/tool_catalog.h"
#include "features/tools/convert/presentation/convert_tool_routes.h"
#include "features/tools/convert/presentation/pages/hub/convert_full_page.h"
#include "features/tools/convert/presentation/pages/node_agent/advanced_image_pages.h"
#include "features/tools/convert/presentation/pages/node_agent/batch_convert_tool_page.h"
#include "features/tools/convert/presentation/pages/node_agent/convert_tool_page.h"
#include "features/tools/convert/presentation/pages/node_agent/media_convert_pages.h"
#include "features/tools/convert/presentation/widgets/batch_parts.h"
#include "features/tools/convert/testing/convert_page_fixture.h"
#include "testing/find_control.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace features::convert_tools {
namespace {

using core::async::blockingWait;
using core::feedback::AppFeedbackSeverity;

class ConvertPagesTest : public testing::ConvertPageTest {};

// The open callback only records the route, so the test sees where a tool would lead without any
// navigation taking place.
TEST_F(ConvertPagesTest, TheCatalogueFiltersItsSectionsAndOpensToolsByRoute) {
  QStringList opened;
  auto* page = mount<ConvertFullPage>([&opened](const QString& location) { opened.append(location); });
  // Reads the visible cards back as tool ids by cutting the object name's prefix:
  // "convert_full_tool_convert_heic" gives "convert_heic". Sorting makes the result independent of
  // the catalogue's order, so the expected lists below must be alphabetical.
  const auto shownCards = [page] {
    QStringList titles;
    for (auto* card : page->findChildren<core::widgets::ToolCard*>()) {
      if (card->isVisibleTo(page)) titles.append(card->objectName().mid(QStringLiteral("convert_full_tool_").size()));
    }
    titles.sort();
    return titles;
  };
  // A query may match one card or a group across sections. The padded upper-case "  GIF " shows
  // that blanks around the words and letter case do not matter, and "zzz" must leave no card at
  // all.
  const struct {
    const char* query;
    QStringList cards;
  } searches[] = {
      {"heic", {"convert_heic"}},
      {"视频", {"batch_convert_video", "convert_video", "gif_to_video", "video_to_gif"}},
      {"批量", {"batch_convert_audio", "batch_convert_document", "batch_convert_image", "batch_convert_video"}},
      {"  GIF ", {"gif_to_video", "video_to_gif"}},
      {"zzz", {}},
  };
  for (const auto& c : searches) {
    page->searchField()->field()->setText(QString::fromUtf8(c.query));
    // QLineEdit emits textEdited only for a user's edits, not for setText, so the signal is raised
    // by hand to stand for typing.
    Q_EMIT page->searchField()->field()->textEdited(QString::fromUtf8(c.query));
    deskui_testing::runEvents(4);
    EXPECT_EQ(shownCards(), c.cards) << c.query;
  }
  page->openTool("gif_to_video");
  EXPECT_EQ(opened, QStringList{"/convert/tool?id=gif_to_video"});
  // An id without a tool must not reach the callback: the list stays at the one route recorded
  // before, and the user gets a warning that names the id.
  page->openTool("nope");
  EXPECT_EQ(opened.size(), 1);
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(lastNotice(), "未实现的工具: nope");
  // Every other id opens its page.
  for (const char* id : {"convert_image", "batch_convert_image", "convert_heic", "convert_svg", "convert_to_ico", "convert_video",
                         "batch_convert_video", "video_to_gif", "gif_to_video", "convert_audio", "batch_convert_audio",
                         "convert_document", "batch_convert_document", "detect_format"}) {
    // Built without a parent, so the unique_ptr owns the page and destroys it before the next id
    // is tried.
    std::unique_ptr<QWidget> built(buildConvertToolPage(QString::fromLatin1(id)));
    EXPECT_NE(built, nullptr) << id;
  }
  // This id is the exception: the factory has no page for it, and openTool shows a tabbed window
  // in place of a route.
  EXPECT_EQ(buildConvertToolPage("supported_formats"), nullptr);
  page->openTool("supported_formats");
  deskui_testing::runEvents(4);
  auto* tabs = deskui_testing::findControl<QTabWidget>(QStringLiteral("convert_supported_formats_tabs"));
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->tabText(0), "图片");
  EXPECT_EQ(tabs->currentIndex(), 0);
  // The tabs live in a window of their own, which is closed here so that it does not stay open
  // past the test.
  tabs->window()->close();
}

// The QPointer turns null if the card is destroyed, so a catalogue that rebuilt its cards on a
// theme change would fail the last check instead of reading a dead widget. Focus would be lost
// with the old card too.
TEST_F(ConvertPagesTest, ANewThemeKeepsTheCatalogueCardsAndTheFocus) {
  auto* page = mount<ConvertFullPage>(std::function<void(const QString&)>{});
  QPointer<QWidget> heic = page->findChild<QWidget*>(QStringLiteral("convert_full_tool_convert_heic"));
  ASSERT_TRUE(heic);
  heic->setFocus();
  core::theme::notifyThemeChanged(page);
  deskui_testing::runEvents(2);
  EXPECT_TRUE(heic && heic->hasFocus());
}

// The table a test's pages read, changed while they show.
const core::state::StateProvider<std::optional<core::i18n::I18nService>> shownTable(
    [](core::state::Ref&) { return std::optional<core::i18n::I18nService>(); }, {.name = "convertShownTable"});

// The scope makes the effective language table follow shownTable, so setting that provider
// switches the language under a page that is already on screen. The cards must take the new texts
// in place: the same widgets, the same count, the same focus and the same scroll position.
TEST_F(ConvertPagesTest, ANewLanguageRetextsAndRebadgesTheSameCardsKeepingFocusAndScroll) {
  core::state::ProviderContainer texts(root, {core::i18n::effectiveI18nProvider.overrideWith(
                                                 [](core::state::Ref& ref) { return ref.watch(shownTable); })});
  // Kept small so that the catalogue is taller than its viewport and there is something to scroll.
  window.resize(700, 420);
  // Declared after the scope, so it is destroyed before it: the page inside never outlives the
  // providers it reads.
  auto holder = std::make_unique<QWidget>(&window);
  core::state::attachScope(*holder, texts);
  auto* holderColumn = new QVBoxLayout(holder.get());
  auto* page = new ConvertFullPage({}, holder.get());
  holderColumn->addWidget(page);
  column->addWidget(holder.get());
  window.show();
  deskui_testing::runEvents(4);
  QPointer<core::widgets::ToolCard> heic = page->findChild<core::widgets::ToolCard*>(QStringLiteral("convert_full_tool_convert_heic"));
  QPointer<core::widgets::ToolCard> image = page->findChild<core::widgets::ToolCard*>(QStringLiteral("convert_full_tool_convert_image"));
  auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("convert_full_scroll"));
  ASSERT_TRUE(heic && image && scroll);
  EXPECT_EQ(heic->badge(), QString::fromUtf8("完整版"));
  // A scroll bar clamps its value to its range. With a maximum below 30 the position set next
  // would be cut down, and the check at the end would fail for a reason that has nothing to do
  // with the language.
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 30);
  heic->setFocus();
  scroll->verticalScrollBar()->setValue(30);
  const auto cards = page->findChildren<core::widgets::ToolCard*>().size();

  // Until now the provider held no table and the page showed its fallback texts. The new table has
  // just the two entries that the checks on the HEIC card need.
  texts.read(shownTable.notifier())
      .setState(core::i18n::I18nService({{QStringLiteral("convert_tools.catalog.full_badge"), QStringLiteral("Full")},
                                         {QStringLiteral("convert_tools.catalog.convert_heic.title"), QStringLiteral("HEIC")}},
                                        core::i18n::LANGUAGE_EN_US));
  deskui_testing::runEvents(4);
  ASSERT_TRUE(heic && image);
  EXPECT_EQ(heic->title(), "HEIC");
  EXPECT_EQ(heic->badge(), "Full");
  EXPECT_EQ(heic->accessibleDescription(), "Full");
  EXPECT_EQ(image->badge(), QString());  // runs here: never a badge
  // An equal count rules out cards added beside the old ones, which the two QPointers alone would
  // not notice.
  EXPECT_EQ(page->findChildren<core::widgets::ToolCard*>().size(), cards);
  EXPECT_TRUE(heic->hasFocus());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 30);
}

// One page serves several services: the input's extension decides which request is sent, while the
// chosen format only fills targetFormat and the output's extension. The steps build on each other,
// since the format, the folder and the files already written carry over from one run to the next.
TEST_F(ConvertPagesTest, TheGenericPageRoutesByExtensionAndAsksForAFreeName) {
  serve(testing::liveConversions());
  std::unique_ptr<QWidget> built(buildConvertToolPage("convert_document", services));
  // The cast relies on this id building a ConvertToolPage. The unique_ptr stays the owner after
  // the layout takes the page in; a QWidget that is deleted first removes itself from its parent,
  // so it is not deleted twice.
  auto* page = static_cast<ConvertToolPage*>(built.get());
  column->addWidget(page);
  window.show();
  const QString report = file("in/report.docx");
  page->selectFile(report);
  page->updateOutputFormat("TXT");
  EXPECT_EQ(page->outputFileNameText(), "report_converted.txt");
  blockingWait(page->process());
  // The whole body is compared, so a field too many fails as surely as a missing one.
  EXPECT_EQ(lastBody("ConvertDocumentService/ConvertDocument"),
            (QJsonObject{{"inputFile", report}, {"outputFile", dir.filePath("in/report_converted.txt")}, {"targetFormat", "txt"}}));
  EXPECT_EQ(page->statusMessage(), "转换成功！已保存为 report_converted.txt");
  // The name is taken now: the node agent is asked for the next free one, never the same path.
  blockingWait(page->process());
  EXPECT_EQ(lastBody("ConvertDocumentService/ConvertDocument").value("outputFile"), dir.filePath("in/report_converted_1.txt"));
  EXPECT_EQ(page->success(), true);
  // Typed names keep their segment, take the wanted extension and never name the input.
  const struct {
    const char* typed;
    const char* format;
    const char* sent;
  } names[] = {{"final", "PDF", "in/final.pdf"}, {"sub/other.docx", "PDF", "in/other.pdf"}, {"report.docx", "DOCX", "in/report_1.docx"}};
  // Traced by row: "final" only gains .pdf; "sub/other.docx" loses its folder part and swaps its
  // extension, landing in the output folder; "report.docx" with DOCX would be the input itself, so
  // it is numbered to report_1.docx.
  for (const auto& n : names) {
    page->updateOutputFormat(QString::fromLatin1(n.format));
    page->setOutputFileNameText(QString::fromLatin1(n.typed));
    blockingWait(page->process());
    EXPECT_EQ(lastBody("ConvertDocumentService/ConvertDocument").value("outputFile"), dir.filePath(QString::fromLatin1(n.sent))) << n.typed;
  }
  // An upper-case GIF goes to GIF to video; anything else to the video container change.
  page->selectFile(file("v/CLIP.GIF"));
  blockingWait(page->process());
  // The format is still DOCX from the last row of the names above; the request passes it on as it
  // stands, in lower case.
  EXPECT_EQ(lastBody("ConvertVideoService/GIFToVideo").value("targetFormat"), "docx");
  // A later pick from another folder keeps the first folder.
  EXPECT_EQ(page->outputDirectory(), dir.filePath("in"));
  page->selectFile(file("v/clip.mkv"));
  // TXT is no video format, yet the .mkv input still sends this to the video service. The output
  // lands in "in", the folder of the first pick, although the clip itself lies in "v".
  page->updateOutputFormat("TXT");
  blockingWait(page->process());
  EXPECT_EQ(lastBody("ConvertVideoService/ConvertVideo"),
            (QJsonObject{{"inputFile", dir.filePath("v/clip.mkv")}, {"outputFile", dir.filePath("in/clip_converted.txt")},
                         {"targetFormat", "txt"}}));
}

// The refusal has to come from the page itself: it is reported as an error on the page and as a
// notice, and it states that the user's data is unchanged.
TEST_F(ConvertPagesTest, TheGenericPageWithoutAChannelSendsNothing) {
  offline();
  auto* page = mount<ConvertToolPage>(ConvertToolConfig{.title = "t", .targetFormats = {"PDF"}}, services);
  page->selectFile(file("a.docx"));
  blockingWait(page->process());
  EXPECT_EQ(page->statusMessage(), "转换失败: node_agent 未连接：文档转换需要高级转换服务在线。");
  EXPECT_EQ(page->success(), false);
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::error);
  // The page's own refusal before any request: local, so no service id and nothing left unknown.
  EXPECT_FALSE(notices.back().diagnosticId);
  // Asserted, not just expected, because the next line reads through it.
  ASSERT_TRUE(notices.back().errorGuidance);
  EXPECT_EQ(notices.back().errorGuidance->dataState, core::feedback::AppFeedbackDataState::unchanged);
}

class BatchPagesTest : public testing::ConvertPageTest {
 protected:
  // Creates the named files and adds them to a new page in the given order, which is also the
  // order of the run. Each file holds 1000 bytes, so the summary has a total size above zero; the
  // test of empty files builds its page without this helper for that reason.
  BatchConvertToolPage* batch(BatchConvertKind kind, const QStringList& names) {
    auto* page = mount<BatchConvertToolPage>(kind, services);
    QStringList paths;
    for (const auto& name : names) paths.append(file(name, QByteArray(1000, 'x')));
    page->addFiles(paths);
    return page;
  }
};

// Covers two things: which options reach the request, and how output names are kept apart from the
// inputs, from files on disk and from names already given out in the same run.
TEST_F(BatchPagesTest, RequestsCarryTheOptionsAndNamesAreFreeWithinTheRunAndOnDisk) {
  serve(testing::liveConversions());
  auto* audio = batch(BatchConvertKind::audio, {"music/a.wav", "music/b.flac"});
  // process() asks for the output folder through the dialog, so the answer has to be queued before
  // the run starts. Each run takes one answer, hence a new one before every later call.
  dialogs->folderAnswers = {dir.filePath("out")};
  blockingWait(audio->process());
  const auto sent = bodies("ConvertAudioService/ConvertAudio");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], (QJsonObject{{"inputFile", dir.filePath("music/a.wav")}, {"outputFile", dir.filePath("out/a.mp3")},
                                  {"targetFormat", "mp3"}, {"audioCodec", "mp3"}, {"bitrateKbps", 256}, {"stripMetadata", true}}));
  EXPECT_EQ(lastNotice(), "全部 2 个文件转换成功");

  // Videos: two inputs of one stem, and a target in the inputs' own folder and format.
  auto* video = batch(BatchConvertKind::video, {"v/a.mp4", "w/a.mov", "v/c.mkv"});
  video->setTargetFormat("MP4");
  dialogs->folderAnswers = {dir.filePath("v")};
  blockingWait(video->process());
  const auto videos = bodies("ConvertVideoService/ConvertVideo");
  ASSERT_EQ(videos.size(), 3u);
  EXPECT_EQ(videos[0].value("outputFile"), dir.filePath("v/a_1.mp4"));  // not the input itself
  EXPECT_EQ(videos[1].value("outputFile"), dir.filePath("v/a_2.mp4"));  // not the first's output
  EXPECT_EQ(videos[2].value("outputFile"), dir.filePath("v/c.mp4"));
  // By default the quality goes out as a crf value and no bit rate is sent: the two are
  // alternatives, and a request carries at most one of them.
  EXPECT_EQ(videos[0].value("crf").toInt(), 14);
  EXPECT_FALSE(videos[0].contains("bitrateKbps"));
  for (const auto& f : video->files()) EXPECT_EQ(f.status, BatchFileStatus::completed);
  // The options as the bar sets them: target bit rate at 60, then a stream copy.
  video->resetResults();
  // The same three files run again after their results are reset. In target bit rate mode the
  // quality of 60 is sent as 3000 kbps, and crf disappears from the request.
  video->setQuality(60);
  video->setTargetBitrate(true);
  dialogs->folderAnswers = {dir.filePath("out2")};
  blockingWait(video->process());
  EXPECT_EQ(lastBody("ConvertVideoService/ConvertVideo").value("bitrateKbps").toInt(), 3000);
  EXPECT_FALSE(lastBody("ConvertVideoService/ConvertVideo").contains("crf"));
  video->resetResults();
  // The target bit rate is still switched on from the run before. Copying streams encodes nothing,
  // so it has to win over both quality fields.
  video->setCopyStreams(true);
  dialogs->folderAnswers = {dir.filePath("out3")};
  blockingWait(video->process());
  const auto copied = lastBody("ConvertVideoService/ConvertVideo");
  EXPECT_FALSE(copied.contains("bitrateKbps") || copied.contains("crf"));
  EXPECT_TRUE(copied.value("copyStreams").toBool());
}

// A cancel takes effect between files: the one being converted is finished and counted, and the
// files not yet started go back to pending, so they can be run later.
TEST_F(BatchPagesTest, ACancelFinishesTheCurrentFileAndPutsTheRestBackToPending) {
  QJsonObject methods = testing::liveConversions(150);
  serve(methods);
  auto* page = batch(BatchConvertKind::document, {"d/1.docx", "d/2.docx", "d/3.docx", "d/4.docx", "d/5.docx"});
  dialogs->folderAnswers = {dir.filePath("out")};
  // The task is kept and not awaited, because the test has to act while the run is under way.
  auto run = page->process();
  // Files go out one after another, so the third request means that two files are done and the
  // third is in progress. Cancelling at this point fixes the outcome at three completed and two
  // pending; cancelling without the wait would make it depend on timing.
  ASSERT_TRUE(agent.waitForRequests("/vantrel.facade.convert.ConvertDocumentService/ConvertDocument", 3));
  page->cancelProcessing();
  page->cancelProcessing();  // once only
  // The notice comes at once, while the current file is still converting; the notice with the
  // final counts follows when the run has ended.
  EXPECT_EQ(lastNotice(), "正在取消，当前文件处理完成后停止");
  wait([page] { return !page->isProcessing(); });
  QList<BatchFileStatus> statuses;
  for (const auto& f : page->files()) statuses.append(f.status);
  EXPECT_EQ(statuses, (QList<BatchFileStatus>{BatchFileStatus::completed, BatchFileStatus::completed, BatchFileStatus::completed,
                                             BatchFileStatus::pending, BatchFileStatus::pending}));
  EXPECT_EQ(lastNotice(), "已取消批量转换：3 成功，0 失败");
  EXPECT_EQ(page->bottomBar()->summaryTitle(), "转换已取消");
  EXPECT_TRUE(page->resultsShown());
}

// A run in which each file is refused must still end with its counts and a title that mentions
// failures, shown as a warning.
TEST_F(BatchPagesTest, AllFailedIsNeverASuccessAndAnEmptyTotalShowsNoBadge) {
  QJsonObject methods;
  // The answer says only that it failed and gives no reason, so the page has to supply its own
  // text, which is checked on the first file below.
  methods.insert("/vantrel.facade.convert.ConvertDocumentService/ConvertDocument",
                 QJsonArray{QJsonObject{{"response", QJsonObject{{"success", false}}}}});
  serve(methods);
  auto* page = mount<BatchConvertToolPage>(BatchConvertKind::document, services);
  // The first path is added twice on purpose. Both remaining files have no bytes, so a size
  // comparison would have zero to divide by.
  page->addFiles({file("e/a.docx", {}), file("e/b.docx", {}), file("e/a.docx", {})});
  EXPECT_EQ(page->files().size(), 2);  // one entry per path
  dialogs->folderAnswers = {dir.filePath("out")};
  blockingWait(page->process());
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::warning);
  EXPECT_EQ(lastNotice(), "转换完成：0 成功，2 失败");
  EXPECT_EQ(page->files()[0].error, "转换失败");
  deskui_testing::runEvents(4);
  EXPECT_EQ(page->bottomBar()->summaryTitle(), "转换完成，存在失败项");
  EXPECT_EQ(page->bottomBar()->badgeText(), QString());  // both files are empty: no percentage
}

// A picked folder that cannot be listed is said as such, never as a folder without matching files.
TEST_F(BatchPagesTest, APickedFolderThatCannotBeListedIsNotAFolderWithoutFiles) {
  offline();
  auto* page = mount<BatchConvertToolPage>(BatchConvertKind::video, services);
  const QString gone = dir.filePath("gone");
  const QString plain = file("plain.mp4");
  const QString empty = folder("empty");
  file("full/a.mp4");
  // All rows run on one page, and its file list carries over, so the row that finds a file has to
  // be last. "plain" is an existing file picked as a folder and must be refused just like a
  // missing one.
  const struct {
    QString folder;
    AppFeedbackSeverity severity;
    QString message;
    int files;
  } cases[] = {
      {gone, AppFeedbackSeverity::error, QStringLiteral("无法读取文件夹：") + gone, 0},
      {plain, AppFeedbackSeverity::error, QStringLiteral("无法读取文件夹：") + plain, 0},
      {empty, AppFeedbackSeverity::warning, QStringLiteral("文件夹中没有找到匹配的文件"), 0},
      {dir.filePath("full"), AppFeedbackSeverity::warning, QStringLiteral("文件夹中没有找到匹配的文件"), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder.toStdString());
    const auto before = notices.size();
    dialogs->folderAnswers = {c.folder};
    blockingWait(page->pickFolder());
    EXPECT_EQ(page->files().size(), c.files);
    // A folder that yields files is judged by the count alone, so the severity and message in the
    // last row are not compared.
    if (c.files > 0) continue;
    // Exactly one new notice: a folder that cannot be read must not also be reported as one
    // without matching files.
    ASSERT_EQ(notices.size(), before + 1);
    EXPECT_EQ(notices.back().severity, c.severity);
    EXPECT_EQ(notices.back().message, c.message);
    if (c.severity == AppFeedbackSeverity::error) {
      // Local: no service's id, and a step about the folder.
      EXPECT_FALSE(notices.back().diagnosticId);
      EXPECT_EQ(notices.back().errorGuidance->localNextStep, core::feedback::LocalNextStep::chooseReadableFolder);
    }
  }
  // Emptied while a folder or a drop is listed: nothing of it comes in after, not even its failure.
  for (const QString& listed : {dir.filePath("full"), gone}) {
    SCOPED_TRACE(listed.toStdString());
    const auto before = notices.size();
    dialogs->folderAnswers = {listed};
    // A QCoro task starts running when it is called, not when it is awaited, so the clear on the
    // next line falls between the start of the listing and its result.
    auto listing = page->pickFolder();
    page->clearFiles();
    blockingWait(std::move(listing));
    // Dropped paths are listed asynchronously as well and must follow the same rule as a picked
    // folder.
    auto dropping = page->handleDroppedFiles({dir.filePath("full")});
    page->clearFiles();
    blockingWait(std::move(dropping));
    EXPECT_TRUE(page->files().isEmpty());
    // For the missing folder this is the telling check: its listing fails after the clear, and
    // that failure must stay silent.
    EXPECT_EQ(notices.size(), before);
  }
}

// The connection is checked before the dialog opens, so the user is not asked for a folder that no
// run would use. The queued answer left over at the end proves that order.
TEST_F(BatchPagesTest, WithoutAChannelTheRunDoesNotStart) {
  offline();
  auto* page = batch(BatchConvertKind::video, {"a.mp4"});
  dialogs->folderAnswers = {dir.path()};
  blockingWait(page->process());
  EXPECT_EQ(lastNotice(), "node_agent 未连接：批量视频转换需要视频转换服务在线。");
  EXPECT_FALSE(page->isProcessing());
  EXPECT_EQ(dialogs->folderAnswers.size(), 1);  // no folder was asked for
}

// Each page is taken through one pick and one run, and its request body is compared whole, so the
// expected objects double as a record of the default settings. Later steps change one setting and
// look at what it does to the request.
TEST_F(ConvertPagesTest, TheSingleFilePagesSendTheirSettings) {
  // The second argument is the video length that the GIF page receives further down.
  serve(testing::liveConversions(), 3.2);
  auto* audio = mount<AudioConvertPage>(services);
  blockingWait(audio->chooseFile(file("a/b.flac")));
  blockingWait(audio->startConvert());
  EXPECT_EQ(lastBody("ConvertAudioService/ConvertAudio"),
            (QJsonObject{{"inputFile", dir.filePath("a/b.flac")}, {"outputFile", dir.filePath("a/b_converted.mp3")},
                         {"targetFormat", "mp3"}, {"audioCodec", "MP3"}, {"bitrateKbps", 192}, {"sampleRateHz", 44100},
                         {"channels", 2}, {"stripMetadata", true}}));
  EXPECT_TRUE(audio->succeeded());
  EXPECT_EQ(audio->outputPath(), dir.filePath("a/b_converted.mp3"));
  audio->panel()->findChild<QPushButton*>("convert_full_audio_format_wav")->click();
  deskui_testing::runEvents(4);
  // WAV is written without a bit rate: its row is hidden, and the value chosen earlier must not
  // slip into the request.
  EXPECT_FALSE(audio->panel()->bitrateRow()->isVisibleTo(audio->panel()));
  blockingWait(audio->startConvert());
  EXPECT_FALSE(lastBody("ConvertAudioService/ConvertAudio").contains("bitrateKbps"));

  auto* video = mount<VideoConvertPage>(services);
  blockingWait(video->chooseFile(file("v/a.avi")));
  blockingWait(video->startConvert());
  // Stream copy is on by default on this page, which is why the body has neither a crf nor a bit
  // rate.
  EXPECT_EQ(lastBody("ConvertVideoService/ConvertVideo"),
            (QJsonObject{{"inputFile", dir.filePath("v/a.avi")}, {"outputFile", dir.filePath("v/a_converted.mp4")},
                         {"targetFormat", "mp4"}, {"copyStreams", true}, {"stripMetadata", true}}));

  auto* gif = mount<VideoToGifPage>(services);
  blockingWait(gif->chooseFile(file("v/clip.mp4")));
  EXPECT_DOUBLE_EQ(gif->videoLength(), 3.2);
  // The default stretch is 5 s, longer than this clip, so it is cut down to the 3.2 s there are.
  EXPECT_DOUBLE_EQ(gif->settings().durationSeconds, 3.2);
  blockingWait(gif->startConvert());
  // The GIF takes the clip's plain stem, without the "_converted" that the other pages add.
  // Neither a start nor a loop count appears in the body; both are 0 by default in
  // VideoToGifParams.
  EXPECT_EQ(lastBody("ConvertVideoService/VideoToGIF"),
            (QJsonObject{{"inputFile", dir.filePath("v/clip.mp4")}, {"outputFile", dir.filePath("v/clip.gif")}, {"fps", 15},
                         {"width", 480}, {"durationSeconds", 3.2}, {"colors", 256}, {"optimizePalette", true}}));
  blockingWait(gif->startConvert());  // clip.gif exists now
  EXPECT_EQ(lastBody("ConvertVideoService/VideoToGIF").value("outputFile"), dir.filePath("v/clip_1.gif"));

  auto* heic = mount<HeicConvertPage>(services);
  // The upper-case extension must be accepted, and only the stem "IMG_1" goes into the output
  // name.
  blockingWait(heic->chooseFile(file("p/IMG_1.HEIC")));
  heic->setTargetFormat("PNG");
  blockingWait(heic->startConvert());
  EXPECT_EQ(lastBody("ConvertImageAdvancedService/ConvertHEIC"),
            (QJsonObject{{"inputFile", dir.filePath("p/IMG_1.HEIC")}, {"outputFile", dir.filePath("p/IMG_1_converted.png")},
                         {"targetFormat", "png"}, {"quality", 90}}));
  EXPECT_EQ(lastNotice(), "HEIC 转换完成");

  auto* svg = mount<SvgConvertPage>(services);
  blockingWait(svg->chooseFile(file("s/logo.svg")));
  svg->panel()->findChild<QPushButton*>("convert_full_svg_scale_1_5")->click();
  deskui_testing::runEvents(2);
  blockingWait(svg->startConvert());
  // The scale is sent as a width in pixels and not as a factor: 1.5 × 1024 = 1536.
  EXPECT_EQ(lastBody("ConvertImageAdvancedService/ConvertSVG"),
            (QJsonObject{{"inputFile", dir.filePath("s/logo.svg")}, {"outputFile", dir.filePath("s/logo_converted.png")},
                         {"width", 1536}}));

  auto* ico = mount<IcoGeneratePage>(services);
  blockingWait(ico->chooseFile(file("i/app.png")));
  deskui_testing::runEvents(2);
  // Finds the square of a size by its visible label and returns the label's parent, or null when
  // that size is not shown.
  const auto square = [ico](const char* text) -> QWidget* {
    for (auto* label : ico->findChildren<QLabel*>()) {
      if (label->text() == QLatin1String(text) && label->isVisibleTo(ico)) return label->parentWidget();
    }
    return nullptr;
  };
  // Held as a QPointer so that a square destroyed and built anew is noticed even if the new one
  // happens to get the same address.
  QPointer<QWidget> sixteen = square("16px");
  ASSERT_TRUE(sixteen);
  ico->toggleSize(512);
  deskui_testing::runEvents(2);
  EXPECT_NE(square("512px"), nullptr);
  EXPECT_EQ(square("16px"), sixteen.data());  // the sizes that stay keep their squares
  ico->toggleSize(24);
  blockingWait(ico->startConvert());
  // 24 was switched on last but stands second: the sizes are sent in ascending order, whatever the
  // order of the clicks. With 24 and 512 added, this means the page began with 16, 32, 48, 64, 128
  // and 256.
  EXPECT_EQ(lastBody("ConvertImageAdvancedService/ConvertToICO").value("sizes"), (QJsonArray{16, 24, 32, 48, 64, 128, 256, 512}));
  EXPECT_EQ(lastBody("ConvertImageAdvancedService/ConvertToICO").value("outputFile"), dir.filePath("i/app.ico"));
  // A preset replaces the selection and does not add to it: 24 and 48 are gone afterwards.
  ico->selectPreset("macos");
  EXPECT_EQ(ico->selectedSizes(), (QList<int>{16, 32, 64, 128, 256, 512}));
}

// Pick A, then B before A's length is in: whichever answer comes last, the page holds B and its
// length; a clear overtakes a pick the same way.
TEST_F(ConvertPagesTest, TheGifPageTakesOnlyTheNewestPick) {
  // The length source is swapped for one whose answers wait at a gate per path, so the test
  // decides which answer arrives first. It must be put into the services before a page is mounted
  // with them.
  serve(testing::liveConversions());
  auto held = std::make_shared<testing::HeldVideoLength>();
  services.videoLength = held;
  const QString a = file("v/a.mp4");
  const QString b = file("v/b.mp4");
  held->seconds = {{a, 120.0}, {b, 8.0}};
  for (const bool newestFirst : {false, true}) {
    SCOPED_TRACE(newestFirst ? "B answers first" : "A answers first");
    auto* gif = mount<VideoToGifPage>(services);
    // New gates for each round, since completing one also takes it out of the map.
    for (const auto& path : {a, b}) held->gates[path] = std::make_shared<core::async::Completer<void>>();
    // Both picks are started before either length is known. If the page simply applied each answer
    // as it came, the round in which A answers last would leave it with A's 120 s.
    auto first = gif->chooseFile(a);
    auto second = gif->chooseFile(b);
    for (const auto& path : newestFirst ? QStringList{b, a} : QStringList{a, b}) held->gates.take(path)->complete();
    blockingWait(std::move(first));
    blockingWait(std::move(second));
    EXPECT_EQ(gif->inputPath(), b);
    EXPECT_DOUBLE_EQ(gif->videoLength(), 8);
  }
  auto* gif = mount<VideoToGifPage>(services);
  held->gates[a] = std::make_shared<core::async::Completer<void>>();
  // Here the clear plays the part of the second pick: A's late answer must not bring the file
  // back.
  auto picked = gif->chooseFile(a);
  gif->clearFile();
  held->gates.take(a)->complete();
  blockingWait(std::move(picked));
  EXPECT_FALSE(gif->inputPath());
}

// Without a length of its own the page asks the node agent's information call, as App wires it.
TEST_F(ConvertPagesTest, TheGifPageTakesTheVideoLengthFromTheNodeAgent) {
  auto methods = testing::liveConversions();
  // Replaces the stock answer with one that gives a length by file name, so that one server can
  // serve both the long and the short clip.
  methods.insert("/vantrel.facade.video.VideoInfoService/GetVideoInfo",
                 QJsonArray{QJsonObject{{"live", "video"},
                                        {"options", QJsonObject{{"clips", QJsonObject{{"long.mp4", QJsonObject{{"durationSeconds", 120}}},
                                                                                      {"short.mp4", QJsonObject{{"durationSeconds", 3.2}}}}}}}}});
  serve(methods);
  services.videoLength = nullptr;
  auto* gif = mount<VideoToGifPage>(services);
  blockingWait(gif->chooseFile(file("v/long.mp4")));
  deskui_testing::runEvents(2);
  EXPECT_DOUBLE_EQ(gif->videoLength(), 120);
  EXPECT_DOUBLE_EQ(gif->settings().durationSeconds, 5);
  // The last start at which the 5 s stretch still fits: (120 - 5) × 10 = 1150.
  EXPECT_EQ(gif->timeline()->startSlider()->maximum(), 1150);  // tenths of a second
  const auto asked = agent.requests("/vantrel.facade.video.VideoInfoService/GetVideoInfo");
  // One pick asks exactly once; a second request would mean that the length is looked up again
  // somewhere.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.back().value("body").toObject().value("filePath").toString(), dir.filePath("v/long.mp4"));

  // A 3.2 s video: no stretch can start past its end.
  blockingWait(gif->chooseFile(file("v/short.mp4")));
  deskui_testing::runEvents(2);
  EXPECT_DOUBLE_EQ(gif->videoLength(), 3.2);
  EXPECT_DOUBLE_EQ(gif->settings().durationSeconds, 3.2);
  // The stretch fills the whole clip, 3.2 - 3.2 = 0, so the start cannot be moved at all.
  EXPECT_EQ(gif->timeline()->startSlider()->maximum(), 0);

  // A length the node agent cannot give leaves the default.
  agent.stop();
  blockingWait(gif->chooseFile(file("v/other.mp4")));
  // The failed lookup must also not leave the 3.2 s of the clip before in place: the page goes
  // back to 30 s.
  EXPECT_DOUBLE_EQ(gif->videoLength(), 30);
}

TEST_F(ConvertPagesTest, TheSingleFilePagesShowRefusalsAndTheOfflineAnswer) {
  QJsonObject methods;
  // The first call succeeds without naming an output file, and the calls after it are refused. The
  // two HEIC runs below depend on that order.
  methods.insert("/vantrel.facade.convert.ConvertImageAdvancedService/ConvertHEIC",
                 QJsonArray{QJsonObject{{"times", 1}, {"response", QJsonObject{{"success", true}}}},
                            QJsonObject{{"response", QJsonObject{{"success", false}}}}});
  methods.insert("/vantrel.facade.convert.ConvertAudioService/ConvertAudio",
                 QJsonArray{QJsonObject{{"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "raw text"}}}}});
  methods.insert("/vantrel.facade.convert.ConvertVideoService/ConvertVideo",
                 QJsonArray{QJsonObject{{"response", QJsonObject{{"success", true}, {"outputFile", "/usr/bin/env"}}}}});
  serve(methods);
  // A success naming a file elsewhere: shown, but not offered to open.
  auto* moved = mount<VideoConvertPage>(services);
  blockingWait(moved->chooseFile(file("m/a.mkv")));
  blockingWait(moved->startConvert());
  deskui_testing::runEvents(2);
  EXPECT_EQ(moved->outputPath(), "/usr/bin/env");
  auto* card = moved->findChild<QWidget*>("convert_full_video_result_card");
  ASSERT_NE(card, nullptr);
  // The answer's path is not the one that was requested. The page shows it as text but keeps the
  // open button hidden, so a reply cannot lead the user into opening an arbitrary file.
  EXPECT_FALSE(card->findChild<QPushButton*>("convert_result_open_file")->isVisibleTo(card));
  auto* heic = mount<HeicConvertPage>(services);
  blockingWait(heic->chooseFile(file("h/a.heic")));
  blockingWait(heic->startConvert());
  // Success without a path: the requested path stands in.
  EXPECT_EQ(heic->outputPath(), dir.filePath("h/a_converted.jpg"));
  blockingWait(heic->startConvert());
  EXPECT_EQ(heic->errorMessage(), "转换失败");
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::error);
  auto* audio = mount<AudioConvertPage>(services);
  blockingWait(audio->chooseFile(file("a.mp3")));
  blockingWait(audio->startConvert());
  // The message is optional, so it has to be there before the next two lines read through it.
  ASSERT_TRUE(audio->errorMessage().has_value());
  EXPECT_TRUE(audio->errorMessage()->startsWith("转换失败: "));
  EXPECT_FALSE(audio->errorMessage()->contains("raw text"));  // the public message, never the raw one

  // From here on there is no channel. The two pages are mounted after the switch, and each must
  // answer with its own text that names the conversion it cannot run.
  offline();
  auto* svg = mount<SvgConvertPage>(services);
  blockingWait(svg->chooseFile(file("x.svg")));
  blockingWait(svg->startConvert());
  EXPECT_EQ(lastNotice(), "node_agent 未连接，无法执行 SVG 转换");
  auto* video = mount<VideoConvertPage>(services);
  blockingWait(video->chooseFile(file("x.mp4")));
  blockingWait(video->startConvert());
  EXPECT_EQ(video->errorMessage(), "node_agent 未连接，无法执行 Full 版视频转换（需要 gRPC）");
}

}  // namespace
}  // namespace features::convert_tools
