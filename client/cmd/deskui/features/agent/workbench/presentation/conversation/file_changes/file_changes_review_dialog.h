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

class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace features::agent::conversation {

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

 private:
  void setupHeader(QVBoxLayout* column);
  void setupTabs(QVBoxLayout* column);
  void setupContent(QVBoxLayout* column);
  void setupActions(QVBoxLayout* column);
  void rebuildFileList();
  void rebuildDiffPanel();
  void updateTabs();
  void finishWith(bool decision);

  FileChangeset changeset_;
  int selectedIndex_ = 0;
  ViewMode viewMode_ = ViewMode::unified;
  QString filterText_;
  std::optional<bool> decision_;
  QList<QPushButton*> tabs_;
  QWidget* contentArea_ = nullptr;
  QWidget* listPane_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QListWidget* files_ = nullptr;
  QWidget* diffPanel_ = nullptr;
  QWidget* diffHolder_ = nullptr;
  QWidget* gitLogHolder_ = nullptr;
  bool confirming_ = false;
};

}  // namespace features::agent::conversation
