// The video pages driven as a user drives them: scripted pickers, a gateway whose jobs the test
// answers when it wants, and the feedback and requests that come out.

#include "core/async/wait.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "features/tools/video/data/services/video_grpc_gateway.h"
#include "features/tools/video/presentation/pages/hub/video_tools_full_page.h"
#include "features/tools/video/presentation/pages/inline_tools/video_inline_tools.h"
#include "features/tools/video/presentation/pages/video_pages.h"
#include "features/tools/video/presentation/widgets/focus.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/presentation/widgets/video_rows.h"
#include "features/tools/video/testing/video_page_fixtures.h"
#include "testing/cut_pictures.h"
#include "testing/render_gallery.h"
#include "testing/typed_file_pick.h"

#include "core/theme/app_style.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/tool_catalog.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QRadioButton>
#include <QCheckBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QDropEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <memory>

namespace features::video_tools {
namespace {

using core::feedback::AppFeedbackEvent;
using core::feedback::AppFeedbackSeverity;
using testing::ScriptedVideoFileDialogs;
using testing::ScriptedVideoGateway;

// Looks for a QLabel with exactly this text. isVisibleTo() judges visibility relative to `root`,
// so a label in a hidden part does not count, while the window itself need not be on screen.
bool showsLabel(const QWidget* root, const QString& text) {
  const auto labels = root->findChildren<QLabel*>();
  return std::any_of(labels.begin(), labels.end(), [&](const QLabel* l) { return l->isVisibleTo(root) && l->text() == text; });
}

// Mounts single pages in a plain window, without router or host. The usual course is mount(), a
// selection, process(), a look at the request through gateway->last(), then answer() to end the
// run and a look at `notices`. Files come from `dir`, picker answers from `dialogs`, and video
// facts from the gateway's `info` unless `infoFor` holds others for a path.
class VideoPagesTest : public ::testing::Test {
 protected:
  VideoPagesTest() {
    notices_ = root.listen(core::feedback::appFeedbackProvider, [this](const std::optional<AppFeedbackEvent>& e) {
      if (e) notices.push_back(*e);
    });
    // The scope is attached before any page exists, so pages created as children of the window
    // find the overridden gateway and dialogs.
    core::state::attachScope(window, root);
    column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    window.resize(1100, 800);
    input = file(QStringLiteral("clip.mp4"));
    gateway->info = ScriptedVideoGateway::sampleInfo();
  }
  // Creates a filler file and returns its path. Opening for writing truncates, so asking twice for
  // one name gives the same path and no second file.
  QString file(const QString& name) {
    const QString path = QDir(dir.path()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2048, 'v'));
    return path;
  }
  // Passes the given arguments to the page's constructor and adds the window as the last one, so a
  // page type fits when its parent parameter comes last. The window owns the page. Several pages
  // can stand in the column at once; a test that needs the room for the next one deletes the page
  // itself.
  template <class Page, class... Args>
  Page* mount(Args&&... args) {
    auto* page = new Page(std::forward<Args>(args)..., &window);
    column->addWidget(page);
    window.show();
    deskui_testing::runEvents(4);
    return page;
  }
  // Finds the start button by object name below the given page, so two mounted pages do not get
  // mixed up. The result is null when the page has no such button.
  QPushButton* button(QWidget* page) { return page->findChild<QPushButton*>(QStringLiteral("video_full_process_button")); }
  // Completes the newest job and lets the page react. The assertion returns from this helper only,
  // so with no job present the failure is recorded and the calling test goes on.
  void answer(VideoJobOutcome outcome) {
    ASSERT_FALSE(gateway->jobs.empty());
    gateway->jobs.back()->done.complete(std::move(outcome));
    deskui_testing::runEvents(3);
  }

  QTemporaryDir dir;
  QString input;
  std::shared_ptr<ScriptedVideoGateway> gateway = std::make_shared<ScriptedVideoGateway>();
  std::shared_ptr<ScriptedVideoFileDialogs> dialogs = std::make_shared<ScriptedVideoFileDialogs>();
  core::state::ProviderContainer root{
      {videoToolsGatewayProvider.overrideWithValue(std::shared_ptr<VideoToolsGateway>(gateway)),
       videoFileDialogsProvider.overrideWithValue(std::shared_ptr<VideoFileDialogs>(dialogs))}};
  // Declared after `root` and thus destroyed before it: pages still mounted at the end of a test
  // go while their container is alive.
  QWidget window;
  QVBoxLayout* column = nullptr;
  core::state::ProviderSubscription notices_;
  std::vector<AppFeedbackEvent> notices;
};

TEST_F(VideoPagesTest, TrimOffersOnlyTheQuickPartsAShortClipHasAndItsLabelsFollowTheRange) {
  const struct {
    std::int64_t seconds;
    // The limits include the clip's own length: a 30 s clip still offers its first and last 30 s
    // but not the first minute, and a 3 s clip leaves only the whole.
    std::vector<bool> offered;  // 前10秒, 前30秒, 前1分钟, 后30秒, 全部
  } cases[] = {{3, {false, false, false, false, true}},
               {30, {true, true, false, true, true}},
               {95, {true, true, true, true, true}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    gateway->info = ScriptedVideoGateway::sampleInfo(c.seconds, 0);
    auto* page = mount<VideoTrimPage>();
    ASSERT_TRUE(core::async::blockingWait(page->selectFile(input)));
    deskui_testing::runEvents(2);
    for (int i = 0; i < 5; ++i) {
      auto* quick = page->findChild<QPushButton*>(QStringLiteral("video_trim_quick_") + QString::number(i));
      ASSERT_NE(quick, nullptr);
      EXPECT_EQ(quick->isEnabled(), c.offered[static_cast<std::size_t>(i)]) << i;
    }
    // Moving the start shows where it is, under the bar and beside its slider.
    auto* start = page->findChild<QSlider*>(QStringLiteral("video_trim_start_slider"));
    ASSERT_NE(start, nullptr);
    // The slider counts in milliseconds: 2'000 moves the start to 2 s.
    start->setValue(2'000);
    deskui_testing::runEvents(2);
    EXPECT_EQ(page->start(), std::chrono::milliseconds(2'000));
    EXPECT_TRUE(showsLabel(page, QStringLiteral("0m 2s")));
    // The old text must be gone from the whole page, so a label under the bar or beside the slider
    // that did not follow the value fails here.
    EXPECT_FALSE(showsLabel(page, QStringLiteral("0m 0s")));
    // Deleted at once rather than later, so the next round mounts its page into an empty window.
    delete page;
  }
}

// Below 600 wide each slider row puts its icon, label and value on one line with the slider
// beneath, and the output card its icon above its texts; a width crossing the line rearranges
// the same controls, the slider in use keeping its focus.
TEST_F(VideoPagesTest, TrimRowsAndTheOutputCardFollowTheirWidthInPlace) {
  auto* page = mount<VideoTrimPage>();
  ASSERT_TRUE(core::async::blockingWait(page->selectFile(input)));
  // QApplication::focusWidget() answers for the active window, so the focus checks below need this
  // window to be active.
  QApplication::setActiveWindow(&window);
  const auto at = [page](const QWidget* w) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); };
  auto* selector = page->findChild<QWidget*>(QStringLiteral("video_time_range_selector"));
  auto* card = page->findChild<QWidget*>(QStringLiteral("video_trim_output_preview"));
  ASSERT_TRUE(selector && card);
  // The QPointer shows whether the slider survives each rearrangement; a rebuilt row would leave
  // it null even if the new one looked the same.
  QPointer<QSlider> start = page->findChild<QSlider*>(QStringLiteral("video_trim_start_slider"));
  ASSERT_TRUE(start);
  auto* row = start->parentWidget();
  QList<QLabel*> texts;  // the label and the value (the icon is drawn, no text)
  for (auto* label : row->findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) texts.append(label);
  }
  ASSERT_EQ(texts.size(), 2);
  auto* icon = card->findChild<QWidget*>(QStringLiteral("video_trim_output_icon"));
  auto* summary = card->findChild<QWidget*>(QStringLiteral("video_trim_output_summary"));
  ASSERT_TRUE(icon && summary);
  start->setFocus();
  // Stacked over the preview, then narrow; in the side panel of a wide window; stacked again.
  std::set<std::pair<bool, bool>> seen;
  // 760 appears twice on purpose: the second time the layout has to find its way back from the
  // side panel with the same controls.
  for (const int width : {760, 560, 1400, 760}) {
    SCOPED_TRACE(width);
    window.resize(width, 900);
    deskui_testing::runEvents(4);
    // The line is drawn by the width of the selector and of the card, not by that of the window:
    // in a 1400 wide window they can still be narrow, because they may stand in a side panel.
    const bool wide = selector->width() >= 600;
    const bool wideCard = card->width() >= 600;
    seen.insert({wide, wideCard});
    ASSERT_TRUE(start);
    EXPECT_EQ(QApplication::focusWidget(), start.data());
    const QRect slider = at(start);
    for (auto* text : texts) {
      const QRect label = at(text);
      // One comparison covers both layouts. When wide, the label and the slider must share their
      // centre line; when narrow they must not, and the next check puts the label above.
      EXPECT_EQ(label.center().y() == slider.center().y(), wide) << text->text().toStdString();
      if (!wide) EXPECT_LE(label.bottom(), slider.top()) << text->text().toStdString();
    }
    EXPECT_LT(at(texts[0]).right(), at(texts[1]).left());
    if (wideCard) {
      EXPECT_LT(at(icon).right(), at(summary).left());
    } else {
      EXPECT_LE(at(icon).bottom(), at(summary).top());
    }
  }
  // The loop accepts whichever arrangement the measured widths call for, so these two checks prove
  // that both the wide and the narrow one really occurred.
  EXPECT_TRUE(seen.contains({true, true}));
  EXPECT_TRUE(seen.contains({false, false}));
}

TEST_F(VideoPagesTest, ACancelledWaitDropsItsLateAnswerAndANewRunKeepsItsOwn) {
  auto* page = mount<VideoTrimPage>();
  EXPECT_FALSE(button(page)->isEnabled());
  ASSERT_TRUE(core::async::blockingWait(page->selectFile(input)));
  deskui_testing::runEvents(2);
  // The range starts as the whole clip, so its end is the duration of the sample facts, 95.4 s.
  EXPECT_EQ(page->end(), std::chrono::milliseconds(95'400));
  // 12,345,600 microseconds are 12.3456 s. The request below carries 12.345, so the part below a
  // millisecond is cut off, not rounded up to 12.346.
  page->setRange(std::chrono::microseconds(12'345'600), page->end());
  (void)page->process();
  deskui_testing::runEvents(2);
  ASSERT_EQ(gateway->jobs.size(), 1u);
  const auto* clip = gateway->last<jobs::Clip>();
  ASSERT_NE(clip, nullptr);
  EXPECT_DOUBLE_EQ(clip->startSeconds, 12.345);  // whole milliseconds
  EXPECT_EQ(clip->outputFile, QDir(dir.path()).filePath(QStringLiteral("clip_trimmed.mp4")));
  EXPECT_TRUE(page->isProcessing());
  // While it waits, this page hides its back button and leaves cancelling to the overlay.
  EXPECT_FALSE(page->frame()->backButton()->isVisible());

  // Cancelling ends the page's wait but not the job, whose completer is still open in the gateway.
  // That is what makes a late answer possible.
  page->cancelProcessing();
  deskui_testing::runEvents(2);
  EXPECT_FALSE(page->isProcessing());
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::warning);
  // No second run has started yet, so the newest job is still the cancelled one.
  answer({true, QStringLiteral("/late/clip_trimmed.mp4"), {}, std::nullopt});
  EXPECT_EQ(notices.size(), 1u);  // the late success is dropped
  EXPECT_FALSE(page->isProcessing());

  (void)page->process();
  deskui_testing::runEvents(2);
  ASSERT_EQ(gateway->jobs.size(), 2u);
  EXPECT_TRUE(page->isProcessing());
  // A failure without an error text: the message has to fill the gap with its own words for an
  // unknown error.
  answer({false, {}, {}, std::nullopt});
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::error);
  EXPECT_EQ(notices.back().message, QStringLiteral("裁剪失败: 未知错误"));
  EXPECT_FALSE(page->isProcessing());
}

// Pick A, then B before A's facts are in: whichever answer comes last, the page holds B, its
// duration and its range, and an earlier pick reports that it was not applied.
TEST_F(VideoPagesTest, OnlyTheNewestPickIsAppliedWhateverOrderTheAnswersComeIn) {
  const QString a = file(QStringLiteral("a.mp4"));
  const QString b = file(QStringLiteral("b.mp4"));
  // The durations differ, so the range's end below tells whose facts the page has taken: 70 s for
  // B, 30 s for A.
  gateway->infoFor[a] = ScriptedVideoGateway::sampleInfo(30, 0);
  gateway->infoFor[b] = ScriptedVideoGateway::sampleInfo(70, 0);
  for (const bool newestFirst : {false, true}) {
    SCOPED_TRACE(newestFirst ? "B answers first" : "A answers first");
    auto* trim = mount<VideoTrimPage>();
    auto* split = mount<VideoSplitPage>();
    // While a gate is registered for a path, the gateway holds back the facts for it. The gates
    // are made anew in each round because take() below removes them.
    for (const auto& path : {a, b}) gateway->gateFor[path] = std::make_shared<core::async::Completer<void>>();
    // All four picks are under way before any gate opens. The tasks are kept, since their results
    // say which pick was applied.
    auto trimA = trim->selectFile(a);
    auto splitA = split->selectFile(a);
    auto trimB = trim->selectFile(b);
    auto splitB = split->selectFile(b);
    for (const auto& path : newestFirst ? QStringList{b, a} : QStringList{a, b}) {
      gateway->gateFor.take(path)->complete();
      deskui_testing::runEvents(2);
    }
    // The first pick reports false in both orders, even when its facts arrived first, because a
    // newer pick had already been made by then.
    EXPECT_FALSE(core::async::blockingWait(std::move(trimA)));
    EXPECT_FALSE(core::async::blockingWait(std::move(splitA)));
    EXPECT_TRUE(core::async::blockingWait(std::move(trimB)));
    EXPECT_TRUE(core::async::blockingWait(std::move(splitB)));
    EXPECT_EQ(trim->inputPath(), b);
    EXPECT_EQ(trim->end(), std::chrono::seconds(70));
    EXPECT_EQ(split->inputPath(), b);
    delete trim;
    delete split;
  }
  // Merging adds every pick, but nothing read for an add lands after 清空.
  auto* merge = mount<VideoMergePage>();
  // Only `a` is held back, which stops the add halfway. The list is cleared during that pause, and
  // the rest of the add must then leave it empty.
  gateway->gateFor[a] = std::make_shared<core::async::Completer<void>>();
  auto adding = merge->addPaths({a, b});
  merge->clear();
  gateway->gateFor.take(a)->complete();
  core::async::blockingWait(std::move(adding));
  EXPECT_TRUE(merge->entries().isEmpty());
}

TEST_F(VideoPagesTest, AnAnswerAfterThePageWentChangesNothing) {
  auto* page = mount<VideoSpeedPage>();
  ASSERT_TRUE(core::async::blockingWait(page->selectFile(input)));
  page->setSpeed(2.0);
  (void)page->process();
  deskui_testing::runEvents(2);
  ASSERT_EQ(gateway->jobs.size(), 1u);
  // The speed is part of the proposed name, written with one decimal: 2.0 gives
  // clip_speed2.0x.mp4.
  EXPECT_EQ(gateway->last<jobs::Speed>()->outputFile, QDir(dir.path()).filePath(QStringLiteral("clip_speed2.0x.mp4")));
  // The page is destroyed while its run still waits. The answer that follows must neither touch
  // the dead page nor post a notice.
  delete page;
  answer({true, QStringLiteral("/v/out.mp4"), {}, std::nullopt});
  EXPECT_TRUE(notices.empty());
}

TEST_F(VideoPagesTest, ProposedOutputsAreFreeNamesNeverAnExistingFile) {
  // Takes the name the page would propose first, so the request has to carry the next free one,
  // with _1 before the extension.
  file(QStringLiteral("clip_cropped.mp4"));
  auto* page = mount<VideoCropPage>();
  ASSERT_TRUE(core::async::blockingWait(page->selectFile(input)));
  (void)page->process();
  deskui_testing::runEvents(2);
  ASSERT_NE(gateway->last<jobs::Crop>(), nullptr);
  EXPECT_EQ(gateway->last<jobs::Crop>()->outputFile, QDir(dir.path()).filePath(QStringLiteral("clip_cropped_1.mp4")));
}

TEST_F(VideoPagesTest, ACropOutsideTheFrameIsRefusedWithItsReason) {
  auto* page = mount<VideoCropPage>();
  ASSERT_TRUE(core::async::blockingWait(page->selectFile(input)));
  page->applyAspectRatio(QStringLiteral("4:3"));
  // In a 1920 by 1080 frame, 4:3 keeps the full height: 1080 * 4 / 3 = 1440 wide, centred at x =
  // (1920 - 1440) / 2 = 240.
  EXPECT_EQ(page->rect(), (VideoCropRect{240, 0, 1440, 1080}));
  page->applyAspectRatio(QStringLiteral("custom"));
  // Zero and text that is no number are turned down at the field, and enterCustomValue() says so
  // with false.
  EXPECT_FALSE(page->enterCustomValue(QStringLiteral("width"), QStringLiteral("0")));
  EXPECT_FALSE(page->enterCustomValue(QStringLiteral("width"), QStringLiteral("abc")));
  EXPECT_TRUE(page->enterCustomValue(QStringLiteral("x"), QStringLiteral("400")));
  // The width test does not look at the offset: the rectangle now leaves the frame.
  EXPECT_TRUE(page->enterCustomValue(QStringLiteral("width"), QStringLiteral("1920")));
  // Both entries were accepted one by one, but 400 + 1920 = 2320 goes past the frame's 1920. The
  // rectangle as a whole is judged here, not in the field.
  EXPECT_FALSE(page->rectFits());
  EXPECT_FALSE(page->refusal().isEmpty());
  EXPECT_FALSE(button(page)->isEnabled());
  (void)page->process();
  deskui_testing::runEvents(2);
  // process() is called although the button is disabled, so the page's own refusal is tested: no
  // job is started and the reason arrives as an error notice.
  EXPECT_TRUE(gateway->jobs.empty());
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::error);
}

TEST_F(VideoPagesTest, ARotationWithoutATransformIsRefusedAndNamesFollowTheTransform) {
  auto* page = mount<VideoRotatePage>(false, false);
  ASSERT_TRUE(core::async::blockingWait(page->selectFile(input)));
  EXPECT_FALSE(page->hasTransform());
  EXPECT_FALSE(button(page)->isEnabled());
  (void)page->process();
  // Called past the disabled button on purpose: without a rotation or a flip, process() itself
  // must not send a job.
  EXPECT_TRUE(gateway->jobs.empty());
  page->setRotation(270);
  page->setFlipVertical(true);
  EXPECT_TRUE(button(page)->isEnabled());
  EXPECT_EQ(page->outputName(), QDir(dir.path()).filePath(QStringLiteral("clip_rotate270_vflip.mp4")));
  page->setFlipHorizontal(true);
  EXPECT_EQ(page->transformDescription(), QStringLiteral("旋转 270° + 水平翻转 + 垂直翻转"));
  // The name carries one flip only, and the horizontal one comes first: with both set, _vflip
  // gives way to _hflip. The description above and the request below still have both.
  EXPECT_EQ(page->outputName(), QDir(dir.path()).filePath(QStringLiteral("clip_rotate270_hflip.mp4")));
  (void)page->process();
  deskui_testing::runEvents(2);
  const auto* rotate = gateway->last<jobs::RotateFlip>();
  ASSERT_NE(rotate, nullptr);
  EXPECT_EQ(rotate->angle, 270);
  EXPECT_TRUE(rotate->flipHorizontal && rotate->flipVertical);
  // The same page class serves as the flip tool: its first argument starts it with the horizontal
  // flip already set.
  auto* flip = mount<VideoRotatePage>(true, false);
  EXPECT_EQ(flip->transformDescription(), QStringLiteral("水平翻转"));
}

TEST_F(VideoPagesTest, AVideoWithoutADurationIsNotTakenAndTheEarlierOneStays) {
  auto* page = mount<VideoSplitPage>();
  ASSERT_TRUE(core::async::blockingWait(page->selectFile(input)));
  // From here on the gateway has no facts to give, so the next pick cannot learn a duration and is
  // rejected.
  gateway->info.reset();
  EXPECT_FALSE(core::async::blockingWait(page->selectFile(file(QStringLiteral("other.mkv")))));
  EXPECT_EQ(page->inputPath(), input);
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::error);
  page->setMode(QStringLiteral("duration"));
  page->setSegmentSeconds(30);
  // Segments of 30 s start at 0, 30, 60 and 90, and the last one takes what is left: 95 - 90 = 5
  // s. The request below therefore ends with the segment {90, 5}.
  EXPECT_EQ(page->estimatedSegments(), 4);  // 95 s
  (void)page->process();
  deskui_testing::runEvents(2);
  const auto* split = gateway->last<jobs::Split>();
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->outputExt, QStringLiteral("mp4"));
  EXPECT_EQ(split->outputDir, QDir(dir.path()).filePath(QStringLiteral("split_output")));
  EXPECT_EQ(split->segments.back(), (VideoSplitSegment{90, 5}));
  // Two files come back although four segments were requested, so the message shows that its count
  // is taken from the answer.
  answer({true, {}, {QStringLiteral("a"), QStringLiteral("b")}, std::nullopt});
  EXPECT_EQ(notices.back().message, QStringLiteral("已生成 2 个片段"));  // the zh_CN table
}

// A watermark image cut short is named when it is chosen and not kept: the node agent would lay what
// it holds on the video.
TEST_F(VideoPagesTest, AWatermarkImageCutShortIsNamedWhenChosenAndNotKept) {
  using namespace deskui_testing;
  auto* page = mount<VideoWatermarkPage>(QStringLiteral("image"));
  ASSERT_TRUE(core::async::blockingWait(page->selectVideo(input)));
  const auto write = [&](const QString& name, const QByteArray& bytes) {
    const QString path = QDir(dir.path()).filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
  };
  const QByteArray jpeg = encodedPicture(noisePicture(64, 48), "JPEG");
  const QByteArray png = encodedPicture(noisePicture(64, 48), "PNG");
  for (const QString& cut : {write(QStringLiteral("cut.png"), cutShort(png)), write(QStringLiteral("closed.jpg"), cutShort(jpeg, true))}) {
    SCOPED_TRACE(cut.toStdString());
    notices.clear();
    page->setImage(cut);
    // setImage() returns before the picture has been checked, so the test waits for the warning
    // instead of looking at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.empty(); }, 5000));
    EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::warning);
    EXPECT_EQ(notices.back().message, QStringLiteral("图片数据不完整，文件被截断或没有完整保存：") + cut);
    EXPECT_FALSE(page->canProcess());
  }
  notices.clear();
  page->setImage(write(QStringLiteral("logo.png"), png));
  // Nothing announces an accepted picture, so the test gives the check a fixed time in which a
  // warning could arrive.
  QTest::qWait(100);
  EXPECT_TRUE(notices.empty());
  // The text mode could process without a picture, but this page was made for images, so a ready
  // page means that the whole picture was kept.
  EXPECT_TRUE(page->canProcess());
}

// Every name typed into the picker is answered, also one whose row its list left unselected.
TEST(VideoFileDialogsTest, TheNativePickerOfSeveralFilesAnswersEveryNameTypedIntoIt) {
  deskui_testing::TypedFilePick pick({QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")});
  pick.answerNextDialog({QStringLiteral("b.mp4")});
  // The result is compared with the full list of paths, order included, so a missing name and a
  // changed order both fail.
  EXPECT_EQ(nativeVideoFileDialogs()->openFiles(nullptr, QStringLiteral("pick"), {QStringLiteral("mp4")}, true), pick.paths());
}

TEST_F(VideoPagesTest, MergeSendsTheEntriesInTheirOrderIntoTheFirstEntrysFolder) {
  auto* page = mount<VideoMergePage>();
  const QString a = file(QStringLiteral("a.mp4"));
  const QString b = file(QStringLiteral("b.mov"));
  // The same path is given twice and stays twice: merging a clip with itself is allowed, and
  // entries are told apart by position.
  core::async::blockingWait(page->addPaths({a, b, a}));
  ASSERT_EQ(page->entries().size(), 3u);
  // On [a, b, a] this gives [b, a, a]. The target 3 is one past the last index and means the end
  // of the list.
  page->reorder(0, 3);  // the first behind the last
  EXPECT_EQ(page->entries()[2].path, a);
  EXPECT_EQ(page->entries()[0].path, b);
  page->reorder(2, 0);
  EXPECT_EQ(page->entries()[0].path, a);
  // A card dropped below the last one moves to the end, as a drag of the first card does.
  deskui_testing::settle([page] {
    // The drop position is taken from the list's height, so the cards must have been laid out
    // before the events are built.
    auto* shown = page->findChild<QWidget*>(QStringLiteral("video_merge_list"));
    return shown != nullptr && shown->height() > 100;
  });
  auto* list = page->findChild<QWidget*>(QStringLiteral("video_merge_list"));
  ASSERT_NE(list, nullptr);
  QMimeData mime;
  // The payload is the index of the dragged entry as text, here the first.
  mime.setData(QStringLiteral("application/x-corvane-merge-entry"), QByteArray("0"));
  // A drop is preceded by an enter event in a real drag, which is where a widget accepts or
  // refuses the data. The events are sent straight to the list, without a drag loop.
  QDragEnterEvent enter(QPoint(10, list->height() - 1), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list, &enter);
  QDropEvent drop(QPointF(10, list->height() - 1), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list, &drop);
  ASSERT_EQ(page->entries()[0].path, b);
  EXPECT_EQ(page->entries()[2].path, a);
  // Brings the order back to [a, b, a] for the request that is checked below.
  page->reorder(2, 0);
  page->setOutputFormat(QStringLiteral("mkv"));
  (void)page->process();
  deskui_testing::runEvents(2);
  const auto* merge = gateway->last<jobs::Merge>();
  ASSERT_NE(merge, nullptr);
  EXPECT_EQ(merge->inputFiles, (QStringList{a, b, a})) << merge->inputFiles.join(u' ').toStdString();
  // `a` is the first entry, so its folder receives the output, and the extension follows the
  // chosen format.
  EXPECT_EQ(merge->outputFile, QDir(dir.path()).filePath(QStringLiteral("merged_output.mkv")));
  page->removeFile(0);
  page->removeFile(0);
  // One entry is left of three, and a single video is nothing to merge.
  EXPECT_FALSE(button(page)->isEnabled());
}

TEST_F(VideoPagesTest, TheProcessingOverlayHoldsFocusAndEscapeStopsTheWait) {
  auto* page = mount<VideoFilterPage>();
  page->selectFile(input);
  deskui_testing::runEvents(2);
  button(page)->setFocus();
  deskui_testing::runEvents(2);
  // Whatever holds the focus now has to get it back once the overlay is gone.
  QWidget* before = QApplication::focusWidget();
  (void)page->process();
  deskui_testing::runEvents(4);
  QWidget* overlay = page->frame()->boundary()->overlay();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(QApplication::focusWidget(), overlay);
  EXPECT_NE(overlay->findChild<QPushButton*>(QStringLiteral("video_full_cancel_processing")), nullptr);
  // Escape counts without modifiers only: with Shift held the wait goes on.
  QKeyEvent withShift(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
  QApplication::sendEvent(overlay, &withShift);
  EXPECT_TRUE(page->isProcessing());
  // The last argument marks the event as an auto-repeat. A held key therefore stops the wait just
  // as a first press does.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), true);  // a key repeat
  QApplication::sendEvent(overlay, &escape);
  deskui_testing::runEvents(4);
  EXPECT_FALSE(page->isProcessing());
  EXPECT_EQ(QApplication::focusWidget(), before);
  // The wording is deliberate about its limits: the wait has ended, but the work behind it may go
  // on.
  EXPECT_EQ(notices.back().message, QStringLiteral("已取消等待，后台处理可能仍会继续"));
}

// Facts asked for A, then B chosen before they came: they are not shown for B.
TEST_F(VideoPagesTest, TheInfoPageShowsNoFactsOfAVideoNoLongerChosen) {
  auto* page = mount<VideoInfoPage>();
  const QString a = file(QStringLiteral("a.mp4"));
  const QString b = file(QStringLiteral("b.mp4"));
  ASSERT_TRUE(page->selectFile(a));
  // Registered before the request, so the facts for `a` are held back until `b` has been chosen.
  gateway->gateFor[a] = std::make_shared<core::async::Completer<void>>();
  auto asking = page->fetchInfo();
  ASSERT_TRUE(page->selectFile(b));
  gateway->gateFor.take(a)->complete();
  core::async::blockingWait(std::move(asking));
  deskui_testing::runEvents(2);
  EXPECT_FALSE(page->info());
  // The request for `a` has ended without a result to show, and the page must not stay in its
  // waiting state because of it.
  EXPECT_FALSE(page->isProcessing());
}

TEST_F(VideoPagesTest, WithoutACancelActionTheOverlayOffersNoButtonAndEscapeDoesNothing) {
  auto* page = mount<VideoInfoPage>();
  ASSERT_TRUE(page->selectFile(input));
  core::async::Completer<void> never;
  (void)page->fetchInfo();
  deskui_testing::runEvents(2);
  // The info request was answered at once by the scripted gateway: the details show.
  ASSERT_TRUE(page->info());
  EXPECT_EQ(page->summaryText(), QStringLiteral("1920×1080 | H264 | 音频：AAC"));
  // The page's own request is already over, so a separate boundary is built to look at an overlay
  // that has no cancel action.
  auto* boundary = new ProcessingFocusBoundary(new QWidget, [](QWidget* parent) -> QWidget* {
    return new ProcessingCard(Qt::blue, {}, QString(), false, parent);
  }, &window);
  // The empty second argument is the missing cancel action: no button is made, and Escape has
  // nothing to call.
  boundary->setProcessing(true, {});
  deskui_testing::runEvents(2);
  EXPECT_EQ(boundary->overlay()->findChild<QPushButton*>(QStringLiteral("video_full_cancel_processing")), nullptr);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(boundary->overlay(), &escape);
  EXPECT_TRUE(boundary->isProcessing());
  // The card stays narrower than the room it gets, 360 in 400, and stops growing in wide windows,
  // 560 in 2000.
  EXPECT_EQ(ProcessingCard::cardWidthFor(400), 360);
  EXPECT_EQ(ProcessingCard::cardWidthFor(2000), 560);
}

TEST_F(VideoPagesTest, InlineToolsSendTheirDefaults) {
  // Builds a fresh description for each call. A missing one is recorded with its id, but the
  // callers dereference the result, so the ids used here must exist.
  const auto tool = [this](const char* id) {
    auto spec = videoSingleFileTool(QString::fromLatin1(id), &window, gateway);
    EXPECT_TRUE(spec.has_value()) << id;
    return spec;
  };
  // Starts the tool, completes its job and then collects the outcome. The order matters: waiting
  // before the job is completed would not return. Each answer names an output path as well as one
  // file, so that a tool can be seen to choose between the two.
  const auto run = [this](const VideoToolProcess& process, const QString& output) {
    auto task = process(input, output);
    deskui_testing::runEvents(1);
    gateway->jobs.back()->done.complete(VideoJobOutcome{true, output, {QStringLiteral("/v/f1.png")}, std::nullopt});
    return core::async::blockingWait(std::move(task));
  };
  run(tool("bitrate")->process, QStringLiteral("/v/o.mp4"));
  EXPECT_EQ(gateway->last<jobs::Transcode>()->videoBitrateKbps, 2000);
  EXPECT_EQ(gateway->last<jobs::Transcode>()->audioBitrateKbps, 128);
  run(tool("resize")->process, QStringLiteral("/v/o.mp4"));
  EXPECT_EQ(gateway->last<jobs::Resize>()->width, 1280);
  // Resizing and changing the frame rate share one job type. Each tool fills in its own field and
  // leaves the other one unset, so that a resize does not touch the frame rate and the other way
  // round.
  EXPECT_FALSE(gateway->last<jobs::Resize>()->fps);
  run(tool("frame_rate")->process, QStringLiteral("/v/o.mp4"));
  EXPECT_EQ(gateway->last<jobs::Resize>()->fps, 30);
  EXPECT_FALSE(gateway->last<jobs::Resize>()->width);
  // This tool writes many files, so the output path it is given serves for its folder:
  // /videos/clip_output.mp4 becomes /videos. The outcome then points at the first file written,
  // not at the path that was asked for.
  const auto frames = run(tool("batch_frames")->process, QStringLiteral("/videos/clip_output.mp4"));
  EXPECT_EQ(gateway->last<jobs::ExtractFrames>()->outputDir, QStringLiteral("/videos"));
  EXPECT_EQ(gateway->last<jobs::ExtractFrames>()->format, QStringLiteral("png"));
  EXPECT_EQ(frames.outputPath, QStringLiteral("/v/f1.png"));
  run(tool("capture_frame")->process, QStringLiteral("/v/o.png"));
  EXPECT_EQ(gateway->last<jobs::Thumbnail>()->width, 0);
  EXPECT_EQ(tool("capture_frame")->outputExtension, QStringLiteral("png"));
  run(tool("thumbnail")->process, QStringLiteral("/v/o.png"));
  EXPECT_EQ(gateway->last<jobs::Thumbnail>()->width, 320);
  EXPECT_EQ(gateway->last<jobs::Thumbnail>()->height, 240);
  EXPECT_EQ(tool("gif_preview")->acceptedExtensions, (QStringList{"mp4", "avi", "mov"}));
  // Background music needs a second file, so the single-file factory has no entry for it; the
  // attachment factory has.
  EXPECT_FALSE(videoSingleFileTool(QStringLiteral("bgm"), &window, gateway));
  EXPECT_EQ(videoAttachmentTool(QStringLiteral("add_subtitle"), &window, gateway)->videoExtensions,
            (QStringList{"mp4", "mkv"}));
}

TEST_F(VideoPagesTest, TheHubSearchFiltersByDisplayedTextsOnly) {
  // The callback that would open a tool is left empty, since no card is clicked in this test.
  auto* hub = mount<VideoToolsFullPage>(std::function<void(const QString&)>{});
  // Cards filtered out stay in the tree and are merely hidden, so they are counted by visibility
  // and not by number.
  const auto visibleCards = [hub] {
    int n = 0;
    for (auto* card : hub->findChildren<core::widgets::ToolCard*>()) n += card->isVisibleTo(hub) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(visibleCards(), 35);
  // Matching reads the texts as shown (here the zh_CN table), never the tool ids.
  hub->searchField()->field()->setText(QStringLiteral("  压缩 "));
  deskui_testing::runEvents(4);
  EXPECT_TRUE(hub->findChild<QWidget*>(QStringLiteral("video_full_tool_compress"))->isVisibleTo(hub));
  // A tool has this id, but no text on the hub contains it, so every card is hidden.
  hub->searchField()->field()->setText(QStringLiteral("bgm"));
  deskui_testing::runEvents(4);
  EXPECT_EQ(visibleCards(), 0);
  // The term is a section's title, and a match there shows all cards of that section.
  hub->searchField()->field()->setText(QStringLiteral("视频编辑"));
  deskui_testing::runEvents(4);
  EXPECT_EQ(visibleCards(), 10);  // the whole editing section
}

TEST_F(VideoPagesTest, EditingAPageKeepsItsControlsTheFocusAndTheScroll) {
  window.resize(700, 420);  // one scrolling column
  auto* split = mount<VideoSplitPage>();
  ASSERT_TRUE(core::async::blockingWait(split->selectFile(input)));
  deskui_testing::runEvents(4);
  auto* scroll = split->findChild<QScrollArea*>(QStringLiteral("video_tool_main_scroll"));
  ASSERT_NE(scroll, nullptr);
  // The scroll position can only be shown to survive if there is room to scroll, so the window is
  // small and the range is checked first.
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 40);
  // These pointers turn null if the page rebuilds a control instead of updating it, which a fresh
  // findChild() would not reveal.
  QPointer<QSlider> slider = split->findChild<QSlider*>(QStringLiteral("video_split_count_slider"));
  QPointer<QWidget> preview = split->findChild<QWidget*>(QStringLiteral("video_split_preview"));
  ASSERT_TRUE(slider && preview);
  slider->setFocus();
  scroll->verticalScrollBar()->setValue(40);
  QPushButton* fiveParts = nullptr;
  for (auto* chip : slider->parentWidget()->findChildren<QPushButton*>()) {
    // The chip is found by the digit in its text, which holds whatever words the language puts
    // around it.
    if (chip->text().contains(QLatin1Char('5'))) fiveParts = chip;
  }
  ASSERT_NE(fiveParts, nullptr);
  fiveParts->click();
  slider->setValue(7);
  deskui_testing::runEvents(4);
  ASSERT_TRUE(slider);
  EXPECT_TRUE(slider->hasFocus());
  EXPECT_EQ(split->estimatedSegments(), 7);
  // The chip was checked by its click. With the slider moved on to 7 it no longer matches the
  // value and has to let go.
  EXPECT_FALSE(fiveParts->isChecked());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 40);
  // A new mode makes its own parameters; the mode tiles, the preview and the scroll stay.
  QPointer<QPushButton> custom = split->findChild<QPushButton*>(QStringLiteral("video_split_mode_custom"));
  custom->setFocus();
  custom->click();
  deskui_testing::runEvents(4);
  EXPECT_TRUE(custom && custom->hasFocus() && custom->isChecked());
  // Controls of the old mode are removed with deleteLater(). Delivering that here makes the next
  // check see the slider really gone and not just hidden.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(slider);
  QPointer<QPushButton> add = split->findChild<QPushButton*>(QStringLiteral("video_split_add_point"));
  ASSERT_TRUE(add);
  add->setFocus();
  add->click();
  deskui_testing::runEvents(4);
  // Adding a point changes the list beside the button, but the button itself has to survive with
  // its focus, so that a keyboard user can add several in a row.
  EXPECT_TRUE(add && add->hasFocus());
  EXPECT_EQ(split->splitPoints().size(), 1);
  EXPECT_TRUE(split->findChild<QPushButton*>(QStringLiteral("video_split_clear_points"))->isVisibleTo(split));
  EXPECT_TRUE(preview);
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 40);
  split->deleteLater();
  deskui_testing::runEvents(2);

  auto* watermark = mount<VideoWatermarkPage>(QStringLiteral("text"));
  ASSERT_TRUE(core::async::blockingWait(watermark->selectVideo(input)));
  deskui_testing::runEvents(4);
  QPointer<QLineEdit> field = watermark->findChild<QLineEdit*>(QStringLiteral("video_watermark_text"));
  QPointer<QWidget> box = watermark->findChild<QWidget*>(QStringLiteral("video_watermark_preview_box"));
  ASSERT_TRUE(field && box);
  field->setFocus();
  QTest::keyClicks(field, QStringLiteral("ab"));
  deskui_testing::runEvents(4);
  EXPECT_TRUE(field && field->hasFocus());
  // Typing appends to the text that was already in the field, so the end is compared. Had the
  // field been rebuilt after the first key, the second would have been lost.
  EXPECT_TRUE(field->text().endsWith(QStringLiteral("ab")));
  EXPECT_EQ(watermark->text(), field->text());
  QPointer<QPushButton> imageTab = watermark->findChild<QPushButton*>(QStringLiteral("video_watermark_type_image"));
  imageTab->setFocus();
  imageTab->click();
  deskui_testing::runEvents(4);
  EXPECT_TRUE(imageTab && imageTab->hasFocus() && imageTab->isChecked());
  EXPECT_FALSE(watermark->findChild<QPushButton*>(QStringLiteral("video_watermark_type_text"))->isChecked());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(field);  // the text settings made way for the image settings
  EXPECT_NE(watermark->findChild<QPushButton*>(QStringLiteral("video_watermark_pick_image")), nullptr);
  EXPECT_TRUE(box);
}

// A choice of angle, flip, filter or output folder is set on the controls that show it: they stay
// the same widgets, the focused one keeps the focus and the settings keep their scroll.
TEST_F(VideoPagesTest, ChoicesAndFoldersAreSetOnTheSameControls) {
  window.resize(700, 420);  // one scrolling column
  // The folder is not created: the pages only have to show the chosen path.
  const QString folder = dir.path() + QStringLiteral("/out");
  // One row per page. `open` mounts it with its input, `focused` names the control that gets the
  // focus, `change` edits the page, `kept` lists the controls that must survive, and `check` looks
  // at the result. The functions take a plain QWidget and cast it back to the type that their own
  // `open` has made.
  struct Case {
    const char* what;
    std::function<QWidget*()> open;  // the page with the input chosen
    const char* focused;
    std::function<void(QWidget*)> change;
    QStringList kept;
    std::function<void(QWidget*)> check;
  };
  const Case cases[] = {
      {"rotate",
       [&]() -> QWidget* {
         auto* page = mount<VideoRotatePage>(false, false);
         EXPECT_TRUE(core::async::blockingWait(page->selectFile(input)));
         return page;
       },
       "video_rotate_angle_90",
       [](QWidget* page) {
         page->findChild<QPushButton*>(QStringLiteral("video_rotate_angle_90"))->click();
         page->findChild<QCheckBox*>(QStringLiteral("video_rotate_flip_vertical"))->click();
       },
       {"video_rotate_angle_0", "video_rotate_flip_vertical", "video_rotate_description", "video_rotate_preview"},
       [](QWidget* page) {
         EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("video_rotate_angle_0"))->isChecked());
         EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("video_rotate_angle_90"))->isChecked());
         EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("video_rotate_description"))->text(),
                   QStringLiteral("旋转 90° + 垂直翻转"));
       }},
      {"filter",
       [&]() -> QWidget* {
         auto* page = mount<VideoFilterPage>();
         page->selectFile(input);
         return page;
       },
       "video_filter_tile_2",
       [&](QWidget* page) {
         page->findChild<QPushButton*>(QStringLiteral("video_filter_tile_2"))->click();
         page->findChild<QPushButton*>(QStringLiteral("video_filter_tile_2"))->click();  // chosen again: stays chosen
         // The scripted dialog takes its answer from this queue, so it must be filled before the
         // picker is opened.
         dialogs->folderAnswers.push_back(folder);
         static_cast<VideoFilterPage*>(page)->pickOutputDir();
       },
       {"video_filter_tile_1", "video_output_dir_button"},
       [&](QWidget* page) {
         EXPECT_EQ(static_cast<VideoFilterPage*>(page)->filter(), VideoFilterKind::sepia);
         EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("video_filter_tile_2"))->isChecked());
         EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("video_filter_tile_1"))->isChecked());
         EXPECT_EQ(page->findChild<VideoPathLabel*>(QStringLiteral("video_output_dir_path"))->path(), folder);
       }},
      {"color adjust",
       [&]() -> QWidget* {
         auto* page = mount<VideoColorAdjustPage>();
         page->selectFile(input);
         return page;
       },
       "video_color_slider_1",
       [&](QWidget* page) { static_cast<VideoColorAdjustPage*>(page)->setOutputDir(folder); },
       {"video_color_slider_0", "video_output_dir_button"},
       [&](QWidget* page) {
         EXPECT_EQ(page->findChild<VideoPathLabel*>(QStringLiteral("video_output_dir_path"))->path(), folder);
       }},
      {"subtitle generate", [&]() -> QWidget* { return mount<SubtitleGeneratePage>(); }, "video_subtitle_language_en",
       [](QWidget* page) { page->findChild<QPushButton*>(QStringLiteral("video_subtitle_language_en"))->click(); },
       {"video_subtitle_language_zh", "video_subtitle_status", "video_subtitle_unavailable"},
       [](QWidget* page) {
         EXPECT_EQ(static_cast<SubtitleGeneratePage*>(page)->language(), "en");
         EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("video_subtitle_language_zh"))->isChecked());
         EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("media_recognition_cancel"))->isVisibleTo(page));
       }},
      {"subtitle translate",
       [&]() -> QWidget* {
         auto* page = mount<SubtitleTranslatePage>();
         page->selectFile(file(QStringLiteral("talk.srt")));
         return page;
       },
       "video_translate_source_en",
       [](QWidget* page) {
         page->findChild<QPushButton*>(QStringLiteral("video_translate_source_en"))->click();
         page->findChild<QPushButton*>(QStringLiteral("video_translate_target_ja"))->click();
       },
       {"video_translate_source_auto", "video_translate_target_en", "video_translate_target_zh", "video_subtitle_file"},
       [](QWidget* page) {
         auto* translate = static_cast<SubtitleTranslatePage*>(page);
         EXPECT_EQ(translate->sourceLanguage(), "en");
         EXPECT_EQ(translate->targetLanguage(), "ja");
         // Once English is the source, it is no longer offered as a target: its button is hidden,
         // yet it is still the same widget, as the kept list demands.
         EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("video_translate_target_en"))->isVisibleTo(page));
         EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("video_translate_target_ja"))->isChecked());
         EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("video_translate_target_zh"))->isChecked());
       }},
      {"crop",
       [&]() -> QWidget* {
         auto* page = mount<VideoCropPage>();
         EXPECT_TRUE(core::async::blockingWait(page->selectFile(input)));
         return page;
       },
       "video_crop_ratio_16:9",
       [](QWidget* page) {
         page->findChild<QPushButton*>(QStringLiteral("video_crop_ratio_16:9"))->click();
         // The change to custom keeps the focused 16:9 chip alive, although another chip is now
         // checked and the number fields have come into view.
         page->findChild<QPushButton*>(QStringLiteral("video_crop_ratio_custom"))->click();
         EXPECT_TRUE(static_cast<VideoCropPage*>(page)->enterCustomValue(QStringLiteral("width"), QStringLiteral("1280")));
       },
       {"video_crop_ratio_original", "video_crop_preview_box", "video_crop_output_text", "video_crop_field_x"},
       [](QWidget* page) {
         EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("video_crop_ratio_custom"))->isChecked());
         EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("video_crop_ratio_16:9"))->isChecked());
         EXPECT_TRUE(page->findChild<QLineEdit*>(QStringLiteral("video_crop_field_width"))->isVisibleTo(page));
         // Only the width was typed. The height field has to show the rectangle the page really
         // holds, not a value left over from an earlier ratio.
         EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("video_crop_field_height"))->text(),
                   QString::number(static_cast<VideoCropPage*>(page)->rect().height));
       }},
      {"info",
       [&]() -> QWidget* {
         auto* page = mount<VideoInfoPage>();
         EXPECT_TRUE(page->selectFile(input));
         return page;
       },
       "video_full_reselect", [](QWidget* page) { (void)static_cast<VideoInfoPage*>(page)->fetchInfo(); },
       {"video_full_selected_file"},
       [](QWidget* page) { EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("video_info_summary")), nullptr); }},
      {"attachment",
       [&]() -> QWidget* {
         auto* page = mount<VideoWithAttachmentPage>(*videoAttachmentTool(QStringLiteral("bgm"), &window, gateway));
         EXPECT_TRUE(core::async::blockingWait(page->selectVideo(input)));
         return page;
       },
       "video_full_reselect",
       [&](QWidget* page) { static_cast<VideoWithAttachmentPage*>(page)->selectAttachment(file(QStringLiteral("music.mp3"))); },
       {"video_full_selected_file"},
       [](QWidget* page) { EXPECT_NE(page->findChild<QWidget*>(QStringLiteral("video_attachment_path")), nullptr); }},
  };
  for (const Case& c : cases) {
    QWidget* page = c.open();
    deskui_testing::runEvents(4);
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("video_tool_main_scroll"));
    ASSERT_NE(scroll, nullptr) << c.what;
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 30) << c.what;
    QPointer<QWidget> focused = page->findChild<QWidget*>(QString::fromLatin1(c.focused));
    ASSERT_TRUE(focused) << c.what;
    focused->setFocus();
    scroll->verticalScrollBar()->setValue(30);
    QList<QPointer<QWidget>> kept;
    // A name that finds nothing gives a null pointer, which fails the same check as a control that
    // was destroyed.
    for (const QString& name : c.kept) kept.append(page->findChild<QWidget*>(name));
    c.change(page);
    deskui_testing::runEvents(4);
    // Without this, a control that the page has given up with deleteLater() would still look alive
    // to the pointers below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (qsizetype i = 0; i < kept.size(); ++i) EXPECT_TRUE(kept[i]) << c.what << " " << c.kept[i].toStdString();
    ASSERT_TRUE(focused) << c.what;
    EXPECT_TRUE(focused->hasFocus()) << c.what;
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 30) << c.what;
    c.check(page);
    // The page leaves the column before the next case is mounted, so that one gets the whole
    // window and scrolls as expected.
    page->deleteLater();
    deskui_testing::runEvents(2);
  }
}

// The merge page in its own frame, one column at every width: the add zone, the list, the settings
// bar, then the bottom bar, whose texts stand beside the start button from 600 px on and centred
// above it below that. Without entries there is neither settings bar nor bottom bar.
TEST_F(VideoPagesTest, MergeStacksItsPartsInOneColumnAtEveryWidth) {
  window.resize(1180, 780);
  auto* page = mount<VideoMergePage>();
  auto* bar = page->findChild<QWidget*>(QStringLiteral("video_tool_bottom_bar"));
  ASSERT_NE(bar, nullptr);
  // The bar exists from the start and is hidden while the list is empty, whereas the settings area
  // has no children at all until entries come in.
  EXPECT_FALSE(bar->isVisibleTo(page));
  EXPECT_TRUE(page->frame()->settingsArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty());
  core::async::blockingWait(page->addPaths({file(QStringLiteral("a.mp4")), file(QStringLiteral("b.mp4"))}));
  const auto top = [page](const QWidget* w) { return w->mapTo(page, QPoint(0, 0)).y(); };
  for (const int width : {1180, 700, 500}) {
    SCOPED_TRACE(width);
    window.resize(width, 780);
    deskui_testing::runEvents(4);
    // The page stays in one column even at 1180 pixels, so the side panel that other tools use
    // must not appear.
    EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("video_tool_side_panel"))->isVisibleTo(page));
    auto* zone = page->findChild<QWidget*>(QStringLiteral("video_merge_add_files"));
    auto* list = page->findChild<QWidget*>(QStringLiteral("video_merge_list"));
    auto* settings = page->findChild<QWidget*>(QStringLiteral("video_merge_encoding_mode"));
    auto* summary = page->findChild<QWidget*>(QStringLiteral("video_merge_summary"));
    ASSERT_TRUE(zone && list && settings && summary);
    EXPECT_TRUE(bar->isVisibleTo(page));
    EXPECT_LT(top(zone), top(list));
    EXPECT_LT(top(list), top(settings));
    EXPECT_LE(top(settings) + settings->height(), top(bar));
    EXPECT_EQ(zone->width(), list->width()) << "one column";
    const QRect texts(summary->mapTo(page, QPoint(0, 0)), summary->size());
    const QRect start(button(page)->mapTo(page, QPoint(0, 0)), button(page)->size());
    if (width >= 600) {
      EXPECT_LT(texts.right(), start.left());
      // Beside each other means two things here: the texts end left of the button, and they reach
      // below its top edge, so they are not stacked above it.
      EXPECT_GT(texts.bottom(), start.top());
    } else {
      EXPECT_LE(texts.bottom(), start.top());
    }
  }
}

// Moving or removing an entry moves and renumbers the cards it had; the focused button and the
// scroll stay.
TEST_F(VideoPagesTest, MergeCardsAreMovedAndRenumberedInPlace) {
  window.resize(700, 420);
  auto* page = mount<VideoMergePage>();
  const QString a = file(QStringLiteral("a.mp4"));
  const QString b = file(QStringLiteral("b.mp4"));
  const QString c = file(QStringLiteral("c.mp4"));
  core::async::blockingWait(page->addPaths({a, b, c}));
  deskui_testing::runEvents(4);
  // Finds a card through a key made from the entry's path, which is why this test uses three
  // different files.
  const auto card = [page](const QString& path) {
    return QPointer<QFrame>(page->findChild<QFrame*>(core::debug::MCPDebugKeys::videoMergeFile(path)));
  };
  const auto numbered = [](QFrame* frame, const char* number) {
    for (auto* label : frame->findChildren<QLabel*>()) {
      if (label->text() == QLatin1String(number)) return true;
    }
    return false;
  };
  QPointer<QFrame> first = card(a), second = card(b), third = card(c);
  ASSERT_TRUE(first && second && third);
  auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("video_tool_main_scroll"));
  ASSERT_NE(scroll, nullptr);
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 30);
  // The buttons are taken by their order in the card. value() gives null when the index is out of
  // range, so the assertion catches a card with fewer buttons.
  QPointer<QToolButton> removeFirst = first->findChildren<QToolButton*>().value(2);  // up, down, remove
  ASSERT_TRUE(removeFirst);
  removeFirst->setFocus();
  scroll->verticalScrollBar()->setValue(30);

  // The order goes from a, b, c to a, c, b: c becomes number 2 and b number 3 on the cards they
  // already had.
  second->findChildren<QToolButton*>().value(1)->click();  // b below c
  deskui_testing::runEvents(4);
  ASSERT_TRUE(first && second && third);
  EXPECT_EQ(page->entries()[1].path, c);
  EXPECT_TRUE(numbered(third, "2"));
  EXPECT_TRUE(numbered(second, "3"));
  EXPECT_FALSE(second->findChildren<QToolButton*>().value(1)->isEnabled());  // last: no way down
  // Removing c leaves a and b, so b moves up to number 2. The focused button belongs to a's card,
  // which is not touched by either step.
  third->findChildren<QToolButton*>().value(2)->click();
  deskui_testing::runEvents(4);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(third);
  ASSERT_TRUE(first && second && removeFirst);
  EXPECT_TRUE(numbered(second, "2"));
  EXPECT_TRUE(removeFirst->hasFocus());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 30);
  EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("video_merge_file_count"))->text().contains(QLatin1Char('2')));
}

// The add card picks from anywhere on it as its button does; the count and total duration stand in
// the bottom bar beside the start button; the encoding mode is a fixed label, not a button; the
// format card opens a sheet from the bottom whose radio rows choose the format.
TEST_F(VideoPagesTest, MergeAddCardBottomBarTextsAndTheFormatSheet) {
  auto* page = mount<VideoMergePage>();
  auto* zone = page->findChild<QWidget*>(QStringLiteral("video_merge_add_files"));
  ASSERT_NE(zone, nullptr);
  EXPECT_TRUE(showsLabel(zone, QString::fromUtf8("支持 MP4、AVI、MKV、MOV，可一次选择多个")));
  EXPECT_FALSE(page->findChild<QWidget*>(QStringLiteral("video_tool_description"))->isVisibleTo(page));
  EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("video_merge_summary")), nullptr);
  const QString a = file(QStringLiteral("a.mp4"));
  const QString b = file(QStringLiteral("b.mp4"));
  // The gateway answers with this one set of facts for any file, so it is changed before each add
  // to give the entries different durations.
  gateway->info = ScriptedVideoGateway::sampleInfo(90, 0);
  // Queued before the click, because the picker takes its answer as soon as it is opened.
  dialogs->openAnswers.push_back({a});
  QTest::mouseClick(zone, Qt::LeftButton, {}, QPoint(6, 6));  // a corner, away from the button
  // The entry must be in before the facts change, or the first file could be given the second
  // one's 45 s.
  deskui_testing::settle([page] { return page->entries().size() == 1; });
  gateway->info = ScriptedVideoGateway::sampleInfo(45, 0);
  dialogs->openAnswers.push_back({b});
  page->findChild<QPushButton*>(QStringLiteral("video_merge_select_files"))->click();
  deskui_testing::settle([page] { return page->entries().size() == 2; });
  gateway->info = ScriptedVideoGateway::sampleInfo(120, 0);
  core::async::blockingWait(page->addPaths({file(QStringLiteral("c.mp4"))}));
  deskui_testing::runEvents(4);
  ASSERT_EQ(page->entries().size(), 3u);

  auto* bar = page->findChild<QWidget*>(QStringLiteral("video_tool_bottom_bar"));
  auto* count = page->findChild<QLabel*>(QStringLiteral("video_merge_file_count"));
  auto* total = page->findChild<QLabel*>(QStringLiteral("video_merge_total_duration"));
  ASSERT_TRUE(bar && count && total);
  EXPECT_TRUE(bar->isAncestorOf(count) && bar->isAncestorOf(total) && bar->isAncestorOf(button(page)));
  EXPECT_EQ(count->text(), QString::fromUtf8("3 个视频"));
  // 90 + 45 + 120 = 255 s, which is 4 min 15 s.
  EXPECT_EQ(total->text(), QString::fromUtf8("总时长：4m 15s"));

  // The sheet is a top-level window, so it is not found below the page. The last return is cast
  // because all returns of a lambda without a declared type must agree.
  const auto sheetShown = [] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->objectName() == QLatin1String("video_merge_format_sheet") && top->isVisible()) return top;
    }
    return static_cast<QWidget*>(nullptr);
  };
  auto* encoding = page->findChild<QWidget*>(QStringLiteral("video_merge_encoding_mode"));
  ASSERT_NE(encoding, nullptr);
  // A label that looks like the format card beside it must not act like one: it is no button
  // class, takes no focus, has no button role, and a click on it opens nothing.
  EXPECT_EQ(qobject_cast<QAbstractButton*>(encoding), nullptr);
  EXPECT_EQ(encoding->focusPolicy(), Qt::NoFocus);
  EXPECT_NE(QAccessible::queryAccessibleInterface(encoding)->role(), QAccessible::Button);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(encoding)->text(QAccessible::Name), QString::fromUtf8("编码方式: 快速拼接"));
  QTest::mouseClick(encoding, Qt::LeftButton, {}, QPoint(6, 6));
  deskui_testing::runEvents(2);
  EXPECT_EQ(sheetShown(), nullptr);

  auto* format = page->findChild<QWidget*>(QStringLiteral("video_merge_output_format"));
  ASSERT_NE(format, nullptr);
  QAccessibleInterface* card = QAccessible::queryAccessibleInterface(format);
  EXPECT_EQ(card->role(), QAccessible::Button);
  EXPECT_EQ(card->text(QAccessible::Name), QString::fromUtf8("输出格式: MP4"));
  // The card is opened through its accessibility action, the way assistive technology presses it,
  // so no mouse event is involved.
  card->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  deskui_testing::runEvents(4);
  // The cast relies on the object name alone: the widget called video_merge_format_sheet is a
  // ResponsiveDialog.
  auto* sheet = static_cast<core::widgets::ResponsiveDialog*>(sheetShown());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->windowTitle(), QString::fromUtf8("选择输出格式"));
  // QRect::bottom() is the last row inside the rectangle, so a surface that touches the lower edge
  // ends at height - 1.
  EXPECT_EQ(sheet->surface()->geometry().bottom(), sheet->height() - 1);  // on the window's lower edge
  QStringList rows;
  // The star marks the checked row, so one comparison covers the formats, their order and the
  // current choice.
  for (auto* radio : sheet->findChildren<QRadioButton*>()) rows << radio->text() + (radio->isChecked() ? "*" : "");
  EXPECT_EQ(rows, (QStringList{"MP4*", "MKV", "AVI", "MOV"}));
  // A choice takes effect at once and closes the sheet; there is no confirming step. The card's
  // accessible name has to follow the new format.
  sheet->findChild<QRadioButton*>(QStringLiteral("video_merge_format_mov"))->click();
  deskui_testing::runEvents(4);
  EXPECT_EQ(page->outputFormat(), QStringLiteral("mov"));
  EXPECT_EQ(sheetShown(), nullptr);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(format)->text(QAccessible::Name), QString::fromUtf8("输出格式: MOV"));
}

TEST_F(VideoPagesTest, TheEmptyAttachmentCardPicksWhenClickedAnywhere) {
  auto* page = mount<VideoWithAttachmentPage>(*videoAttachmentTool(QStringLiteral("bgm"), &window, gateway));
  auto* empty = page->findChild<QWidget*>(QStringLiteral("video_full_pick_attachment"));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(empty)->role(), QAccessible::Button);
  const QString music = file(QStringLiteral("music.wav"));
  dialogs->openAnswers.push_back({music});
  // The point is near the corner, so the card itself has to react and not merely a control in its
  // middle.
  QTest::mouseClick(empty, Qt::LeftButton, {}, QPoint(6, 6));
  deskui_testing::runEvents(4);
  ASSERT_EQ(page->attachmentPath(), music);
  ASSERT_FALSE(dialogs->askedExtensions.isEmpty());
  EXPECT_EQ(dialogs->askedExtensions.back(), (QStringList{"mp3", "aac", "wav", "m4a"}));
  // Chosen, the card is no button: only its Reselect picks again.
  auto* chosen = page->findChild<QWidget*>(QStringLiteral("video_full_pick_attachment"));
  ASSERT_NE(chosen, nullptr);
  EXPECT_TRUE(showsLabel(chosen, QString::fromUtf8("MP3 格式")));
  QTest::mouseClick(chosen, Qt::LeftButton, {}, QPoint(6, 6));
  deskui_testing::runEvents(2);
  // The count is still the one from the first click, so the second click has opened no picker.
  EXPECT_EQ(dialogs->askedExtensions.size(), 1);
}

TEST_F(VideoPagesTest, TheEmptyVideoPickerIsAButtonPressedThroughTheTree) {
  auto* page = mount<VideoSplitPage>();
  auto* picker = page->findChild<QWidget*>(QStringLiteral("video_full_pick_file"));
  ASSERT_NE(picker, nullptr);
  // Being reachable with the Tab key and having the button role belong together: a control that is
  // announced as a button must also be usable from the keyboard.
  EXPECT_TRUE(picker->focusPolicy() & Qt::TabFocus);
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(picker);
  ASSERT_NE(iface, nullptr);
  EXPECT_EQ(iface->role(), QAccessible::Button);
  ASSERT_NE(iface->actionInterface(), nullptr);
  dialogs->openAnswers.push_back({input});
  // The press goes through the accessibility interface and has to open the same picker as a click,
  // which the recorded extensions and the applied path show.
  iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  deskui_testing::runEvents(6);
  EXPECT_FALSE(dialogs->askedExtensions.isEmpty());
  EXPECT_EQ(page->inputPath(), input);
}

TEST_F(VideoPagesTest, ANewThemeKeepsTheHubsCards) {
  auto* hub = mount<VideoToolsFullPage>(std::function<void(const QString&)>{});
  QPointer<QWidget> card = hub->findChild<QWidget*>(QStringLiteral("video_full_tool_compress"));
  ASSERT_TRUE(card);
  card->setFocus();
  // Sends the theme change to the hub alone. The cards have to restyle themselves: the pointer to
  // the focused one would turn null if they were built again.
  core::theme::notifyThemeChanged(hub);
  deskui_testing::runEvents(4);
  EXPECT_TRUE(card && card->hasFocus());
  EXPECT_EQ(hub->findChildren<core::widgets::ToolCard*>().size(), 35);
}

// The table a test's pages read, changed while they show.
const core::state::StateProvider<std::optional<core::i18n::I18nService>> shownTable(
    [](core::state::Ref&) { return std::optional<core::i18n::I18nService>(); }, {.name = "videoShownTable"});

TEST_F(VideoPagesTest, ANewLanguageRebadgesTheHubsCardsInPlaceKeepingFocusAndScroll) {
  // The language table is made to follow `shownTable`, so a test can change it while the page is
  // shown. At first it is empty, and the hub reads its default texts.
  core::state::ProviderContainer texts(root, {core::i18n::effectiveI18nProvider.overrideWith(
                                                 [](core::state::Ref& ref) { return ref.watch(shownTable); })});
  window.resize(700, 420);
  // The holder carries the nested scope, since the window itself is attached to `root`. It is
  // declared after `texts` and therefore destroyed before it, and its own destruction takes it out
  // of the window.
  auto holder = std::make_unique<QWidget>(&window);
  core::state::attachScope(*holder, texts);
  auto* holderColumn = new QVBoxLayout(holder.get());
  auto* hub = new VideoToolsFullPage({}, holder.get());
  holderColumn->addWidget(hub);
  column->addWidget(holder.get());
  window.show();
  deskui_testing::runEvents(4);
  const auto card = [hub](const char* id) {
    return QPointer<core::widgets::ToolCard>(hub->findChild<core::widgets::ToolCard*>(
        QStringLiteral("video_full_tool_") + QString::fromLatin1(id)));
  };
  QPointer<core::widgets::ToolCard> color = card("color_adjust"), text = card("text_watermark"), compress = card("compress");
  auto* scroll = hub->findChild<QScrollArea*>(QStringLiteral("video_tools_scroll"));
  ASSERT_TRUE(color && text && compress && scroll);
  // The two cards start with different words for their badge. After the change both read "Pro", so
  // both follow the same key of the new table.
  EXPECT_EQ(color->badge(), "Full");
  EXPECT_EQ(text->badge(), QString::fromUtf8("完整版"));
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 30);
  text->setFocus();
  scroll->verticalScrollBar()->setValue(30);

  // The new table holds the badge's key alone. Texts that it lacks keep their default, which is
  // why the description below joins a Chinese title with the new badge.
  texts.read(shownTable.notifier())
      .setState(core::i18n::I18nService({{QStringLiteral("video_tools.full.badge_full"), QStringLiteral("Pro")}},
                                        core::i18n::LANGUAGE_EN_US));
  deskui_testing::runEvents(4);
  ASSERT_TRUE(color && text && compress);
  EXPECT_EQ(color->badge(), "Pro");
  EXPECT_EQ(text->badge(), "Pro");
  EXPECT_EQ(text->accessibleDescription(), QString::fromUtf8("添加文字水印 · Pro"));
  // A card without a badge must stay without one, and its description stays empty too instead of
  // gaining a separator or a stray word.
  EXPECT_EQ(compress->badge(), QString());
  EXPECT_EQ(compress->accessibleDescription(), QString());
  EXPECT_EQ(hub->findChildren<core::widgets::ToolCard*>().size(), 35);
  EXPECT_TRUE(text->hasFocus());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), 30);
}

}  // namespace
}  // namespace features::video_tools

namespace features::video_tools {
namespace {

TEST(ManagedRecognitionResults, ListedByItemWithArtifactKeysCountedFromZero) {
  using Status = voice::ManagedMediaAssetRecognitionStatus;
  voice::ManagedRecognitionState state;
  state.phase = voice::ManagedRecognitionPhase::completed;
  // Left as constructed, so its status is neither failed nor succeeded.
  voice::ManagedMediaAssetRecognitionResult unspecified;
  voice::ManagedMediaAssetRecognitionResult failed;
  failed.status = Status::failed;
  voice::ManagedMediaAssetRecognitionResult done;
  done.status = Status::succeeded;
  done.transcriptPreview = QStringLiteral("你好");
  // Default-made references are enough: an artifact button depends on the reference being present,
  // not on what it holds.
  done.transcriptArtifact = voice::ManagedMediaAssetReference{};
  done.subtitleArtifact = voice::ManagedMediaAssetReference{};
  // The keys are given as 2, 0, 1, so the cards can only come out right if they are listed by key.
  state.terminalResults = {{2, unspecified}, {0, failed}, {1, done}};
  std::vector<std::pair<quint32, voice::ManagedRecognitionArtifactKind>> asked;
  QWidget context;
  std::unique_ptr<QWidget> list(buildManagedRecognitionResults(
      state, [&asked](quint32 key, voice::ManagedRecognitionArtifactKind kind) { asked.push_back({key, kind}); }, &context));
  const auto cards = list->findChildren<QFrame*>(QStringLiteral("video_subtitle_result_card"));
  ASSERT_EQ(cards.size(), 3);
  // The shown numbers count from one: key 0 is item 1 and key 2 is item 3.
  EXPECT_TRUE(cards[0]->accessibleName().startsWith(QStringLiteral("第 1 项")));
  EXPECT_TRUE(cards[2]->accessibleName().startsWith(QStringLiteral("第 3 项")));
  // A failed item has its line; an unspecified one reads as failed without it.
  EXPECT_EQ(cards[0]->findChildren<QLabel*>().size(), 2);
  EXPECT_EQ(cards[2]->findChildren<QLabel*>().size(), 1);
  // The button's name ends in the key, not in the shown number: the second item has the suffix 1.
  auto* subtitle = list->findChild<QPushButton*>(QStringLiteral("media_recognition_subtitle_artifact_1"));
  ASSERT_NE(subtitle, nullptr);
  EXPECT_NE(list->findChild<QPushButton*>(QStringLiteral("media_recognition_transcript_artifact_1")), nullptr);
  subtitle->click();
  ASSERT_EQ(asked.size(), 1u);
  // The callback gets the same zero-based key, so a caller can use it to find the result again
  // without subtracting one.
  EXPECT_EQ(asked[0].first, 1u);
  EXPECT_EQ(asked[0].second, voice::ManagedRecognitionArtifactKind::subtitle);
  state.terminalResults.clear();
  std::unique_ptr<QWidget> empty(buildManagedRecognitionResults(state, {}, &context));
  // Without results the function still returns a widget, so callers need no null check; it just
  // has no children.
  EXPECT_TRUE(empty->findChildren<QWidget*>().isEmpty());
}

}  // namespace
}  // namespace features::video_tools
