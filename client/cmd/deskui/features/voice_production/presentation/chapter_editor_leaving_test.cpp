// The chapter editor left while a line's voice change waits for its pause: the change reaches the
// line's store while the tile still stands, whichever way the editor goes (edit mode left, the
// chapter closed through the router), and a panel opened again shows what the store holds. These
// run under the sanitizers too (.ci/sanitized): nothing may read a tile being destroyed.

#include "core/async/completer.h"
#include "core/async/fake_clock.h"
#include "core/async/frame.h"
#include "core/router/router.h"
#include "features/voice_production/presentation/pages/chapter_editor_page.h"
#include "features/voice_production/presentation/widgets/editor/line_editor_tile.h"
#include "features/voice_production/presentation/widgets/line_tts_panel.h"
#include "features/voice_production/testing/vp_page_host.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <deque>
#include <memory>

namespace features::voice_production {
namespace {

using testing::VpPages;
using testing::vpSpin;

DialogueLine leavingLine(const char* id, int sequence) {
  DialogueLine l;
  l.id = QString::fromLatin1(id);
  l.sequence = sequence;
  l.role = QStringLiteral("Amy");
  l.text = QStringLiteral("台词 ") + l.id;
  return l;
}

// Holds every line write until the test answers it.
struct HeldWrites {
  explicit HeldWrites(testing::FakeVoiceProductionGateway& gateway) {
    gateway.before = core::async::bindFrame(
        [](auto* held, QString operation) -> QCoro::Task<void> {
          if (operation != QStringLiteral("updateLine")) co_return;
          auto gate = std::make_shared<core::async::Completer<void>>();
          held->push_back(gate);
          co_await gate->wait();
        },
        &gates);
  }
  void answerAll() {
    while (!gates.empty()) {
      auto gate = gates.front();
      gates.pop_front();
      gate->complete();
      vpSpin();
    }
  }
  std::deque<std::shared_ptr<core::async::Completer<void>>> gates;
};

class ChapterEditorLeaving : public ::testing::Test {
 protected:
  void SetUp() override {
    s.gateway.lines[QStringLiteral("c1")] = {leavingLine("l1", 1), leavingLine("l2", 2), leavingLine("l3", 3)};
  }
  // The voice panel of a line in edit mode, its speed moved one step by a key: a change that waits
  // for its pause.
  LineTtsPanel* stepSpeed(ChapterEditorPage* page, const char* lineId) {
    if (!page->editMode()) page->setEditMode(true);
    vpSpin();
    auto* tile = qobject_cast<LineEditorTile*>(page->tileOf(QString::fromLatin1(lineId)));
    if (tile == nullptr) return nullptr;
    tile->setVoicePanelOpen(true);
    auto* panel = tile->findChild<LineTtsPanel*>();
    if (panel == nullptr) return nullptr;
    panel->slider(0)->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(panel->slider(0), Qt::Key_Right);
    return panel;
  }
  [[nodiscard]] DialogueLine stored(int index) const { return s.gateway.lines.value(QStringLiteral("c1")).value(index); }
  [[nodiscard]] int writes() const { return s.gateway.count(QStringLiteral("updateLine")); }

  core::async::FakeClock clock;
  core::async::ScopedClockOverride useClock{clock};
  VpPages s;
};

TEST_F(ChapterEditorLeaving, AStepStillWaitingIsWrittenWhenEditModeIsLeft) {
  auto* page = s.place(new ChapterEditorPage(QStringLiteral("p1"), QStringLiteral("c1"), QStringLiteral("第一回")));
  QPointer<LineTtsPanel> panel = stepSpeed(page, "l2");
  ASSERT_TRUE(panel);
  EXPECT_EQ(writes(), 0);  // still within its pause
  // 切换到选择模式, as the bar's button does.
  page->findChild<QToolButton*>(QStringLiteral("voice_chapter_mode"))->click();
  vpSpin();
  EXPECT_FALSE(page->editMode());
  EXPECT_FALSE(panel);
  EXPECT_EQ(writes(), 1);
  EXPECT_EQ(stored(1).ttsSpeed, 1.05);
  // The pause that was cut short writes nothing more.
  clock.advance(LineTtsPanel::kStepSaveDelay * 2);
  vpSpin();
  EXPECT_EQ(writes(), 1);
}

TEST_F(ChapterEditorLeaving, AStepStillWaitingIsWrittenWhenTheChapterIsClosed) {
  core::router::RouterConfig config;
  core::router::Route chapter;
  chapter.path = QStringLiteral("chapter");
  chapter.builder = [](const core::router::RouteState&) -> QWidget* {
    return new ChapterEditorPage(QStringLiteral("p1"), QStringLiteral("c1"), QStringLiteral("第一回"));
  };
  core::router::Route home;
  home.path = QStringLiteral("/");
  home.builder = [](const core::router::RouteState&) -> QWidget* { return new QWidget; };
  home.routes.push_back(chapter);
  config.branches.push_back({{home}, {}});
  core::router::Router router(config);
  s.place(router.view());
  router.push(QStringLiteral("/chapter"));
  vpSpin();
  QPointer<ChapterEditorPage> page = s.host.findChild<ChapterEditorPage*>();
  ASSERT_TRUE(page);
  ASSERT_TRUE(stepSpeed(page, "l3"));
  // 返回
  auto* back = page->findChild<QToolButton*>(QStringLiteral("voice_chapter_back"));
  ASSERT_TRUE(back->isVisibleTo(page));
  back->click();
  vpSpin();
  EXPECT_EQ(writes(), 1);  // handed over as the page left, before it went
  EXPECT_TRUE(QTest::qWaitFor([&] { return page.isNull(); }, 3000));
  EXPECT_EQ(stored(2).ttsSpeed, 1.05);
}

// Opened again while its line's write is out, the panel shows the store's record, so that its next
// change carries the speed on its way instead of the line's listed one.
TEST_F(ChapterEditorLeaving, APanelOpenedAgainShowsItsStoreAndItsNextChangeKeepsTheWriteOnItsWay) {
  auto* page = s.place(new ChapterEditorPage(QStringLiteral("p1"), QStringLiteral("c1"), QStringLiteral("第一回")));
  HeldWrites held(s.gateway);
  ASSERT_TRUE(stepSpeed(page, "l2"));
  page->setEditMode(false);
  vpSpin();
  ASSERT_EQ(held.gates.size(), 1U);  // written, its answer held
  EXPECT_EQ(stored(1).ttsSpeed, 0.0);

  page->setEditMode(true);
  vpSpin();
  auto* tile = qobject_cast<LineEditorTile*>(page->tileOf(QStringLiteral("l2")));
  ASSERT_NE(tile, nullptr);
  tile->setVoicePanelOpen(true);
  auto* panel = tile->findChild<LineTtsPanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->valueText(0), QStringLiteral("1.05x"));
  panel->releaseSlider(1, 0.8);
  vpSpin();
  held.answerAll();
  EXPECT_EQ(writes(), 2);
  EXPECT_EQ(stored(1).ttsSpeed, 1.05);
  EXPECT_EQ(stored(1).ttsVolume, 0.8);
  EXPECT_EQ(panel->valueText(0), QStringLiteral("1.05x"));
}

}  // namespace
}  // namespace features::voice_production
