// The voice production pages and dialogs offscreen against an in-memory gateway: deletion only
// after the exact name, the chapter editor's line operations (filter, selection, batch assignment
// and deletion, quick insert), role assignment and autocomplete, line saves, chapter text import,
// and jobs that cannot start twice.

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/async/frame.h"
#include "core/async/wait.h"
#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/leaving.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/auth/domain/auth_status_provider.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/agent/domain/capabilities/provider_gateway.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/agent/domain/capabilities/testing/fake_provider_gateway.h"
#include "features/voice_production/domain/models/chapter_text.h"
#include "core/access/permission_blocked_view.h"
#include "features/voice_production/presentation/pages/chapter_editor_page.h"
#include "features/voice_production/presentation/pages/project_detail_page.h"
#include "features/voice_production/presentation/pages/voice_production_page.h"
#include "features/voice_production/presentation/providers/chapter_audio_player_provider.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/dialogs/create_project_dialog.h"
#include "features/voice_production/presentation/widgets/dialogs/import_chapter_text_dialog.h"
#include "features/voice_production/presentation/widgets/dialogs/role_dialogs.h"
#include "features/voice_production/presentation/widgets/editor/line_editor_tile.h"
#include "features/voice_production/presentation/widgets/editor/quick_insert_bar.h"
#include "features/voice_production/presentation/widgets/line_tts_panel.h"
#include "features/voice_production/presentation/widgets/role_autocomplete.h"
#include "features/voice_production/presentation/widgets/synthesis_panel.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"
#include "features/voice_production/testing/fake_voice_production_gateway.h"
#include "features/voice_production/testing/vp_page_host.h"

#include <gtest/gtest.h>

#include <deque>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QWheelEvent>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::voice_production {
namespace {

using testing::FakeVoiceProductionGateway;

using testing::vpSpin;
using testing::vpTop;
using testing::VpPages;

// Makes a line whose text follows from its id: l2 says "台词 l2". The role is read as UTF-8 because
// it may be Chinese, and a line is pending and without audio unless said otherwise.
DialogueLine vpPageLine(const char* id, int sequence, const char* role, LineStatus status = LineStatus::pending,
                        const char* audio = "") {
  DialogueLine l;
  l.id = QString::fromLatin1(id);
  l.sequence = sequence;
  l.role = QString::fromUtf8(role);
  l.text = QStringLiteral("台词 ") + l.id;
  l.status = status;
  l.audioFilePath = QString::fromLatin1(audio);
  return l;
}

// Checks both guards of a deletion: the typed name that unlocks the button, and the node agent's
// answer that decides whether the project leaves the list.
TEST(VoiceProductionPages, DeletionNeedsTheExactNameAndARefusalKeepsTheProject) {
  VpPages s;
  VoiceProductionProject p;
  p.id = QStringLiteral("p1");
  p.name = QStringLiteral("红楼梦");
  s.gateway.projects = {p};
  auto* page = s.place(new VoiceProductionPage);
  vpSpin();
  ASSERT_EQ(s.container.read(projectListProvider).projects.size(), 1);

  // Opens the deletion dialog, types a name and then confirms or cancels. The result says whether
  // the confirm button was enabled for that name, whatever was pressed.
  const auto attempt = [&](const QString& typed, bool confirm) {
    // Not awaited yet: the task ends when the dialog is answered, and the answer comes from the
    // clicks further down.
    auto task = page->confirmDelete(p);
    vpSpin();
    auto* field = vpTop<QLineEdit>(QStringLiteral("voice_project_delete_name_p1"));
    auto* ok = vpTop<QPushButton>(QStringLiteral("voice_project_delete_confirm_p1"));
    EXPECT_NE(field, nullptr);
    EXPECT_NE(ok, nullptr);
    // The expectations above let the test run on, so the lambda leaves here rather than use a null
    // pointer.
    if (field == nullptr || ok == nullptr) return false;
    field->setText(typed);
    // Read before any click, since the dialog may be gone afterwards.
    const bool enabled = ok->isEnabled();
    // With a wrong name the dialog is cancelled even when a confirmation was wanted; left open,
    // its task would not end and the wait below would hang.
    if (confirm && enabled) {
      ok->click();
    } else {
      vpTop<QPushButton>(QStringLiteral("voice_project_delete_cancel_p1"))->click();
    }
    vpSpin();
    // The task answers true for a project that was really deleted: confirmed, with the button
    // enabled, and not refused by the gateway.
    EXPECT_TRUE(core::async::blockingWait(task) == (confirm && enabled && s.gateway.deleteAnswer)) << typed.toStdString();
    return enabled;
  };
  // The start of the name is not enough, and neither is the name with a blank behind it: the text
  // is compared untrimmed.
  EXPECT_FALSE(attempt(QStringLiteral("红楼"), true));
  EXPECT_FALSE(attempt(QStringLiteral("红楼梦 "), true));
  // The right name unlocks the button, but cancelling must still send nothing.
  EXPECT_TRUE(attempt(QStringLiteral("红楼梦"), false));
  EXPECT_EQ(s.gateway.count(QStringLiteral("deleteProject")), 0);

  // This time the call goes out and is refused: the project stays listed and the user is told with
  // an error.
  s.gateway.deleteAnswer = false;
  EXPECT_TRUE(attempt(QStringLiteral("红楼梦"), true));
  EXPECT_EQ(s.gateway.count(QStringLiteral("deleteProject")), 1);
  EXPECT_EQ(s.container.read(projectListProvider).projects.size(), 1);
  ASSERT_FALSE(s.feedback.isEmpty());
  EXPECT_EQ(s.feedback.last().severity, core::feedback::AppFeedbackSeverity::error);

  s.gateway.deleteAnswer = true;
  EXPECT_TRUE(attempt(QStringLiteral("红楼梦"), true));
  EXPECT_TRUE(s.container.read(projectListProvider).projects.isEmpty());
}

// The blocked view is updated in place. If a new access problem built a new view, the retry button
// would lose the keyboard focus under the user's hands.
TEST(ProjectDetailPage, AnotherAccessProblemIsShownOnTheSameBlockedView) {
  VpPages s;
  // A count of 0 does not run out: the read at the start and the refresh below both fail, until
  // the entries are cleared.
  s.gateway.failing[QStringLiteral("getProject")] = 0;
  // The status word at the front of the text is what the page sorts the failure by: UNAVAILABLE
  // becomes nodeAgentUnavailable here, UNAUTHENTICATED becomes unauthenticated below.
  s.gateway.failureText = QStringLiteral("UNAVAILABLE: the node agent is down");
  auto* page = s.place(new ProjectDetailPage(QStringLiteral("p1")));
  vpSpin();
  // A QPointer turns null when its widget is deleted, so the checks after the refresh can tell a
  // kept view from a rebuilt one without touching freed memory.
  QPointer<core::access::PermissionBlockedView> blocked = page->blockedView();
  ASSERT_NE(blocked, nullptr);
  ASSERT_TRUE(blocked->isVisible());
  EXPECT_EQ(blocked->block().reason, core::access::AccessBlockReason::nodeAgentUnavailable);
  QPointer<QPushButton> retry = blocked->retryButton();
  retry->setFocus();
  ASSERT_TRUE(retry->hasFocus());

  s.gateway.failureText = QStringLiteral("UNAUTHENTICATED: signed out elsewhere");
  page->refresh();
  vpSpin();
  ASSERT_TRUE(blocked);
  EXPECT_EQ(page->blockedView(), blocked.data());
  EXPECT_TRUE(retry);
  // Both halves matter: the same button must still exist, and it must still have the focus it was
  // given before the refresh.
  EXPECT_TRUE(retry && retry->hasFocus());
  EXPECT_EQ(blocked->block().reason, core::access::AccessBlockReason::unauthenticated);
  // Looks through the labels for the new message, so that the test does not depend on which label
  // carries it.
  const auto texts = blocked->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(texts.cbegin(), texts.cend(),
                          [](const QLabel* l) { return l->text().contains(QStringLiteral("signed out elsewhere")); }));

  // Once the project can be read, the blocked view gives way to the tabs.
  s.gateway.failing.clear();
  page->refresh();
  vpSpin();
  EXPECT_FALSE(blocked->isVisible());
  EXPECT_TRUE(page->tabs()->isVisible());
}

// An editor on a chapter of five lines, laid out so that the tests can tell roles and states
// apart: Amy has l2 and l5, Narration l1 and l3, Zed the failed l4, and l1 is the one line with
// audio.
class ChapterEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the page is made, because the page reads its chapter as soon as it runs.
    s.gateway.lines[QStringLiteral("c1")] = {
        vpPageLine("l1", 1, "Narration", LineStatus::completed, "/a/l1.wav"), vpPageLine("l2", 2, "Amy"),
        vpPageLine("l3", 3, "Narration"), vpPageLine("l4", 4, "Zed", LineStatus::failed), vpPageLine("l5", 5, "Amy")};
    page = s.place(new ChapterEditorPage(QStringLiteral("p1"), QStringLiteral("c1"), QStringLiteral("第一回")));
    vpSpin();
  }
  // Declared before the page pointer and made anew for each test, so no calls, feedback or lines
  // carry over from one test to the next.
  VpPages s;
  ChapterEditorPage* page = nullptr;
};

// Follows one selection through a filter, two taps on select all and the change to edit mode.
TEST_F(ChapterEditorTest, FilterCountsAllLinesAndSelectAllActsOnWhatShows) {
  EXPECT_TRUE(page->filterRow()->parentWidget()->parentWidget()->isVisible());
  // One line with audio, l1, is enough to enable playing the chapter.
  EXPECT_TRUE(page->playButton()->isEnabled());
  // Selected before the filter is set, so that the selection holds a line that no longer shows.
  page->setSelected(QStringLiteral("l4"), true);
  page->setRoleFilter(QStringLiteral("Amy"));
  vpSpin();
  page->toggleSelectAll();
  vpSpin();
  // Select all adds the two visible lines behind l4 and keeps the hidden l4: the selection is in
  // the order it was made, not in chapter order.
  EXPECT_EQ(page->selection(), (QStringList{"l4", "l2", "l5"}));
  EXPECT_TRUE(page->selectionBar()->isVisible());
  // Checked now: a second tap clears everything, hidden lines too.
  page->toggleSelectAll();
  vpSpin();
  EXPECT_TRUE(page->selection().isEmpty());
  EXPECT_FALSE(page->selectionBar()->isVisible());

  // Entering edit mode drops the selection, and with it the bar that acts on it.
  page->setSelected(QStringLiteral("l2"), true);
  page->setEditMode(true);
  vpSpin();
  EXPECT_TRUE(page->selection().isEmpty());
  EXPECT_FALSE(page->selectionBar()->isVisible());
  // The filter on Amy outlives the change of mode: two tiles, not five.
  EXPECT_EQ(page->findChildren<LineEditorTile*>().size(), 2);
}

// The first half checks that the order of selection reaches the gateway, the second half that a
// batch goes on after a refused line.
TEST_F(ChapterEditorTest, BatchAssignKeepsSelectionOrderAndDeletionReportsWhatFailed) {
  page->setSelected(QStringLiteral("l3"), true);
  page->setSelected(QStringLiteral("l1"), true);
  core::async::blockingWait(page->batchAssign(QStringLiteral("Amy")));
  // l3 was selected first and is sent first, though l1 comes earlier in the chapter.
  EXPECT_TRUE(s.gateway.calls.contains(QStringLiteral("batchAssignRole l3,l1 p1 Amy")));
  EXPECT_TRUE(page->selection().isEmpty());
  EXPECT_EQ(s.feedback.last().severity, core::feedback::AppFeedbackSeverity::success);

  for (const auto* id : {"l1", "l2", "l3", "l4", "l5"}) page->setSelected(QString::fromLatin1(id), true);
  // Counts the deletions over the whole batch; the hook gets a pointer to it, so the count lasts
  // from one call to the next.
  int deletes = 0;
  s.gateway.before = core::async::bindFrame(
      [](auto* deletes, QString op) -> QCoro::Task<void> {
        // The count goes up for deletions alone, since && stops at any other operation. The
        // comparison with 4 reads the count already raised by the one with 2.
        if (op == QStringLiteral("deleteLine") && (++*deletes == 2 || *deletes == 4)) {
          throw core::services::StateError(QStringLiteral("refused"));
        }
        // The lambda has no other coroutine statement; without this one it would be a plain
        // function that returns no task.
        co_return;
      },
      &deletes);
  // The task waits for the confirmation dialog, so it is started first, the dialog is answered,
  // and then the task is awaited.
  auto task = page->batchDelete();
  vpSpin();
  vpTop<QPushButton>(QStringLiteral("voice_batch_delete_confirm"))->click();
  core::async::blockingWait(task);
  vpSpin();
  EXPECT_EQ(s.gateway.count(QStringLiteral("deleteLine")), 5);
  // Five deletions are sent and the 2nd and 4th refused, which leaves two lines. The warning must
  // contain a 3, the number that went.
  EXPECT_EQ(s.container.read(lineListProvider).lines.size(), 2);
  EXPECT_EQ(s.feedback.last().severity, core::feedback::AppFeedbackSeverity::warning);
  EXPECT_TRUE(s.feedback.last().message.contains(QLatin1Char('3'))) << s.feedback.last().message.toStdString();
}

// A chapter of more lines than one page of its listing: every line is counted, selected, deleted
// and played; a node agent that counts more than it lists is said to.
TEST(ChapterEditorPage, EveryLineOfALongChapterIsCountedSelectedDeletedAndPlayed) {
  VpPages s;
  QList<DialogueLine> lines;
  // Ids run from l1 to l1234 with the sequence equal to the number, so that an id tells its place
  // in the chapter.
  for (int i = 1; i <= 1234; ++i) {
    const QByteArray id = "l" + QByteArray::number(i);
    // Two lines have audio, one at the very start and one far down: a playlist made from the front
    // part of the chapter would miss l1200.
    const bool voiced = i == 1 || i == 1200;
    lines.append(vpPageLine(id.constData(), i, "Amy", voiced ? LineStatus::completed : LineStatus::pending,
                            voiced ? "/a/voiced.wav" : ""));
  }
  s.gateway.lines[QStringLiteral("c1")] = lines;
  // Unshown: the counts and actions read the list, and a thousand tiles need not be laid out.
  QWidget unshown;
  core::state::attachScope(unshown, s.container);
  auto* page = new ChapterEditorPage(QStringLiteral("p1"), QStringLiteral("c1"), QStringLiteral("第一回"), &unshown);
  vpSpin(3);
  // Finds the label each time, so that the text is the one on show at that moment.
  const auto totalText = [&] {
    return page->findChild<core::widgets::ElidedText*>(QStringLiteral("voice_total_lines"))->text();
  };
  EXPECT_EQ(totalText(), QStringLiteral("共 1234 行"));

  page->toggleChapterPlay();
  vpSpin(2);
  // The playlist is drawn from the whole chapter and keeps chapter order; the 1232 pending lines
  // are left out.
  EXPECT_EQ(s.container.read(chapterAudioProvider).playlist, (QStringList{"l1", "l1200"}));
  // The second toggle ends the playback before the lines are deleted.
  page->toggleChapterPlay();

  page->toggleSelectAll();
  vpSpin(2);
  EXPECT_EQ(page->selection().size(), 1234);
  // The last id shows that the selection reaches the end of the chapter and not just the right
  // count.
  EXPECT_EQ(page->selection().last(), QStringLiteral("l1234"));
  auto task = page->batchDelete();
  vpSpin(2);
  vpTop<QPushButton>(QStringLiteral("voice_batch_delete_confirm"))->click();
  core::async::blockingWait(task);
  vpSpin(2);
  // One call for each line. The check after it makes sure that the last line was among them.
  EXPECT_EQ(s.gateway.count(QStringLiteral("deleteLine")), 1234);
  EXPECT_TRUE(s.gateway.calls.contains(QStringLiteral("deleteLine l1234")));

  // Now the gateway lists 500 lines but counts 1234, and the text must name both numbers instead
  // of passing 500 off as the whole chapter.
  s.gateway.lines[QStringLiteral("c1")] = lines.mid(0, 500);
  s.gateway.countedLines = 1234;
  page->reload();
  vpSpin(3);
  EXPECT_EQ(totalText(), QStringLiteral("显示 500 行，共 1234 行"));
}

// Covers the role the bar proposes, the role used when the field is empty, and what happens to the
// text when the insert fails.
TEST_F(ChapterEditorTest, QuickInsertGoesAfterTheLastLineWithTheGreatestRoleOrNarration) {
  page->setQuickInsertShown(true);
  vpSpin();
  auto* bar = page->quickInsertBar();
  ASSERT_NE(bar, nullptr);
  // Of Amy, Narration and Zed, the last in sort order is proposed.
  EXPECT_EQ(bar->role->text(), QStringLiteral("Zed"));
  bar->role->clear();
  core::async::blockingWait(bar->submit(QStringLiteral("  新的一句  ")));
  // The 5 is the sequence of the last line, after which the new one goes. The cleared role became
  // Narration and the blanks around the text are gone.
  EXPECT_TRUE(s.gateway.calls.contains(QStringLiteral("insertLine p1 c1 5 Narration 新的一句"))) << s.gateway.calls.join('\n').toStdString();
  EXPECT_TRUE(bar->text->text().isEmpty());

  s.gateway.failing[QStringLiteral("insertLine")] = 1;
  // The text is put in the field as well as handed to submit, because the field is what must
  // survive the failed insert.
  bar->text->setText(QStringLiteral("留下"));
  core::async::blockingWait(bar->submit(bar->text->text()));
  EXPECT_EQ(bar->text->text(), QStringLiteral("留下"));
  EXPECT_EQ(s.feedback.last().severity, core::feedback::AppFeedbackSeverity::error);

  // Submitting blanks inserts nothing and closes the bar.
  core::async::blockingWait(bar->submit(QStringLiteral("   ")));
  vpSpin();
  EXPECT_EQ(page->quickInsertBar(), nullptr);
}

// The role can come from the text field or from a chip; the two exclude each other, and blanks
// count as no role.
TEST_F(ChapterEditorTest, AssignDialogTakesTheChipOrTheTrimmedName) {
  QStringList assigned;
  showAssignRoleDialog(page, {QStringLiteral("Amy"), QStringLiteral("Zed")}, [&](QString r) { assigned << r; });
  vpSpin();
  auto* field = vpTop<QLineEdit>(QStringLiteral("voice_assign_role_field"));
  ASSERT_NE(field, nullptr);
  auto* ok = vpTop<QPushButton>(QStringLiteral("voice_assign_role_ok"));
  field->setText(QStringLiteral("   "));
  // Nothing usable is typed yet: the button must neither report a role nor close the dialog.
  ok->click();
  vpSpin();
  EXPECT_TRUE(assigned.isEmpty());
  ASSERT_NE(vpTop(QStringLiteral("voice_assign_role_dialog")), nullptr);
  // Sent as key presses because setText does not count as typing for a line edit: textEdited is
  // emitted for the user's changes alone.
  QTest::keyClicks(field, QStringLiteral("Lin"));
  auto chips = vpTop(QStringLiteral("voice_assign_role_dialog"))->findChildren<QPushButton*>(QStringLiteral("voice_assign_role_chip"));
  ASSERT_EQ(chips.size(), 2);
  // The chips come in the order of the roles given, so this one is Zed. Taking it empties the
  // field, which shows that the typed name no longer counts.
  chips[1]->click();
  EXPECT_TRUE(field->text().isEmpty());
  ok->click();
  vpSpin();
  EXPECT_EQ(assigned, (QStringList{"Zed"}));
}

// Choosing the entry that starts with the given prefix opens the dialog for a new role. The role
// is made by that dialog, not by the choice.
TEST_F(ChapterEditorTest, RoleAutocompleteCreatesARoleOnlyWhenTheDialogSaves) {
  auto* field = new RoleAutocomplete(QStringLiteral("p1"), QStringLiteral("新增角色: "), page);
  field->setKnownRoles({QStringLiteral("Lin"), QStringLiteral("Linda")});
  field->setText(QStringLiteral("林黛玉"));
  // What follows the prefix, 林黛玉, is offered as the name in the dialog.
  auto chosen = field->choose(QStringLiteral("新增角色: 林黛玉"));
  vpSpin();
  auto* name = vpTop<QLineEdit>(QStringLiteral("voice_add_role_name"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), QStringLiteral("林黛玉"));
  // Cancelling ends the task too: the field keeps its text and no role is sent.
  vpTop<QPushButton>(QStringLiteral("voice_add_role_cancel"))->click();
  core::async::blockingWait(chosen);
  EXPECT_EQ(field->text(), QStringLiteral("林黛玉"));
  EXPECT_EQ(s.gateway.count(QStringLiteral("upsertRole")), 0);

  auto again = field->choose(QStringLiteral("新增角色: 黛玉"));
  vpSpin();
  auto* create = vpTop<QPushButton>(QStringLiteral("voice_add_role_create"));
  vpTop<QLineEdit>(QStringLiteral("voice_add_role_name"))->setText(QStringLiteral("   "));
  // A name of blanks sends nothing and leaves the dialog open, so the next lines go on typing in
  // the same one.
  create->click();
  vpSpin();
  EXPECT_EQ(s.gateway.count(QStringLiteral("upsertRole")), 0);
  vpTop<QLineEdit>(QStringLiteral("voice_add_role_name"))->setText(QStringLiteral(" 黛玉 "));
  create->click();
  core::async::blockingWait(again);
  EXPECT_TRUE(s.gateway.calls.contains(QStringLiteral("upsertRole p1 黛玉")));
  // The field takes the name as stored, without the blanks typed around it.
  EXPECT_EQ(field->text(), QStringLiteral("黛玉"));
}

// A save is built by comparing with the line as it was, so a field the user left alone must not be
// sent.
TEST_F(ChapterEditorTest, ALineSavesOnlyWhatChangedAndEveryFailedSaveSaysSo) {
  page->setEditMode(true);
  vpSpin();
  // Answers null when there are fewer than two tiles, which the next check catches. The second
  // tile is that of l2.
  auto* tile = page->findChildren<LineEditorTile*>().value(1);
  ASSERT_NE(tile, nullptr);
  tile->setEditing(true);
  // Nothing was edited, so none of the four fields may be marked as changed.
  core::async::blockingWait(tile->save());
  EXPECT_FALSE(s.gateway.lastLineChanges.role || s.gateway.lastLineChanges.text || s.gateway.lastLineChanges.emotion ||
               s.gateway.lastLineChanges.emotionDescription);
  tile->setEditing(true);
  tile->role->setText(QStringLiteral("  Zed "));
  // Differs from the stored text by the blanks alone, and that counts as a change.
  tile->text->setPlainText(QStringLiteral(" 台词 l2 "));
  s.gateway.failing[QStringLiteral("updateLine")] = 1;
  core::async::blockingWait(tile->save());
  // After a failure the tile stays open with the user's input, so saving once more sends the same
  // changes.
  EXPECT_TRUE(tile->isEditing());
  EXPECT_EQ(s.feedback.last().severity, core::feedback::AppFeedbackSeverity::error);
  core::async::blockingWait(tile->save());
  EXPECT_EQ(s.gateway.lastLineChanges.role, QStringLiteral("Zed"));
  // The role is trimmed to Zed but the text goes out as typed, blanks included.
  EXPECT_EQ(s.gateway.lastLineChanges.text, QStringLiteral(" 台词 l2 "));

  // The voice panel's save failing is told too, not left to the uncaught-error handler.
  const int before = static_cast<int>(s.feedback.size());
  s.gateway.failing[QStringLiteral("updateLine")] = 1;
  core::async::blockingWait(tile->saveTts({.pitch = 0.0}));
  // Exactly one message more: the failure is told, and told once.
  EXPECT_EQ(s.feedback.size(), before + 1);
}

// Holds each write open at the gateway and makes further changes meanwhile, to check that writes
// go one at a time and that later ones carry the earlier values.
TEST_F(ChapterEditorTest, VoiceChangesWhileAWriteIsOnItsWayAreNeitherUndoneByReloadsNorByALaterWrite) {
  page->setEditMode(true);
  vpSpin(40);
  ASSERT_TRUE(page->listComplete());
  // Reloads happen while the test runs, and the tile or its panel must survive them; a QPointer
  // lets this be checked later.
  QPointer<LineEditorTile> tile = qobject_cast<LineEditorTile*>(page->tileOf(QStringLiteral("l2")));
  ASSERT_TRUE(tile);
  tile->setVoicePanelOpen(true);
  QPointer<LineTtsPanel> panel = tile->findChild<LineTtsPanel*>();
  ASSERT_TRUE(panel);
  // One gate for each write that reached the gateway, oldest first. Each gate is shared between
  // this queue and the waiting hook, so taking it out of the queue does not destroy it under the
  // hook.
  std::deque<std::shared_ptr<core::async::Completer<void>>> held;
  s.gateway.before = core::async::bindFrame(
      [](auto* held, QString operation) -> QCoro::Task<void> {
        // Reads pass at once, so the reload after a write is not held up.
        if (operation != QStringLiteral("updateLine")) co_return;
        auto gate = std::make_shared<core::async::Completer<void>>();
        held->push_back(gate);
        co_await gate->wait();
      },
      &held);
  // Lets the oldest write be answered, then runs the events so that the write waiting behind it
  // can reach the gateway and put up a gate of its own.
  const auto answerNext = [&] {
    ASSERT_FALSE(held.empty());
    auto gate = held.front();
    // Taken out before it is completed: the next write may add its gate while this one is being
    // answered.
    held.pop_front();
    gate->complete();
    vpSpin();
  };
  // Line l2 as the gateway holds it right now, read at each call.
  const auto stored = [&] { return s.gateway.lines[QStringLiteral("c1")].value(1); };

  // Slider 0 is the speed, 1 the volume and 2 the pitch. Both changes are made before any event
  // runs.
  panel->releaseSlider(0, 1.2);
  panel->releaseSlider(1, 0.8);
  vpSpin();
  EXPECT_EQ(s.gateway.count(QStringLiteral("updateLine")), 1);  // the second waits for the first
  answerNext();
  // The reload after the first write holds no volume yet; the panel keeps what the user set.
  EXPECT_EQ(stored().ttsVolume, 0.0);
  ASSERT_TRUE(tile);
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->valueText(1), QStringLiteral("80%"));
  // A third change, made while the second write is still held; it needs its own answer, hence two
  // calls of answerNext below.
  panel->releaseSlider(2, 0.3);
  answerNext();
  answerNext();
  EXPECT_TRUE(held.empty());
  EXPECT_EQ(s.gateway.count(QStringLiteral("updateLine")), 3);
  // The three values end up stored together although they were set one by one: no later write put
  // an earlier value back to 0.
  EXPECT_EQ(stored().ttsSpeed, 1.2);
  EXPECT_EQ(stored().ttsVolume, 0.8);
  EXPECT_EQ(stored().ttsPitch, 0.3);
  EXPECT_EQ(panel->valueText(0), QStringLiteral("1.20x"));
  EXPECT_EQ(panel->valueText(1), QStringLiteral("80%"));
  EXPECT_EQ(panel->valueText(2), QStringLiteral("+0.30"));

  // With nothing on its way, the panel shows what the node agent holds.
  s.gateway.before = nullptr;
  // Changed behind the panel's back. No write is pending now, so the value read by the reload
  // replaces the 80% on show.
  s.gateway.lines[QStringLiteral("c1")][1].ttsVolume = 0.5;
  page->reload();
  vpSpin();
  EXPECT_EQ(panel->valueText(1), QStringLiteral("50%"));
}

// A voice change the node agent refuses leaves the panel: it shows the stored voice again, says
// so, and the next change is built on the stored voice, not on the one refused. A change waiting
// behind a write still goes when its tile goes.
TEST_F(ChapterEditorTest, AVoiceNotStoredIsShownNoLongerAndAWaitingOneOutlivesItsTile) {
  page->setEditMode(true);
  vpSpin(40);
  QPointer<LineEditorTile> tile = qobject_cast<LineEditorTile*>(page->tileOf(QStringLiteral("l2")));
  ASSERT_TRUE(tile);
  tile->setVoicePanelOpen(true);
  QPointer<LineTtsPanel> panel = tile->findChild<LineTtsPanel*>();
  ASSERT_TRUE(panel);
  // Line l2 again, read from the gateway at each call, to compare what is stored with what the
  // panel shows.
  const auto stored = [&] { return s.gateway.lines[QStringLiteral("c1")].value(1); };

  s.gateway.failing[QStringLiteral("updateLine")] = 1;
  panel->releaseSlider(0, 1.5);
  vpSpin();
  // The speed 1.5 was not stored. What is stored is 0, which stands for no own speed and shows as
  // 1.00x.
  EXPECT_EQ(panel->valueText(0), QStringLiteral("1.00x"));
  EXPECT_EQ(s.feedback.last().severity, core::feedback::AppFeedbackSeverity::error);
  panel->releaseSlider(1, 0.8);
  vpSpin();
  // The write for the volume carries the whole voice, and its speed is the stored 0, not the
  // refused 1.5.
  EXPECT_EQ(s.gateway.lastLineChanges.ttsSpeed, 0.0);
  EXPECT_EQ(stored().ttsVolume, 0.8);
  EXPECT_EQ(stored().ttsSpeed, 0.0);

  std::deque<std::shared_ptr<core::async::Completer<void>>> held;
  s.gateway.before = core::async::bindFrame(
      [](auto* held, QString operation) -> QCoro::Task<void> {
        if (operation != QStringLiteral("updateLine")) co_return;
        auto gate = std::make_shared<core::async::Completer<void>>();
        held->push_back(gate);
        co_await gate->wait();
      },
      &held);
  panel->releaseSlider(2, 0.3);
  panel->releaseSlider(0, 1.2);
  vpSpin();
  // Two changes are made but one write is at the gateway; the speed change still waits behind the
  // pitch.
  ASSERT_EQ(held.size(), 1U);
  // Leaving edit mode destroys the tile with its panel while one write is held and the other has
  // not been sent.
  page->setEditMode(false);
  vpSpin();
  EXPECT_FALSE(tile);
  // A loop, because the second write reaches the gateway only after the first is answered and the
  // events have run.
  while (!held.empty()) {
    auto gate = held.front();
    held.pop_front();
    gate->complete();
    vpSpin();
  }
  // Both changes arrived after their tile was gone, and the volume stored before them is still
  // there.
  EXPECT_EQ(stored().ttsPitch, 0.3);
  EXPECT_EQ(stored().ttsSpeed, 1.2);
  EXPECT_EQ(stored().ttsVolume, 0.8);
}

// The same dialog serves a whole chapter and a selection of lines; what it sends depends on
// whether it was given line ids.
TEST_F(ChapterEditorTest, DetectionSendsLinesOrTheChapterAndShowsWhatItFound) {
  s.gateway.roles[QStringLiteral("p1")] = {RoleInfo{QStringLiteral("Amy")}, RoleInfo{QStringLiteral("Zed")}};
  int done = 0;
  // Opens the dialog, picks a provider and runs the detection to its end. The dialog is handed
  // back for the checks, and the test deletes it.
  const auto detect = [&](std::optional<QStringList> lines) {
    auto* dialog = new AutoDetectRolesDialog(page, QStringLiteral("p1"), QStringLiteral("c1"), std::move(lines), [&] { ++done; });
    // Done before the dialog opens, so that it finds the same container as the page.
    core::widgets::shareScope(dialog, page);
    dialog->open();
    vpSpin();
    // No provider is chosen yet, and the detection cannot start without one.
    EXPECT_FALSE(dialog->startButton()->isEnabled());
    dialog->chooseProvider(QStringLiteral("llm-1"));
    EXPECT_TRUE(dialog->startButton()->isEnabled());
    core::async::blockingWait(dialog->run());
    return dialog;
  };
  auto* whole = detect(std::nullopt);
  // Without line ids the chapter is sent and the list of ids stays empty; with ids, further down,
  // it is the other way round.
  EXPECT_EQ(s.gateway.lastDetect.chapterId, QStringLiteral("c1"));
  EXPECT_TRUE(s.gateway.lastDetect.lineIds.isEmpty());
  // The roles of the project go along with the request.
  EXPECT_EQ(s.gateway.lastDetect.knownRoles, (QStringList{"Amy", "Zed"}));
  EXPECT_EQ(whole->resultText(), QStringLiteral("识别完成: 3 行"));
  // A finished detection cannot be started again from the same dialog: the button is gone, after a
  // failure as well.
  EXPECT_FALSE(whole->startButton()->isVisible());
  EXPECT_EQ(done, 1);
  delete whole;

  s.gateway.failing[QStringLiteral("autoDetectRoles")] = 1;
  auto* selected = detect(QStringList{QStringLiteral("l2"), QStringLiteral("l4")});
  EXPECT_TRUE(s.gateway.lastDetect.chapterId.isEmpty());
  EXPECT_EQ(s.gateway.lastDetect.lineIds, (QStringList{"l2", "l4"}));
  EXPECT_TRUE(selected->resultText().startsWith(QStringLiteral("识别失败")));
  EXPECT_FALSE(selected->startButton()->isVisible());
  EXPECT_TRUE(selected->closeButton()->isEnabled());
  // Still 1 from the first run: a failed detection does not report that it is done.
  EXPECT_EQ(done, 1);
  delete selected;
}

// Values of 0 and below stand for no own setting when shown, while a save distinguishes between a
// value left out and a 0 sent to clear it.
TEST(LineTtsPanel, SavesLeaveNeutralValuesOutAndClearingReportsZeros) {
  VpPages s;
  QList<LineTtsValues> saved;
  auto* panel = s.place(new LineTtsPanel(QString(), QStringLiteral("zh-CN"), 0, -1, -0.3,
                                         [&](LineTtsValues v) { saved << v; }));
  EXPECT_EQ(panel->valueText(0), QStringLiteral("1.00x"));
  // Neither the speed of 0 nor the volume of -1 is a setting, so both show their neutral value.
  // The pitch of -0.3 is one, and it is what makes the clear button show.
  EXPECT_EQ(panel->valueText(1), QStringLiteral("100%"));
  EXPECT_EQ(panel->valueText(2), QStringLiteral("-0.30"));
  EXPECT_TRUE(panel->clearShown());
  panel->releaseSlider(0, 1.2);
  panel->releaseSlider(0, 1.0);
  ASSERT_EQ(saved.size(), 2);
  EXPECT_EQ(saved[0].speed, 1.2);
  // 1.0 is the neutral speed, so the second save leaves it out instead of sending 1.0; the
  // language is kept in that same save.
  EXPECT_FALSE(saved[1].speed);
  EXPECT_EQ(saved[1].languageCode, QStringLiteral("zh-CN"));
  panel->clearAll();
  // Clearing sends zeros and empty strings rather than leaving the fields out, so that stored
  // values are overwritten.
  EXPECT_EQ(saved.last(), (LineTtsValues{QString(), QString(), 0.0, 0.0, 0.0}));
  EXPECT_FALSE(panel->clearShown());
  EXPECT_EQ(panel->valueText(2), QStringLiteral("+0.00"));
}

// New capabilities change what the selectors show, not the selectors: the language drop-down
// stays the same widget, keeps the focus and is named by its title.
TEST(LineTtsPanel, SelectorsAreKeptWhenTheCapabilitiesChange) {
  VpPages s;
  // A widget has the focus only in the active window, so the host is made active before focus is
  // checked.
  QApplication::setActiveWindow(&s.host);
  s.gateway.capabilities.available = true;
  s.gateway.capabilities.languages = {{QStringLiteral("zh-CN"), QStringLiteral("中文")}};
  // The offer may have been read already; dropping it makes the panel get the one set just above.
  s.container.invalidate(ttsCapabilitiesProvider);
  auto* panel = s.place(new LineTtsPanel(QString(), QStringLiteral("zh-CN"), 0, 0, 0, {}));
  vpSpin(30);
  QPointer<QComboBox> language = panel->findChild<QComboBox*>(QStringLiteral("voice_line_tts_language"));
  QPointer<QPushButton> pick = panel->findChild<QPushButton*>(QStringLiteral("voice_line_tts_pick_voice"));
  ASSERT_TRUE(language && pick);
  // Asks whether the drop-down is shown within the panel, whatever the state of the windows around
  // it.
  ASSERT_TRUE(language->isVisibleTo(panel));
  EXPECT_EQ(language->accessibleName(), QStringLiteral("语言"));
  EXPECT_EQ(language->currentData().toString(), QStringLiteral("zh-CN"));
  language->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(language->hasFocus());

  s.gateway.capabilities.languages.append({QStringLiteral("en-US"), QStringLiteral("English")});
  s.container.invalidate(ttsCapabilitiesProvider);
  vpSpin(30);
  // Compared by address: the same widgets must have been refilled, not replaced by new ones that
  // look alike.
  EXPECT_EQ(panel->findChild<QComboBox*>(QStringLiteral("voice_line_tts_language")), language.data());
  EXPECT_EQ(panel->findChild<QPushButton*>(QStringLiteral("voice_line_tts_pick_voice")), pick.data());
  ASSERT_FALSE(language.isNull());
  EXPECT_TRUE(language->hasFocus());
  // Two languages are offered, and the list has one entry besides them.
  EXPECT_EQ(language->count(), 3);
  EXPECT_EQ(language->currentData().toString(), QStringLiteral("zh-CN"));
}

// Checks when a change is saved: steps after a pause, a drag at its end, and a waiting step at the
// moment the panel leaves.
TEST(LineTtsPanel, KeysWheelAndClicksAreSavedOnceTheyPauseAndADragWhenItEnds) {
  // The clock is replaced before the pages are made, so that their timers run on it and the delays
  // pass by advance() instead of waiting.
  core::async::FakeClock fake;
  core::async::ScopedClockOverride use(fake);
  VpPages s;
  QList<LineTtsValues> saved;
  auto* panel = s.place(new LineTtsPanel(QString(), QString(), 1.0, 1.0, 0.0, [&](LineTtsValues v) { saved << v; }));
  auto* speed = panel->slider(0);
  speed->setFocus();
  for (int i = 0; i < 3; ++i) QTest::keyClick(speed, Qt::Key_Right);
  EXPECT_TRUE(saved.isEmpty());  // not one save per step
  fake.advance(LineTtsPanel::kStepSaveDelay);
  ASSERT_EQ(saved.size(), 1);
  // Three steps of 0.05 on top of 1.0, saved as one value.
  EXPECT_EQ(saved[0].speed, 1.15);

  auto* volume = panel->slider(1);
  // A turn of -120 is one notch of the wheel towards the user and lowers the volume.
  QWheelEvent wheel(QPointF(5, 5), volume->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(volume, &wheel);
  panel->slider(2)->triggerAction(QAbstractSlider::SliderPageStepAdd);  // a click on the track
  fake.advance(LineTtsPanel::kStepSaveDelay);
  // The wheel on one slider and the click on another fall into the same pause, so the two changes
  // go out as a single save, the second in all.
  ASSERT_EQ(saved.size(), 2);
  EXPECT_LT(*saved[1].volume, 1.0);
  EXPECT_GT(*saved[1].pitch, 0.0);

  // A drag saves once, when it ends.
  speed->setSliderDown(true);
  // The slider passes through whole numbers: position 10 is a speed of 1.0 and position 20 is 1.5,
  // at 0.05 a step.
  for (int v = 10; v <= 20; ++v) speed->setValue(v);
  // Three times the delay passes and nothing is saved, because the slider is still held down.
  fake.advance(LineTtsPanel::kStepSaveDelay * 3);
  EXPECT_EQ(saved.size(), 2);
  // Letting go saves at once; the clock is not advanced between here and the check.
  speed->setSliderDown(false);
  ASSERT_EQ(saved.size(), 3);
  EXPECT_EQ(saved[2].speed, 1.5);

  // A step still waiting is saved when the panel is told it leaves, and never by its destructor.
  QTest::keyClick(speed, Qt::Key_Left);
  // The step to 1.45 has not waited out its delay; the announcement saves it right away.
  core::widgets::announceLeaving(&s.host);
  ASSERT_EQ(saved.size(), 4);
  EXPECT_EQ(saved[3].speed, 1.45);
  QTest::keyClick(speed, Qt::Key_Left);
  // Another step is waiting here, but no leaving was announced, so the deletion drops it and the
  // count stays at 4.
  delete panel;
  EXPECT_EQ(saved.size(), 4);
}

// The readable cases hold the same text in different encodings, so a single expected text serves
// them all.
TEST(ChapterTextImport, EncodingsAndSizesAreReadOrRefused) {
  const QString text = QStringLiteral("第一回\n林黛玉进贾府");
  QStringEncoder gb("GB18030");
  // The encoder is looked up by name, and Qt may be built without it; the test then stops here
  // instead of comparing garbage.
  ASSERT_TRUE(gb.isValid());
  // Calling the encoder gives an object that converts when it is assigned; naming the type
  // QByteArray makes that happen here.
  const QByteArray gbBytes = gb(text);
  QStringEncoder utf16(QStringEncoder::Utf16LE);
  // Two of the byte strings are given with their length because they contain zero bytes, at which
  // a plain C string would end.
  const struct {
    QByteArray bytes;
    std::optional<ChapterTextProblem> problem;
  } cases[] = {
      {text.toUtf8(), std::nullopt},
      {QByteArray("\xEF\xBB\xBF") + text.toUtf8(), std::nullopt},
      {QByteArray("\xFF\xFE") + QByteArray(utf16(text)), std::nullopt},
      {gbBytes, std::nullopt},
      {QByteArray("\x00\x01\x02\x03\x89PNG", 8), ChapterTextProblem::notText},
      {QByteArray("\xFE\xFF\x00\x41\xDB\x7A\x00\x42", 8), ChapterTextProblem::notText},  // half a surrogate pair
      {QByteArray(kMaxChapterTextBytes + 16, 'a'), ChapterTextProblem::tooLarge},
  };
  int i = 0;
  for (const auto& c : cases) {
    const auto read = decodeChapterText(c.bytes);
    EXPECT_EQ(read.problem, c.problem) << i;
    // A refused input has no text worth comparing; the index printed behind the check names the
    // failing case.
    if (!c.problem) EXPECT_EQ(read.text, text) << i;
    ++i;
  }
  // The ideographic space and the zero-width U+FEFF count as invisible, just like blanks, tabs and
  // line breaks.
  EXPECT_FALSE(hasVisibleText(QStringLiteral(" \n\t\u3000\uFEFF")));
}

// Goes from a file in another encoding to a first import that fails and a second that succeeds,
// without typing anything again in between.
TEST(ChapterTextImport, TheDialogSendsNarrationForAnEmptyRoleAndKeepsItsInputOnFailure) {
  VpPages s;
  auto* host = s.place(new QWidget);
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("chapter.md")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  QStringEncoder gb("GB18030");
  file.write(gb(QStringLiteral("第一段\n\n第二段")));
  // Closing writes out what is still buffered; the dialog opens the file by its name further down.
  file.close();
  int imported = 0;
  auto* dialog = new ImportChapterTextDialog(host, QStringLiteral("p1"), QStringLiteral("c1"), [&] { ++imported; });
  core::widgets::shareScope(dialog, host);
  dialog->open();
  vpSpin();
  EXPECT_FALSE(dialog->import->isEnabled());
  dialog->text->setPlainText(QStringLiteral("   "));
  // Blanks are not a text to import, so the button stays off.
  EXPECT_FALSE(dialog->import->isEnabled());
  core::async::blockingWait(dialog->readFile(file.fileName()));
  EXPECT_EQ(dialog->text->toPlainText(), QStringLiteral("第一段\n\n第二段"));
  EXPECT_TRUE(dialog->import->isEnabled());
  dialog->defaultRole->setText(QStringLiteral("  "));
  dialog->setMode(QStringLiteral("raw_only"));
  // One failure: the first import leaves the dialog open with its input and does not call back;
  // the second sends that same input.
  s.gateway.failing[QStringLiteral("importChapterText")] = 1;
  core::async::blockingWait(dialog->doImport());
  EXPECT_EQ(imported, 0);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(s.feedback.last().severity, core::feedback::AppFeedbackSeverity::error);
  core::async::blockingWait(dialog->doImport());
  EXPECT_EQ(imported, 1);
  // The blank role became Narration, and the 8 is the length of the text: three characters, two
  // line breaks, three characters.
  EXPECT_TRUE(s.gateway.calls.contains(QStringLiteral("importChapterText p1 c1 Narration raw_only 8"))) << s.gateway.calls.join('\n').toStdString();
  delete dialog;
}

// Covers synthesis, export and annotation on one panel, each with its own way of not going through
// or of being told.
TEST(SynthesisJobs, ABusyJobCannotStartTwiceAndFailedProviderListsAreTold) {
  VpPages s;
  VoiceProductionProject p;
  p.id = QStringLiteral("p1");
  p.status = ProjectStatus::completed;
  s.gateway.projects = {p};
  // The panel shows the selected project, so the selection is made before the panel is placed.
  s.container.read(selectedProjectIdProvider.notifier()).setState(QStringLiteral("p1"));
  auto* panel = s.place(new SynthesisPanel(QStringLiteral("p1")));
  vpSpin(40);
  ASSERT_TRUE(panel->synthesisButton()->isEnabled());
  core::async::Completer<void> hold;
  s.gateway.before = core::async::bindFrame(
      [](auto* hold, QString op) -> QCoro::Task<void> {
        // Keeps the first synthesis on its way until the test lets go, which is the time a second
        // start could slip in.
        if (op == QStringLiteral("synthesizeAll")) co_await hold->future();
      },
      &hold);
  auto first = panel->startSynthesis();
  vpSpin();
  EXPECT_TRUE(panel->synthesisButton()->isBusy());
  EXPECT_FALSE(panel->synthesisButton()->isEnabled());
  // This returns although the first run is still held. Had it joined in or sent a call of its own,
  // the wait would hang here.
  core::async::blockingWait(panel->startSynthesis());
  hold.complete();
  core::async::blockingWait(first);
  EXPECT_EQ(s.gateway.count(QStringLiteral("synthesizeAll")), 1);
  EXPECT_FALSE(panel->synthesisButton()->isBusy());

  // Stands in for the folder the user would pick; the export then goes to it without a dialog.
  s.pickedFolder = QStringLiteral("/out");
  core::async::blockingWait(panel->exportProject());
  EXPECT_TRUE(s.gateway.calls.contains(QStringLiteral("exportProject p1 /out")));
  EXPECT_EQ(s.feedback.last().severity, core::feedback::AppFeedbackSeverity::success);

  // The providers cannot be listed, so annotation ends before its dialog: an error is shown, no
  // job is created and the button is free again.
  s.providersFail = true;
  core::async::blockingWait(panel->processAll());
  EXPECT_EQ(s.feedback.last().severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_EQ(s.gateway.count(QStringLiteral("processAllChapters")), 0);
  EXPECT_FALSE(panel->annotateButton()->isBusy());
}

// Runs on a fake clock, so each reading of the progress happens when the test says so.
TEST(SynthesisJobs, RunningWorkIsFollowedUntilItEnds) {
  core::async::FakeClock fake;
  core::async::ScopedClockOverride use(fake);
  VpPages s;
  VoiceProductionProject p;
  p.id = QStringLiteral("p1");
  p.status = ProjectStatus::synthesizing;
  p.totalChapters = 4;
  // One of four chapters shows as 62.5%: the synthesis covers the upper half of the scale, 50 + 50
  // * 1/4. Three chapters give 87.5 and four give 100.
  p.synthesizedChapters = 1;
  s.gateway.projects = {p};
  s.container.read(selectedProjectIdProvider.notifier()).setState(QStringLiteral("p1"));
  auto* panel = s.place(new SynthesisPanel(QStringLiteral("p1")));
  vpSpin(40);
  // Answers an empty string while the percentage is hidden, so a hidden text cannot pass for the
  // expected one.
  const auto percent = [&] {
    auto* text = panel->findChild<core::widgets::ElidedText*>(QStringLiteral("voice_synthesis_percent"));
    return text != nullptr && text->isVisibleTo(panel) ? text->text() : QString();
  };
  EXPECT_EQ(percent(), QStringLiteral("62.5%"));
  const int reads = s.gateway.count(QStringLiteral("getProject"));
  s.gateway.projects[0].synthesizedChapters = 3;
  fake.advance(SynthesisPanel::kProgressInterval);
  vpSpin(40);
  // More than before rather than an exact number: what matters is that the project was read again.
  EXPECT_GT(s.gateway.count(QStringLiteral("getProject")), reads);
  EXPECT_GE(s.gateway.count(QStringLiteral("listChapters")), 1);
  EXPECT_EQ(percent(), QStringLiteral("87.5%"));
  s.gateway.projects[0].synthesizedChapters = 4;
  s.gateway.projects[0].status = ProjectStatus::completed;
  fake.advance(SynthesisPanel::kProgressInterval);
  vpSpin(40);
  EXPECT_EQ(percent(), QStringLiteral("100.0%"));
  EXPECT_TRUE(panel->exportButton()->isVisible());
  // Done: nothing is read again.
  const int done = s.gateway.count(QStringLiteral("getProject"));
  // Five intervals pass without another read, so the polling has ended and not merely slowed down.
  fake.advance(SynthesisPanel::kProgressInterval * 5);
  vpSpin(20);
  EXPECT_EQ(s.gateway.count(QStringLiteral("getProject")), done);
}

// Fills the fields with odd input to show which values are passed on as typed and which are
// replaced.
TEST(SynthesisJobs, AnnotationStartsWithTheSettingsChosenInItsDialog) {
  VpPages s;
  agent::ProviderDetail provider;
  provider.providerId = QStringLiteral("llm-1");
  provider.name = QStringLiteral("本地模型");
  s.providers = {provider};
  VoiceProductionProject p;
  p.id = QStringLiteral("p1");
  p.status = ProjectStatus::splitDone;
  s.gateway.projects = {p};
  s.container.read(selectedProjectIdProvider.notifier()).setState(QStringLiteral("p1"));
  auto* panel = s.place(new SynthesisPanel(QStringLiteral("p1")));
  vpSpin(30);
  // Waits for the dialog, which the lines below fill in and answer.
  auto started = panel->processAll();
  vpSpin(30);
  auto* dialog = vpTop<AnnotateConfigDialog>(QStringLiteral("voice_annotate_dialog"));
  ASSERT_NE(dialog, nullptr);
  // No provider has been picked, so the job cannot be started yet.
  EXPECT_FALSE(dialog->start->isEnabled());
  dialog->providers.front()->click();
  dialog->maxChapters->setText(QStringLiteral("-3"));
  dialog->batchSize->setText(QStringLiteral("abc"));
  dialog->start->click();
  core::async::blockingWait(std::move(started));
  // Letters count as the default batch; the service leaves a count below 1 out.
  EXPECT_TRUE(s.gateway.calls.contains(QStringLiteral("processAllChapters p1 llm-1 -3 1 10"))) << s.gateway.calls.join(u'\n').toStdString();
  EXPECT_EQ(s.lastFeedback(), QStringLiteral("LLM 标注任务已创建（流水线模式：标注完一章立即入队合成）"));
}

// Nothing but the change of the worker flag may cause the second read: no page is open and nothing
// is invalidated by hand.
TEST(SynthesisJobs, TheOfferIsReadAgainWhenTheSynthesisWorkerStarts) {
  VpPages s;
  // Keeps the offer listened to, so that it is read again by itself when the flag changes.
  auto sub = s.container.listen(ttsCapabilitiesProvider, [](const auto&) {});
  vpSpin();
  EXPECT_EQ(s.gateway.count(QStringLiteral("getTTSCapabilities")), 1);
  s.gateway.capabilities.available = true;
  // The pages' container takes the worker flag from this provider, so setting it plays the start
  // of the worker.
  s.container.read(VpPages::ttsRunning.notifier()).setState(true);
  vpSpin();
  EXPECT_EQ(s.gateway.count(QStringLiteral("getTTSCapabilities")), 2);
  EXPECT_TRUE(s.container.read(ttsCapabilitiesProvider).requireValue().available);
}

TEST(SynthesisJobs, TheOutputLanguageIsSavedOnTheProject) {
  VpPages s;
  VoiceProductionProject p;
  p.id = QStringLiteral("p1");
  p.outputDir = QStringLiteral("/audio");
  // A setting the language change does not touch; the last check makes sure that the write did not
  // lose it.
  p.defaultTtsConfig.speed = 1.0;
  s.gateway.projects = {p};
  s.container.read(selectedProjectIdProvider.notifier()).setState(QStringLiteral("p1"));
  auto* card = s.place(new LanguageSelectorCard(QStringLiteral("p1")));
  vpSpin(30);
  core::async::blockingWait(card->choose(QStringLiteral("en-US")));
  // The folder goes along although it did not change.
  EXPECT_TRUE(s.gateway.calls.contains(QStringLiteral("updateProject p1 /audio lang=en-US")));
  EXPECT_EQ(s.gateway.projects[0].defaultTtsConfig.speed, 1.0);
}

// The output folder and the language both write the project's settings: while one write is on its
// way the other waits, then goes built on what the user set (the first change included), and each
// answer is what the page shows.
TEST(SynthesisJobs, AProjectWriteWaitsForTheOneOnItsWayAndIsBuiltOnIt) {
  // The two writes come from different widgets, so both orders are run, each with pages of its
  // own.
  for (const bool folderFirst : {true, false}) {
    SCOPED_TRACE(folderFirst ? "folder, then language" : "language, then folder");
    VpPages s;
    VoiceProductionProject p;
    p.id = QStringLiteral("p1");
    p.outputDir = QStringLiteral("/audio");
    s.gateway.projects = {p};
    s.container.read(selectedProjectIdProvider.notifier()).setState(QStringLiteral("p1"));
    auto* panel = s.place(new SynthesisPanel(QStringLiteral("p1")));
    vpSpin(30);
    auto* card = panel->findChild<LanguageSelectorCard*>();
    ASSERT_NE(card, nullptr);
    std::shared_ptr<core::async::Completer<void>> gate;
    s.gateway.before = core::async::bindFrame(
        [](auto* gate, QString operation) -> QCoro::Task<void> {
          // Holds the first update and lets the others pass: once the gate exists, the condition
          // is false for good.
          if (operation != QStringLiteral("updateProject") || *gate) co_return;
          *gate = std::make_shared<core::async::Completer<void>>();
          co_await (*gate)->wait();
        },
        &gate);
    // Opens the field, types the new folder and starts the save; the task is handed back so that
    // the test decides when to wait for it.
    const auto folder = [&] {
      panel->setEditing(true);
      panel->outputDirEdit()->setText(QStringLiteral("/new"));
      return panel->saveOutputDir();
    };
    auto first = folderFirst ? folder() : card->choose(QStringLiteral("en-US"));
    vpSpin();
    ASSERT_TRUE(gate);
    auto second = folderFirst ? card->choose(QStringLiteral("en-US")) : folder();
    vpSpin();
    // The second write has not reached the gateway while the first is held: its task is pending
    // and one call is counted.
    EXPECT_FALSE(second.isReady());
    EXPECT_EQ(s.gateway.count(QStringLiteral("updateProject")), 1);
    gate->complete();
    core::async::blockingWait(std::move(first));
    core::async::blockingWait(std::move(second));
    vpSpin(30);
    EXPECT_EQ(s.gateway.count(QStringLiteral("updateProject")), 2);
    // The second carries the first change; the language only while the node agent does not hold it yet.
    EXPECT_TRUE(s.gateway.calls.contains(folderFirst ? QStringLiteral("updateProject p1 /new lang=en-US")
                                                     : QStringLiteral("updateProject p1 /new")));
    // Whichever came first, both changes are stored in the end.
    EXPECT_EQ(s.gateway.projects[0].outputDir, QStringLiteral("/new"));
    EXPECT_EQ(s.gateway.projects[0].defaultTtsConfig.languageCode, QStringLiteral("en-US"));
    EXPECT_EQ(s.feedback.last().message, QStringLiteral("输出目录已更新"));
  }
}

// "输出目录已更新" is said only when what the node agent answers is the folder asked; another folder
// is shown and said, a failure keeps the field open with its text.
TEST(SynthesisJobs, TheOutputFolderIsSaidSavedOnlyWhenTheAnswerHoldsIt) {
  // The field kept is the folder the gateway holds on to instead of the one asked for; shown is
  // the text expected in the field afterwards.
  struct Case {
    const char* name;
    std::optional<QString> kept;
    bool fails;
    core::feedback::AppFeedbackSeverity told;
    const char* shown;
  };
  const Case cases[] = {
      {"stored as asked", std::nullopt, false, core::feedback::AppFeedbackSeverity::success, "/new"},
      {"the node agent keeps another folder", QStringLiteral("/elsewhere"), false,
       core::feedback::AppFeedbackSeverity::warning, "/elsewhere"},
      {"the write fails", std::nullopt, true, core::feedback::AppFeedbackSeverity::error, "/new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VpPages s;
    VoiceProductionProject p;
    p.id = QStringLiteral("p1");
    p.outputDir = QStringLiteral("/audio");
    s.gateway.projects = {p};
    s.gateway.keptOutputDir = c.kept;
    // Set before the panel is used, and for updates alone, so that reading the project still
    // works.
    if (c.fails) s.gateway.failing[QStringLiteral("updateProject")] = 1;
    s.container.read(selectedProjectIdProvider.notifier()).setState(QStringLiteral("p1"));
    auto* panel = s.place(new SynthesisPanel(QStringLiteral("p1")));
    vpSpin(30);
    panel->setEditing(true);
    panel->outputDirEdit()->setText(QStringLiteral("/new"));
    core::async::blockingWait(panel->saveOutputDir());
    vpSpin(30);
    ASSERT_FALSE(s.feedback.isEmpty());
    EXPECT_EQ(s.feedback.last().severity, c.told);
    // The success message must appear in the first case and in neither of the others.
    EXPECT_EQ(s.feedback.last().message == QStringLiteral("输出目录已更新"), !c.kept && !c.fails);
    EXPECT_EQ(panel->outputDirEdit()->text(), QString::fromUtf8(c.shown));
    // The field closes when the folder was stored as asked and stays open otherwise, so the user
    // can correct it.
    EXPECT_EQ(panel->outputDirEdit()->isVisible(), c.kept || c.fails);
  }
}

// A picked file fills in the name and the way to split. A manual project ignores both the file and
// the splitter's needs.
TEST(CreateProject, APickedDocumentNamesTheProjectAndAManualOneSplitsNothing) {
  VpPages s;
  auto* host = s.place(new QWidget);
  auto* dialog = openCreateProjectDialog(host);
  vpSpin();
  auto* form = dialog->form();
  form->setMode(SplitterMode::llm);
  vpSpin();
  // The suffix is recognised in capitals and cut at the last dot alone, so the dot inside the name
  // stays. Picking an EPUB also moves the mode from llm to plugin.
  form->takePickedFile(QStringLiteral("/books/红楼.梦.EPUB"));
  EXPECT_EQ(form->name->text(), QStringLiteral("红楼.梦"));
  EXPECT_EQ(form->mode(), SplitterMode::plugin);
  form->file->setText(QStringLiteral("/books/a.txt"));
  form->setMode(SplitterMode::llm);
  vpSpin();
  // The llm mode needs a provider and none is chosen: a warning is shown and nothing is sent.
  form->create->click();
  vpSpin();
  EXPECT_EQ(s.feedback.last().severity, core::feedback::AppFeedbackSeverity::warning);
  EXPECT_EQ(s.gateway.count(QStringLiteral("createProject")), 0);

  form->setManual(true);
  form->create->click();
  vpSpin(30);
  ASSERT_EQ(s.gateway.count(QStringLiteral("createProject")), 1);
  // The file typed earlier is still in the form, but a manual project is sent without it and
  // without splitting.
  EXPECT_TRUE(s.gateway.lastCreate.filePath.isEmpty());
  EXPECT_FALSE(s.gateway.lastCreate.autoSplit);
  EXPECT_EQ(s.gateway.lastCreate.splitterType, QStringLiteral("llm"));
  // No list page is open here, so this one read comes from the creation itself.
  EXPECT_EQ(s.gateway.count(QStringLiteral("listProjects")), 1);
}

// What 创建 sends is the provider the drop-down shows: a choice that the other mode's list, or the
// list read again, does not hold is blank and not sent.
TEST(CreateProject, AProviderTheDropDownNoLongerShowsIsNotSent) {
  VpPages s;
  // Makes an active provider that passed its validation and has a single capability, so that it
  // belongs to one mode's list and not to the other's.
  const auto provider = [](const char* id, agent::ProviderCapability capability) {
    agent::ProviderDetail p;
    p.providerId = QString::fromLatin1(id);
    p.name = QString::fromLatin1(id);
    p.isActive = true;
    p.validationReport.status = agent::ProviderValidationStatus::passed;
    p.capabilities = {capability};
    return p;
  };
  agent::testing::FakeProviderGateway providers;
  providers.providers = {provider("llm-1", agent::ProviderCapability::llm), provider("vlm-1", agent::ProviderCapability::vlm)};
  // A container on top of the pages' own: it replaces the sign-in and the provider gateway and
  // takes the rest from below. It is attached to the host, so the dialog opened there uses it.
  core::state::ProviderContainer scope(
      s.container, {auth::isLoggedInProvider.overrideWithValue(true),
                    agent::providerGatewayProvider.overrideWithValue(static_cast<agent::ProviderGateway*>(&providers))});
  auto* host = s.place(new QWidget);
  core::state::attachScope(*host, scope);
  auto* dialog = openCreateProjectDialog(host);
  vpSpin();
  auto* form = dialog->form();
  form->file->setText(QStringLiteral("/books/a.txt"));
  const auto choose = [&](const char* id) {
    const int at = form->provider->findData(QString::fromLatin1(id));
    ASSERT_GE(at, 0) << id;
    form->provider->setCurrentIndex(at);
    // Setting the index in code does not emit activated, which is reserved for the user's choice,
    // so the signal is sent by hand.
    emit form->provider->activated(at);
  };
  const auto refused = [&] {
    // Old messages are removed first, so that the one checked belongs to this click.
    s.feedback.clear();
    form->create->click();
    vpSpin();
    EXPECT_EQ(s.gateway.count(QStringLiteral("createProject")), 0);
    ASSERT_FALSE(s.feedback.isEmpty());
    EXPECT_EQ(s.feedback.last().message, vpTr(form, "novel.select_ai_provider_first", "请选择 AI Provider"));
  };
  form->setMode(SplitterMode::llm);
  vpSpin(30);
  ASSERT_NO_FATAL_FAILURE(choose("llm-1"));
  form->setMode(SplitterMode::vlm);
  vpSpin(30);
  // llm-1 is not in the list for vlm, so the drop-down has no current choice, and the refusal that
  // follows shows that the old one is not sent in secret.
  EXPECT_TRUE(form->provider->currentData().toString().isEmpty());
  ASSERT_NO_FATAL_FAILURE(refused());

  form->setMode(SplitterMode::llm);
  vpSpin(30);
  ASSERT_NO_FATAL_FAILURE(choose("llm-1"));
  // The provider chosen a moment ago vanishes from the list while its mode stays the same; reading
  // the list again must blank the choice.
  providers.providers = {provider("llm-2", agent::ProviderCapability::llm)};
  scope.invalidateFamily(agent::aiProvidersByCapabilityProvider.id());
  vpSpin(30);
  EXPECT_TRUE(form->provider->currentData().toString().isEmpty());
  ASSERT_NO_FATAL_FAILURE(refused());

  ASSERT_NO_FATAL_FAILURE(choose("llm-2"));
  form->create->click();
  vpSpin(30);
  ASSERT_EQ(s.gateway.count(QStringLiteral("createProject")), 1);
  // The provider sent is the one on show, chosen after two others had been dropped.
  EXPECT_EQ(s.gateway.lastCreate.llmProviderId, QStringLiteral("llm-2"));
}

// A new list state shows another of the selector's parts, made once: the name being typed keeps
// the focus and the parts are the same widgets.
TEST(CreateProject, ProviderStatesAreShownNotRemade) {
  VpPages s;
  QApplication::setActiveWindow(&s.host);
  auto* host = s.place(new QWidget);
  auto* dialog = openCreateProjectDialog(host);
  vpSpin();
  auto* form = dialog->form();
  QPointer<QComboBox> provider = form->provider;
  ASSERT_TRUE(provider);
  EXPECT_FALSE(provider->isVisibleTo(form));
  EXPECT_EQ(provider->accessibleName(), vpTr(form, "novel.select_ai_provider", "选择 AI Provider"));
  form->name->lineEdit()->setFocus(Qt::OtherFocusReason);
  form->name->lineEdit()->setText(QStringLiteral("红"));
  // The widgets of the form as they are before any change of mode, taken once and compared after
  // each one.
  const auto parts = form->findChildren<QWidget*>();
  for (const auto mode : {SplitterMode::llm, SplitterMode::vlm, SplitterMode::local}) {
    form->setMode(mode);
    vpSpin(30);
    EXPECT_TRUE(form->name->lineEdit()->hasFocus());
    EXPECT_EQ(form->name->text(), QStringLiteral("红"));
    // Equal lists of pointers mean that no part was added, removed or moved; the modes differ in
    // what is visible.
    EXPECT_EQ(form->findChildren<QWidget*>(), parts);
    EXPECT_EQ(form->provider, provider.data());
  }
}

}  // namespace
}  // namespace features::voice_production
