// The subtitle translation page with a scripted translation facade: batches, the written file,
// a cancelled wait and a refusal.

#include "core/async/completer.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "features/tools/video/presentation/pages/editing/subtitle/subtitle_translate_page.h"
#include "testing/render_gallery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <deque>

namespace features::video_tools {
namespace {

using core::feedback::AppFeedbackEvent;
using core::feedback::AppFeedbackSeverity;

using testing::HeldTranslationGateway;

// The members are declared in order of dependence: root's initializer reads gateway, and the
// window with its page is destroyed before the scope it is attached to.
class SubtitleTranslateTest : public ::testing::Test {
 protected:
  SubtitleTranslateTest() {
    notices_ = root.listen(core::feedback::appFeedbackProvider, [this](const std::optional<AppFeedbackEvent>& e) {
      if (e) notices.push_back(*e);
    });
    // The page's constructor takes no gateway, so the scope is put on the window before the page
    // is made under it.
    core::state::attachScope(window, root);
    auto* column = new QVBoxLayout(&window);
    page = new SubtitleTranslatePage(&window);
    column->addWidget(page);
    window.resize(1000, 760);
    window.show();
    deskui_testing::runEvents(4);
  }
  // Cue i starts at second i % 60 and lasts half a second, so the times repeat after sixty cues
  // while the texts stay distinct: cue 61 runs from 00:01.000 to 00:01.500 and reads "cue 61".
  QString vtt(int cues) {
    QString text = QStringLiteral("WEBVTT\n\n");
    for (int i = 0; i < cues; ++i) {
      text += QStringLiteral("00:%1.000 --> 00:%2.500\ncue %3\n\n").arg(i % 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0')).arg(i);
    }
    const QString path = QDir(dir.path()).filePath(QStringLiteral("movie.en.vtt"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
    return path;
  }
  // Returns when the run has ended or when a batch is being held. Without the second condition a
  // held run could not satisfy the wait, as it stays in processing until the test releases it.
  void settleRun() {
    deskui_testing::settle([this] { return !page->isProcessing() || !gateway->holds.empty(); });
  }

  QTemporaryDir dir;
  std::shared_ptr<HeldTranslationGateway> gateway = std::make_shared<HeldTranslationGateway>();
  core::state::ProviderContainer root{{subtitleTranslationGatewayProvider.overrideWithValue(
      std::shared_ptr<translation::TranslationFacadeGateway>(gateway))}};
  QWidget window;
  SubtitleTranslatePage* page = nullptr;
  core::state::ProviderSubscription notices_;
  std::vector<AppFeedbackEvent> notices;
};

TEST(SubtitleTranslationBatches, StayWithinTheirCountAndSize) {
  QStringList texts;
  for (int i = 0; i < 1200; ++i) texts.append(QStringLiteral("line %1").arg(i));
  const auto batches = subtitleTranslationBatches(texts);
  ASSERT_EQ(batches.size(), 3);
  // The short lines meet the count limit first: 1200 split into 500, 500 and 200.
  EXPECT_EQ(batches[0].size(), 500);
  EXPECT_EQ(batches[2].size(), 200);
  const QString big(300'000, QLatin1Char('x'));
  const auto bySize = subtitleTranslationBatches({big, big, big, big}, 500, 1024 * 1024);
  ASSERT_EQ(bySize.size(), 2);  // three of 300 kB fit one megabyte, the fourth does not
  // A single text of two million characters still yields one batch: it is neither split nor
  // dropped for its size.
  EXPECT_EQ(subtitleTranslationBatches({QString(2'000'000, QLatin1Char('y'))}).size(), 1);
}

TEST_F(SubtitleTranslateTest, ThousandsOfCuesGoInBatchesAndTheResultIsAFreeSrtName) {
  // The preferred name is occupied beforehand, which pushes the result to the "_1" name. The ".en"
  // stays in the name because just the last suffix is replaced.
  QFile taken(QDir(dir.path()).filePath(QStringLiteral("movie.en_translated.srt")));
  ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
  taken.close();
  page->selectFile(vtt(1200));
  page->setTargetLanguage(QStringLiteral("ja"));
  (void)page->process();
  settleRun();
  ASSERT_EQ(gateway->batches.size(), 3);
  EXPECT_EQ(gateway->sources.front(), QString());  // "auto" lets the service detect
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::success);
  EXPECT_EQ(notices.back().message, QStringLiteral("已保存到 movie.en_translated_1.srt"));
  QFile written(QDir(dir.path()).filePath(QStringLiteral("movie.en_translated_1.srt")));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QString srt = QString::fromUtf8(written.readAll());
  // The source's dot before the milliseconds becomes a comma, and the scripted answer marks the
  // text with the target language.
  EXPECT_TRUE(srt.startsWith(QStringLiteral("1\n00:00,000 --> 00:00,500\ncue 0@ja\n\n")));
  // Three emptied cues left out, the rest numbered without gaps.
  EXPECT_TRUE(srt.contains(QStringLiteral("\n1197\n")));
  // 1200 cues less three leave 1197 as the highest number. The texts read "cue N@ja", so a line of
  // digits alone can only be a cue number.
  EXPECT_FALSE(srt.contains(QStringLiteral("\n1198\n")));
  ASSERT_TRUE(page->translatedText());
}

TEST_F(SubtitleTranslateTest, AStoppedWaitSendsNoFurtherBatchAndWritesNothing) {
  gateway->hold = true;
  page->selectFile(vtt(1200));
  (void)page->process();
  settleRun();
  // One held call out of three batches shows that the next batch waits for the answer to the one
  // before.
  ASSERT_EQ(gateway->holds.size(), 1u);
  page->cancelProcessing();
  EXPECT_FALSE(page->isProcessing());
  // The late answer arrives after the cancellation, and the events that follow give the run its
  // chance to go on. The batch count must stay at one and no second notice may join the warning.
  gateway->holds.front()->complete();
  deskui_testing::runEvents(6);
  EXPECT_EQ(gateway->batches.size(), 1);
  EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("movie.en_translated.srt"))));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices.back().severity, AppFeedbackSeverity::warning);
}

TEST_F(SubtitleTranslateTest, ARefusalAndAnUnreadableFileReportAndWriteNothing) {
  gateway->refuse = QStringLiteral("public refusal");
  page->selectFile(vtt(3));
  (void)page->process();
  settleRun();
  ASSERT_FALSE(notices.empty());
  EXPECT_EQ(notices.back().message, QStringLiteral("翻译失败: public refusal"));
  const QString empty = QDir(dir.path()).filePath(QStringLiteral("empty.srt"));
  QFile f(empty);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // This text decodes without trouble but holds no cue, which has a message of its own without the
  // failure prefix.
  f.write("no cues here");
  f.close();
  page->selectFile(empty);
  (void)page->process();
  settleRun();
  EXPECT_EQ(notices.back().message, QStringLiteral("无法解析字幕文件"));
  QFile bad(QDir(dir.path()).filePath(QStringLiteral("bad.srt")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // The bytes 0xFF and 0xFE cannot occur in UTF-8, so this otherwise regular cue is not valid
  // text.
  bad.write("1\n00:00:01,000 --> 00:00:02,000\n\xff\xfe broken\n");
  bad.close();
  page->selectFile(bad.fileName());
  (void)page->process();
  settleRun();
  EXPECT_TRUE(notices.back().message.startsWith(QStringLiteral("翻译失败: ")));
  // The wildcard covers numbered names too, and the count covers all three runs above.
  EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*_translated*")}, QDir::Files).size(), 0);
}

}  // namespace
}  // namespace features::video_tools
