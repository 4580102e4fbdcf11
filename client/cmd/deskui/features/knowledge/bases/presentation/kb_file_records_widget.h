#pragma once

// The file pool of the knowledge base page: every file record of the node agent with how many
// knowledge bases use it, searched (after a pause in typing) and filtered by reference, read
// page by page, and records deleted in two confirmation steps. Below the medium breakpoint the
// toolbar stacks its field, filter and controls; below the compact one a record puts its badge
// and size on a line of their own.

#include "core/async/clock.h"
#include "core/paging/pager.h"
#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/knowledge/bases/domain/kb_file_models.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QSet>

#include <array>
#include <exception>
#include <memory>

class QAction;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class EmptyState;
}  // namespace core::widgets

namespace features::knowledge_base {

class KBFileRecordTile;

class KBFileRecordsWidget final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit KBFileRecordsWidget(QWidget* parent = nullptr);
  ~KBFileRecordsWidget() override;

  // A new token reloads from the first page with the current filter and search.
  void setRefreshToken(int token);
  // With reset the list starts again; without, the next page is appended. A reset that reads the
  // same list again keeps the records still listed selected.
  QCoro::Task<void> load(bool reset, bool keepSelection = false);
  // Deletes the selected records for good (the two confirmations come before).
  QCoro::Task<void> deleteSelected();

  [[nodiscard]] const QList<KBFile>& records() const { return records_; }
  [[nodiscard]] const QSet<QString>& selected() const { return selected_; }
  // The search text in force: only a load changes what is listed.
  [[nodiscard]] const QString& appliedQuery() const { return query_; }
  [[nodiscard]] KBFileReferenceFilter filter() const { return filter_; }
  [[nodiscard]] int loads() const { return loads_; }
  [[nodiscard]] bool isBusy() const { return loading_ || loadingMore_ || deleting_; }
  // Field, filter and controls one above the other.
  [[nodiscard]] bool isStackedToolbar() const { return stacked_; }
  // The same filter again does nothing.
  void setFilter(KBFileReferenceFilter filter);
  void toggle(const QString& id);
  void toggleSelectAllVisible();

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildToolbar();
  void refresh();
  void refreshToolbar();
  void layoutToolbar();
  void setupList();
  void showBody();
  void refreshList();
  [[nodiscard]] QWidget* buildError();
  [[nodiscard]] bool hasNextPage() const { return cursor_.hasMore(); }
  void applySearch(const QString& text);
  void clearSearch();
  void scheduleSearch();
  void confirmDelete();

  int refreshToken_ = -1;
  bool started_ = false;
  QList<KBFile> records_;
  QSet<QString> selected_;
  QList<QString> selectionOrder_;
  core::paging::PageCursor cursor_{QStringLiteral("listKBFileRecords")};
  int totalCount_ = 0;
  QString query_;
  KBFileReferenceFilter filter_ = KBFileReferenceFilter::all;
  bool loading_ = true;
  bool loadingMore_ = false;
  bool deleting_ = false;
  std::exception_ptr error_;
  int loads_ = 0;
  int generation_ = 0;
  // What had the focus when a reset hid it.
  QPointer<QWidget> refocus_;
  bool stacked_ = false;
  // The pending search.
  core::async::Timer debounce_;

  QVBoxLayout* root_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* state_ = nullptr;
  QString stateKind_;
  QWidget* toolbar_ = nullptr;
  QBoxLayout* toolbarLayout_ = nullptr;
  QSpacerItem* toolbarGap_ = nullptr;
  QLineEdit* search_ = nullptr;
  QAction* clear_ = nullptr;
  QWidget* filters_ = nullptr;
  QScrollArea* filtersScroll_ = nullptr;
  std::array<QPushButton*, 3> filterButtons_{};
  QWidget* controls_ = nullptr;
  QScrollArea* controlsScroll_ = nullptr;
  QCheckBox* all_ = nullptr;
  QLabel* count_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QPushButton* delete_ = nullptr;
  QWidget* deleteRing_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  QScrollArea* list_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<KBFileRecordTile>> tiles_;
  QPushButton* retryLoad_ = nullptr;
  QLabel* refused_ = nullptr;
  QWidget* moreRing_ = nullptr;
  QPushButton* more_ = nullptr;
  core::widgets::EmptyState* empty_ = nullptr;
};

}  // namespace features::knowledge_base
