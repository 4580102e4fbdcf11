/*
 * Builds the AI chat page: task sidebar, toolbar, breadcrumb, guide card, message list and
 * composer, with an optional panel next to the conversation. updateView stores the provider values
 * and calls applyLayout; resizes, the docked sidebar toggle and the guide's dismissal lead there
 * too. applyLayout makes one layout decision, and the show and place methods bring the widgets in
 * line with it. The sidebar and the conversation column move between parents instead of being
 * rebuilt, so they keep their state. Commands run as coroutines and test a QPointer before they
 * touch the page again after a wait.
 */
#include "features/agent/workbench/presentation/llm_chat_page.h"

#include "core/widgets/file_pick.h"

#include "core/access/permission_blocked_view.h"
#include "core/async/frame.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/log/log.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/feature_guide_card.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/dialog_session.h"
#include "features/agent/domain/capabilities/mcp_state.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/agent/domain/capabilities/skill_state.h"
#include "features/agent/domain/session/chat_environment.h"
#include "features/agent/domain/session/execution_route_state.h"
#include "features/agent/domain/session/llm_chat_controller.h"
#include "features/agent/domain/session/message_snapshot.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/domain/session/thread_branch_controller.h"
#include "features/agent/domain/session/thread_query_providers.h"
#include "features/agent/workbench/presentation/chat_page_parts.h"
#include "features/agent/workbench/presentation/composer/chat_input.h"
#include "features/agent/workbench/presentation/conversation/timeline/chat_message_list.h"
#include "features/agent/workbench/presentation/run_workspace/goal_composer_control.h"
#include "features/agent/workbench/presentation/run_workspace/plan_revision_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/run_guidance_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_panel.h"

#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace {

using core::i18n::tr;

core::log::TaggedLogger& recoveryLog() {
  static core::log::TaggedLogger log(QStringLiteral("LLM-Recovery"));
  return log;
}

core::log::TaggedLogger& pageLog() {
  static core::log::TaggedLogger log(QStringLiteral("LLMChatPage"));
  return log;
}

// Fire and forget: a failure of a command is logged, never thrown into the event loop.
void startDetached(QCoro::Task<> task) {
  // The task is a parameter, so it is moved into the coroutine's frame and lives through the wait.
  // A capture would die with the lambda at the end of startDetached.
  const auto run = [](QCoro::Task<> t) -> QCoro::Task<> {
    try {
      co_await std::move(t);
    } catch (const std::exception& e) {
      pageLog().w(QStringLiteral("chat page task failed: ") + QString::fromUtf8(e.what()), core::log::LogError::of(e));
    } catch (...) {
      pageLog().w(QStringLiteral("chat page task failed"));
    }
  };
  (void)run(std::move(task));
}

// Walks up the parents to the nearest navigation shell. Outside of one the result is null, and the
// default openRoute_ then does nothing.
core::router::Router* routerOf(const QWidget* context) {
  for (const QWidget* at = context; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) return shell->router();
  }
  return nullptr;
}

ChatDirectoryPicker systemDirectoryPicker() {
  return [](QWidget* parent, QString title) -> QCoro::Task<std::optional<QString>> {
    const QString path = core::widgets::pickExistingFolder(parent, title);
    // An empty path means that no folder was chosen; callers see it as no value.
    if (path.isEmpty()) co_return std::nullopt;
    co_return path;
  };
}

// A toolbar or breadcrumb of the opener's keeps the opener's update hook, even an empty one: a
// default hook would not know the opener's widget.
ChatPageParts withDefaults(ChatPageParts parts) {
  auto defaults = ChatPageParts::defaults();
  if (!parts.toolbar) {
    parts.toolbar = std::move(defaults.toolbar);
    parts.updateToolbar = std::move(defaults.updateToolbar);
  }
  if (!parts.breadcrumb) {
    parts.breadcrumb = std::move(defaults.breadcrumb);
    parts.updateBreadcrumb = std::move(defaults.updateBreadcrumb);
  }
  // Missing parts are filled in one by one, so an opener can replace a single part and keep the
  // defaults for the rest.
  if (!parts.taskSidebar) parts.taskSidebar = std::move(defaults.taskSidebar);
  if (!parts.filesPanel) parts.filesPanel = std::move(defaults.filesPanel);
  return parts;
}

// setParent hides the widget it moves, so callers have to show it again. A widget already in place
// is left alone and keeps its visibility and focus; null is passed through.
QWidget* takeOut(QWidget* widget, QWidget* newParent) {
  if (widget && widget->parentWidget() != newParent) widget->setParent(newParent);
  return widget;
}

// The drawer's scrim: dims the page and closes the drawer on a click beside it.
class DrawerScrim final : public QWidget {
 public:
  explicit DrawerScrim(QWidget* parent) : QWidget(parent) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Black at 82 of 255, about a third opaque, so the page stays readable behind the drawer.
    p.fillRect(rect(), QColor(0, 0, 0, 82));
  }
};

// A surface in the theme's colour; the drawer and the sheet are drawn over the page.
class Surface final : public QWidget {
 public:
  // With edge set a divider line is drawn down the right side. The drawer panel uses it against
  // the page; the sheet goes without.
  explicit Surface(QWidget* parent, bool edge = false) : QWidget(parent), edge_(edge) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // The colour is looked up at each paint and not stored, so a repaint after a theme change uses
    // the new one.
    p.fillRect(rect(), core::theme::toQColor(core::theme::ThemeContextX::scheme(this).surface));
    if (!edge_) return;
    p.setPen(core::theme::toQColor(core::theme::ThemeContextX::semantic(this).divider));
    p.drawLine(rect().topRight(), rect().bottomRight());
  }

 private:
  bool edge_ = false;
};

class DragHandle final : public QWidget {
 public:
  explicit DragHandle(QWidget* parent) : QWidget(parent) { setFixedHeight(20); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(core::theme::toQColor(core::theme::ThemeContextX::scheme(this).onSurfaceVariant));
    p.setOpacity(0.4);
    // In a 400 wide strip the bar runs from x = 184 to 216; from y = 8 to 12 it sits in the middle
    // of the 20 high handle.
    p.drawRoundedRect(QRectF(width() / 2.0 - 16, 8, 32, 4), 2, 2);
  }
};

QFrame* verticalLine(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setProperty("surface", "divider");
  line->setFixedWidth(1);
  return line;
}

}  // namespace

// Shows the projects as rows in a dialog and waits for the choice. The result is empty after
// cancel or dismissal, and also when the context widget was destroyed meanwhile. The list is taken
// by value because it is read again after the wait, when the caller's own list may be gone.
QCoro::Task<std::optional<ChatProject>> chooseChatWorkspace(QWidget* context, QList<ChatProject> projects) {
  QPointer<QWidget> self(context);
  auto* title = new QLabel(core::i18n::tr(context, QStringLiteral("llm.sidebar.choose_workspace"), QStringLiteral("选择工作区")));
  core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xxs);
  auto* cancel = new QPushButton(core::i18n::tr(context, QStringLiteral("common.cancel"), QStringLiteral("取消")));
  cancel->setObjectName(QStringLiteral("llm_new_task_workspace_cancel"));
  auto* dialog = new core::widgets::ResponsiveDialog(
      context, core::widgets::ResponsiveDialog::Options{.title = title,
                                                       .content = content,
                                                       .actions = {cancel},
                                                       .semanticLabel = title->text(),
                                                       .scrollable = true,
                                                       .barrierDismissible = true});
  dialog->setObjectName(QStringLiteral("llm_new_task_workspace_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The result code carries the row. Codes start at 100 to stay clear of QDialog's own 0
  // (rejected) and 1 (accepted): the third row closes with 102 and gives index 2, while cancel
  // gives 0 - 100 = -100, which is out of range.
  constexpr int kFirstRow = 100;
  const auto& scheme = core::theme::ThemeContextX::scheme(context);
  const QIcon folder = core::theme::MaterialIcons::icon(QStringLiteral("folder"), core::theme::toQColor(scheme.primary), 20);
  for (int i = 0; i < projects.size(); ++i) {
    const QString label = chatWorkspaceRowLabel(projects.at(i));
    auto* row = new QPushButton(content);
    row->setObjectName(QStringLiteral("llm_new_task_workspace_") + core::debug::MCPDebugKeys::slug(projects.at(i).id));
    row->setIcon(folder);
    row->setFlat(true);
    row->setMinimumHeight(48);
    row->setCursor(Qt::PointingHandCursor);
    row->setAccessibleName(label);
    core::widgets::setPlainToolTip(row, label);
    row->setStyleSheet(QStringLiteral("text-align:left;padding:0 12px;"));
    // Room for the text beside icon and padding: a content width of 400 leaves 336, and below 144
    // the floor of 80 applies. The full label stays available in the tooltip and the accessible
    // name.
    const int room = std::max(80, dialog->contentWidth() - 64);
    // Elided first and escaped after, so the width is measured on the text as shown and an
    // ampersand in a name does not become a shortcut.
    row->setText(core::widgets::escapeMnemonics(row->fontMetrics().elidedText(label, Qt::ElideRight, room)));
    // The index is captured by value, as i has moved on by the time of a click. With the dialog as
    // context the connection ends with it.
    QObject::connect(row, &QPushButton::clicked, dialog, [dialog, i] { dialog->done(kFirstRow + i); });
    column->addWidget(row);
  }
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  dialog->open();
  const int code = co_await core::widgets::dialogFinished(dialog);
  if (!self) co_return std::nullopt;
  const int index = code - kFirstRow;
  // Covers each way of closing the dialog other than by a row.
  if (index < 0 || index >= projects.size()) co_return std::nullopt;
  co_return projects.at(index);
}

// Plain callbacks around the dialog coroutines, used by both the side panel and the sheet. The
// tasks are started detached, so a failing dialog ends up in the log.
RunWorkspaceOpeners runWorkspaceDialogOpeners() {
  RunWorkspaceOpeners openers;
  openers.openRunGuidance = [](QWidget* context, const QString& runId) {
    startDetached(showRunGuidanceDialog(context, runId));
  };
  openers.openPlanRevision = [](QWidget* context, const QString& runId) {
    startDetached(showRunPlanRevisionDialog(context, runId));
  };
  openers.openGoalEditor = [](QWidget* context, const QString& goalId) {
    // An empty id asks for a new goal; any other id is edited.
    if (goalId.isEmpty()) {
      startDetached(showCreateGoalFlow(context));
      return;
    }
    auto* container = core::state::findScope(context);
    if (!container) return;
    // Editing starts from the goals held by the provider at this moment. Without a value there, or
    // with an id that is not in the list, nothing opens.
    const auto goals = container->read(currentProjectGoalsProvider).valueOrNone();
    if (!goals) return;
    for (const GoalRuntime& goal : *goals) {
      if (goal.goalId == goalId) {
        startDetached(showEditGoalFlow(context, goal));
        return;
      }
    }
  };
  return openers;
}

// Empty parts are completed by withDefaults, so this form gets the standard toolbar, breadcrumb,
// sidebar and files panel.
LLMChatPage::LLMChatPage(std::optional<QString> prompt, QString pageKey, QWidget* parent)
    : LLMChatPage(ChatPageParts{}, std::move(prompt), std::move(pageKey), parent) {}

// Creates the widgets that exist for the page's whole life. Toolbar, breadcrumb, guide, sidebar
// and side panel depend on the layout decision and are made later by the show and place methods.
LLMChatPage::LLMChatPage(ChatPageParts parts, std::optional<QString> prompt, QString pageKey, QWidget* parent)
    : ConsumerWidget(parent),
      parts_(withDefaults(std::move(parts))),
      prompt_(std::move(prompt)),
      pageKey_(std::move(pageKey)),
      picker_(systemDirectoryPicker()),
      openRoute_([](QWidget* context, const QString& name) {
        if (auto* router = routerOf(context)) router->goNamed(name);
      }),
      chooseWorkspace_(chooseChatWorkspace) {
  setObjectName(QStringLiteral("llm_chat_page"));

  stack_ = new QStackedLayout(this);
  main_ = new QWidget(this);
  stack_->addWidget(main_);
  row_ = new QHBoxLayout(main_);
  row_->setContentsMargins(Insets::none);
  row_->setSpacing(Spacing::none);
  // The dock is an empty holder for the sidebar. It stays hidden until placeSidebar moves the
  // sidebar in, so it takes no width before that.
  dock_ = new QWidget(main_);
  dock_->setObjectName(QStringLiteral("llm_sidebar_dock"));
  auto* dockLayout = new QVBoxLayout(dock_);
  dockLayout->setContentsMargins(Insets::none);
  row_->addWidget(dock_);
  dockDivider_ = verticalLine(main_);
  row_->addWidget(dockDivider_);
  columnArea_ = new QWidget(main_);
  columnAreaLayout_ = new QVBoxLayout(columnArea_);
  columnAreaLayout_->setContentsMargins(Insets::none);
  row_->addWidget(columnArea_, 1);
  dock_->hide();
  dockDivider_->hide();

  column_ = new QWidget(columnArea_);
  column_->setObjectName(QStringLiteral("llm_conversation_column"));
  columnLayout_ = new QVBoxLayout(column_);
  columnLayout_->setContentsMargins(Insets::none);
  columnLayout_->setSpacing(Spacing::none);
  // The slots fix the order in the column. Their contents can then be replaced or hidden without
  // working out a position among the neighbours.
  toolbarSlot_ = new QWidget(column_);
  (new QVBoxLayout(toolbarSlot_))->setContentsMargins(Insets::none);
  breadcrumbSlot_ = new QWidget(column_);
  (new QVBoxLayout(breadcrumbSlot_))->setContentsMargins(Insets::none);
  breadcrumbSlot_->hide();
  guideSlot_ = new QWidget(column_);
  (new QVBoxLayout(guideSlot_))->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::md));
  guideSlot_->hide();
  timeline_ = new conversation::ChatMessageList(column_);
  composer_ = new ChatInput(prompt_, column_);
  columnLayout_->addWidget(toolbarSlot_);
  columnLayout_->addWidget(breadcrumbSlot_);
  columnLayout_->addWidget(guideSlot_);
  // The stretch gives the message list the height that the bars and the composer leave over.
  columnLayout_->addWidget(timeline_, 1);
  columnLayout_->addWidget(composer_);
  columnAreaLayout_->addWidget(column_);

  // The drawer is a child of the page but not in stack_, so it can cover the page. No layout sizes
  // it: resizeEvent and openDrawer set its geometry.
  drawer_ = new DrawerScrim(this);
  drawer_->setObjectName(QStringLiteral("llm_sidebar_drawer"));
  drawer_->hide();
  // The filter sees clicks beside the panel and the Escape key, see eventFilter.
  drawer_->installEventFilter(this);
  drawerPanel_ = new Surface(drawer_, true);
  drawerPanel_->setObjectName(QStringLiteral("llm_sidebar_drawer_panel"));
  (new QVBoxLayout(drawerPanel_))->setContentsMargins(Insets::none);
}

LLMChatPage::~LLMChatPage() = default;

bool LLMChatPage::isDrawerOpen() const { return drawer_->isVisible(); }

void LLMChatPage::attachedToScope() {
  // The conversation is read again on the node agent's return, once its process said whose
  // account it holds: not on the bare connection, which a new process answers before it says.
  accountConnected_ = read(chatNodeAgentConnectedProvider);
  listen(chatNodeAgentConnectedProvider, [this](const bool& connected) {
    // Just the step from false to true counts as a return. A page that starts out connected, or
    // hears true twice, recovers nothing. The old value has to be compared before the next line
    // overwrites it.
    const bool back = connected && !accountConnected_;
    accountConnected_ = connected;
    if (back) startDetached(recoverAfterReconnect());
  });
  // After the first frame: the provider list is read again and the capability lists load.
  QTimer::singleShot(0, this, [this] { runFirstFrameLoads(); });
}

// Runs from a timer, by which time the page may have left its scope. The three loads start
// independently, so one that fails is logged and does not hold up the others.
void LLMChatPage::runFirstFrameLoads() {
  auto* container = scope();
  if (!container) return;
  container->invalidate(llmProviderListProvider);
  startDetached(read(availableToolsProvider.notifier()).load());
  startDetached(read(availableSkillsProvider.notifier()).load());
  startDetached(read(webSearchConfigProvider.notifier()).load());
}

QCoro::Task<> LLMChatPage::recoverAfterReconnect() {
  QPointer<LLMChatPage> self(this);
  // Kept in the coroutine's frame, so the function outlives the wait even if the page does not.
  const auto recover = read(conversationRecoveryProvider);
  try {
    co_await recover();
  } catch (const std::exception& e) {
    recoveryLog().w(QStringLiteral("重连后恢复 AI 会话失败: ") + QString::fromUtf8(e.what()), core::log::LogError::of(e),
                    true);
  } catch (...) {
    recoveryLog().w(QStringLiteral("重连后恢复 AI 会话失败: unknown"), std::nullopt, true);
  }
}

// Stores the provider values as members before applyLayout reads them. resizeEvent can then lay
// out again from the same values without asking the providers.
void LLMChatPage::updateView() {
  const auto projects = watch(projectListProvider);
  std::optional<core::access::AccessBlock> block;
  // An old error that is still present while the list loads again does not block, so a retry
  // brings the page back until the new answer arrives.
  if (projects.hasError() && !projects.isLoading()) {
    block = core::access::AccessBlock::fromError(
        projects.error()->exception,
        core::i18n::tr(this, QStringLiteral("llm.workspace.feature_name"), QStringLiteral("AI 工作区")),
        watch(chatActiveSpaceProvider).spaceId);
  }
  showBlocked(block);
  project_ = currentProjectValue(watch(currentProjectProvider));
  filesVisible_ = watch(chatProjectFilesVisibleProvider);
  workspace_ = chatWorkspaceSignals(watch(currentRunIdProvider), watch(currentRunWorkspaceProvider),
                                    watch(currentProjectConceptGraphProvider), watch(currentRunCostSummaryProvider),
                                    watch(currentExecutionRouteStateProvider));
  // Until this first run resizeEvent skips applyLayout, so no layout is decided from members that
  // have not been filled yet.
  layoutKnown_ = true;
  applyLayout();
}

// Swaps the whole page for the access notice, or back when there is no block. main_ stays alive in
// the stack meanwhile, so a draft in the composer survives.
void LLMChatPage::showBlocked(const std::optional<core::access::AccessBlock>& block) {
  if (!block) {
    if (blocked_) {
      stack_->removeWidget(blocked_);
      blocked_->deleteLater();
      blocked_ = nullptr;
      blockKey_.clear();
    }
    stack_->setCurrentWidget(main_);
    return;
  }
  // Reason, space and message identify a block. updateView runs often; with an equal key the view
  // stays as it is instead of being rebuilt under the user's hands.
  const QString key = QString::number(static_cast<int>(block->reason)) + block->spaceId + block->message;
  if (blocked_ && key == blockKey_) return;
  if (blocked_) {
    stack_->removeWidget(blocked_);
    blocked_->deleteLater();
  }
  QPointer<LLMChatPage> self(this);
  blocked_ = new core::access::PermissionBlockedView(*block,
                                                     core::async::bindFrame(
                                                         [](auto self) -> QCoro::Task<void> {
                                                           // A retry discards the project list. updateView
                                                           // watches that list, so the new result decides
                                                           // whether the block stays.
                                                           if (self && self->scope())
                                                             self->scope()->invalidate(projectListProvider);
                                                           co_return;
                                                         },
                                                         self),
                                                     this);
  blocked_->setObjectName(QStringLiteral("llm_access_block"));
  blockKey_ = key;
  stack_->addWidget(blocked_);
  stack_->setCurrentWidget(blocked_);
  // The drawer lies over the stack and would cover the notice. openDrawer refuses to open while
  // the page is blocked.
  closeDrawer();
}

void LLMChatPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // Comes first because the drawer panel below takes its width from the layout decided here.
  if (layoutKnown_) applyLayout();
  drawer_->setGeometry(rect());
  drawerPanel_->setGeometry(0, 0, layout_.drawerWidth, height());
  placeRunWorkspaceSheet();
}

// The one place where the layout is decided and applied. Window and page sizes both go in, as the
// page may be narrower than its window. Calling it again with the same inputs is cheap: the
// methods below compare keys, kinds or parents before they rebuild or move anything.
void LLMChatPage::applyLayout() {
  const ChatPageLayoutInputs inputs{.windowWidth = core::layout::BreakpointContextX::windowWidth(this),
                                    .windowHeight = core::layout::BreakpointContextX::windowHeight(this),
                                    .pageWidth = static_cast<double>(width()),
                                    .taskSidebarVisible = taskSidebarVisible_,
                                    .guideDismissed = guideDismissed_,
                                    .filesPanelVisible = filesVisible_,
                                    .workspace = workspace_};
  layout_ = decideChatPageLayout(inputs);
  // Closed ahead of placeSidebar, which reads isDrawerOpen when it sets the sidebar's visibility.
  if (!layout_.hasDrawer && isDrawerOpen()) closeDrawer();
  drawerPanel_->setGeometry(0, 0, layout_.drawerWidth, height());
  placeSidebar();
  showToolbar();
  showBreadcrumb(project_);
  showGuide();
  placeSidePanel();
  // An open sheet does not outlive a layout that no longer offers it, for instance after the
  // window has grown.
  if (sheet_ && !layout_.offerRunWorkspaceSheet) sheet_->close();
}

void LLMChatPage::placeSidebar() {
  // Made once, when a layout first has room for it as dock or drawer, and from then on moved
  // between the two. It is hidden at first because its parent is the page itself, where no layout
  // places it.
  if (!sidebar_ && (layout_.sidebarDocked || layout_.hasDrawer)) {
    QPointer<LLMChatPage> self(this);
    sidebar_ = parts_.taskSidebar(
        ChatTaskSidebarInputs{.onNewTask = [self] { if (self) startDetached(self->createTask()); },
                              .onNewProject = [self] { if (self) startDetached(self->createProject()); }},
        this);
    sidebar_->hide();
  }
  if (!sidebar_) return;
  if (layout_.sidebarDocked) {
    // Moved only when it is not docked yet; going through setParent on every layout pass would
    // hide it and drop its focus.
    if (sidebar_->parentWidget() != dock_) {
      takeOut(sidebar_, dock_);
      dock_->layout()->addWidget(sidebar_);
    }
    dock_->setFixedWidth(layout_.sidebarWidth);
    sidebar_->show();
    dock_->show();
    dockDivider_->show();
  } else {
    dock_->hide();
    dockDivider_->hide();
    // A sidebar that was never docked stays where it is until openDrawer fetches it. One that
    // leaves the dock was hidden by the move, so its visibility is set again from the drawer's
    // state.
    if (sidebar_->parentWidget() == dock_) {
      dock_->layout()->removeWidget(sidebar_);
      takeOut(sidebar_, drawerPanel_);
      drawerPanel_->layout()->addWidget(sidebar_);
      sidebar_->setVisible(isDrawerOpen());
    }
  }
}

void LLMChatPage::showToolbar() {
  // The key holds what the toolbar is rebuilt or updated for. Docked, without a sheet and with
  // project id p1 and title Plan it reads 10p1, a newline, Plan. The same key again returns at
  // once.
  const QString key = QString::number(layout_.sidebarDocked) + QString::number(layout_.offerRunWorkspaceSheet) +
                      (project_ ? project_->id + QLatin1Char('\n') + project_->title : QString());
  if (toolbar_ && key == toolbarKey_) return;
  toolbarKey_ = key;
  QPointer<LLMChatPage> self(this);
  const auto& update = parts_.updateToolbar;
  ChatToolbarInputs inputs{.project = read(currentProjectProvider),
                           .controller = read(llmChatControllerProvider),
                           .sidebarDocked = layout_.sidebarDocked,
                           .onToggleSidebar = [self] { if (self) self->toggleSidebar(); },
                           .setSidebarTrigger = [self](QWidget* trigger) { if (self) self->trigger_ = trigger; }};
  // The callback stays empty in a layout without the sheet, so the toolbar can tell whether there
  // is something to open.
  if (layout_.offerRunWorkspaceSheet) {
    inputs.onOpenRunWorkspace = [self] { if (self) self->openRunWorkspaceSheet(); };
  }
  // The hook tries to bring the present toolbar up to date in place. If it is missing or returns
  // false, the toolbar is made again below.
  if (toolbar_ && update && update(toolbar_, inputs)) return;
  // Made again: the focus goes to the control of the same name in the new one.
  core::widgets::KeptPlace keep(toolbarSlot_);
  if (toolbar_) {
    toolbarSlot_->layout()->removeWidget(toolbar_);
    // deleteLater waits for the event loop, so the old toolbar is hidden now and does not show
    // beside its successor.
    toolbar_->hide();
    toolbar_->deleteLater();
  }
  toolbar_ = parts_.toolbar(inputs, toolbarSlot_);
  toolbarSlot_->layout()->addWidget(toolbar_);
}

void LLMChatPage::showBreadcrumb(const std::optional<ChatProject>& project) {
  // Id, thread, title and folder path, split by newlines so that neighbouring values cannot run
  // together into an equal key.
  const QString key = project ? project->id + QLatin1Char('\n') + project->threadId + QLatin1Char('\n') + project->title +
                                    QLatin1Char('\n') + project->workspace.path
                              : QString();
  // The key alone cannot settle the first call: without a project it is empty, just like the
  // initial key. The second test asks whether a breadcrumb exists exactly when a project does.
  if (key == breadcrumbKey_ && (breadcrumb_ != nullptr) == project.has_value()) return;
  breadcrumbKey_ = key;
  breadcrumbSlot_->setVisible(project.has_value());
  const auto& update = parts_.updateBreadcrumb;
  // As with the toolbar, an update in place comes first and spares the rebuild.
  if (project && breadcrumb_ && update && update(breadcrumb_, ChatBreadcrumbInputs{.project = *project})) return;
  core::widgets::KeptPlace keep(breadcrumbSlot_);
  if (breadcrumb_) {
    breadcrumbSlot_->layout()->removeWidget(breadcrumb_);
    breadcrumb_->hide();
    breadcrumb_->deleteLater();
    breadcrumb_ = nullptr;
  }
  // Without a project the old breadcrumb has been removed above and the hidden slot stays empty.
  if (!project) return;
  breadcrumb_ = parts_.breadcrumb(ChatBreadcrumbInputs{.project = *project}, breadcrumbSlot_);
  breadcrumbSlot_->layout()->addWidget(breadcrumb_);
}

void LLMChatPage::showGuide() {
  if (!layout_.showGuide) {
    guideSlot_->hide();
    return;
  }
  // Built the first time it is to be shown, so whether it starts expanded comes from the layout of
  // that moment. Later layouts hide or show the slot and leave the card as the user set it.
  if (!guide_) {
    QPointer<LLMChatPage> self(this);
    const auto t = [this](const char* key, const char* fallback = nullptr) {
      // Without a fallback argument an empty optional is passed on, not an empty text.
      return core::i18n::tr(this, QString::fromLatin1(key), fallback ? std::optional<QString>(QString::fromUtf8(fallback)) : std::nullopt);
    };
    core::widgets::FeatureGuideCardOptions options{
        .expandTooltip = t("common.expand", "展开"),
        .collapseTooltip = t("common.collapse", "收起"),
        .onDismiss = [self] {
          if (!self) return;
          // The flag goes into the next decision as guideDismissed, so applyLayout has to follow
          // to make the dismissal take effect.
          self->guideDismissed_ = true;
          self->applyLayout();
        },
        .dismissTooltip = t("common.close", "关闭"),
        .initiallyExpanded = layout_.guideInitiallyExpanded};
    guide_ = new core::widgets::FeatureGuideCard(
        t("llm.guide.title"), t("llm.guide.description"),
        {{t("llm.guide.project_title"), t("llm.guide.project_description")},
         {t("llm.guide.context_title"), t("llm.guide.context_description")},
         {t("llm.guide.task_title"), t("llm.guide.task_description")}},
        options, guideSlot_);
    guide_->setObjectName(QStringLiteral("llm_workspace_guide"));
    guideSlot_->layout()->addWidget(guide_);
  }
  if (guideDismissed_) return;
  guideSlot_->show();
}

// Puts the conversation column alone into its area, or into a split with the files or run
// workspace panel. The column is one widget for the page's life and is moved; split and panel are
// made new for each change.
void LLMChatPage::placeSidePanel() {
  const ChatSidePanel kind = layout_.sidePanel;
  const bool beside = layout_.sidePanelBeside;
  // The run workspace panel follows its axis by itself; the files panel is built for it.
  if (kind == sidePanelKind_ && (kind != ChatSidePanel::files || beside == sidePanelBeside_)) return;
  // The conversation moves into or out of the split: the focus (a draft being typed) and the
  // places of the scroll areas around it come back.
  core::widgets::KeptPlace keep(columnArea_);
  sidePanelKind_ = kind;
  sidePanelBeside_ = beside;
  // The column has to leave the split before the split is deleted, as a widget deletes its
  // children. The old side panel stays in and goes with it, so its pointer is cleared as well.
  if (split_) {
    columnAreaLayout_->removeWidget(split_);
    takeOut(column_, columnArea_);
    split_->hide();
    split_->deleteLater();
    split_ = nullptr;
    sidePanel_ = nullptr;
  }
  if (kind == ChatSidePanel::none) {
    columnAreaLayout_->addWidget(column_);
    // Needed after the move out of the split, because setParent has hidden the column.
    column_->show();
    return;
  }
  columnAreaLayout_->removeWidget(column_);
  QPointer<LLMChatPage> self(this);
  if (kind == ChatSidePanel::files) {
    sidePanel_ = parts_.filesPanel(ChatFilesPanelInputs{.onClose =
                                                        [self] {
                                                          // Closing just changes the provider. updateView
                                                          // watches it and applyLayout then takes the panel
                                                          // away, so the panel is not removed from within its
                                                          // own click.
                                                          if (self && self->scope())
                                                            self->read(chatProjectFilesVisibleProvider.notifier()).setState(false);
                                                        },
                                                    .compact = !beside},
                                   nullptr);
  } else {
    sidePanel_ = new run_workspace::RunWorkspacePanel(nullptr, runWorkspaceDialogOpeners());
  }
  core::widgets::AdaptiveSidePanelOptions options{.primaryFlex = 3,
                                                  .minPrimaryWidth = kChatPageMinPrimaryWidth,
                                                  .minSidePanelWidth = kChatPageSidePanelMin,
                                                  .maxSidePanelWidth = kChatPageSidePanelMax,
                                                  .sidePanelWidthFactor = kChatPageSidePanelFactor,
                                                  .stackedPanelMaxHeight = kChatPageStackedPanelMaxHeight};
  split_ = new core::widgets::AdaptiveSidePanelLayout(column_, sidePanel_, options, columnArea_);
  split_->setObjectName(QStringLiteral("llm_conversation_split"));
  columnAreaLayout_->addWidget(split_);
  // The column may have been hidden by its change of parent, so it is shown explicitly along with
  // the split.
  column_->show();
  split_->show();
}

// In a wide layout this flips the docked sidebar and lays out again; in a narrow one it opens the
// drawer. The choice is made from the window and page widths at the moment of the click.
void LLMChatPage::toggleSidebar() {
  switch (chatSidebarToggleAction(core::layout::BreakpointContextX::windowWidth(this), width())) {
    case ChatSidebarToggle::flipDocked:
      taskSidebarVisible_ = !taskSidebarVisible_;
      applyLayout();
      return;
    case ChatSidebarToggle::openDrawer:
      // The list was asked for: it docks again once the page is wide enough.
      taskSidebarVisible_ = true;
      openDrawer();
      return;
  }
}

void LLMChatPage::openDrawer() {
  if (!layout_.hasDrawer || isBlocked()) return;
  // Makes the sidebar if there is none yet. One that has never been docked still belongs to the
  // page, so it is moved into the panel below.
  placeSidebar();
  if (!sidebar_) return;
  if (sidebar_->parentWidget() != drawerPanel_) {
    takeOut(sidebar_, drawerPanel_);
    drawerPanel_->layout()->addWidget(sidebar_);
  }
  drawer_->setGeometry(rect());
  drawerPanel_->setGeometry(0, 0, layout_.drawerWidth, height());
  // The sidebar was hidden when it was made or moved, so it needs its own show besides the
  // drawer's.
  sidebar_->show();
  drawer_->show();
  drawer_->raise();
  // The panel takes the focus first and keeps it if the sidebar offers nothing to focus. Keys that
  // nobody handles there travel up the parents to drawer_, where the filter catches Escape.
  drawerPanel_->setFocus(Qt::PopupFocusReason);
  if (auto* first = sidebar_->nextInFocusChain(); first && sidebar_->isAncestorOf(first)) first->setFocus();
}

void LLMChatPage::closeDrawer() {
  // Callers need not check whether the drawer is open. Returning here also keeps the focus from
  // jumping to the trigger when there was nothing to close.
  if (!drawer_->isVisible()) return;
  drawer_->hide();
  // Back to the control that the toolbar handed in through setSidebarTrigger.
  if (trigger_) trigger_->setFocus(Qt::OtherFocusReason);
}

bool LLMChatPage::eventFilter(QObject* watched, QEvent* event) {
  // The window's events are watched to keep the sheet in place and are passed on, not consumed.
  // The filter stays on the window after the sheet has closed, hence the test of sheet_.
  if (sheet_ && watched == window() && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
    placeRunWorkspaceSheet();
  }
  if (watched == drawer_) {
    if (event->type() == QEvent::MouseButtonPress) {
      const auto* press = static_cast<QMouseEvent*>(event);
      // A press on the panel that no child accepts also reaches the drawer, its parent. The
      // position is in the drawer's coordinates, as is the panel's geometry, so such a press is
      // told apart and leaves the drawer open.
      if (!drawerPanel_->geometry().contains(press->position().toPoint())) {
        closeDrawer();
        return true;
      }
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      closeDrawer();
      return true;
    }
  }
  return ConsumerWidget::eventFilter(watched, event);
}

void LLMChatPage::openRunWorkspaceSheet() {
  if (!layout_.offerRunWorkspaceSheet) return;
  // One sheet at a time: asking again brings the open one to the front.
  if (sheet_) {
    sheet_->raise();
    return;
  }
  auto* sheet = new QDialog(this, Qt::FramelessWindowHint | Qt::Dialog);
  sheet->setObjectName(QStringLiteral("llm_run_workspace_sheet"));
  core::widgets::endWithSession(*sheet, this);
  sheet->setAccessibleName(core::i18n::tr(this, QStringLiteral("llm.chat_page.open_run_workspace"), QStringLiteral("查看运行工作区")));
  sheet->setAttribute(Qt::WA_DeleteOnClose);
  sheet->setModal(true);
  auto* body = new QVBoxLayout(sheet);
  body->setContentsMargins(Insets::none);
  body->setSpacing(Spacing::none);
  auto* surface = new Surface(sheet);
  auto* column = new QVBoxLayout(surface);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  column->addWidget(new DragHandle(surface));
  column->addWidget(new run_workspace::RunWorkspacePanel(surface, runWorkspaceDialogOpeners()), 1);
  body->addWidget(surface);
  // Set before the placing, which does nothing while sheet_ is null. Both come before open, so the
  // sheet appears at its final place.
  sheet_ = sheet;
  placeRunWorkspaceSheet();
  // The sheet follows the page when the window moves or changes size.
  window()->installEventFilter(this);
  sheet->open();
}

void LLMChatPage::placeRunWorkspaceSheet() {
  if (!sheet_) return;
  // Over the page only: the sidebar, the bars and the rest of the window stay in view.
  const QRect area(mapToGlobal(QPoint(0, 0)), size());
  // The sheet is a window of its own, so it is placed in screen coordinates along the page's lower
  // edge. For a page at y = 100 with height 600 and h = 400 it starts at 100 + 600 - 400 = 300 and
  // ends at 700.
  const int h = static_cast<int>(std::lround(area.height() * kChatPageSheetHeightFactor));
  sheet_->setGeometry(area.x(), area.y() + area.height() - h, area.width(), h);
}

// With at least one provider this asks for a folder and opens a session in it. Without one it
// offers the way to the settings, since there is no model to talk to yet.
QCoro::Task<> LLMChatPage::createProject() {
  QPointer<LLMChatPage> self(this);
  auto* container = scope();
  if (!container) co_return;
  QList<ProviderDetail> providers;
  try {
    auto waiting = container->read(llmProviderListProvider.future());
    providers = co_await std::move(waiting);
  } catch (...) {
    // An unreadable list offers the same way as an empty one: to the settings.
  }
  // The page may be destroyed during any of the waits here; from this test on it is checked again
  // before each further use.
  if (!self) co_return;
  if (!providers.isEmpty()) {
    const QString title = core::i18n::tr(this, QStringLiteral("llm.workspace.select_directory"), QStringLiteral("选择工作目录"));
    const auto picked = co_await picker_(this, title);
    // A cancelled picker ends the command quietly, with nothing created.
    if (!self || !picked) co_return;
    const auto folder = chatWorkspaceFolder(*picked);
    // Nothing is created either when the picked path yields no usable folder.
    if (!folder) co_return;
    const auto controller = container->read(llmChatControllerProvider);
    co_await controller->createNewSession(folder->title, folder->path);
    co_return;
  }
  auto* dialog = core::widgets::AppDialog::confirm(
      this, core::i18n::tr(this, QStringLiteral("llm.no_provider")), core::i18n::tr(this, QStringLiteral("llm.no_provider.create")),
      core::i18n::tr(this, QStringLiteral("llm.no_provider.go_settings")),
      core::widgets::AppDialog::ConfirmOptions{.cancelLabel = core::i18n::tr(this, QStringLiteral("common.cancel"), QStringLiteral("取消"))});
  if (dialog) dialog->setObjectName(QStringLiteral("llm_no_provider_dialog"));
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // Anything but an explicit yes stops here, be it cancel or a dialog closed without an answer.
  if (!self || confirmed != true) co_return;
  openRoute_(this, QStringLiteral("settings"));
}

// Starts a new task in the current project, in one chosen by the user, or by way of a new project.
// The route is resolved from the provider values at the time of the click.
QCoro::Task<> LLMChatPage::createTask() {
  QPointer<LLMChatPage> self(this);
  auto* container = scope();
  if (!container) co_return;
  const auto projects = container->read(projectListProvider);
  const auto route = resolveSidebarNewTaskRoute(currentProjectValue(container->read(currentProjectProvider)), projects);
  std::optional<ChatProject> project;
  switch (route.kind) {
    case SidebarNewTaskRouteKind::useCurrent:
      project = route.project;
      break;
    case SidebarNewTaskRouteKind::chooseWorkspace:
      // While the list has no value the chooser gets an empty one, so it can still open and be
      // cancelled.
      project = co_await chooseWorkspace_(this, projects.valueOrNone().value_or(QList<ChatProject>{}));
      break;
    case SidebarNewTaskRouteKind::createWorkspace:
      // createProject opens a session of its own, so no root thread is added after it.
      co_await createProject();
      co_return;
    case SidebarNewTaskRouteKind::blocked:
      co_return;
  }
  // Reached after a possible wait in the chooser: the page may be gone, or no workspace was
  // picked.
  if (!self || !project) co_return;
  const QString title = core::i18n::tr(this, QStringLiteral("llm.sidebar.new_task_default"), QStringLiteral("新任务"));
  (void)co_await container->read(threadBranchControllerProvider.notifier()).createRootThread(*project, title);
}

}  // namespace features::agent
