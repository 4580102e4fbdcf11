#pragma once

// The run status of a plugin as a coloured dot and as a rounded badge, the banner in which the
// market tabs show a failed operation, and the relay that turns operation results into app-wide
// feedback.

#include "core/state/state.h"
#include "features/plugins/domain/plugin_models.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace features::plugin_manager {

class PluginStatusIndicator final : public QWidget {
  Q_OBJECT

 public:
  explicit PluginStatusIndicator(PluginRunStatus status, QWidget* parent = nullptr);
  void setStatus(PluginRunStatus status);
  [[nodiscard]] PluginRunStatus status() const { return status_; }
  [[nodiscard]] QSize sizeHint() const override { return {12, 12}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PluginRunStatus status_;
};

class PluginStatusBadge final : public QWidget {
  Q_OBJECT

 public:
  explicit PluginStatusBadge(PluginRunStatus status, QWidget* parent = nullptr);
  void setStatus(PluginRunStatus status);
  [[nodiscard]] PluginRunStatus status() const { return status_; }
  [[nodiscard]] QString text() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyTexts();
  void applyColors();

  PluginRunStatus status_;
  PluginStatusIndicator* dot_ = nullptr;
  QLabel* label_ = nullptr;
};

class PluginOperationErrorBanner final : public QWidget {
  Q_OBJECT

 public:
  PluginOperationErrorBanner(const QString& message, bool canRetry, std::function<void()> onRetry,
                             std::function<void()> onDismiss, QWidget* parent = nullptr);
  [[nodiscard]] QPushButton* retryButton() const { return retry_; }
  [[nodiscard]] QToolButton* dismissButton() const { return dismiss_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPushButton* retry_ = nullptr;
  QToolButton* dismiss_ = nullptr;
};

// Posts every new success message (then clears it) and every new error of the operation state.
[[nodiscard]] core::state::ProviderSubscription relayPluginOperationFeedback(core::state::ProviderContainer& container);

// Starts an operation from a screen without awaiting it there: a failure raised before the
// operation began (not connected, unknown plugin) becomes an error message.
void launchPluginOperation(core::state::ProviderContainer* container, QCoro::Task<bool> operation);

}  // namespace features::plugin_manager
