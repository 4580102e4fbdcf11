#include "features/agent/workbench/presentation/conversation/file_changes/diff_views.h"
#include "features/agent/workbench/presentation/conversation/file_changes/file_changes_review_dialog.h"
#include "features/agent/workbench/presentation/conversation/file_changes/file_changes_section.h"

#include "features/agent/workbench/presentation/conversation/testing/conversation_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

FileChangeItem change(const QString& path, FileChangeAction action = FileChangeAction::write) {
  FileChangeItem i;
  i.path = path;
  i.action = action;
  i.newContent = QStringLiteral("line");
  return i;
}

FileChangeset changesetOf(int files, QString gitLog = {}) {
  FileChangeset c;
  c.projectId = QStringLiteral("p1");
  for (int i = 0; i < files; ++i) c.changes.append(change(QStringLiteral("src/file%1.ts").arg(i)));
  c.totalFiles = files + 2;
  c.gitLog = std::move(gitLog);
  return c;
}

// The class has no meta-object of its own: find it by name.
QList<DiffLineList*> lineLists(QWidget* root) {
  QList<DiffLineList*> found;
  for (auto* w : root->findChildren<QWidget*>(QStringLiteral("file_review_line_list"))) {
    if (auto* list = dynamic_cast<DiffLineList*>(w)) found.append(list);
  }
  return found;
}

QList<QLabel*> bannerLabels(QWidget* root) {
  QList<QLabel*> found;
  if (auto* banner = root->findChild<QWidget*>(QStringLiteral("file_review_truncated"))) found = banner->findChildren<QLabel*>();
  return found;
}

TEST(DiffViews, LineCapsAndPlaceholders) {
  QWidget host;
  FileChangeItem big = change(QStringLiteral("big.txt"));
  QStringList lines;
  for (int i = 0; i < 2001; ++i) lines.append(QStringLiteral("l%1").arg(i));
  big.oldContent = lines.join(QLatin1Char('\n'));
  big.newContent = QStringLiteral("a\nb\nc");
  auto* side = buildSideBySideView(big, &host);
  const auto lists = lineLists(side);
  ASSERT_EQ(lists.size(), 2);
  EXPECT_EQ(lists[0]->rowCount(), 2000);
  EXPECT_EQ(lists[1]->rowCount(), 2000);  // the shorter side is padded with numbered empty rows
  ASSERT_FALSE(bannerLabels(side).isEmpty());
  EXPECT_TRUE(bannerLabels(side).last()->text().contains(QStringLiteral("2000")));

  FileChangeItem diff = change(QStringLiteral("d.txt"));
  diff.unifiedDiff = QString(kDiffCharCap, QLatin1Char('+'));
  EXPECT_TRUE(bannerLabels(buildUnifiedDiffView(diff, &host)).isEmpty());
  diff.unifiedDiff += QLatin1Char('+');
  auto* cut = buildUnifiedDiffView(diff, &host);
  ASSERT_FALSE(bannerLabels(cut).isEmpty());
  EXPECT_TRUE(bannerLabels(cut).last()->text().contains(QStringLiteral("80K")));

  FileChangeItem nothing = change(QStringLiteral("n.txt"));
  nothing.newContent.clear();
  auto* empty = buildUnifiedDiffView(nothing, &host);
  ASSERT_EQ(lineLists(empty).size(), 1);
  EXPECT_EQ(lineLists(empty)[0]->rowCount(), 0);

  FileChangeItem binary = change(QStringLiteral("b.png"));
  binary.isBinary = true;
  binary.oldSize = 1536;
  binary.newSize = 2 * 1048576;
  QStringList texts;
  for (auto* l : buildBinaryPlaceholder(binary, &host)->findChildren<QLabel*>()) texts.append(l->text());
  EXPECT_TRUE(texts.contains(QStringLiteral("1.5 KB → 2.0 MB")));
}

TEST(ReviewDialog, FilterTabsAndSelection) {
  QWidget window;
  window.resize(1280, 850);
  FileChangesReviewDialog fifty(changesetOf(50), &window);
  EXPECT_FALSE(fifty.hasFilterField());
  EXPECT_EQ(fifty.tabCount(), 2);

  FileChangeset many = changesetOf(51, QStringLiteral("abc first\ndef second"));
  many.changes[3].path = QStringLiteral("lib/Src.ts");
  FileChangesReviewDialog dialog(many, &window);
  EXPECT_TRUE(dialog.hasFilterField());
  EXPECT_EQ(dialog.tabCount(), 3);
  dialog.selectVisibleRow(7);
  dialog.setFilterText(QStringLiteral("file1"));  // file1, file10..file19: 11 rows
  EXPECT_EQ(dialog.visibleIndices().size(), 11);
  dialog.setFilterText(QStringLiteral("SRC/FILE4"));  // file4, file40..file49 less the renamed one
  EXPECT_EQ(dialog.selectedIndex(), 7);
  dialog.setFilterText(QStringLiteral("lib/src"));
  EXPECT_EQ(dialog.visibleIndices(), QList<int>{3});
  EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("file_review_diff")), nullptr);  // index 7 is past the list
  dialog.selectVisibleRow(0);
  EXPECT_NE(dialog.findChild<QWidget*>(QStringLiteral("file_review_diff")), nullptr);
  dialog.setFilterText(QString());
  EXPECT_EQ(dialog.visibleIndices().size(), 51);
  dialog.setViewMode(FileChangesReviewDialog::ViewMode::gitLog);
  EXPECT_EQ(dialog.viewMode(), FileChangesReviewDialog::ViewMode::gitLog);
}

TEST(ReviewDialog, DecisionsNeedAConfirmation) {
  QWidget window;
  window.resize(1280, 850);
  window.show();
  const auto confirmButton = [](const char* key) -> QPushButton* {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* b = w->findChild<QPushButton*>(QString::fromLatin1(key)); b && w->isVisible()) return b;
    }
    return nullptr;
  };
  {
    FileChangesReviewDialog dialog(changesetOf(2), &window);
    dialog.QDialog::show();
    dialog.requestApprove();
    ASSERT_NE(confirmButton("file_review_confirm_cancel"), nullptr);
    confirmButton("file_review_confirm_cancel")->click();
    QApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.decision().has_value());
    dialog.requestApprove();
    confirmButton("file_review_confirm_approve")->click();
    QApplication::processEvents();
    EXPECT_EQ(dialog.decision(), std::optional<bool>(true));
  }
  {
    FileChangesReviewDialog dialog(changesetOf(2), &window);
    dialog.QDialog::show();
    dialog.requestReject();
    confirmButton("file_review_confirm_reject")->click();
    QApplication::processEvents();
    EXPECT_EQ(dialog.decision(), std::optional<bool>(false));
  }
  {
    FileChangesReviewDialog dialog(changesetOf(2), &window);
    dialog.QDialog::show();
    dialog.findChild<QToolButton*>(QStringLiteral("file_review_close"))->click();
    EXPECT_FALSE(dialog.decision().has_value());
    EXPECT_FALSE(dialog.isVisible());
  }
}

struct Section : ::testing::Test {
  testing::ConversationSession session;
  QWidget host;

  Section() {
    core::state::attachScope(host, session.chat.container);
    session.chat.fakes.runs->runListAnswers = {{RunInfo{.runId = QStringLiteral("run-2"),
                                                        .threadId = QStringLiteral("t1"),
                                                        .assistantMessageId = QStringLiteral("a1")}}};
  }
  FileChangesSection* section(int files = 6) {
    auto* s = new FileChangesSection(changesetOf(files), {QStringLiteral("p1"), QStringLiteral("t1"), QStringLiteral("a1")},
                                     &host);
    return s;
  }
  static RunApproval pending(QString id, QString runId) {
    RunApproval a;
    a.approvalId = std::move(id);
    a.runId = std::move(runId);
    a.projectId = QStringLiteral("p1");
    a.type = RunApprovalType::fileChanges;
    a.status = RunApprovalStatus::pending;
    return a;
  }
};

TEST_F(Section, SummaryListsFiveFilesAndCountsTheRest) {
  auto* six = section(6);
  auto* more = six->findChild<QLabel*>(QStringLiteral("llm_file_changes_more"));
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->text(), QStringLiteral("...还有 1 个文件"));
  EXPECT_EQ(section(5)->findChild<QLabel*>(QStringLiteral("llm_file_changes_more")), nullptr);
  EXPECT_EQ(six->findChild<QToolButton*>(QStringLiteral("llm_file_changes_diff_preview")), nullptr);
}

TEST_F(Section, ApprovalResolvesTheAnswersOwnRunAndReportsTheOutcome) {
  session.chat.fakes.runs->pendingApprovals = {pending(QStringLiteral("ap-other"), QStringLiteral("run-1")),
                                               pending(QStringLiteral("ap-own"), QStringLiteral("run-2"))};
  auto* s = section();
  session.reviewAnswer = true;
  core::async::blockingWait(s->review());
  ASSERT_EQ(session.resolver->calls.size(), 1);
  EXPECT_EQ(session.resolver->calls[0].approvalId, QStringLiteral("ap-own"));
  EXPECT_EQ(session.resolver->calls[0].decision, RunApprovalDecision::approve);
  EXPECT_EQ(session.lastFeedback()->message, QStringLiteral("已应用 8 个文件变更"));  // totalFiles, not the list
  EXPECT_FALSE(s->processing());

  session.reviewAnswer = false;
  core::async::blockingWait(s->review());
  EXPECT_EQ(session.resolver->calls.last().decision, RunApprovalDecision::reject);
  EXPECT_EQ(session.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::info);
}

TEST_F(Section, NoMatchingApprovalFailsVisiblyAndClosingCallsNothing) {
  session.chat.fakes.runs->pendingApprovals = {pending(QStringLiteral("ap-other"), QStringLiteral("run-1"))};
  auto* s = section();
  session.reviewAnswer = std::nullopt;
  core::async::blockingWait(s->review());
  EXPECT_TRUE(session.chat.fakes.runs->approvalListings.isEmpty());
  EXPECT_FALSE(session.lastFeedback().has_value());

  session.reviewAnswer = true;
  core::async::blockingWait(s->review());
  EXPECT_TRUE(session.resolver->calls.isEmpty());
  ASSERT_TRUE(session.lastFeedback().has_value());
  EXPECT_EQ(session.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_TRUE(session.lastFeedback()->message.startsWith(QStringLiteral("操作失败: ")));
  EXPECT_FALSE(s->processing());
}

}  // namespace
}  // namespace features::agent::conversation
