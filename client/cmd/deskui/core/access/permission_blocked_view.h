#pragma once

// Stands in for a page's body while the page cannot be used at all: explains why and offers
// to reload.

#include "core/access/access_block.h"
#include "core/i18n/i18n_service.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

namespace core::access {

class PermissionBlockedView final : public QWidget {
 public:
  using Retry = std::function<QCoro::Task<void>()>;
  using FailureHandler = std::function<void(std::exception_ptr)>;

  static constexpr int kCompactMaxWidth = 560;
  static constexpr int kMaxWidth = 760;
  static constexpr int kIndicatorSize = 18;

  PermissionBlockedView(AccessBlock block, Retry retry, QWidget* parent = nullptr);

  [[nodiscard]] const AccessBlock& block() const { return block_; }
  // Shows another block in place: the retry button keeps its focus and a retry in flight goes on.
  void setBlock(AccessBlock block);
  [[nodiscard]] bool isBusy() const { return busy_; }
  [[nodiscard]] QPushButton* retryButton() const { return button_; }

  // Where a failed retry goes; the view itself never swallows one. Without a handler it is logged.
  void setFailureHandler(FailureHandler handler) { onFailure_ = std::move(handler); }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyTexts(const std::optional<core::i18n::I18nService>& table);
  void applyWidth();
  void setBusy(bool busy);
  void startRetry();
  static QCoro::Task<void> runRetry(PermissionBlockedView* view, Retry retry);

  void applyIcon();

  AccessBlock block_;
  std::optional<core::i18n::I18nService> table_;
  Retry retry_;
  FailureHandler onFailure_;
  bool busy_ = false;
  QScrollArea* scroll_;
  QWidget* column_;
  QLabel* icon_;
  QLabel* title_;
  QLabel* message_;
  QPushButton* button_;
  QProgressBar* indicator_;
};

}  // namespace core::access
