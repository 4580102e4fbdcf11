// The transfer audit record editor over a fake gateway: saving sends the note as typed and the tags
// split at ASCII commas and closes with the node agent's record; exporting proposes the record's
// file name and names the path the node agent wrote; a deletion request asks first and leaves a
// tombstoned record whose edits are closed. The audit list takes in a further page without moving
// the current row.

#include "features/settings/presentation/network/transfer_audit/p2p_transfer_audit_editor.h"

#include "core/widgets/keyed_list_model.h"
#include "features/settings/presentation/network/transfer_audit/p2p_transfer_audit_dialog.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/state/consumer.h"
#include "features/settings/presentation/network/network_pickers.h"

#include <gtest/gtest.h>

#include "testing/dialog_hold.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>

#include <stdexcept>

namespace features::settings {
namespace {

// Stands in for the node agent: saves, exports and deletions are logged in lists before they are
// answered, so a test can check what was sent even while the answer is held or refused. Answers
// are built to differ from the request where a test must tell the two apart.
class AuditEditorGateway final : public P2PTransferAuditGateway {
 public:
  // Two pages of records, the second asked for with the first's token.
  QCoro::Task<P2PTransferAuditPage> listTransferAudits(P2PTransferAuditQuery query) override {
    P2PTransferAuditPage page;
    // An empty token yields p1 and p2 and hands out the token "next"; any other token yields p3
    // and hands out none, which ends the paging.
    const QStringList ids = query.pageToken.isEmpty() ? QStringList{QStringLiteral("p1"), QStringLiteral("p2")}
                                                      : QStringList{QStringLiteral("p3")};
    for (const auto& id : ids) {
      // Each row is a copy of the shared record with only its id replaced, so the id is what tells
      // the rows apart.
      page.audits.append(record);
      page.audits.last().facts.auditId = id;
    }
    if (query.pageToken.isEmpty()) page.nextPageToken = QStringLiteral("next");
    co_return page;
  }
  QCoro::Task<P2PTransferAuditRecord> updateTransferAuditMetadata(bool archived, QString auditId, qint64 expected,
                                                                  QString note, QString spaceId, QStringList tags) override {
    // Logged ahead of the wait and the refusal, so a held save is visible at once and a refused
    // one is counted too.
    saves.append({archived, auditId, expected, note, spaceId, tags});
    // The local copy keeps the completer alive while this coroutine is suspended, because the test
    // clears the member before completing it. The refusal is read only after the wait, so its
    // value at release time decides.
    if (auto gate = hold) co_await gate->wait();
    if (refuse) throw std::runtime_error("refused");
    // A fresh record rather than the shared one: with 1700 expected it carries 1701, so a caller
    // can see that it was given the stored record and not the one it opened with.
    P2PTransferAuditRecord stored;
    stored.facts.auditId = auditId;
    stored.metadata.localNote = note;
    stored.metadata.updatedAtUnixMs = expected + 1;
    co_return stored;
  }
  QCoro::Task<QString> exportTransferAudits(QStringList ids, QString destination, QString spaceId) override {
    exports.append({ids, destination, spaceId});
    // The suffix makes the written path differ from the chosen one, so a message naming the chosen
    // path would not match.
    co_return destination + QStringLiteral(".written");
  }
  QCoro::Task<P2PTransferAuditRecord> requestTransferAuditDeletion(QString auditId, P2PTransferAuditDeletionReason reason,
                                                                   QString spaceId) override {
    deletions.append({auditId, spaceId});
    // EXPECT is used because the ASSERT macros leave through a plain return, which a coroutine
    // does not allow.
    EXPECT_EQ(reason, P2PTransferAuditDeletionReason::userRequested);
    // Only the copy is marked; the shared record stays live, so a tombstone seen in the editor can
    // only have come from this answer.
    P2PTransferAuditRecord tombstoned = record;
    tombstoned.tombstoned = true;
    co_return tombstoned;
  }
  QCoro::Task<P2PContentGovernanceDirective> getContentGovernance(P2PContentGovernanceSubject) override {
    co_return P2PContentGovernanceDirective{.state = P2PContentGovernanceState::active};
  }
  QCoro::Task<P2PContentGovernanceDirective> submitContentCounterNotice(P2PContentGovernanceDirective current, QString,
                                                                        QString) override {
    co_return current;
  }

  struct Save {
    bool archived;
    QString auditId;
    qint64 expected;
    QString note;
    QString spaceId;
    QStringList tags;
  };
  struct Export {
    QStringList ids;
    QString destination;
    QString spaceId;
  };
  QList<Save> saves;
  QList<Export> exports;
  QList<std::pair<QString, QString>> deletions;
  // The template for listed pages and for deletion answers, and the record the editor tests open
  // with.
  P2PTransferAuditRecord record;
  // While set, saves wait for it; refuse fails them.
  std::shared_ptr<core::async::Completer<void>> hold;
  bool refuse = false;
};

// Member order matters here. The container's overrides use the gateway, and the listener writes to
// messages_, so both are declared before their users. Destruction runs in reverse: the host widget
// goes first, then the subscription, and the container outlives both.
class TransferAuditEditorTest : public ::testing::Test {
 protected:
  TransferAuditEditorTest() {
    gateway->record.facts.auditId = QStringLiteral("a1");
    gateway->record.facts.localRole = P2PTransferAuditRole::receiver;
    gateway->record.metadata.localNote = QStringLiteral("old note");
    gateway->record.metadata.tags = {QStringLiteral("x")};
    gateway->record.metadata.updatedAtUnixMs = 1700;
    // Attaching the container to the host is what lets dialogs opened from it find the fake
    // gateway and picker; the list dialog is given no gateway of its own.
    core::state::attachScope(host, container);
    host.resize(1000, 800);
    host.show();
  }
  ~TransferAuditEditorTest() override {
    // A test that stops at a failed ASSERT leaves its editor open. It is closed here while the
    // members still exist, and so that the next test does not find it by name.
    if (auto* d = editor()) d->reject();
    spin();
  }
  static void spin() {
    // Work in one queue can post to the other, so both are drained in turn. The count is fixed: a
    // flow still held after five rounds simply stays pending, which the held save relies on.
    for (int i = 0; i < 5; ++i) {
      core::async::drainEvents();
      QApplication::processEvents();
    }
  }
  static QWidget* shown(const char* name) {
    for (auto* top : QApplication::topLevelWidgets()) {
      // Hidden windows are skipped, so a dialog that has closed but is not yet destroyed counts as
      // gone, and a null editor means closed.
      if (top->isVisible() && top->objectName() == QLatin1String(name)) return top;
    }
    return nullptr;
  }
  static QDialog* editor() { return qobject_cast<QDialog*>(shown("p2p_transfer_audit_editor")); }
  static QPushButton* button(const char* key) {
    auto* d = editor();
    // Null both when no editor is open and when it has no button of that name.
    return d ? d->findChild<QPushButton*>(QString::fromLatin1(key)) : nullptr;
  }
  QList<QString> messages() const { return messages_; }

  std::shared_ptr<AuditEditorGateway> gateway = std::make_shared<AuditEditorGateway>();
  // What the fake save picker returns. It is read at each call, so a test can change it between
  // clicks; an empty optional plays a cancelled picker.
  std::optional<QString> savePath = QStringLiteral("/tmp/chosen");
  QStringList suggested;
  core::state::ProviderContainer container{{p2pTransferAuditGatewayProvider.overrideWithValue(
                                                std::shared_ptr<P2PTransferAuditGateway>(gateway)),
                                            networkSettingsPickersProvider.overrideWithValue(NetworkSettingsPickers{
      {},
      [this](QWidget*, const QString&, const QString& name, const QString&) {
        // Recorded before the answer, so the proposed name is known even when the picker is
        // cancelled.
        suggested.append(name);
        return savePath;
      }})}};
  QList<QString> messages_;
  core::state::ProviderSubscription feedback_ =
      container.listen(core::feedback::appFeedbackProvider, [this](const std::optional<core::feedback::AppFeedbackEvent>& e) {
        // The listened state is optional, and an empty value carries no message to record.
        if (e) messages_.append(e->message);
      });
  QWidget host;
};

TEST_F(TransferAuditEditorTest, SavingSendsTheNoteAsTypedAndCommaSeparatedTagsThenClosesWithTheStoredRecord) {
  // A QCoro task starts running when called, so the editor opens without anything awaiting it; the
  // handle is kept to read the result later.
  auto flow = showP2PTransferAuditEditor(&host, QStringLiteral("space-1"), gateway->record, gateway);
  spin();
  ASSERT_NE(editor(), nullptr);
  auto* note = editor()->findChild<QLineEdit*>(QStringLiteral("p2p_transfer_audit_note"));
  auto* tags = editor()->findChild<QLineEdit*>(QStringLiteral("p2p_transfer_audit_tags"));
  ASSERT_TRUE(note && tags);
  EXPECT_EQ(tags->text(), "x");
  note->setText(QStringLiteral("  kept as typed "));
  // Splitting at ASCII commas gives "a", " b", "", "  " and "c，d"; trimming and dropping the blank
  // parts leaves the three tags expected below.
  tags->setText(QString::fromUtf8("a, b,,  ,c，d"));
  button("p2p_transfer_audit_save")->click();
  spin();
  ASSERT_EQ(gateway->saves.size(), 1);
  const auto& sent = gateway->saves.first();
  EXPECT_EQ(sent.auditId, "a1");
  // The update time of the opened record goes along as the expected version, here the 1700 set by
  // the fixture.
  EXPECT_EQ(sent.expected, 1700);
  EXPECT_EQ(sent.note, "  kept as typed ");
  EXPECT_EQ(sent.spaceId, "space-1");
  EXPECT_EQ(sent.tags, (QStringList{"a", "b", QString::fromUtf8("c，d")}));  // a full-width comma is part of a tag
  EXPECT_EQ(editor(), nullptr);
  // Checked before the wait, so a flow that never ended fails here instead of being waited for.
  ASSERT_TRUE(flow.isReady());
  const auto stored = core::async::blockingWait(flow);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->metadata.updatedAtUnixMs, 1701);
  EXPECT_EQ(messages(), QList<QString>{QString::fromUtf8("传输审计备注已保存")});
}

// 保存 with the node agent held: Escape, a click outside and the window's close leave the editor;
// the page it opened from then closes (the editor stays above the window) or its whole window
// closes (the editor goes with it), and the answer comes. A stored record closes the editor; a
// refusal keeps the note as typed; nothing that went is told.
TEST_F(TransferAuditEditorTest, AnEditorWhoseOwnerClosedDuringItsHeldSaveTakesTheAnswerSafely) {
  // Four rounds, each with a window and editor of its own. The container, the message list and the
  // save log are shared, so later checks compare against counts rather than against empty lists.
  for (const bool windowClosed : {false, true}) {
    for (const bool refused : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (windowClosed ? "window closed" : "page closed") << (refused ? ", refused" : ", stored"));
      auto* window = new QWidget;
      window->resize(1000, 800);
      core::state::attachScope(*window, container);
      QPointer<QWidget> owner = new QWidget(window);
      window->show();
      spin();
      auto flow = showP2PTransferAuditEditor(owner, QStringLiteral("space-1"), gateway->record, gateway);
      spin();
      // The guarded pointer turns null when the dialog is destroyed, which separates an editor
      // that went with its window from one that is merely hidden.
      QPointer<QDialog> dialog = editor();
      ASSERT_TRUE(dialog);
      auto* note = dialog->findChild<QLineEdit*>(QStringLiteral("p2p_transfer_audit_note"));
      note->setText(QStringLiteral("new note"));
      // Set before the click, since the fake looks at it as soon as the save reaches it.
      gateway->hold = std::make_shared<core::async::Completer<void>>();
      gateway->refuse = refused;
      button("p2p_transfer_audit_save")->click();
      spin();
      EXPECT_EQ(deskui_testing::dismissalsThatEnded(dialog), QStringList());
      ASSERT_TRUE(dialog);
      // Messages from earlier rounds are still in the list, so the count is taken before the
      // answer is released.
      const auto told = messages().size();

      deskui_testing::closeOwner(windowClosed, window, owner);
      spin();
      EXPECT_EQ(bool(dialog), !windowClosed);
      // The member is emptied first, so no later save waits on it; the suspended save completes
      // through its own copy.
      std::exchange(gateway->hold, nullptr)->complete();
      spin();
      if (windowClosed) EXPECT_EQ(messages().size(), told) << "nothing that went is told";
      // The only one of the four cases in which the editor is still open after the answer. It has
      // to be dismissed here, or the flow would not be ready below.
      if (!windowClosed && refused) {
        ASSERT_TRUE(dialog) << "a refused save keeps the editor";
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(note->text(), QStringLiteral("new note"));
        EXPECT_TRUE(button("p2p_transfer_audit_save")->isEnabled());
        dialog->reject();
        spin();
      }
      // Destroyed and hidden both count as closed.
      EXPECT_FALSE(dialog && dialog->isVisible());
      // The flow must end in every round, even when its dialog was destroyed while the save was
      // pending.
      ASSERT_TRUE(flow.isReady());
      delete window;
      spin();
    }
  }
  EXPECT_EQ(gateway->saves.size(), 4);
}

TEST_F(TransferAuditEditorTest, ExportProposesTheRecordsFileAndNamesWhatTheNodeAgentWrote) {
  auto flow = showP2PTransferAuditEditor(&host, QStringLiteral("space-1"), gateway->record, gateway);
  spin();
  // Plays a cancelled picker: the name is still proposed, but no export may follow.
  savePath.reset();
  button("p2p_transfer_audit_export")->click();
  spin();
  EXPECT_EQ(suggested, QStringList{"p2p-transfer-audit-a1.pb"});
  EXPECT_TRUE(gateway->exports.isEmpty());  // cancelled: nothing asked

  savePath = QStringLiteral("/tmp/audit.pb");
  button("p2p_transfer_audit_export")->click();
  spin();
  ASSERT_EQ(gateway->exports.size(), 1);
  EXPECT_EQ(gateway->exports.first().ids, QStringList{"a1"});
  EXPECT_EQ(gateway->exports.first().destination, "/tmp/audit.pb");
  EXPECT_EQ(gateway->exports.first().spaceId, "space-1");
  EXPECT_TRUE(messages().contains(QString::fromUtf8("传输审计已导出：/tmp/audit.pb.written")));
  EXPECT_NE(editor(), nullptr);  // the editor stays open
}

TEST_F(TransferAuditEditorTest, ADeletionRequestAsksFirstThenClosesTheEditsButNotTheExport) {
  auto flow = showP2PTransferAuditEditor(&host, QStringLiteral("space-1"), gateway->record, gateway);
  spin();
  auto* notice = editor()->findChild<QWidget*>(QStringLiteral("p2p_transfer_audit_deletion_notice"));
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->isVisible());
  // Guarded so that rebuilding the editor's contents after the deletion would show: the old widget
  // would be gone, or the lookup by name would return another one.
  QPointer<QWidget> archive = editor()->findChild<QWidget*>(QStringLiteral("p2p_transfer_audit_archived"));
  ASSERT_NE(archive, nullptr);
  button("p2p_transfer_audit_delete")->click();
  spin();
  QPushButton* yes = nullptr;
  // The confirm button sits in a window other than the editor, so every visible top-level window
  // is searched for it.
  for (auto* top : QApplication::topLevelWidgets()) {
    if (!top->isVisible()) continue;
    if (auto* b = top->findChild<QPushButton*>(QStringLiteral("p2p_transfer_audit_delete_confirm"))) yes = b;
  }
  ASSERT_NE(yes, nullptr);
  EXPECT_TRUE(gateway->deletions.isEmpty());  // not before the answer
  yes->click();
  spin();
  ASSERT_EQ(gateway->deletions.size(), 1);
  EXPECT_EQ(gateway->deletions.first(), std::make_pair(QStringLiteral("a1"), QStringLiteral("space-1")));
  ASSERT_NE(editor(), nullptr);
  EXPECT_FALSE(button("p2p_transfer_audit_save")->isEnabled());
  EXPECT_FALSE(button("p2p_transfer_audit_delete")->isEnabled());
  EXPECT_TRUE(button("p2p_transfer_audit_export")->isEnabled());
  EXPECT_FALSE(editor()->findChild<QLineEdit*>(QStringLiteral("p2p_transfer_audit_note"))->isEnabled());
  // The same parts show the new state.
  EXPECT_TRUE(notice->isVisible());
  ASSERT_FALSE(archive.isNull());
  EXPECT_EQ(editor()->findChild<QWidget*>(QStringLiteral("p2p_transfer_audit_archived")), archive.data());
  EXPECT_TRUE(messages().contains(QString::fromUtf8("删除请求已记录")));
  // Cancel gives back the record with its deletion request.
  button("p2p_transfer_audit_cancel")->click();
  spin();
  const auto back = core::async::blockingWait(flow);
  ASSERT_TRUE(back);
  // The record passed in was not tombstoned, so cancel must return the copy updated by the
  // deletion answer.
  EXPECT_TRUE(back->tombstoned);
}

// The returned task is dropped, but a QCoro coroutine runs on without its handle, so the dialog
// still opens and loads its first page.
TEST_F(TransferAuditEditorTest, MoreRecordsJoinTheListWithoutMovingTheCurrentRow) {
  (void)showP2PTransferAuditDialog(&host, QStringLiteral("s1"));
  spin();
  auto* dialog = qobject_cast<QDialog*>(shown("p2p_transfer_audit_dialog"));
  ASSERT_NE(dialog, nullptr);
  auto* view = dialog->findChild<QListView*>(QStringLiteral("p2p_transfer_audit_list"));
  ASSERT_NE(view, nullptr);
  const auto keys = [view] {
    QStringList out;
    for (int i = 0; i < view->model()->rowCount(); ++i)
      out.append(view->model()->index(i, 0).data(core::widgets::KeyedListModelBase::KeyRole).toString());
    return out;
  };
  ASSERT_EQ(keys(), (QStringList{QStringLiteral("p1"), QStringLiteral("p2")}));
  // Row 1 is p2, the last row of the first page and not the default first one, so a reset of the
  // list or a jump to the new row would change the key read back.
  view->setCurrentIndex(view->model()->index(1, 0));
  auto* more = dialog->findChild<QPushButton*>(QStringLiteral("p2p_transfer_audit_load_more"));
  // Visible because the first page came with a token; the second brings none, so the button must
  // be hidden after the click.
  ASSERT_TRUE(more != nullptr && more->isVisible());
  more->click();
  spin();
  EXPECT_EQ(keys(), (QStringList{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")}));
  EXPECT_EQ(view->currentIndex().data(core::widgets::KeyedListModelBase::KeyRole).toString(), QStringLiteral("p2"));
  EXPECT_FALSE(more->isVisible());
  dialog->reject();
  spin();
}

}  // namespace
}  // namespace features::settings
