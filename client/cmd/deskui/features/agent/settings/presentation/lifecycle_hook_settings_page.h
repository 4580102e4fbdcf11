#pragma once

// The node agent's lifecycle hook configurations and their execution audit, with the add flow:
// the draft dialog collects a hook, the node agent previews it, the preview dialog shows the
// permission evaluation, and only a confirmed preview is saved. The page holds no data of its
// own: it follows lifecycleHookProvider, whose state outlives the page.

#include "core/state/consumer.h"
#include "features/agent/domain/capabilities/lifecycle_hooks.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class LazyTabView;
}

namespace features::agent {

// Labels and icons by wire number; numbers without a label show "common.unknown".
struct HookLabel final {
  QString key;
  QString fallback;
};
[[nodiscard]] HookLabel lifecycleHookEventLabel(int eventKind);
[[nodiscard]] HookLabel lifecycleHookStatusLabel(int status);
[[nodiscard]] QString lifecycleHookStatusIcon(int status);
[[nodiscard]] HookLabel lifecycleHookProfileLabel(GoalPermissionProfileKind kind);

// The form of the draft dialog. The failure policy can be chosen only for a before-tool-execution
// hook and reads continue otherwise. Expects at least one handler; a handler without event kinds
// leaves the event empty and the form refuses to submit.
class LifecycleHookDraftForm final : public QWidget {
 public:
  explicit LifecycleHookDraftForm(QList<LifecycleHookHandler> handlers, QWidget* parent = nullptr);

  // Validates; a blank hook id is refused with "必填". The draft when valid.
  [[nodiscard]] std::optional<LifecycleHookConfigDraft> submit();

  [[nodiscard]] QLineEdit* hookIdField() const { return hookId_; }
  [[nodiscard]] QComboBox* handlerField() const { return handler_; }
  [[nodiscard]] QComboBox* eventField() const { return event_; }
  [[nodiscard]] QComboBox* failurePolicyField() const { return policy_; }
  [[nodiscard]] bool failurePolicyShown() const;
  [[nodiscard]] QComboBox* timeoutField() const { return timeout_; }
  [[nodiscard]] QComboBox* profileField() const { return profile_; }
  [[nodiscard]] QCheckBox* enabledField() const { return enabled_; }

 private:
  QComboBox* addField(QVBoxLayout* column, const QString& label, const QString& objectName);
  void handlerChosen(int index);
  void eventChosen(int index);
  void normalizeFailurePolicy();
  [[nodiscard]] int currentEvent() const;

  QList<LifecycleHookHandler> handlers_;
  QLineEdit* hookId_ = nullptr;
  QLabel* hookIdError_ = nullptr;
  QComboBox* handler_ = nullptr;
  QComboBox* event_ = nullptr;
  QWidget* policyRow_ = nullptr;
  QComboBox* policy_ = nullptr;
  QComboBox* timeout_ = nullptr;
  QComboBox* profile_ = nullptr;
  QCheckBox* enabled_ = nullptr;
};

// The draft dialog: a draft, or nothing when cancelled or dismissed.
QCoro::Task<std::optional<LifecycleHookConfigDraft>> askLifecycleHookDraft(QWidget* context,
                                                                           QList<LifecycleHookHandler> handlers);
// The preview dialog: true saves, false cancels, nothing when dismissed. Saving is offered even
// when the current permissions would block the hook.
QCoro::Task<std::optional<bool>> askLifecycleHookPreview(QWidget* context, LifecycleHookConfigPreview preview);

class LifecycleHookSettingsPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit LifecycleHookSettingsPage(QWidget* parent = nullptr);

  [[nodiscard]] QToolButton* addButton() const { return add_; }
  [[nodiscard]] core::widgets::LazyTabView* tabs() const { return tabs_; }
  // The add flow with the handlers of this moment.
  QCoro::Task<void> createHook();

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void setupHeader(QVBoxLayout* column);
  void setupBanner(QVBoxLayout* column);
  void setupTabs(QVBoxLayout* column);

  QLabel* title_ = nullptr;
  QToolButton* add_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QWidget* bannerHolder_ = nullptr;
  QLabel* bannerText_ = nullptr;
  QPushButton* retry_ = nullptr;
  core::widgets::LazyTabView* tabs_ = nullptr;
};

}  // namespace features::agent
