#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_page.h"

#include "core/async/completer.h"
#include "core/async/frame.h"
#include "core/state/consumer.h"
#include "core/state/container.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_page_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>

#include <deque>
#include <memory>

namespace features::image_tools {
namespace {

// The watermark calls of a page, held until the test ends each one.
struct HeldWatermarks final {
  struct Call final {
    QString path;
    std::shared_ptr<core::async::Completer<ImageWatermarkResult>> done;
  };
  std::deque<Call> calls;

  BatchWatermarkApply apply() {
    return core::async::bindFrame(
        [](auto* self, QString path, WatermarkPanelValues,
           std::optional<QString>) -> QCoro::Task<ImageWatermarkResult> {
          auto done = std::make_shared<core::async::Completer<ImageWatermarkResult>>();
          self->calls.push_back({path, done});
          co_return co_await done->wait();
        },
        this);
  }
  // Ends the oldest held call.
  void finish(bool ok) {
    ASSERT_FALSE(calls.empty());
    Call call = calls.front();
    calls.pop_front();
    call.done->complete(ok ? ImageWatermarkResult{.success = true, .outputPath = call.path + ".out.png"}
                           : ImageWatermarkResult::failure(QStringLiteral("x")));
  }
};

// A drag of local files entering a widget, as the window system delivers it (to the nearest
// widget that takes drops), or a drop on the widget that takes it.
void sendFileDrop(QWidget* target, QEvent::Type type, const QStringList& paths) {
  QMimeData mime;
  QList<QUrl> urls;
  for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
  mime.setUrls(urls);
  const QPoint at = target->rect().center();
  if (type == QEvent::DragEnter) {
    QDragEnterEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  } else {
    // Straight to the target: the application passes a drop on only inside a drag it runs itself.
    QDropEvent event(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(target)->event(&event);
  }
}

class ImageBatchWatermarkPageFlow : public ::testing::Test {
 protected:
  // With holdCalls, every watermark call waits for `held` to end it.
  explicit ImageBatchWatermarkPageFlow(bool holdCalls = false) : holdCalls_(holdCalls) {}
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    for (int i = 0; i < 3; ++i) {
      same << itt::writeFile(dir.filePath(QString("p%1.png").arg(i)), encodePng(itt::gradientImage(64, 48), 6));
    }
    odd = itt::writeFile(dir.filePath("odd.png"), encodePng(itt::gradientImage(48, 64), 6));
    if (!holdCalls_) {
      page = scope.mount(new ImageBatchWatermarkPage);
      return;
    }
    // The page in a scope of its own whose watermark service is the held one.
    heldScope = std::make_unique<core::state::ProviderContainer>(
        *core::state::findScope(&scope.host),
        std::vector<core::state::Override>{batchWatermarkApplyProvider.overrideWithValue(held->apply())});
    holder = new QWidget;
    core::state::attachScope(*holder, *heldScope);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    page = new ImageBatchWatermarkPage;
    column->addWidget(page);
    scope.mount(holder.data());
  }
  void TearDown() override {
    delete holder;  // before its scope goes
  }
  void add(const QStringList& paths) {
    page->addFiles(paths);
    ASSERT_TRUE(itt::PageScope::waitFor([&] {
      int listed = 0;
      for (const auto& path : paths) {
        listed += page->list().contains(path) ? 1 : 0;
      }
      return listed == paths.size();
    }));
    itt::PageScope::settle();
  }
  QTemporaryDir dir;
  QStringList same;
  QString odd;
  std::shared_ptr<HeldWatermarks> held = std::make_shared<HeldWatermarks>();
  itt::PageScope scope;
  std::unique_ptr<core::state::ProviderContainer> heldScope;
  QPointer<QWidget> holder;
  ImageBatchWatermarkPage* page = nullptr;

 private:
  bool holdCalls_ = false;
};

TEST_F(ImageBatchWatermarkPageFlow, OneSizeRuleGatesTheStartAndTheRunWritesEveryImage) {
  add({same[0], same[1], same[2], odd, same[0]});
  EXPECT_EQ(page->list().files().size(), 4);
  EXPECT_FALSE(page->canProcess());  // sizes differ
  ASSERT_NE(page->findChild<QLabel*>("image_batch_watermark_size_text"), nullptr);
  page->removeInvalidFiles();
  itt::PageScope::settle();
  EXPECT_TRUE(page->canProcess());
  EXPECT_EQ(page->findChild<QLabel*>("image_batch_watermark_size_text")->text(), QString::fromUtf8("图片尺寸: 64 x 48，共 3 张"));
  page->edit([](WatermarkPanelValues& v) { v.text.clear(); }, false);
  EXPECT_FALSE(page->canProcess());
  page->edit([](WatermarkPanelValues& v) { v.text = "Demo"; }, false);

  page->startBatchWatermark();
  EXPECT_TRUE(page->isProcessing());
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  EXPECT_EQ(page->successCount(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QString("p%1_watermarked.png").arg(i))));
  }
  // The summary says where the files went.
  EXPECT_EQ(scope.last()->message, QString::fromUtf8("成功: 3, 失败: 0\n已保存到 ") + dir.filePath("p0_watermarked.png"));
}

TEST_F(ImageBatchWatermarkPageFlow, CancelClearAndAnImageModeWithoutImageNeverStrandTheRun) {
  add(same);
  page->startBatchWatermark();
  page->cancelBatchWatermark();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  // The image in flight finishes, however fast its worker was; the next ones never start.
  EXPECT_EQ(page->processedCount(), 1);
  EXPECT_EQ(page->list().files()[1].status, "pending");
  EXPECT_EQ(page->list().files()[2].status, "pending");
  EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::warning);

  page->startBatchWatermark();
  page->clearAll();  // emptied under the run: it ends after the image in flight
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  EXPECT_TRUE(page->list().isEmpty());

  add(same);
  page->startBatchWatermark();
  page->edit([](WatermarkPanelValues& v) { v.watermarkType = "image"; }, true);  // no watermark image chosen
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  EXPECT_EQ(page->successCount(), 1);
  EXPECT_EQ(page->failedCount(), 2);
  EXPECT_EQ(page->failedItems().size(), 2);
}

TEST_F(ImageBatchWatermarkPageFlow, TheEmptyListIsItsOwnDropZone) {
  auto* zone = page->findChild<QWidget*>("image_batch_watermark_drop_zone");
  ASSERT_NE(zone, nullptr);
  auto* mainText = zone->findChild<QLabel*>("image_batch_watermark_drop_text");
  ASSERT_NE(mainText, nullptr);
  EXPECT_EQ(mainText->text(), QString::fromUtf8("点击选择图片或拖放图片/文件夹到这里"));

  // Files over the panel: the zone says to let go; leaving brings the hint back.
  sendFileDrop(zone, QEvent::DragEnter, {same[0]});
  EXPECT_EQ(mainText->text(), QString::fromUtf8("松开以添加文件"));
  auto* panel = page->findChild<QWidget*>("image_batch_watermark_list");
  ASSERT_NE(panel, nullptr);
  QDragLeaveEvent leave;
  QApplication::sendEvent(panel, &leave);
  EXPECT_EQ(mainText->text(), QString::fromUtf8("点击选择图片或拖放图片/文件夹到这里"));

  // A press anywhere on the zone picks files.
  scope.nextFiles = QStringList{same[1]};
  QTest::mouseClick(zone, Qt::LeftButton, {}, QPoint(12, 12));
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->list().contains(same[1]); }));
  EXPECT_EQ(scope.pickedExtensions, (QStringList{"jpg", "jpeg", "png", "webp"}));

  // A ".jpeg" file dropped on the empty zone is taken like any listed format.
  page->clearAll();
  itt::PageScope::settle();
  const QString jpeg = itt::writeFile(dir.filePath("shot.jpeg"), encodeJpeg(itt::gradientImage(64, 48), 90));
  // The zone takes no drop of its own (a filtering drop zone would refuse ".jpeg"): the panel does.
  EXPECT_FALSE(zone->acceptDrops());
  sendFileDrop(panel, QEvent::Drop, {jpeg});
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return page->list().contains(jpeg); }));
  EXPECT_TRUE(scope.posted.empty());
}

TEST_F(ImageBatchWatermarkPageFlow, TypingKeepsTheFocusWhileTheStartConditionFlips) {
  add(same);
  auto* start = page->findChild<QPushButton*>("image_batch_watermark_start");
  ASSERT_NE(start, nullptr);
  QPointer<QLineEdit> field = page->findChild<QLineEdit*>("image_watermark_text");
  ASSERT_TRUE(field);
  scope.host.activateWindow();
  field->setFocus();
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return field->hasFocus(); }));
  EXPECT_TRUE(start->isEnabled());

  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);  // empty text: nothing to start
  itt::PageScope::settle();
  ASSERT_TRUE(field);
  EXPECT_EQ(QApplication::focusWidget(), field.data());
  EXPECT_FALSE(page->canProcess());
  EXPECT_FALSE(start->isEnabled());

  QTest::keyClicks(field, "Hi");
  itt::PageScope::settle();
  ASSERT_TRUE(field);
  EXPECT_EQ(QApplication::focusWidget(), field.data());
  EXPECT_EQ(field->text(), "Hi");
  EXPECT_EQ(page->values().text, "Hi");
  EXPECT_TRUE(start->isEnabled());

  // Files arriving while the user types leave the field alone too.
  add({odd});
  ASSERT_TRUE(field);
  EXPECT_EQ(QApplication::focusWidget(), field.data());
}

class HeldBatchWatermarkFlow : public ImageBatchWatermarkPageFlow {
 protected:
  HeldBatchWatermarkFlow() : ImageBatchWatermarkPageFlow(true) {}
};

TEST_F(HeldBatchWatermarkFlow, ClearingDuringARunIsNoCancelAndImagesAddedAgainAreProcessed) {
  add(same);
  page->startBatchWatermark();
  ASSERT_EQ(held->calls.size(), 1u);
  page->clearAll();
  add(same);  // listed again while the first image is still in flight
  held->finish(true);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(itt::PageScope::waitFor([&] { return !held->calls.empty(); }));
    held->finish(true);
  }
  ASSERT_TRUE(itt::PageScope::waitFor([&] { return !page->isProcessing(); }));
  ASSERT_TRUE(scope.last());
  EXPECT_EQ(scope.last()->severity, core::feedback::AppFeedbackSeverity::success);
  for (const auto& file : page->list().files()) {
    EXPECT_EQ(file.status, "success") << file.name.toStdString();
  }
}

TEST_F(HeldBatchWatermarkFlow, AClosedPageIsNotTouchedWhenItsHeldCallFails) {
  add(same);
  page->startBatchWatermark();
  ASSERT_EQ(held->calls.size(), 1u);
  const auto before = scope.posted.size();
  delete page;
  page = nullptr;
  held->finish(false);
  itt::PageScope::settle();
  EXPECT_EQ(scope.posted.size(), before);
  EXPECT_TRUE(held->calls.empty());  // no later image started
}

}  // namespace
}  // namespace features::image_tools
