#pragma once

#include "core/access/access_block.h"
#include "core/state/consumer.h"
#include "core/state/state.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/workbench/presentation/chat_page/chat_page_layout.h"
#include "features/agent/workbench/presentation/chat_page_parts.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_openers.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QStackedLayout;
class QVBoxLayout;

namespace core::widgets {
class FeatureGuideCard;
}

namespace features::agent {

class ChatInput;
namespace conversation {
class ChatMessageList;
}

// Asks for a folder; none when the user cancels.
using ChatDirectoryPicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, QString title)>;
// Opens a route by its name.
using ChatRouteOpener = std::function<void(QWidget* context, const QString& routeName)>;
// Lets the user pick one of the projects; none when cancelled.
using ChatWorkspaceChooser = std::function<QCoro::Task<std::optional<ChatProject>>(QWidget* context, QList<ChatProject>)>;

// The workspace dialog of a new task: one row per project, in list order.
QCoro::Task<std::optional<ChatProject>> chooseChatWorkspace(QWidget* context, QList<ChatProject> projects);

// The run dialogs as the hooks of the run workspace panels that the page places.
[[nodiscard]] RunWorkspaceOpeners runWorkspaceDialogOpeners();

// The AI workbench: the task sidebar (docked or in a drawer), the toolbar, the conversation with
// the composer, and one side panel (the session's files or the run workspace). It starts with the
// prompt it was opened with, if any; its key is the router's page key, so each opening of "/llm"
// is a page of its own. The toolbar, breadcrumb, sidebar and files panel come from the parts it
// was made with; without any, the plain defaults.
class LLMChatPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit LLMChatPage(std::optional<QString> prompt = std::nullopt, QString pageKey = {}, QWidget* parent = nullptr);
  LLMChatPage(ChatPageParts parts, std::optional<QString> prompt, QString pageKey, QWidget* parent = nullptr);
  ~LLMChatPage() override;

  [[nodiscard]] const std::optional<QString>& prompt() const { return prompt_; }
  [[nodiscard]] const QString& pageKey() const { return pageKey_; }

  // Seams for tests; the defaults are the system's folder dialog, the router and the dialog.
  void setDirectoryPicker(ChatDirectoryPicker picker) { picker_ = std::move(picker); }
  void setRouteOpener(ChatRouteOpener opener) { openRoute_ = std::move(opener); }
  void setWorkspaceChooser(ChatWorkspaceChooser chooser) { chooseWorkspace_ = std::move(chooser); }

  [[nodiscard]] const ChatPageLayout& layoutDecision() const { return layout_; }
  [[nodiscard]] bool isBlocked() const { return blocked_ != nullptr; }
  [[nodiscard]] bool isDrawerOpen() const;
  [[nodiscard]] ChatInput* composer() const { return composer_; }
  [[nodiscard]] QWidget* sidebarTrigger() const { return trigger_; }
  [[nodiscard]] QDialog* runWorkspaceSheet() const { return sheet_; }

  void toggleSidebar();
  void openDrawer();
  void closeDrawer();
  QCoro::Task<> createProject();
  QCoro::Task<> createTask();
  void openRunWorkspaceSheet();

 protected:
  void updateView() override;
  void attachedToScope() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyLayout();
  void placeSidebar();
  void placeRunWorkspaceSheet();
  void showToolbar();
  void showBreadcrumb(const std::optional<ChatProject>& project);
  void placeSidePanel();
  void showGuide();
  void showBlocked(const std::optional<core::access::AccessBlock>& block);
  void runFirstFrameLoads();
  QCoro::Task<> recoverAfterReconnect();

  ChatPageParts parts_;  // each part filled in, with its default where it was given none
  std::optional<QString> prompt_;
  QString pageKey_;
  ChatDirectoryPicker picker_;
  ChatRouteOpener openRoute_;
  ChatWorkspaceChooser chooseWorkspace_;

  bool taskSidebarVisible_ = true;
  bool guideDismissed_ = false;
  ChatWorkspaceSignals workspace_;
  bool filesVisible_ = false;
  ChatPageLayout layout_;
  bool layoutKnown_ = false;
  std::optional<ChatProject> project_;
  QString blockKey_;

  QStackedLayout* stack_ = nullptr;
  QWidget* main_ = nullptr;
  QWidget* blocked_ = nullptr;
  QHBoxLayout* row_ = nullptr;
  QWidget* dock_ = nullptr;
  QWidget* dockDivider_ = nullptr;
  QWidget* sidebar_ = nullptr;
  QWidget* columnArea_ = nullptr;
  QVBoxLayout* columnAreaLayout_ = nullptr;
  QWidget* column_ = nullptr;
  QVBoxLayout* columnLayout_ = nullptr;
  QWidget* toolbarSlot_ = nullptr;
  QWidget* toolbar_ = nullptr;
  QWidget* breadcrumbSlot_ = nullptr;
  QWidget* breadcrumb_ = nullptr;
  QWidget* guideSlot_ = nullptr;
  QString breadcrumbKey_;
  core::widgets::FeatureGuideCard* guide_ = nullptr;
  conversation::ChatMessageList* timeline_ = nullptr;
  ChatInput* composer_ = nullptr;
  QWidget* split_ = nullptr;
  QWidget* sidePanel_ = nullptr;
  ChatSidePanel sidePanelKind_ = ChatSidePanel::none;
  bool sidePanelBeside_ = false;
  QString toolbarKey_;
  QWidget* drawer_ = nullptr;
  QWidget* drawerPanel_ = nullptr;
  QPointer<QWidget> trigger_;
  QPointer<QDialog> sheet_;
  // Connected to a node agent that said whose account it holds, as last heard.
  bool accountConnected_ = false;
};

}  // namespace features::agent
