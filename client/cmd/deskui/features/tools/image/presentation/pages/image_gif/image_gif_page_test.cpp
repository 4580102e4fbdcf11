/*
 * Drives the GIF page with real PNG files in a temporary folder and checks both its state and its
 * widgets, which are found by object name, so those names are part of what the tests rely on. The
 * page's coroutines are started without being awaited; the tests then poll with waitFor and call
 * settle before they read what the widgets show. Most cases share one fixture that mounts an empty
 * page. Two cases go below the page: one uses a thumbnail cache of its own, the other ties a frame
 * list model to a sequence without widgets.
 */
#include "features/tools/image/presentation/pages/image_gif/image_gif_page.h"

#include "features/tools/image/presentation/pages/common/image_tool_thumbnails.h"
#include "features/tools/image/presentation/pages/image_gif/gif_frame_list.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_page_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

namespace features::image_tools {
namespace {

class ImageGifPageFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < 3; ++i) {
      frames << picture(i);
    }
    page = scope.mount(new ImageGifPage);
  }
  // Writes one small opaque grey PNG and returns its path. The index sets both name and shade, so
  // pictures differ: 3 gives f03.png in 0xff0f0f0f, 40 gives f40.png in 0xffc8c8c8. Above 51 the
  // product would no longer fit one byte per channel.
  QString picture(int i) {
    return itt::writeFile(dir.filePath(QString("f%1.png").arg(i, 2, 10, QChar('0'))),
                          encodePng(itt::filledImage(16, 12, 0xff000000u | (i * 0x050505u)), 6));
  }
  // Meant for an empty page and distinct paths: the wait compares the whole sequence with the
  // number of paths given, and the page drops duplicates, so a repeated path would let it time
  // out. A failed ASSERT here leaves only this helper, not the calling test.
  void addAll(const QStringList& paths) {
    page->addImageFiles(paths);
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->sequence().frames().size() == paths.size(); }));
    itt::PageScope::settle();
  }
  // Looked up afresh on each call, because going from empty to filled builds other widgets and a
  // pointer kept across that change would be stale.
  [[nodiscard]] GifFrameListView* list() const { return page->findChild<GifFrameListView*>("image_gif_frames"); }
  // The empty page has no bar at all, so the pointer is tested before visibility.
  [[nodiscard]] bool barShown() const { return page->frame()->bottomBar() && page->frame()->bottomBar()->isVisible(); }
  // The rows' frames, as the list shows them.
  [[nodiscard]] QStringList shownPaths() const {
    QStringList out;
    const auto* model = list()->model();
    for (int r = 0; r < model->rowCount(); ++r) out << model->index(r, 0).data(GifFrameListModel::PathRole).toString();
    return out;
  }
  [[nodiscard]] QStringList sequencePaths() const {
    QStringList out;
    for (const GifFrame& f : page->sequence().frames()) out << f.path;
    return out;
  }
  // Declared before scope and so destroyed after it: the picture files outlast the scope that the
  // page was mounted in.
  QTemporaryDir dir;
  QStringList frames;
  itt::PageScope scope;
  ImageGifPage* page = nullptr;
};

TEST_F(ImageGifPageFlow, FramesGatherOnceTheBarNeedsTwoAndTheFileIsWrittenWithItsName) {
  addAll({frames[0]});
  EXPECT_FALSE(barShown());  // one frame: no bar
  // Four paths but only two new ones: the first is already listed and the second comes twice in
  // the same call, so the sequence ends at three.
  page->addImageFiles({frames[0], frames[1], frames[2], frames[1]});
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->sequence().frames().size() == 3; }));
  itt::PageScope::settle();
  EXPECT_TRUE(barShown());
  // The estimate grows by 20 KB a frame, so three frames give 60.
  EXPECT_EQ(page->estimatedSizeText(), "~60 KB");
  EXPECT_EQ(page->findChild<QLabel*>("image_gif_estimate")->text(), QString::fromUtf8("预计文件大小: ~60 KB"));
  // Three frames at the starting delay of 100 ms make 0.3 seconds.
  EXPECT_EQ(page->findChild<QLabel*>("image_gif_duration")->text(), QString::fromUtf8("总时长: 0.3 秒"));
  EXPECT_EQ(page->findChild<QLabel*>("image_gif_counter")->text(), "1 / 3");

  scope.nextFolder.reset();
  page->createGif();  // no folder: asks, cancelled, nothing written
  EXPECT_FALSE(page->isGenerating());
  scope.nextFolder = dir.filePath("out");
  QDir().mkpath(*scope.nextFolder);
  // A name of blanks only counts as no name, so the file below is expected under the fallback
  // animation.gif.
  page->setFileName("   ");
  page->createGif();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isGenerating(); }));
  ASSERT_TRUE(scope.last().has_value());
  EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::success);
  EXPECT_TRUE(QFileInfo::exists(dir.filePath("out/animation.gif")));

  auto* play = page->findChild<QToolButton*>("image_gif_play");
  EXPECT_EQ(play->accessibleName(), QString::fromUtf8("播放"));
  play->click();
  EXPECT_TRUE(page->sequence().isPlaying());
  EXPECT_EQ(play->accessibleName(), QString::fromUtf8("暂停"));
  play->click();
  EXPECT_EQ(play->accessibleName(), QString::fromUtf8("播放"));

  // Clearing switches the page back to its empty structure: the bar is gone, not merely hidden,
  // and the drop zone returns.
  page->sequence().clear();
  itt::PageScope::settle();
  EXPECT_EQ(page->frame()->bottomBar(), nullptr);
  EXPECT_NE(page->findChild<QWidget*>("image_gif_drop_zone"), nullptr);
}

// Five frames, two cut to 60 % after they were listed: no three-frame GIF called made, but the
// failure naming the first cut frame, and no file.
TEST_F(ImageGifPageFlow, FramesCutShortFailTheRunNamingTheFirst) {
  QStringList five;
  for (int i = 0; i < 5; ++i) {
    five << itt::writeFile(dir.filePath(QString("n%1.png").arg(i)), encodePng(itt::noiseImage(24, 16), 6));
  }
  addAll(five);
  // Indices 2 and 4 are the third and fifth frames. The message counts from one and stops at the
  // first bad frame, hence frame 3 in the expected text. The files keep their paths and are cut
  // only after listing, so the damage has to be noticed when the GIF is made.
  for (const int i : {2, 4}) {
    const QByteArray whole = itt::readFile(five[i]);
    itt::writeFile(five[i], whole.left(whole.size() * 6 / 10));
  }
  scope.nextFolder = dir.filePath("out");
  QDir().mkpath(*scope.nextFolder);
  page->createGif();
  // The generating flag is also false before a run, so the wait asks for a feedback message as
  // well.
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isGenerating() && scope.last().has_value(); }));
  EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_NE(scope.last()->title, QString::fromUtf8("GIF 生成成功！"));
  EXPECT_TRUE(scope.last()->message.startsWith(QString::fromUtf8("GIF 生成失败: 第 3 帧无法读取：图片数据不完整")))
      << scope.last()->message.toStdString();
  EXPECT_TRUE(QDir(dir.filePath("out")).entryList(QDir::Files).isEmpty());
}

// The title row carries the "完整版" badge right after the title's text, with frames and without.
TEST_F(ImageGifPageFlow, TheTitleRowCarriesTheFullVersionBadge) {
  // Finds both widgets again on every call, since adding the first frames replaces the frame they
  // sit in.
  const auto badgeFollowsTitle = [this] {
    auto* badge = page->frame()->findChild<QLabel*>("image_tool_title_badge");
    auto* title = page->frame()->findChild<QWidget*>("image_tool_title");
    ASSERT_TRUE(badge != nullptr && title != nullptr);
    EXPECT_TRUE(badge->isVisibleTo(page));
    EXPECT_EQ(badge->text(), QString::fromUtf8("完整版"));
    // Both rectangles are mapped to the page because the two widgets may have different parents.
    // QRect::right() is left + width - 1: a title at 20 with width 100 ends at 119, so the badge
    // may start from 119 to 135.
    const QRect t(title->mapTo(page, QPoint(0, 0)), title->size());
    const QRect b(badge->mapTo(page, QPoint(0, 0)), badge->size());
    EXPECT_GE(b.left(), t.right());
    EXPECT_LE(b.left() - t.right(), 16);  // beside the text, not at the bar's far end
    EXPECT_TRUE(b.top() < t.bottom() && t.top() < b.bottom());
  };
  badgeFollowsTitle();
  addAll({frames[0], frames[1]});
  badgeFollowsTitle();
}

TEST_F(ImageGifPageFlow, TheFrameListKeepsItsRowsPlaceAndFocusThroughEditsAndToggles) {
  QStringList many = frames;
  for (int i = 3; i < 40; ++i) many << picture(i);
  const QString extra = picture(40);
  addAll(many);
  scope.host.activateWindow();
  // hasFocus() is true only in the active window, so the focus checks below need this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&scope.host));
  // QPointers turn null when their widget is deleted, so a rebuilt widget cannot pass the identity
  // checks below even if it landed at the same address.
  const QPointer<ImageToolLayout> frame(page->frame());
  const QPointer<GifFrameListView> view(list());
  ASSERT_NE(view, nullptr);
  const QPointer<QWidget> panel(page->findChild<QWidget*>("image_gif_settings"));
  const QPointer<QWidget> preview(page->findChild<QWidget*>("image_gif_preview"));
  page->sequence().setCurrentFrame(20);
  view->setFocus(Qt::OtherFocusReason);
  QScrollBar* bar = view->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0) << "the list should scroll";
  bar->setValue(bar->maximum() / 2);
  // Taken before settling, so a scroll caused by work still pending from the setup would also show
  // up as a difference.
  const int place = bar->value();
  itt::PageScope::settle();

  struct Step {
    const char* what;
    std::function<void()> run;
  };
  // The steps build on each other: 40 frames become 41, then 40 again. Moving row 30 to 5 pushes
  // rows 5 to 29 down by one, yet the current row must stay 20: the sequence keeps the position,
  // which then holds the frame that was at 19.
  const Step steps[] = {
      {"a frame added", [&] { page->addImageFiles({extra}); }},
      {"a frame below removed", [&] { page->sequence().removeAt(35); }},
      {"a frame moved across the current one", [&] { view->model()->moveRow({}, 30, {}, 5); }},
      {"loop off", [&] { page->setLoop(false); }},
      {"resize on", [&] { page->setResize(true); }},
      {"a new delay", [&] { page->sequence().setFrameDelay(250); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    itt::PageScope::settle(60);
    EXPECT_EQ(page->frame(), frame.data());
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(list(), view.data());
    EXPECT_EQ(page->findChild<QWidget*>("image_gif_settings"), panel.data());
    EXPECT_EQ(page->findChild<QWidget*>("image_gif_preview"), preview.data());
    EXPECT_TRUE(view->hasFocus());
    EXPECT_EQ(bar->value(), place);
    EXPECT_EQ(page->sequence().currentFrame(), 20);
    EXPECT_EQ(view->currentIndex().row(), 20);
    EXPECT_TRUE(view->selectionModel()->isRowSelected(20));
    EXPECT_EQ(shownPaths(), sequencePaths());
  }
  EXPECT_EQ(page->sequence().frames().size(), 40);
  // The earlier removal at 35 lay below row 30, so the moved frame is still the one first listed
  // at 30.
  EXPECT_EQ(page->sequence().frames()[5].path, many[30]);
  // isHidden() reads the widget's own hidden state, so it does not depend on whether its parents
  // are on screen.
  EXPECT_TRUE(page->findChild<QWidget*>("image_gif_loop_count")->isHidden());
  EXPECT_FALSE(page->findChild<QWidget*>("image_gif_width")->isHidden());
  // The delay applies to the whole sequence, so even the last row reports it. Index 39 is labelled
  // 40, and 1000 / 250 ms gives the 4.0 fps below.
  EXPECT_EQ(view->model()->index(39, 0).data(Qt::AccessibleTextRole).toString(), QString::fromUtf8("帧 40, 250ms"));
  EXPECT_EQ(page->findChild<QLabel*>("image_gif_rate")->text(), QString::fromUtf8("帧率: 4.0 fps"));
}

TEST_F(ImageGifPageFlow, EveryRowRemovesItsOwnFrameAndTheKeyboardReachesTheCurrentOne) {
  addAll(frames);
  scope.host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&scope.host));
  page->sequence().setCurrentFrame(1);
  itt::PageScope::settle();
  GifFrameListView* view = list();
  // The mark on a row that is not the current one.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->removeMarkOf(view->model()->index(2, 0)).center());
  itt::PageScope::settle();
  EXPECT_EQ(sequencePaths(), (QStringList{frames[0], frames[1]}));
  EXPECT_EQ(page->sequence().currentFrame(), 1);

  // The current row has a real button, lying exactly over its remove mark, while the other row
  // above was reached by a click on the viewport. The label counts from one, so row 1 reads as 2.
  auto* button = view->findChild<QToolButton*>("image_gif_remove_frame");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisible());
  EXPECT_EQ(button->accessibleName(), QString::fromUtf8("移除帧 帧 2"));
  EXPECT_EQ(button->geometry(), view->removeMarkOf(view->currentIndex()));
  button->click();  // the current frame was the last: the new last one is current
  itt::PageScope::settle();
  EXPECT_EQ(sequencePaths(), QStringList{frames[0]});
  EXPECT_EQ(page->sequence().currentFrame(), 0);
  EXPECT_EQ(page->findChild<QLabel*>("image_gif_counter")->text(), "1 / 1");

  view->setFocus(Qt::OtherFocusReason);
  // Delete acts on the current frame. It is the last one left, so the page changes to its empty
  // structure and view must not be used afterwards.
  QTest::keyClick(view, Qt::Key_Delete);
  itt::PageScope::settle();
  EXPECT_TRUE(page->sequence().isEmpty());
  EXPECT_NE(page->findChild<QWidget*>("image_gif_drop_zone"), nullptr);
}

TEST_F(ImageGifPageFlow, TheThumbnailCacheForgetsRemovedAndClearedFrames) {
  addAll(frames);
  // The rows in sight ask for their pictures.
  ASSERT_TRUE(itt::PageScope::waitFor([&] {
    return std::all_of(frames.begin(), frames.end(), [&](const QString& p) { return page->thumbnails().holds(p); });
  }));
  page->sequence().removeAt(1);
  itt::PageScope::settle();
  EXPECT_FALSE(page->thumbnails().holds(frames[1]));
  EXPECT_TRUE(page->thumbnails().holds(frames[0]));
  page->sequence().clear();
  itt::PageScope::settle();
  EXPECT_FALSE(page->thumbnails().holds(frames[0]));
  EXPECT_FALSE(page->thumbnails().holds(frames[2]));
}

TEST_F(ImageGifPageFlow, ADecodeOfAForgottenPathIsDroppedAndAskingAgainDecodesAnew) {
  ImageToolThumbnails cache(40);
  QSignalSpy ready(&cache, &ImageToolThumbnails::ready);
  scope.host.hide();
  {
    // Keeps the pool's workers busy so the decode cannot start before forget() is called. They are
    // released at the end of this block, and only then can the queued work run.
    itt::HeldWorkers held;
    EXPECT_TRUE(cache.get(frames[0]).isNull());  // queued behind the held workers
    EXPECT_TRUE(cache.holds(frames[0]));
    cache.forget(frames[0]);
    EXPECT_FALSE(cache.holds(frames[0]));
  }
  // First lets the pool run dry, then lets the event loop deliver any late result. Without both,
  // the zero count below could simply mean that nothing had arrived yet.
  QThreadPool::globalInstance()->waitForDone();
  itt::PageScope::settle(60);
  EXPECT_FALSE(cache.holds(frames[0]));
  EXPECT_EQ(ready.count(), 0);
  EXPECT_TRUE(cache.get(frames[0]).isNull());
  // The count reaches one, not two: the forgotten decode never announced itself, and this signal
  // belongs to the second request.
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return ready.count() == 1; }));
  EXPECT_FALSE(cache.get(frames[0]).isNull());
}

// Counts what the model tester finds wrong.
int& modelFaults() {
  // A static behind a function, because the message handler below is a plain function pointer and
  // its lambda cannot capture a local counter.
  static int faults = 0;
  return faults;
}

TEST(GifFrameListModelTest, FollowsTheSequenceRowByRowAndResetsOnlyOnClear) {
  GifFrameSequence sequence;
  GifFrameListModel model([](int n) { return QStringLiteral("F%1").arg(n); });
  // A move asked of the model goes to the sequence, whose change notice then makes the model
  // follow. The sequence stays the one owner of the order, and edits from either side take the
  // same path.
  model.setOnReorder([&](int from, int to) { sequence.reorder(from, to); });
  sequence.setOnChanged([&](const GifFramesChange& change) { model.follow(sequence.frames(), change); });
  modelFaults() = 0;
  // Installed before the tester is created so that its first checks are caught too. Until it is
  // put back, messages of other categories are swallowed. Only EXPECT checks stand in between, as
  // an early return would leave the handler in place.
  const auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& m) {
    if (type != QtDebugMsg && context.category != nullptr && QByteArray(context.category) == "qt.modeltest") {
      ++modelFaults();
      ADD_FAILURE() << m.toStdString();
    }
  });
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  const auto shown = [&] {
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) {
      out << model.index(r).data(GifFrameListModel::PathRole).toString();
      // The comma after the number keeps F1 from also matching F10.
      EXPECT_TRUE(model.index(r).data(Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("F%1,").arg(r + 1)));
    }
    return out;
  };
  const auto held = [&] {
    QStringList out;
    for (const GifFrame& f : sequence.frames()) out << f.path;
    return out;
  };
  struct Step {
    const char* what;
    std::function<void()> run;
  };
  // The target of a move is the gap before that row, counted before the frame is taken out. From a
  // c d e, moving 0 to 4 gives c d e a, and 2 to 0 gives e c d a. Moving 2 to 3 names the gap
  // right behind the row itself, so nothing changes.
  const Step steps[] = {
      {"appended", [&] {
         for (const char* n : {"a", "b", "c", "d", "e"}) sequence.append({.path = QStringLiteral("/f/") + QString::fromLatin1(n), .name = QString::fromLatin1(n)});
       }},
      {"removed in the middle", [&] { sequence.removeAt(1); }},
      {"moved down as a drag reports it", [&] { EXPECT_TRUE(model.moveRow({}, 0, {}, 4)); }},
      {"moved up", [&] { sequence.reorder(2, 0); }},
      {"moved onto itself", [&] { sequence.reorder(2, 3); }},
      {"new delays", [&] { sequence.setFrameDelay(250); }},
      {"the current frame", [&] { sequence.setCurrentFrame(2); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.run();
    EXPECT_EQ(shown(), held());
  }
  EXPECT_EQ(held(), (QStringList{"/f/e", "/f/c", "/f/d", "/f/a"}));
  EXPECT_EQ(model.index(0).data(GifFrameListModel::DelayRole).toInt(), 250);
  // Read before clear(), the one change that may reset the model. A reset in any earlier step
  // would cost a view its selection and scroll position.
  EXPECT_EQ(resets.count(), 0);
  sequence.clear();
  EXPECT_EQ(model.rowCount(), 0);
  qInstallMessageHandler(previous);
  EXPECT_EQ(modelFaults(), 0);
}

}  // namespace
}  // namespace features::image_tools
