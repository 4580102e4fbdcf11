#pragma once

// The file pool of the knowledge base page: every file record of the node agent with how many
// knowledge bases use it, searched (after a pause in typing) and filtered by reference, read
// page by page as it is scrolled, and records deleted in two confirmation steps.

#include "core/state/consumer.h"
#include "features/knowledge_base/domain/kb_file_models.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace features::knowledge_base {

class KBFileRecordsWidget final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit KBFileRecordsWidget(QWidget* parent = nullptr);

  // A new token reloads from the first page with the current filter and search.
  void setRefreshToken(int token);
  // With reset the list starts again; without, the next page is appended.
  QCoro::Task<void> load(bool reset);
  QCoro::Task<void> deleteSelected();

  [[nodiscard]] const QList<KBFile>& records() const { return records_; }
  [[nodiscard]] const QSet<QString>& selected() const { return selected_; }
  [[nodiscard]] int loads() const { return loads_; }
  void setQuery(const QString& query);
  void setFilter(KBFileReferenceFilter filter);
  void toggle(const QString& id);

 protected:
  void updateView() override;

 private:
  void refresh();
  void confirmDelete();

  int refreshToken_ = -1;
  QList<KBFile> records_;
  QSet<QString> selected_;
  std::optional<QString> nextPageToken_;
  int totalCount_ = 0;
  QString query_;
  KBFileReferenceFilter filter_ = KBFileReferenceFilter::all;
  bool firstLoading_ = false;
  bool loadingMore_ = false;
  std::optional<QString> error_;
  int loads_ = 0;
  int generation_ = 0;
  QTimer debounce_;
  QLineEdit* search_ = nullptr;
  QComboBox* filterBox_ = nullptr;
  QCheckBox* all_ = nullptr;
  QLabel* count_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QPushButton* delete_ = nullptr;
  QWidget* toolbar_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QVBoxLayout* root_ = nullptr;
  QWidget* state_ = nullptr;
};

}  // namespace features::knowledge_base
