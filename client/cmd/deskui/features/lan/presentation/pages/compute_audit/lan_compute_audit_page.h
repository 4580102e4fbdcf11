#pragma once

// The LAN compute receipt audit: a searchable, filterable list of execution records and the detail
// of one (every identifier, model and runtime, digests, and a copy of the diagnostic summary).
// Wide windows show the detail beside the list; narrow ones open it as a page of its own.

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/lan/domain/compute_models.h"

#include <memory>

class QButtonGroup;
class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace core::widgets {
class ThemedIcon;
}

namespace features::lan_sharing {

class LanPageBar;
class AuditRecordTile;

// The detail view of one record.
class LanComputeAuditDetail final : public QWidget {
  Q_OBJECT
 public:
  explicit LanComputeAuditDetail(LanComputeReceiptAuditRecord record, QWidget* parent = nullptr);
  // Puts the nineteen-line summary on the clipboard; true when the clipboard took it.
  bool copyDiagnosticSummary();

 private:
  LanComputeReceiptAuditRecord record_;
};

class LanComputeAuditPage final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit LanComputeAuditPage(QWidget* parent = nullptr);
  ~LanComputeAuditPage() override;

  [[nodiscard]] const std::optional<QString>& selectedExecutionId() const { return selected_; }

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildFilters();
  void buildList();
  void buildDetailPane();
  void showFooter(const LanComputeAuditState& state);
  void refresh();

  LanPageBar* bar_;
  QToolButton* refresh_;
  QWidget* filters_;
  QBoxLayout* filtersLayout_;
  QLineEdit* search_;
  QButtonGroup* outcome_;
  QStackedWidget* body_;
  QWidget* status_;
  QWidget* error_;
  QWidget* data_;
  QHBoxLayout* dataRow_;
  QScrollArea* list_;
  QScrollArea* detail_;
  QVBoxLayout* listColumn_ = nullptr;
  QWidget* empty_ = nullptr;
  core::widgets::ThemedIcon* emptyIcon_ = nullptr;
  QLabel* emptyText_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<AuditRecordTile>> tiles_;
  QWidget* footer_ = nullptr;
  QVBoxLayout* footerColumn_ = nullptr;
  QProgressBar* footerBusy_ = nullptr;
  QLabel* footerError_ = nullptr;
  QPushButton* footerMore_ = nullptr;
  QVBoxLayout* paneColumn_ = nullptr;
  bool paneBuilt_ = false;
  std::optional<LanComputeReceiptAuditRecord> paneRecord_;
  QString panePlaceholder_;
  QString query_;
  AuditOutcomeFilter filter_ = AuditOutcomeFilter::all;
  std::optional<QString> selected_;
  bool wide_ = false;
};

// The detail of one record as a page of its own (narrow windows), by its execution id among the
// records loaded.
class LanComputeAuditDetailPage final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit LanComputeAuditDetailPage(QString executionId, QWidget* parent = nullptr);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString executionId_;
  LanPageBar* bar_;
  QScrollArea* body_;
  QHBoxLayout* holderRow_ = nullptr;
  bool built_ = false;
  std::optional<LanComputeReceiptAuditRecord> shown_;
};

}  // namespace features::lan_sharing
