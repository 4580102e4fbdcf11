#pragma once

// The AI workspace: the folder the agent's document, file and terminal tools work in, kept by
// the node agent as the user setting "llm.workspace_root" (empty: its default workspace), written
// through that setting's store (core/services/user_setting_store.h). The button shows it in its
// tooltip and opens the dialog that edits it.

#include "core/state/consumer.h"
#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QToolButton;

namespace features::agent {

inline constexpr auto kWorkspaceRootSettingKey = "llm.workspace_root";

struct WorkspaceSettingsServices final {
  // A directory path, or none; starts in initial when it is not empty.
  std::function<std::optional<QString>(QWidget* parent, QString initial)> pickDirectory;
  std::function<void(QString path)> openDirectory;
};

// The platform's folder picker and the file manager.
[[nodiscard]] WorkspaceSettingsServices processWorkspaceSettingsServices();

extern const core::state::Provider<WorkspaceSettingsServices> workspaceSettingsServicesProvider;

// Loaded once, on first use; reloaded after a save, and on the next press after a failed read.
QCoro::Task<std::optional<QString>> loadLlmWorkspaceRoot(core::state::Ref& ref);
extern const core::state::FutureProvider<std::optional<QString>> llmWorkspaceRootProvider;

class WorkspaceSettingsButton final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit WorkspaceSettingsButton(QWidget* parent = nullptr);
  [[nodiscard]] QToolButton* button() const { return button_; }

 protected:
  void updateView() override;

 private:
  QToolButton* button_ = nullptr;
};

// Edits the root; saves the trimmed text (an empty one selects the default workspace). A failed
// save keeps the dialog open with the text as typed. A root that cannot be read opens no dialog:
// the failure is posted and logged.
QCoro::Task<> showLLMWorkspaceDialog(QWidget* context);

}  // namespace features::agent
