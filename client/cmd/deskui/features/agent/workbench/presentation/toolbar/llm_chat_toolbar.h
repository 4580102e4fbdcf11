#pragma once

// The one-line bar above the conversation: the sidebar toggle, the session title with the agent
// badge and the workspace git line, the save-result action, the provider choice, read-aloud, the
// session files button and the overflow menu of thread and project actions.

#include "core/state/consumer.h"
#include "features/agent/domain/capabilities/remote_control.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/workbench/presentation/toolbar/chat_toolbar_rules.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QString>

#include <functional>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace core::widgets {
class ProgressRing;
}

namespace features::agent {

class ChatProjectFilesButton;
class SystemTTSButton;
class WorkspaceSettingsButton;

// The colour a toolbar colour role stands for in the widget's theme.
[[nodiscard]] QColor toolbarColor(const QWidget* context, ToolbarColor color);

// Pages and dialogs the menu opens that live elsewhere; an unset one leaves its entry inert.
struct ToolbarMenuOpeners final {
  std::function<QCoro::Task<>(QWidget*, ChatProject)> checkpoints;
  std::function<QCoro::Task<>(QWidget*, ChatProject)> collaboration;
  std::function<QCoro::Task<>(QWidget*, ChatProject)> threadLifecycle;
  std::function<QCoro::Task<>(QWidget*, ChatProject)> projectInbox;
  std::function<QCoro::Task<>(QWidget*, QString projectId)> memoryHistory;
  std::function<QCoro::Task<>(QWidget*, RemotePairingScope)> remoteControl;
};

// The overflow menu. Every entry's value goes to dispatch.
class LLMToolbarMenu final : public QWidget {
  Q_OBJECT

 public:
  explicit LLMToolbarMenu(QWidget* parent = nullptr);

  void setOpeners(ToolbarMenuOpeners openers) { openers_ = std::move(openers); }
  [[nodiscard]] QToolButton* button() const { return button_; }
  [[nodiscard]] QMenu* menu() const { return menu_; }
  // The entries' values in menu order.
  [[nodiscard]] static QStringList entryValues();

  QCoro::Task<> dispatch(QString value);
  QCoro::Task<> configureThreadPermissionProfile();
  QCoro::Task<> configureThreadToolApproval();
  QCoro::Task<> configureThreadMemory();
  QCoro::Task<> compactHistory();
  QCoro::Task<> clearMessages();

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void retranslate();
  [[nodiscard]] std::optional<ChatProject> projectWithThread();
  QCoro::Task<std::optional<ToolbarThread>> currentThread(ChatProject project);
  void feedback(bool success, const QString& key);
  // A menu entry's change to the current thread: it answers the text key to report on success, or
  // nothing when the user chose to change nothing.
  using ThreadChange = std::function<QCoro::Task<std::optional<QString>>(ToolbarThread, ChatToolbarServices)>;
  // Runs change on the current thread (if there is one); a failure anywhere is reported as failedKey.
  QCoro::Task<> changeCurrentThread(QString failedKey, ThreadChange change);

  QToolButton* button_;
  QMenu* menu_;
  ToolbarMenuOpeners openers_;
};

class LLMChatToolbar final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit LLMChatToolbar(QWidget* parent = nullptr);

  void setSidebarShown(bool shown);
  void setToggleSidebar(std::function<void()> toggle) { toggleSidebar_ = std::move(toggle); }
  // None hides the run workspace button (the panel fits beside the conversation).
  void setOpenRunWorkspace(std::function<void()> open);
  void setOpenSettingsRoute(std::function<void()> open) { openSettingsRoute_ = std::move(open); }
  void setMenuOpeners(ToolbarMenuOpeners openers);

  [[nodiscard]] bool isCompact() const { return compact_; }
  [[nodiscard]] LLMToolbarMenu* toolbarMenu() const { return menu_; }
  [[nodiscard]] QComboBox* providerSelector() const { return providerCombo_; }
  [[nodiscard]] QPushButton* noProviderButton() const { return noProvider_; }
  [[nodiscard]] QToolButton* saveButton() const { return save_; }
  [[nodiscard]] QLabel* titleLabel() const { return title_; }
  [[nodiscard]] QLabel* gitLabel() const { return gitText_; }
  [[nodiscard]] QLabel* agentBadge() const { return badge_; }
  [[nodiscard]] QScrollArea* actionsViewport() const { return actions_; }

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void applyLayout();
  void updateTitle();
  void updateProviders();
  void chooseProvider(int index);

  bool compact_ = false;
  bool sidebarShown_ = false;
  std::function<void()> toggleSidebar_;
  std::function<void()> openRunWorkspace_;
  std::function<void()> openSettingsRoute_;
  QToolButton* sidebar_;
  QLabel* title_;
  QLabel* badge_;
  QWidget* gitRow_;
  QLabel* gitIcon_;
  QLabel* gitText_;
  QToolButton* save_;
  QToolButton* runWorkspace_;
  QScrollArea* actions_;
  core::widgets::ProgressRing* providerRing_;
  QLabel* providerError_;
  QPushButton* noProvider_;
  QComboBox* providerCombo_;
  SystemTTSButton* tts_;
  ChatProjectFilesButton* files_;
  WorkspaceSettingsButton* workspace_ = nullptr;
  LLMToolbarMenu* menu_;
  bool fillingProviders_ = false;
  QStringList providerEntries_;  // what the selector holds, to fill it again only on a change
};

}  // namespace features::agent
