#pragma once

// Lets the user inspect every file an agent run changed in its sandbox and decide for the whole
// changeset: approve all (true), reject all (false), each after a confirmation, or close without
// a decision (none). It only returns the answer; the caller resolves the run's approval.

#include "features/agent/domain/models/stream_event.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>

#include <functional>
#include <optional>

class QBoxLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace features::agent::conversation {

class FileReviewList;

class FileChangesReviewDialog final : public QDialog {
 public:
  enum class ViewMode { unified, sideBySide, gitLog };

  FileChangesReviewDialog(FileChangeset changeset, QWidget* parent);
  ~FileChangesReviewDialog() override;

  // Shows the dialog modally (a click beside it does not close it) and answers the decision.
  static QCoro::Task<std::optional<bool>> show(QWidget* context, FileChangeset changeset);

  void setViewMode(ViewMode mode);
  void setFilterText(const QString& filter);
  void selectVisibleRow(int index);
  [[nodiscard]] ViewMode viewMode() const { return viewMode_; }
  [[nodiscard]] int selectedIndex() const { return selectedIndex_; }
  [[nodiscard]] QList<int> visibleIndices() const;
  [[nodiscard]] bool hasFilterField() const;
  [[nodiscard]] int tabCount() const { return static_cast<int>(tabs_.size()); }
  // The answer once the dialog finished; none when it closed without a decision.
  [[nodiscard]] std::optional<bool> decision() const { return decision_; }

  // The approve and reject buttons: each asks for a confirmation first.
  void requestApprove();
  void requestReject();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setupHeader(QVBoxLayout* column);
  void setupTabs(QVBoxLayout* column);
  void setupContent(QVBoxLayout* column);
  void setupActions(QVBoxLayout* column);
  void showFileRows();
  void showDiffPanel();
  // The file list beside or above the diff panel, for the content area's size now.
  void applyContentLayout(QSize area);
  void applyActionsLayout(int barWidth);
  void updateTabs();
  void finishWith(bool decision);

  FileChangeset changeset_;
  int selectedIndex_ = 0;
  ViewMode viewMode_ = ViewMode::unified;
  QString filterText_;
  std::optional<bool> decision_;
  QList<QPushButton*> tabs_;
  QWidget* contentArea_ = nullptr;
  QBoxLayout* split_ = nullptr;
  QWidget* listPane_ = nullptr;
  QWidget* splitDivider_ = nullptr;
  QLineEdit* filter_ = nullptr;
  FileReviewList* files_ = nullptr;
  QWidget* diffPanel_ = nullptr;
  QPointer<QWidget> diffView_;  // the one view of the file shown, in diffPanel_
  // What the diff panel shows: the change's index (-1 for nothing) and the mode it was built for.
  int shownChange_ = -1;
  bool shownSideBySide_ = false;
  QWidget* gitLogHolder_ = nullptr;
  QPointer<QWidget> gitLogView_;  // only while its tab is shown
  QWidget* actionBar_ = nullptr;
  QBoxLayout* actions_ = nullptr;
  bool confirming_ = false;
};

}  // namespace features::agent::conversation
