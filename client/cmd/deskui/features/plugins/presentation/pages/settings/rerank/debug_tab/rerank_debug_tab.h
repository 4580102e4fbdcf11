#pragma once

// The Debug tab of the rerank page: a query, candidate documents (one per line), the model's
// instruction, maximum length and top-K, and the scored documents of one run, highest first.

#include <QCoro/QCoroTask>
#include <QList>
#include <memory>
#include <optional>

#include "core/async/lifetime.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/plugins/presentation/pages/settings/rerank/debug_tab/rerank_debug_models.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QLabel;
class QVBoxLayout;

namespace features::plugin_manager {

class PluginCard;
class PluginErrorCard;
class RerankResultTile;

class RerankDebugTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit RerankDebugTab(QWidget* parent = nullptr);

  QCoro::Task<void> performRerank();
  [[nodiscard]] bool isBusy() const { return busy_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  [[nodiscard]] const QList<RerankResultItem>& results() const { return results_; }
  [[nodiscard]] QPlainTextEdit* queryField() const { return query_; }
  [[nodiscard]] QPlainTextEdit* documentsField() const { return documents_; }
  [[nodiscard]] QLineEdit* topKField() const { return topK_; }
  [[nodiscard]] QLineEdit* maxLengthField() const { return maxLength_; }

 protected:
  void updateView() override;

 private:
  void renderOutcome();

  bool busy_ = false;
  std::optional<QString> error_;
  QList<RerankResultItem> results_;
  qint64 processingTimeMs_ = 0;
  QString modelId_;
  std::optional<core::i18n::I18nService> table_;
  PluginCard* queryCard_ = nullptr;
  PluginCard* configCard_ = nullptr;
  QLabel* documentsTitle_ = nullptr;
  QLabel* documentsHelper_ = nullptr;
  QLabel* instructionLabel_ = nullptr;
  QLabel* maxLengthLabel_ = nullptr;
  QLabel* topKHelper_ = nullptr;
  QPlainTextEdit* query_ = nullptr;
  QPlainTextEdit* documents_ = nullptr;
  QPlainTextEdit* instruction_ = nullptr;
  QLineEdit* maxLength_ = nullptr;
  QLineEdit* topK_ = nullptr;
  QPushButton* run_ = nullptr;
  PluginCard* busyCard_ = nullptr;
  PluginErrorCard* errorCard_ = nullptr;
  PluginCard* resultsCard_ = nullptr;
  QLabel* timing_ = nullptr;
  QLabel* model_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<RerankResultTile>> tiles_;
  core::async::Lifetime lifetime_;
};

}  // namespace features::plugin_manager
