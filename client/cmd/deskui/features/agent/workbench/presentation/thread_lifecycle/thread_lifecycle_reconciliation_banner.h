#pragma once

// The changes the node agent committed whose local follow-up failed, each with a retry of the
// local half. The sidebar shows every project's; the lifecycle dialog only its project's. The
// banner takes no space while it has nothing to show.

#include "core/state/consumer.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::agent {

struct ThreadLifecyclePendingReconciliation;
class ThreadLifecycleReconciliationRow;

class ThreadLifecycleReconciliationBanner final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  ThreadLifecycleReconciliationBanner(QString scope, std::optional<QString> projectId, QWidget* parent = nullptr);
  ~ThreadLifecycleReconciliationBanner() override;
  [[nodiscard]] bool isRetrying(const QString& identity) const { return inFlight_.contains(identity); }
  [[nodiscard]] bool isEmpty() const { return empty_; }

 protected:
  void updateView() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<> retry(ThreadLifecyclePendingReconciliation record);
  void collapse(bool empty);

  QString scope_;
  std::optional<QString> projectId_;
  QSet<QString> inFlight_;
  bool empty_ = true;
  QVBoxLayout* rows_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<ThreadLifecycleReconciliationRow>> rowList_;
};

}  // namespace features::agent
