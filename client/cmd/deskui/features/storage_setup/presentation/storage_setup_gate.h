#pragma once

// Covers the whole app until the node agent reports its storage directory set up and its full
// runtime ready: the first-run onboarding, a loading view on every read, the runtime-starting
// view (or its failure form), an error view with retry, or the app itself. While the node agent
// cannot be reached it says so instead (unreachable, being reconnected or restarted, or failed to
// start), and its retry runs the whole way back: supervisor, port file, reconnect. The onboarding
// is kept behind those views, so that a node agent that comes back finds it at its step with what
// was chosen.

#include "core/state/consumer.h"
#include "features/storage_setup/domain/storage_setup_models.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QVBoxLayout;

namespace features::storage_setup {

class StorageSetupRuntimeSpinner;

// Views that other parts of the program own; an empty factory shows the gate's own stand-in.
struct StorageSetupGateParts final {
  // The start-up splash's brand panel, the whole body of the loading view.
  std::function<QWidget*(QWidget* parent)> brandPanel;
  // The first-run onboarding page, opened at its welcome step.
  std::function<QWidget*(QWidget* parent)> onboarding;
};

enum class StorageSetupGateView { app, loading, onboarding, runtimeStarting, error, nodeAgent };

// What the node-agent view says.
enum class NodeAgentViewMode { unreachable, reconnecting, restarting, failed };

// A centred column of at most 560 px, padded by 24: icon, title, description, one action.
class StorageSetupMessageView : public QWidget {
  Q_OBJECT

 public:
  explicit StorageSetupMessageView(QWidget* parent = nullptr);

  [[nodiscard]] QString title() const;
  [[nodiscard]] QString description() const;
  [[nodiscard]] QPushButton* actionButton() const { return action_; }

 protected:
  void setIconWidget(QWidget* icon);
  [[nodiscard]] QWidget* iconWidget() const { return icon_; }
  void setTexts(const QString& title, const QString& description);
  void setAction(const QString& label, const QString& key, std::function<void()> onClick);

 private:
  QVBoxLayout* column_;
  QWidget* icon_ = nullptr;
  QLabel* title_;
  QLabel* description_;
  QPushButton* action_;
};

class StorageSetupLoading final : public QWidget {
  Q_OBJECT

 public:
  StorageSetupLoading(const StorageSetupGateParts& parts, core::state::ProviderContainer* texts,
                      QWidget* parent = nullptr);
};

// The full service is starting, or (phase error) failed to start; "重新检查" reads the status again.
class StorageSetupRuntimeStarting final : public StorageSetupMessageView {
  Q_OBJECT

 public:
  StorageSetupRuntimeStarting(const StorageSetupStatus& status, core::state::ProviderContainer* texts,
                              std::function<void()> onRecheck, QWidget* parent = nullptr);
  // A new status of the same kind keeps the view and its spinner; only the failure form
  // replaces the spinner (and a spinner shown again is a new one).
  void setStatus(const StorageSetupStatus& status);

  [[nodiscard]] StorageSetupRuntimeSpinner* spinner() const;
  [[nodiscard]] bool showsFailure() const { return failed_; }

 private:
  core::state::ProviderContainer* texts_;
  bool failed_ = false;
  bool built_ = false;
};

// The node agent cannot be reached, is being reconnected or restarted, or failed to start.
class StorageSetupNodeAgent final : public StorageSetupMessageView {
  Q_OBJECT

 public:
  StorageSetupNodeAgent(NodeAgentViewMode mode, core::state::ProviderContainer* texts, std::function<void()> onRetry,
                        QWidget* parent = nullptr);
  // From reconnecting to restarting the spinner goes on turning; every other change replaces the
  // icon. The retry stays enabled: pressed while work is under way, it makes the connector try at once.
  void setMode(NodeAgentViewMode mode);

  [[nodiscard]] NodeAgentViewMode mode() const { return mode_; }
  [[nodiscard]] StorageSetupRuntimeSpinner* spinner() const;

 private:
  core::state::ProviderContainer* texts_;
  NodeAgentViewMode mode_;
  bool built_ = false;
};

// The status could not be read.
class StorageSetupError final : public StorageSetupMessageView {
  Q_OBJECT

 public:
  StorageSetupError(core::state::ProviderContainer* texts, std::function<void()> onRetry, QWidget* parent = nullptr);
};

class StorageSetupGate final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit StorageSetupGate(QWidget* child, StorageSetupGateParts parts = {}, QWidget* parent = nullptr);

  [[nodiscard]] StorageSetupGateView currentView() const { return view_; }
  [[nodiscard]] QWidget* child() const { return child_; }
  // The content shown instead of the app; null while the app shows.
  [[nodiscard]] QWidget* overlayContent() const { return overlay_; }

 protected:
  void updateView() override;

 private:
  void present(StorageSetupGateView view, const StorageSetupStatus* status = nullptr,
               std::optional<NodeAgentViewMode> mode = std::nullopt);
  [[nodiscard]] QWidget* build(StorageSetupGateView view, const StorageSetupStatus* status,
                               std::optional<NodeAgentViewMode> mode);
  void retry();
  // The whole chain back to the node agent, then a fresh read of the status.
  void recover();

  StorageSetupGateParts parts_;
  QStackedLayout* stack_;
  QPointer<QWidget> child_;
  QWidget* overlayHost_;
  QWidget* overlay_ = nullptr;
  // The onboarding while another view covers it; it goes once the set-up is over.
  QPointer<QWidget> keptOnboarding_;
  StorageSetupGateView view_ = StorageSetupGateView::app;
  std::exception_ptr loggedFailure_;
};

}  // namespace features::storage_setup
