/*
 * Checks the diff views, the review dialog and the section that opens the review, using real
 * widgets that are found by object name. The dialog tests build the dialog directly on a parent
 * window, drive it through its public methods or its buttons, and compare geometry after
 * processing events. They call QDialog::show by its full name, because the dialog's static show
 * hides the inherited one. The Section tests replace the dialog's answer and the backend with the
 * session's fakes and look at the calls made and the feedback given.
 */
#include "features/agent/workbench/presentation/conversation/file_changes/diff_views.h"
#include "features/agent/workbench/presentation/conversation/file_changes/file_changes_review_dialog.h"
#include "features/agent/workbench/presentation/conversation/file_changes/file_changes_section.h"
#include "features/agent/workbench/presentation/conversation/file_changes/file_review_list.h"

#include "features/agent/workbench/presentation/conversation/testing/conversation_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include "testing/failing_calls.h"

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

// One line of new content and no old content or diff is the least a view needs to have something
// to show; tests change the other fields as they need.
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
  // The total is kept different from the number of listed files on purpose, so a test can tell
  // which of the two a text was built from: six files give a total of 8.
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

// A view that was not cut has no banner and gives an empty list, so the tests use isEmpty() to
// mean that everything is shown. The message is read from the last label.
QList<QLabel*> bannerLabels(QWidget* root) {
  QList<QLabel*> found;
  if (auto* banner = root->findChild<QWidget*>(QStringLiteral("file_review_truncated"))) found = banner->findChildren<QLabel*>();
  return found;
}

// Covers both sides of each limit: a file one line over the row cap, a diff exactly at the
// character cap and one character above it, and a file with no content at all.
TEST(DiffViews, LineCapsAndPlaceholders) {
  QWidget host;
  FileChangeItem big = change(QStringLiteral("big.txt"));
  QStringList lines;
  // 2001 lines are one more than the 2000 rows a side shows, while the new content has just 3, so
  // one file exercises both the cut and the padding.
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
  // Exactly kDiffCharCap characters still fit and give no banner; the single character appended
  // below is what brings it up.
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
  // An empty file still gets its list, with no rows in it, rather than one blank line.
  EXPECT_EQ(lineLists(empty)[0]->rowCount(), 0);

  FileChangeItem binary = change(QStringLiteral("b.png"));
  binary.isBinary = true;
  // 1536 bytes are 1.5 times 1024 and 2 * 1048576 bytes are two whole megabytes, so the expected
  // text checks both units and the one decimal.
  binary.oldSize = 1536;
  binary.newSize = 2 * 1048576;
  QStringList texts;
  for (auto* l : buildBinaryPlaceholder(binary, &host)->findChildren<QLabel*>()) texts.append(l->text());
  EXPECT_TRUE(texts.contains(QStringLiteral("1.5 KB → 2.0 MB")));
}

TEST(ReviewDialog, FilterTabsAndSelection) {
  QWidget window;
  window.resize(1280, 850);
  // 50 files are the most that go without a filter field and 51 the fewest that get one. The
  // missing git log here also leaves out the third tab.
  FileChangesReviewDialog fifty(changesetOf(50), &window);
  EXPECT_FALSE(fifty.hasFilterField());
  EXPECT_EQ(fifty.tabCount(), 2);

  FileChangeset many = changesetOf(51, QStringLiteral("abc first\ndef second"));
  // The renamed file sits at index 3 and has a capital letter, so a filter on it shows both that
  // matching ignores case and that the result holds indices into the changeset, not row numbers.
  many.changes[3].path = QStringLiteral("lib/Src.ts");
  FileChangesReviewDialog dialog(many, &window);
  EXPECT_TRUE(dialog.hasFilterField());
  EXPECT_EQ(dialog.tabCount(), 3);
  dialog.selectVisibleRow(7);
  dialog.setFilterText(QStringLiteral("file1"));  // file1, file10..file19: 11 rows
  EXPECT_EQ(dialog.visibleIndices().size(), 11);
  dialog.setFilterText(QStringLiteral("SRC/FILE4"));  // file4, file40..file49 less the renamed one
  // The selection is a row number, so a new filter leaves it at 7 even though another file now
  // stands in that row.
  EXPECT_EQ(dialog.selectedIndex(), 7);
  dialog.setFilterText(QStringLiteral("lib/src"));
  EXPECT_EQ(dialog.visibleIndices(), QList<int>{3});
  EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("file_review_diff")), nullptr);  // index 7 is past the list
  // Row 0 of the filtered list is change 3, so the diff comes back without the filter being
  // touched.
  dialog.selectVisibleRow(0);
  EXPECT_NE(dialog.findChild<QWidget*>(QStringLiteral("file_review_diff")), nullptr);
  dialog.setFilterText(QString());
  EXPECT_EQ(dialog.visibleIndices().size(), 51);
  dialog.setViewMode(FileChangesReviewDialog::ViewMode::gitLog);
  EXPECT_EQ(dialog.viewMode(), FileChangesReviewDialog::ViewMode::gitLog);
}

// Two files of one name are told apart by their paths, also by a screen reader.
TEST(ReviewDialog, RowsCarryTheNameThePathAndTheAction) {
  QWidget window;
  window.resize(1280, 850);
  FileChangeset c;
  // The same file name in two directories, with two different actions, so each part of the
  // accessible text has to come from its own row.
  c.changes = {change(QStringLiteral("web/src/index.ts")), change(QStringLiteral("api/index.ts"), FileChangeAction::delete_)};
  FileChangesReviewDialog dialog(c, &window);
  auto* files = dialog.findChild<FileReviewList*>(QStringLiteral("file_review_files"));
  ASSERT_NE(files, nullptr);
  ASSERT_EQ(files->rowCount(), 2);
  const auto row = [files](int r, int role) { return files->model()->index(r, 0).data(role).toString(); };
  EXPECT_EQ(row(0, Qt::DisplayRole), "index.ts");
  EXPECT_EQ(row(1, Qt::DisplayRole), "index.ts");
  EXPECT_EQ(row(0, FileReviewList::PathRole), "web/src/index.ts");
  EXPECT_EQ(row(0, Qt::AccessibleTextRole), QStringLiteral("index.ts, web/src/index.ts, 修改"));
  EXPECT_EQ(row(1, Qt::AccessibleTextRole), QStringLiteral("index.ts, api/index.ts, 删除"));
  // Room for the name over its path.
  EXPECT_GE(files->sizeHintForRow(0), 2 * files->fontMetrics().height());
}

// Filters that match every file must change nothing the user can see. The test notes a persistent
// index, the scroll position, the current row, the focus and the diff widget, and compares them
// after each edit.
TEST(ReviewDialog, FilterEditsKeepTheRowsTheirPlaceAndTheFocus) {
  QWidget window;
  window.resize(1280, 850);
  window.show();
  FileChangesReviewDialog dialog(changesetOf(60), &window);
  dialog.QDialog::show();
  QApplication::processEvents();
  auto* files = dialog.findChild<QListView*>(QStringLiteral("file_review_files"));
  ASSERT_NE(files, nullptr);
  // Focus is only reported for the active window, so the dialog is activated before the list takes
  // the focus that is checked below.
  QApplication::setActiveWindow(&dialog);
  files->setFocus();
  dialog.selectVisibleRow(40);
  // The list is scrolled after the row is chosen, since choosing a row may scroll the list itself.
  // The end position is far from 0, so a jump back to the top would be noticed.
  files->verticalScrollBar()->setValue(files->verticalScrollBar()->maximum());
  const int scroll = files->verticalScrollBar()->value();
  ASSERT_GT(scroll, 0);
  // A model that is reset makes its persistent indexes invalid, so this one shows whether the rows
  // were kept or thrown away and filled in again.
  const QPersistentModelIndex tenth = files->model()->index(10, 0);
  QPointer<QWidget> diff = dialog.findChild<QWidget*>(QStringLiteral("file_review_diff"));
  ASSERT_NE(diff, nullptr);

  for (const char* filter : {"src", "src/", "SRC/FILE"}) {  // each keeps every file
    dialog.setFilterText(QString::fromLatin1(filter));
    QApplication::processEvents();
    EXPECT_TRUE(tenth.isValid()) << filter;
    EXPECT_EQ(tenth.row(), 10) << filter;
    EXPECT_EQ(files->verticalScrollBar()->value(), scroll) << filter;
    EXPECT_EQ(files->currentIndex().row(), 40) << filter;
    EXPECT_EQ(QApplication::focusWidget(), files) << filter;
    // The same pointer means that the view was not rebuilt, because showDiffPanel returns early
    // for the same file in the same mode.
    EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("file_review_diff")), diff.data()) << filter;
  }
  // Choosing a row in the list shows its file and keeps the row chosen.
  files->setCurrentIndex(files->model()->index(41, 0));
  EXPECT_EQ(dialog.selectedIndex(), 41);
  EXPECT_TRUE(diff.isNull());
  EXPECT_EQ(files->selectionModel()->selectedIndexes().value(0).row(), 41);
}

// Goes from wide to narrow and back to wide. The way back matters because each layout fixes sizes
// that the other has to release.
TEST(ReviewDialog, AResizeLaysTheListAndTheActionsOutAgain) {
  QWidget window;
  window.resize(1280, 850);
  window.show();
  FileChangesReviewDialog dialog(changesetOf(3), &window);
  dialog.QDialog::show();
  QApplication::processEvents();
  auto* files = dialog.findChild<QWidget*>(QStringLiteral("file_review_files"));
  auto* diff = dialog.findChild<QWidget*>(QStringLiteral("file_review_diff"));
  auto* approve = dialog.findChild<QWidget*>(QStringLiteral("file_review_approve"));
  auto* reject = dialog.findChild<QWidget*>(QStringLiteral("file_review_reject"));
  ASSERT_TRUE(files && diff && approve && reject);
  // Widgets sit in different parents, so their positions are mapped to the dialog before they are
  // compared.
  const auto at = [&dialog](QWidget* w) { return QRect(w->mapTo(&dialog, QPoint(0, 0)), w->size()); };
  const auto noticeTop = [&] {
    for (auto* label : dialog.findChildren<QLabel*>()) {
      if (label->text().startsWith(QStringLiteral("变更仅存在于沙箱中"))) return at(label).top();
    }
    return -1;
  };
  // A 1280 wide window leaves 1280 - 2 * 24 = 1232, so the dialog's limit of 900 applies.
  ASSERT_EQ(dialog.width(), 900);
  EXPECT_LE(at(files).right(), at(diff).left()) << "the list beside the diff";
  EXPECT_EQ(at(approve).top(), at(reject).top());
  // The notice and the buttons differ in height and need not share a top edge on one row, hence
  // the 20 px of tolerance.
  EXPECT_LT(at(approve).top(), noticeTop() + 20) << "notice and buttons on one row";

  dialog.resize(560, 700);
  QApplication::processEvents();
  EXPECT_LE(at(files).bottom(), at(diff).top()) << "the list above the diff";
  EXPECT_GT(at(approve).top(), noticeTop()) << "the buttons under the notice";
  EXPECT_GT(at(approve).left(), dialog.width() / 2) << "right-aligned";

  // If the stacked layout's fixed height or the free width were left over, the list would not be
  // back beside the diff here.
  dialog.resize(900, 700);
  QApplication::processEvents();
  EXPECT_LE(at(files).right(), at(diff).left());
}

// A long git log scrolls inside its tab: the decision buttons stay in the small window.
TEST(ReviewDialog, ALongGitLogLeavesTheButtonsInView) {
  QWidget window;
  // The dialog is 660 * 0.85 = 561 high in this window, far less than 200 commits need, so the
  // list has to scroll if the buttons are to keep their place.
  window.resize(1000, 660);
  window.show();
  QStringList log;
  for (int i = 0; i < 200; ++i) log << QStringLiteral("%1 commit number %2").arg(1000000 + i).arg(i);
  FileChangesReviewDialog dialog(changesetOf(3, log.join(QLatin1Char('\n'))), &window);
  // The tab is chosen before the first show, so the long log is already there when the dialog is
  // first laid out.
  dialog.setViewMode(FileChangesReviewDialog::ViewMode::gitLog);
  dialog.QDialog::show();
  QApplication::processEvents();
  EXPECT_LE(dialog.height(), window.height());
  for (const char* key : {"file_review_approve", "file_review_reject"}) {
    auto* button = dialog.findChild<QWidget*>(QString::fromLatin1(key));
    ASSERT_NE(button, nullptr) << key;
    const QRect at(button->mapTo(&dialog, QPoint(0, 0)), button->size());
    EXPECT_TRUE(dialog.rect().contains(at)) << key;
    EXPECT_TRUE(button->isVisible()) << key;
  }
  auto* commits = dialog.findChild<QListView*>(QStringLiteral("file_review_git_log"));
  ASSERT_NE(commits, nullptr);
  // A scroll range above zero proves that the list holds more than it shows, and did not push the
  // dialog taller instead.
  EXPECT_GT(commits->verticalScrollBar()->maximum(), 0);
}

// The commit list exists only while its tab is shown, and draws only the rows in view.
TEST(ReviewDialog, TheGitLogIsBuiltWhenItsTabIsChosen) {
  QWidget window;
  window.resize(1000, 660);
  window.show();
  QStringList log;
  for (int i = 0; i < 5000; ++i) log << QStringLiteral("%1 commit number %2").arg(1000000 + i).arg(i);
  // Three odd lines follow the 5000 commits: one without a space, a blank one, and one that starts
  // with a space. Of the 5003 lines only the blank one is dropped, so the other two end up in rows
  // 5000 and 5001.
  log << QStringLiteral("nospace") << QStringLiteral("  ") << QStringLiteral(" leading");
  FileChangesReviewDialog dialog(changesetOf(3, log.join(QLatin1Char('\n'))), &window);
  dialog.QDialog::show();
  QApplication::processEvents();
  // The list is looked up afresh each time, because the widget is created and deleted as the tabs
  // change and an old pointer would dangle.
  const auto commitList = [&dialog] { return dialog.findChild<QListView*>(QStringLiteral("file_review_git_log")); };
  EXPECT_EQ(commitList(), nullptr) << "built before its tab was chosen";
  dialog.setViewMode(FileChangesReviewDialog::ViewMode::gitLog);
  QApplication::processEvents();
  QListView* commits = commitList();
  ASSERT_NE(commits, nullptr);
  ASSERT_EQ(commits->model()->rowCount(), 5002);  // the blank line is no commit
  // The dialog has a few labels of its own, so the limit is loose; one label for each commit would
  // give thousands.
  EXPECT_TRUE(dialog.findChildren<QLabel*>().size() < 100) << "a label per commit";
  const auto heard = [commits](int row) { return commits->model()->index(row, 0).data(Qt::AccessibleTextRole).toString(); };
  EXPECT_EQ(heard(0), QStringLiteral("1000000 commit number 0"));
  EXPECT_EQ(heard(5000), QStringLiteral("nospace"));
  // The leading space is still there, so the line is passed on as it stands and not trimmed.
  EXPECT_EQ(heard(5001), QStringLiteral(" leading"));
  dialog.setViewMode(FileChangesReviewDialog::ViewMode::unified);
  QApplication::processEvents();
  EXPECT_EQ(commitList(), nullptr) << "kept after its tab was left";
}

// Below 600 px the toolbar puts the path over its chips, which stand at the end.
TEST(DiffViews, ANarrowToolbarStacksThePathOverItsChips) {
  FileChangeItem item = change(QStringLiteral("src/components/a/very/long/path/to/the/changed/file.tsx"));
  item.unifiedDiff = QStringLiteral("+added");
  // One width on each side of the 600 px limit, with a new host each time so that nothing is
  // carried over from the other layout.
  for (const int width : {560, 800}) {
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildUnifiedDiffView(item, &host));
    host.resize(width, 400);
    host.show();
    QApplication::processEvents();
    auto* path = host.findChild<QLabel*>(QStringLiteral("file_review_toolbar_path"));
    ASSERT_NE(path, nullptr);
    auto* bar = path->parentWidget();
    QList<QRect> chips;
    // Only direct children of the bar count, which leaves out labels nested deeper. Apart from the
    // path there must be exactly two.
    for (auto* label : bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
      if (label != path) chips.append(QRect(label->mapTo(&host, QPoint(0, 0)), label->size()));
    }
    ASSERT_EQ(chips.size(), 2) << width;
    const QRect at(path->mapTo(&host, QPoint(0, 0)), path->size());
    if (width < 600) {
      EXPECT_LE(at.bottom(), chips[0].top()) << "the path above the chips";
      EXPECT_GT(chips[1].right(), host.width() - 40) << "the chips at the end";
    } else {
      EXPECT_LT(chips[0].top(), at.bottom()) << "path and chips on one row";
      EXPECT_GT(chips[0].left(), at.left());
    }
    EXPECT_LE(at.right(), host.width()) << "the path fits its room";
    // The path is long, so the label may not have room for it; the accessible name must hold it in
    // full at either width.
    EXPECT_EQ(path->accessibleName(), item.path);
  }
}

// Each block has its own dialog, which is destroyed at the end of the block, so its widgets cannot
// be found by the next one.
TEST(ReviewDialog, DecisionsNeedAConfirmation) {
  QWidget window;
  window.resize(1280, 850);
  window.show();
  // The confirmation is a window of its own, so it is searched for among the top-level windows and
  // not among the dialog's children. Windows that are hidden are skipped, since one that was
  // already answered may still exist.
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
    // A second question after the cancel works only if the first answer cleared confirming_;
    // otherwise this call would return without opening anything.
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
    // The decision must hold false and not be empty: a confirmed rejection is an answer, while the
    // close button in the next block leaves none.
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

// Sets up one conversation whose answer a1 belongs to run-2. The host is declared after the
// session and so is destroyed before it, which keeps the session's container alive as long as the
// widgets attached to it.
struct Section : ::testing::Test {
  testing::ConversationSession session;
  QWidget host;

  Section() {
    core::state::attachScope(host, session.chat.container);
    // The section knows only its project, thread and message. This listing is what ties message a1
    // to run-2, and so decides which pending approval is its own.
    session.chat.fakes.runs->runListAnswers = {{RunInfo{.runId = QStringLiteral("run-2"),
                                                        .threadId = QStringLiteral("t1"),
                                                        .assistantMessageId = QStringLiteral("a1")}}};
  }
  // The ids match those of the run in the constructor. The host is the parent and deletes the
  // section, so the tests keep a plain pointer.
  FileChangesSection* section(int files = 6) {
    auto* s = new FileChangesSection(changesetOf(files), {QStringLiteral("p1"), QStringLiteral("t1"), QStringLiteral("a1")},
                                     &host);
    return s;
  }
  // Everything but the two ids is fixed, so approvals made here differ only in which run they
  // belong to.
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

// Six files are one more than the summary lists, so the line reads 1; five fit exactly and have no
// such line. The changeset's total of 8 plays no part in it.
TEST_F(Section, SummaryListsFiveFilesAndCountsTheRest) {
  auto* six = section(6);
  auto* more = six->findChild<QLabel*>(QStringLiteral("llm_file_changes_more"));
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->text(), QStringLiteral("...还有 1 个文件"));
  EXPECT_EQ(section(5)->findChild<QLabel*>(QStringLiteral("llm_file_changes_more")), nullptr);
  EXPECT_EQ(six->findChild<QToolButton*>(QStringLiteral("llm_file_changes_diff_preview")), nullptr);
}

TEST_F(Section, ApprovalResolvesTheAnswersOwnRunAndReportsTheOutcome) {
  // The approval of the other run comes first, so code that simply took the first pending one
  // would resolve ap-other and fail here.
  session.chat.fakes.runs->pendingApprovals = {pending(QStringLiteral("ap-other"), QStringLiteral("run-1")),
                                               pending(QStringLiteral("ap-own"), QStringLiteral("run-2"))};
  auto* s = section();
  session.reviewAnswer = true;
  RunApproval approved = pending(QStringLiteral("ap-own"), QStringLiteral("run-2"));
  approved.status = RunApprovalStatus::approved;
  approved.fileChanges = RunFileChangesApprovalDetails{.totalFiles = 7};
  session.resolver->answer = approved;
  core::async::blockingWait(s->review());
  ASSERT_EQ(session.resolver->calls.size(), 1);
  EXPECT_EQ(session.resolver->calls[0].approvalId, QStringLiteral("ap-own"));
  EXPECT_EQ(session.resolver->calls[0].decision, RunApprovalDecision::approve);
  // The count is the answer's, not the changeset's 8 nor the 6 listed.
  EXPECT_EQ(session.lastFeedback()->message, QStringLiteral("已应用 7 个文件变更"));
  EXPECT_FALSE(s->processing());

  // A rejection gets along without an approval in the resolver's answer and is reported as plain
  // information.
  session.resolver->answer.reset();
  session.reviewAnswer = false;
  core::async::blockingWait(s->review());
  EXPECT_EQ(session.resolver->calls.last().decision, RunApprovalDecision::reject);
  EXPECT_EQ(session.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::info);
}

// An approval whose answer fails or does not say the changes were applied is never told as applied.
TEST_F(Section, AnApprovalIsToldAsAppliedOnlyWhenTheAnswerSaysSo) {
  session.chat.fakes.runs->pendingApprovals = {pending(QStringLiteral("ap-own"), QStringLiteral("run-2"))};
  auto* s = section();
  session.reviewAnswer = true;
  RunApproval refused = pending(QStringLiteral("ap-own"), QStringLiteral("run-2"));
  refused.status = RunApprovalStatus::rejected;
  const struct {
    const char* name;
    std::exception_ptr error;
    std::optional<RunApproval> answer;
    core::feedback::AppFeedbackSeverity severity;
  } cases[] = {
      {"unavailable", deskui_testing::transportFailures()[0].error, std::nullopt, core::feedback::AppFeedbackSeverity::error},
      {"past its deadline", deskui_testing::transportFailures()[1].error, std::nullopt,
       core::feedback::AppFeedbackSeverity::error},
      {"a bad answer", nullptr, refused, core::feedback::AppFeedbackSeverity::warning},
      {"an answer without the value", nullptr, RunApproval{}, core::feedback::AppFeedbackSeverity::warning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The hook is set in every round: a case without an error needs an empty function, or the
    // failure of the round before would still be thrown.
    session.resolver->failure = c.error ? std::function<void()>([e = c.error] { std::rethrow_exception(e); })
                                        : std::function<void()>();
    session.resolver->answer = c.answer;
    core::async::blockingWait(s->review());
    ASSERT_TRUE(session.lastFeedback().has_value());
    EXPECT_EQ(session.lastFeedback()->severity, c.severity);
    // The words for success must not appear in any of the four cases, whatever else the message
    // says.
    EXPECT_FALSE(session.lastFeedback()->message.startsWith(QStringLiteral("已应用")));
    EXPECT_FALSE(s->processing());
  }
}

// Two ways of ending without a resolve: a review closed without a decision is silent, while an
// approval that cannot be matched to the run has to be reported.
TEST_F(Section, NoMatchingApprovalFailsVisiblyAndClosingCallsNothing) {
  session.chat.fakes.runs->pendingApprovals = {pending(QStringLiteral("ap-other"), QStringLiteral("run-1"))};
  auto* s = section();
  session.reviewAnswer = std::nullopt;
  core::async::blockingWait(s->review());
  // Not even the pending approvals are listed, so closing ends the review before it reaches the
  // backend for them.
  EXPECT_TRUE(session.chat.fakes.runs->approvalListings.isEmpty());
  EXPECT_FALSE(session.lastFeedback().has_value());

  session.reviewAnswer = true;
  core::async::blockingWait(s->review());
  // The only pending approval belongs to run-1. It must not be used in place of the missing one,
  // so the resolver is not called at all and the user sees an error.
  EXPECT_TRUE(session.resolver->calls.isEmpty());
  ASSERT_TRUE(session.lastFeedback().has_value());
  EXPECT_EQ(session.lastFeedback()->severity, core::feedback::AppFeedbackSeverity::error);
  EXPECT_TRUE(session.lastFeedback()->message.startsWith(QStringLiteral("操作失败: ")));
  // The busy state has to end on the failing path too, as it does after an answer.
  EXPECT_FALSE(s->processing());
}

}  // namespace
}  // namespace features::agent::conversation
