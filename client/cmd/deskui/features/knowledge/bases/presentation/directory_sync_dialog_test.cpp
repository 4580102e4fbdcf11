/*
 * Drives a DirectorySyncDialog in a real window against a scripted in-memory gateway, then
 * compares the calls that reached the gateway with what the window shows. The fixture opens the
 * dialog on one watch, w1 at version 4, and lets its first load finish before a test body runs.
 * Dialog work runs in coroutines, so the tests start a step, call settle() to drain the event
 * loop, and only then look at widgets or recorded calls. Changing the gateway's public fields
 * between steps decides what the next read or removal answers.
 */
#include "features/knowledge/bases/presentation/directory_sync_dialog.h"

#include "core/async/event_loop.h"
#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <stdexcept>

namespace features::knowledge_base {
namespace {

class ScriptedWatches final : public KBDirectoryWatchGateway {
 public:
  QCoro::Task<QList<KnowledgeDirectoryWatch>> list(QString) override {
    ++lists;
    const auto answer = watches;
    co_return answer;
  }
  // Adding a watch is not exercised by these tests, so the call leaves no record.
  QCoro::Task<KnowledgeDirectoryWatch> put(bool, QString, DirectorySyncMode, QString) override {
    co_return KnowledgeDirectoryWatch{};
  }
  QCoro::Task<DirectoryStorageDetection> detect(QString path) override {
    detected.append(path);
    DirectoryStorageDetection found;
    found.locationKind = StorageLocationKind::networkMount;
    found.confidence = DetectionConfidence::high;
    found.capabilities = {WatchCapability::nativeEvents};
    found.recommendedMode = DirectorySyncMode::localEventsOnly;
    co_return found;
  }
  QCoro::Task<void> remove(QString watchId, quint64 version) override {
    removed.append({watchId, version});
    // The call is recorded before the throw, so a refused removal still shows up in removed while
    // watches keeps its entry.
    if (fail) throw std::runtime_error("refused");
    // Empties the whole list whatever the id, so the next list() answers with no rows; that is how
    // a test sees the row go.
    watches.clear();
    co_return;
  }
  QCoro::Task<KnowledgeDirectoryWatch> reconcile(QString watchId, quint64 version) override {
    reconciled.append({watchId, version});
    // value(0) gives a default watch when the list is empty, where an index would assert.
    co_return watches.value(0);
  }

  // Mode and health are left at their defaults, which the status line is later expected to show as
  // 自动选择 and 正在启动.
  QList<KnowledgeDirectoryWatch> watches{
      {.watchId = "w1", .knowledgeBaseId = "kb1", .directoryPath = "/data/notes",
       .failureReason = DirectorySyncFailureReason::mountDisconnected, .version = 4, .pendingEventCount = 3}};
  int lists = 0;
  bool fail = false;
  QStringList detected;
  QList<std::pair<QString, quint64>> removed;
  QList<std::pair<QString, quint64>> reconciled;
};

class DirectorySyncDialogTest : public ::testing::Test {
 protected:
  // The scope is attached to the window before the dialog is built as its child, and the closing
  // settle() completes the first list read that the tests count from.
  DirectorySyncDialogTest() {
    core::state::attachScope(window_, container_);
    window_.resize(900, 700);
    dialog_ = new DirectorySyncDialog("kb1", gateway_, &window_);
    window_.show();
    settle();
  }
  // A resumed coroutine can post further events, so one drain may not reach the end of a chain.
  // The number of passes is fixed; nothing checks that the work has finished.
  void settle() {
    for (int i = 0; i < 6; ++i) core::async::drainEvents();
  }
  // The shown button of watch w1 (rows of a list read again leave hidden, to be deleted).
  QPushButton* button(const char* prefix) {
    for (auto* b : window_.findChildren<QPushButton*>(QString::fromLatin1(prefix) + QStringLiteral("w1"))) {
      if (b->isVisibleTo(&window_)) return b;
    }
    return nullptr;
  }
  // Call it after settle(): the confirm button exists only once the removal has got as far as
  // asking. The assertion returns from this helper alone, so the calling test runs on after a
  // failure.
  void answerConfirmation(bool yes) {
    auto* confirm = window_.findChild<QPushButton*>(QStringLiteral("kb-directory-watch-remove-confirm"));
    ASSERT_NE(confirm, nullptr);
    if (yes) {
      confirm->click();
    } else {
      confirm->window()->close();
    }
  }

  // Members are destroyed in reverse order, so the window and its child dialog go before the
  // provider container and this reference to the gateway. The i18n override holds no service,
  // which leaves the built-in Chinese texts to compare with.
  std::shared_ptr<ScriptedWatches> gateway_ = std::make_shared<ScriptedWatches>();
  core::state::ProviderContainer container_{
      {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())}};
  QWidget window_;
  DirectorySyncDialog* dialog_ = nullptr;
};

TEST_F(DirectorySyncDialogTest, AWatchIsReconciledAtItsVersionAndRemovedOnlyAfterConfirming) {
  ASSERT_NE(button("kb-directory-watch-reconcile-"), nullptr);
  button("kb-directory-watch-reconcile-")->click();
  settle();
  EXPECT_EQ(gateway_->reconciled, (QList<std::pair<QString, quint64>>{{"w1", 4}}));
  // One read for opening the dialog and one after the reconcile.
  EXPECT_EQ(gateway_->lists, 2);

  auto declined = dialog_->removeWatch(gateway_->watches[0]);
  settle();
  answerConfirmation(false);
  settle();
  EXPECT_TRUE(gateway_->removed.isEmpty());

  auto confirmed = dialog_->removeWatch(gateway_->watches[0]);
  settle();
  answerConfirmation(true);
  settle();
  EXPECT_EQ(gateway_->removed, (QList<std::pair<QString, quint64>>{{"w1", 4}}));
  EXPECT_EQ(button("kb-directory-watch-remove-"), nullptr);  // the list was read again
}

TEST_F(DirectorySyncDialogTest, ARefusedRemovalIsShownAndKeepsTheWatch) {
  gateway_->fail = true;
  auto removal = dialog_->removeWatch(gateway_->watches[0]);
  settle();
  answerConfirmation(true);
  settle();
  // The single record proves that the gateway was asked and refused, not that the confirmation was
  // missed.
  EXPECT_EQ(gateway_->removed.size(), 1);
  EXPECT_NE(button("kb-directory-watch-remove-"), nullptr);
  EXPECT_FALSE(window_.findChild<QLabel*>("kb-directory-sync-error")->text().isEmpty());
}

TEST_F(DirectorySyncDialogTest, APickedFolderIsDetectedAndTheWatchSaysWhatIsWrong) {
  // A cancelled picker changes nothing.
  dialog_->setDirectoryPicker([](QWidget*) { return QString(); });
  window_.findChild<QPushButton*>(QStringLiteral("kb-directory-sync-choose"))->click();
  settle();
  EXPECT_TRUE(gateway_->detected.isEmpty());
  EXPECT_FALSE(dialog_->saveButton()->isEnabled());

  dialog_->setDirectoryPicker([](QWidget*) { return QStringLiteral("/mnt/nas/docs"); });
  window_.findChild<QPushButton*>(QStringLiteral("kb-directory-sync-choose"))->click();
  settle();
  EXPECT_EQ(gateway_->detected, QStringList{"/mnt/nas/docs"});
  EXPECT_EQ(window_.findChild<QLineEdit*>(QStringLiteral("kb-directory-sync-path"))->text(), "/mnt/nas/docs");
  // Built from the scripted answer: networkMount, then high confidence, then localEventsOnly as
  // the recommended mode.
  EXPECT_EQ(window_.findChild<QLabel*>(QStringLiteral("kb-directory-sync-detection"))->text(),
            QString::fromUtf8("网络存储目录 · 判断可信度高 · 建议 仅本机变更"));
  EXPECT_TRUE(dialog_->saveButton()->isEnabled());
  // The drop-down is read by its title, its choice as its value.
  auto* mode = window_.findChild<QComboBox*>(QStringLiteral("kb-directory-sync-mode"));
  auto* readMode = QAccessible::queryAccessibleInterface(mode);
  ASSERT_NE(readMode, nullptr);
  EXPECT_EQ(readMode->text(QAccessible::Name), QString::fromUtf8("同步方式"));
  EXPECT_EQ(readMode->text(QAccessible::Value), mode->currentText());

  const auto* status = window_.findChild<QLabel*>(QStringLiteral("kb-directory-watch-status-w1"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), QString::fromUtf8("自动选择 · 正在启动 · 待处理 3 项 · 目录连接已断开，未删除知识内容"));
}

TEST_F(DirectorySyncDialogTest, AReadAgainListKeepsItsRowsAndTheFocusWhileTheirStatusChanges) {
  // QPointer turns null when its widget is deleted, so the second ASSERT_TRUE below proves that
  // the reload kept these very objects.
  QPointer<QWidget> tile = window_.findChild<QWidget*>(QStringLiteral("kb-directory-watch-w1"));
  QPointer<QPushButton> reconcile = button("kb-directory-watch-reconcile-");
  ASSERT_TRUE(tile && reconcile);
  window_.activateWindow();
  reconcile->setFocus();

  gateway_->watches[0].health = DirectorySyncHealth::failed;
  gateway_->watches[0].pendingEventCount = 7;
  gateway_->watches[0].version = 5;
  gateway_->watches.append({.watchId = "w2", .knowledgeBaseId = "kb1", .directoryPath = "/data/more", .version = 1});
  auto reload = dialog_->state().load();
  settle();

  ASSERT_TRUE(tile && reconcile);
  EXPECT_EQ(QApplication::focusWidget(), reconcile.data());
  EXPECT_NE(window_.findChild<QWidget*>(QStringLiteral("kb-directory-watch-w2")), nullptr);
  const auto* status = window_.findChild<QLabel*>(QStringLiteral("kb-directory-watch-status-w1"));
  EXPECT_TRUE(status->text().contains(QString::fromUtf8("待处理 7 项")));
  QStringList pills;
  // The comparison is with the whole text, so a longer status line containing the same words is
  // not counted as a pill.
  for (auto* label : tile->findChildren<QLabel*>()) {
    if (label->isVisibleTo(tile) && label->text() == QString::fromUtf8("同步失败")) pills << label->text();
  }
  EXPECT_EQ(pills.size(), 1);
  // The kept row acts on the watch's newer version.
  reconcile->click();
  settle();
  // value(0) yields an empty pair if nothing was recorded, so a missing call fails as a mismatch.
  EXPECT_EQ(gateway_->reconciled.value(0), (std::pair<QString, quint64>{"w1", 5}));
}

}  // namespace
}  // namespace features::knowledge_base
