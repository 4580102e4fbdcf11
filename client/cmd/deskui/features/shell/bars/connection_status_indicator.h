#pragma once

// The link to the node agent as one of four phases: a coloured icon (compact) or a tinted pill
// with its label (extended), and a retry control while not online when an action is given.

#include "core/connection/node_agent_connection_state.h"
#include "features/shell/domain/connection_presentation.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QToolButton;

namespace core::widgets {
class ElidedText;
}

namespace features::shell {

class ConnectionStatusIndicator final : public QWidget {
  Q_OBJECT

 public:
  using RetryAction = ConnectionIndicatorModel::RetryAction;

  ConnectionStatusIndicator(bool extended, const core::connection::NodeAgentConnectionState& state,
                            RetryAction onRetry = {}, QWidget* parent = nullptr);

  void setState(const core::connection::NodeAgentConnectionState& state);
  void setExtended(bool extended);

  [[nodiscard]] const ConnectionIndicatorModel& model() const { return *model_; }
  [[nodiscard]] bool isExtended() const { return extended_; }
  // The visible label of the phase (also the tooltip of the compact icon).
  [[nodiscard]] QString label() const;
  // The retry control on show, else null.
  [[nodiscard]] QWidget* retryControl() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void refresh();
  void retry();

  bool extended_;
  std::unique_ptr<ConnectionIndicatorModel> model_;
  QLabel* icon_ = nullptr;
  core::widgets::ElidedText* text_ = nullptr;
  QToolButton* retryIcon_ = nullptr;
  QPushButton* retryText_ = nullptr;
};

}  // namespace features::shell
