/*
 * Builds the task sidebar from provider state as keyed widgets that are kept from one update to
 * the next. ProjectList::updateView first fills plan_ with parts in display order, each holding a
 * key, a make function and perhaps a show function, then passes the keys to KeyedRows and runs
 * show on the widgets that result. An expanded project adds a ProjectThreadTree below its row,
 * which watches that project's tasks itself and follows the same pattern of keys first, content
 * second. User actions leave through callbacks to the thread controller, the task actions or the
 * project dialogs, and changed state returns through the watched providers as another update.
 */
#include "features/agent/workbench/presentation/project_list/project_list.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/shimmer_loading.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/thread_branch_controller.h"
#include "features/agent/domain/session/thread_query_providers.h"
#include "features/agent/workbench/presentation/project_list/project_deletion_dialogs.h"
#include "features/agent/workbench/presentation/project_list/sidebar_rows.h"
#include "features/agent/workbench/presentation/project_list/sidebar_rules.h"
#include "features/agent/workbench/presentation/project_list/sidebar_task_actions.h"
#include "features/agent/workbench/presentation/thread_lifecycle/thread_lifecycle_reconciliation_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

using core::debug::MCPDebugKeys;
using core::theme::toQColor;

namespace {

QString text(const QWidget* context, const QString& key, const std::optional<QString>& fallback = std::nullopt,
             const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, key, fallback, args);
}

QProgressBar* progressBar(QWidget* parent, const QString& name) {
  auto* bar = new QProgressBar(parent);
  bar->setObjectName(name);
  // Equal minimum and maximum put QProgressBar into its busy mode, since the amount of work left
  // is not known here.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedHeight(3);
  bar->setAccessibleName(text(parent, QStringLiteral("common.loading"), QStringLiteral("加载中")));
  return bar;
}

// An icon and a line of text, announced when it appears.
QWidget* noticeRow(QWidget* parent, const QString& name, const QString& icon, const QColor& colour, const QString& message,
                   QWidget* action = nullptr) {
  auto* row = new QWidget(parent);
  row->setObjectName(name);
  core::widgets::setAccessibleRole(row, QAccessible::StaticText);
  // The row itself carries the whole message, so assistive tools get it from one widget and do not
  // depend on the icon.
  row->setAccessibleName(message);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(Spacing::lg, Spacing::sm, Spacing::md, Spacing::sm);
  auto* glyph = new QLabel(row);
  glyph->setPixmap(core::theme::MaterialIcons::icon(icon, colour, 18).pixmap(18, 18));
  auto* label = core::widgets::plainLabel(message, row);
  label->setWordWrap(true);
  // Aligned to the top so that the icon stays beside the first line when a long message wraps.
  line->addWidget(glyph, 0, Qt::AlignTop);
  line->addWidget(label, 1);
  // Adding the widget to the layout also makes row its parent, so a caller may pass a button that
  // has no parent or a different one.
  if (action) line->addWidget(action);
  return row;
}

QWidget* sectionHeading(QWidget* parent, const QString& sectionId, const QString& title) {
  auto* heading = core::widgets::plainLabel(title, parent);
  heading->setObjectName(MCPDebugKeys::llmTaskSidebarSection(sectionId));
  heading->setProperty("textRole", QStringLiteral("labelLarge"));
  heading->setContentsMargins(Spacing::lg, Spacing::mdPlus, Spacing::lg, Spacing::xs);
  heading->setAccessibleName(title);
  core::widgets::setAccessibleRole(heading, QAccessible::Heading);
  // font() returns a const reference, so the bold flag is set on a copy that is then put back.
  QFont font = heading->font();
  font.setBold(true);
  heading->setFont(font);
  return heading;
}

}  // namespace

// ---- header

TaskSidebarHeader::TaskSidebarHeader(std::function<void()> onNewTask, std::function<void()> onAddWorkspace, QWidget* parent)
    : QWidget(parent), onAddWorkspace_(std::move(onAddWorkspace)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::all(Spacing::md));
  row->setSpacing(Spacing::md);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  newTask_ = new QPushButton(this);
  newTask_->setObjectName(QStringLiteral("llm_new_task"));
  newTask_->setProperty("variant", QStringLiteral("text"));
  newTask_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("edit"), toQColor(scheme.primary), 18));
  newTask_->setStyleSheet(QStringLiteral("text-align: left;"));
  newTask_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  addWorkspace_ = new QToolButton(this);
  addWorkspace_->setObjectName(QStringLiteral("llm_add_workspace"));
  addWorkspace_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("create_new_folder"), toQColor(scheme.onSurfaceVariant), 18));
  addWorkspace_->setFixedSize(32, 32);
  addWorkspace_->setAutoRaise(true);
  addWorkspace_->setProperty("variant", QStringLiteral("outlined"));
  row->addWidget(newTask_, 1);
  row->addWidget(addWorkspace_);
  // The button texts are set nowhere else, so a language change is handled in this one place. The
  // lambda uses both buttons, which is why they are created before it is registered.
  core::i18n::followTexts(this, [this](const std::optional<core::i18n::I18nService>& table) {
    // Icons too: the theme is known only once the header is inside its window.
    const auto& colours = core::theme::ThemeContextX::scheme(this);
    newTask_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("edit"), toQColor(colours.primary), 18));
    addWorkspace_->setIcon(
        core::theme::MaterialIcons::icon(QStringLiteral("create_new_folder"), toQColor(colours.onSurface), 18));
    newTask_->setText(core::i18n::tr(table, QStringLiteral("llm.sidebar.new_task"), QStringLiteral("新任务")));
    newTask_->setAccessibleName(newTask_->text());
    const QString add = core::i18n::tr(table, QStringLiteral("llm.sidebar.add_workspace"), QStringLiteral("添加工作区"));
    // This button shows only an icon, so its meaning has to come from the tooltip and the
    // accessible name.
    core::widgets::setPlainToolTip(addWorkspace_, add);
    addWorkspace_->setAccessibleName(add);
  });
  // The member is read at the time of the click, so setOnNewTask can swap the action without
  // connecting again.
  connect(newTask_, &QPushButton::clicked, this, [this] {
    if (onNewTask_) onNewTask_();
  });
  connect(addWorkspace_, &QToolButton::clicked, this, [this] {
    // Unlike the new-task button, this one stays enabled without a callback, and a click then does
    // nothing.
    if (onAddWorkspace_) onAddWorkspace_();
  });
  // Uses the setter so that the enabled state is right from the start. It comes last because the
  // setter touches newTask_, which must exist by then.
  setOnNewTask(std::move(onNewTask));
}

void TaskSidebarHeader::setOnNewTask(std::function<void()> onNewTask) {
  onNewTask_ = std::move(onNewTask);
  // Tests the member and not the parameter, which has been moved from by now.
  newTask_->setEnabled(static_cast<bool>(onNewTask_));
}

// ---- the tasks of one project

ProjectThreadTree::ProjectThreadTree(ChatProject project, QWidget* projectRow, QWidget* parent)
    : ConsumerWidget(parent), project_(std::move(project)), projectRow_(projectRow) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(Insets::none);
  column_->setSpacing(Spacing::none);
  // KeyedRows places its rows in column_, so the layout has to be created first.
  rows_ = std::make_unique<core::widgets::KeyedRows>(column_);
  // The name is derived from the id once and setProject leaves it alone. That holds because
  // ProjectList keys each tree by project id, so one tree is not reused for another project.
  setObjectName(MCPDebugKeys::llmProjectTaskTree(project_.id));
}

// Defined here because the header only forward-declares KeyedRows, and unique_ptr needs the
// complete type to delete it.
ProjectThreadTree::~ProjectThreadTree() = default;

void ProjectThreadTree::setProject(ChatProject project) {
  // ProjectList calls this on every update of its own, so an equal project must not schedule more
  // work.
  if (project == project_) return;
  project_ = std::move(project);
  scheduleUpdate();
}

// Returns the task rows in display order. The loading or error row fails the cast and is left out,
// so the result is empty in those two states.
QList<TaskSidebarThreadRow*> ProjectThreadTree::rows() const {
  QList<TaskSidebarThreadRow*> out;
  for (qsizetype i = 0; i < rows_->count(); ++i) {
    if (auto* row = qobject_cast<TaskSidebarThreadRow*>(rows_->at(i))) out.append(row);
  }
  return out;
}

void ProjectThreadTree::updateView() {
  // The value is dropped; the watch is there so that this update runs again when the provider
  // changes.
  watch(core::i18n::effectiveI18nProvider);
  const auto tasks = watch(projectTaskListProvider(project_.id));
  QList<ChatThread> shown;
  QStringList keys;
  // An error counts only when there is neither a value nor a load under way. A failed refresh
  // therefore leaves the earlier tasks on screen, and a retry shows the progress bar in place of
  // the error.
  const bool failed = tasks.hasError() && !tasks.isLoading() && !tasks.hasValue();
  if (failed) {
    keys.append(QStringLiteral("state:error"));
  } else if (!tasks.hasValue()) {
    keys.append(QStringLiteral("state:loading"));
  } else {
    shown = projectTreeTasks(*tasks.valueOrNone(), project_.id);
  }
  // The number of state rows ahead of the tasks. While loading or failed there is one state key,
  // so first is 1 and row 0 is the state row; with three tasks loaded first is 0 and row 2 takes
  // data[2].
  const qsizetype first = keys.size();
  const QString section = projectSectionId(project_.id);
  const QString projectName = projectDirectoryName(project_);
  QList<ThreadRowData> data;
  for (const ChatThread& thread : shown) {
    // The prefix keeps a thread id from ever matching one of the state keys.
    keys.append(QStringLiteral("thread:") + thread.threadId);
    data.append(ThreadRowData{.section = section,
                              .projectName = projectName,
                              .thread = thread,
                              .selected = thread.threadId == project_.threadId,
                              .indent = 32});
  }
  // The maker captures locals by reference, so it is valid only for the duration of this call.
  rows_->setKeys(keys, [&](qsizetype index) -> QWidget* {
    // The row starts without callbacks; the loop below supplies them for new and kept rows alike.
    if (index >= first) return new TaskSidebarThreadRow(data[index - first], {}, this);
    if (!failed) return progressBar(this, QStringLiteral("llm_project_task_loading"));
    auto* retry = new QToolButton(this);
    retry->setObjectName(MCPDebugKeys::llmProjectTaskRetry(project_.id));
    retry->setAutoRaise(true);
    retry->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"),
                                                    toQColor(core::theme::ThemeContextX::scheme(this).primary), 18));
    const QString retryText = text(this, QStringLiteral("common.retry"), QStringLiteral("重试"));
    retry->setToolTip(retryText);
    retry->setAccessibleName(retryText);
    const QString projectId = project_.id;
    // Invalidating the provider that this tree watches starts a new load, and the outcome comes
    // back through updateView. The id is captured by value because the click happens long after
    // this function has returned.
    connect(retry, &QToolButton::clicked, this, [this, projectId] { scope()->invalidate(projectTaskListProvider(projectId)); });
    auto* row = noticeRow(this, QStringLiteral("llm_project_task_error"), QStringLiteral("error_outline"),
                          toQColor(core::theme::ThemeContextX::statusVisual(this).error),
                          text(this, QStringLiteral("llm.thread_tree.load_failed")), retry);
    // This margin belongs to the widget and is added to the layout margins from noticeRow, which
    // indents the message beneath its project.
    row->setContentsMargins(Spacing::xxxl, Spacing::none, Spacing::none, Spacing::none);
    return row;
  });
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const ChatThread& thread = shown[i];
    // The static cast relies on the key order: from first onwards, the maker produces nothing but
    // thread rows.
    auto* row = static_cast<TaskSidebarThreadRow*>(rows_->at(first + i));
    if (row == nullptr) continue;
    // The callbacks are stored in the row and may be called later, so they check that the tree
    // still exists.
    QPointer<ProjectThreadTree> self(this);
    row->setObjectName(QStringLiteral("llm_thread_tree_node_") + MCPDebugKeys::slug(thread.threadId));
    row->setData(data[i]);
    // Set again on each update because the lambdas hold a copy of the thread. A kept row would
    // otherwise rename or change the task with the data it had when the row was made.
    row->setCallbacks(TaskSidebarThreadRow::Callbacks{
        .onSelect = [self, thread] {
          if (self) self->read(threadBranchControllerProvider.notifier()).selectThread(self->project_.id, thread);
        },
        .onRename = [self, thread] {
          if (self) renameSidebarTask(self, thread);
        },
        .onLifecycleAction = [self, thread](ThreadLifecycleAction action) {
          if (self) mutateSidebarTask(self, thread, action);
        },
        .onFocusProject = [self] {
          // projectRow_ is tested when the callback runs, since it can be null at first and
          // becomes null if the row is deleted.
          if (self && self->projectRow_) self->projectRow_->setFocus(Qt::OtherFocusReason);
        }});
  }
}

// ---- the list

ProjectList::ProjectList(std::function<void()> onCreateProject, QWidget* parent)
    : ConsumerWidget(parent), onCreateProject_(std::move(onCreateProject)) {
  setObjectName(QStringLiteral("llm_project_list"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  outer->setSpacing(Spacing::xs);
  // The banner sits outside the scroll area, so it stays in view however far the list is scrolled.
  banner_ = new ThreadLifecycleReconciliationBanner(QStringLiteral("sidebar"), std::nullopt, this);
  outer->addWidget(banner_);
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("llm_project_list_scroll"));
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Keeps the scroll area itself out of the tab order, so that focus goes to the widgets inside
  // it.
  scroll_->setFocusPolicy(Qt::NoFocus);
  // Created without a parent; setWidget below hands ownership to the scroll area.
  sections_ = new TaskSidebarFocusScope;
  sections_->setObjectName(QStringLiteral("llm_task_sidebar_sections"));
  column_ = new QVBoxLayout(sections_);
  column_->setContentsMargins(Spacing::xs, Spacing::none, Spacing::xs, Spacing::md);
  column_->setSpacing(Spacing::none);
  parts_ = std::make_unique<core::widgets::KeyedRows>(column_);
  // Takes up the space left below the parts, so that a short list stays at the top.
  column_->addStretch(1);
  scroll_->setWidget(sections_);
  outer->addWidget(scroll_, 1);
}

ProjectList::~ProjectList() = default;

// The prefix must match the key that updateView gives to project rows, or the lookup finds
// nothing.
ProjectSidebarProjectRow* ProjectList::projectRow(const QString& projectId) const {
  return qobject_cast<ProjectSidebarProjectRow*>(parts_->row(QStringLiteral("project:") + projectId));
}

// A collapsed project has no tree part, so callers must be ready for null.
ProjectThreadTree* ProjectList::threadTree(const QString& projectId) const {
  return qobject_cast<ProjectThreadTree*>(parts_->row(QStringLiteral("tree:") + projectId));
}

// Searches only the direct parts of the column. Tasks inside a ProjectThreadTree belong to that
// tree's own rows and are not returned here.
QList<TaskSidebarThreadRow*> ProjectList::sectionRows(const QString& section) const {
  QList<TaskSidebarThreadRow*> out;
  for (qsizetype i = 0; i < parts_->count(); ++i) {
    auto* row = qobject_cast<TaskSidebarThreadRow*>(parts_->at(i));
    if (row && row->data().section == section) out.append(row);
  }
  return out;
}

// Only records the part. Widgets are made at the end of updateView, so the order of these calls is
// the order on screen, and the functions passed in must capture by value whatever locals they
// need.
void ProjectList::want(const QString& key, std::function<QWidget*()> make, std::function<void(QWidget*)> show) {
  plan_.append(Part{key, std::move(make), std::move(show)});
}

// Plans one task row of the pinned or recent section. A new row gets its data and callbacks from
// make, and show sets both again so that a kept row acts on the current thread.
void ProjectList::threadRow(const QString& key, const ThreadRowData& data, const ChatProject& project,
                            const ChatThread& thread) {
  QPointer<ProjectList> self(this);
  TaskSidebarThreadRow::Callbacks callbacks{
      .onSelect = [self, project, thread] {
        if (self) self->read(threadBranchControllerProvider.notifier()).selectThread(project.id, thread);
      },
      .onRename = [self, thread] {
        if (self) renameSidebarTask(self, thread);
      },
      .onLifecycleAction = [self, thread](ThreadLifecycleAction action) {
        if (self) mutateSidebarTask(self, thread, action);
      },
      .onFocusProject = [self, id = project.id] {
        if (self) self->focusProject(id);
      }};
  want(
      key, [this, data, callbacks] { return new TaskSidebarThreadRow(data, callbacks, sections_); },
      [data, callbacks](QWidget* part) {
        auto* row = static_cast<TaskSidebarThreadRow*>(part);
        row->setData(data);
        row->setCallbacks(callbacks);
      });
}

void ProjectList::updateView() {
  watch(core::i18n::effectiveI18nProvider);
  const auto projects = watch(projectListProvider);
  const auto projection = watch(threadSidebarProjectionProvider);
  const auto current = currentProjectValue(watch(currentProjectProvider));
  const QColor error = toQColor(core::theme::ThemeContextX::statusVisual(this).error);
  const QColor warning = toQColor(core::theme::ThemeContextX::statusVisual(this).warning);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  const QColor variant = toQColor(scheme.onSurfaceVariant);
  const QColor primary = toQColor(scheme.primary);
  plan_.clear();

  // The full-size error replaces the whole list, so it is used only when there is no earlier list
  // to show and no load is running.
  if (!projects.hasValue() && projects.hasError() && !projects.isLoading()) {
    // No show function is given, so this part stays as it was made for as long as its key is
    // planned.
    want(QStringLiteral("list-error"), [this, error] {
      auto* box = new QWidget(sections_);
      box->setObjectName(QStringLiteral("llm_project_list_error"));
      auto* col = new QVBoxLayout(box);
      col->setContentsMargins(16, 48, 16, 16);
      auto* icon = new QLabel(box);
      icon->setAlignment(Qt::AlignCenter);
      icon->setPixmap(core::theme::MaterialIcons::icon(QStringLiteral("error_outline"), error, 32).pixmap(32, 32));
      auto* label = new QLabel(text(box, QStringLiteral("common.load_failed"), QStringLiteral("加载失败")), box);
      label->setAlignment(Qt::AlignCenter);
      core::widgets::setAccessibleRole(box, QAccessible::StaticText);
      box->setAccessibleName(label->text());
      col->addWidget(icon);
      col->addWidget(label);
      return box;
    });
  } else if (!projects.hasValue()) {
    // The keys run from shimmer:0 to shimmer:5, so the placeholders are kept across updates until
    // the project list has a value, and then go together.
    for (int i = 0; i < 6; ++i) {
      want(QStringLiteral("shimmer:") + QString::number(i), [this] {
        auto* tile = new core::widgets::ShimmerListTile(32, 120, 180, sections_);
        tile->setAccessibleName(text(this, QStringLiteral("common.loading"), QStringLiteral("加载中")));
        return tile;
      });
    }
  } else {
    const QList<ChatProject>& list = *projects.valueOrNone();
    const SidebarSectionsPlan plan = planSidebarSections(projection);
    const QString currentProjectId = current ? current->id : QString();
    const QString currentThreadId = current ? current->threadId : QString();
    const auto addSectionRows = [&](const QString& section, const QList<ThreadSidebarEntry>& entries) {
      for (const ThreadSidebarEntry& entry : entries) {
        // Both ids have to match, because the entries of a section can come from different
        // projects.
        ThreadRowData data{.section = section,
                           .projectName = projectDirectoryName(entry.project),
                           .thread = entry.thread,
                           .selected = entry.project.id == currentProjectId && entry.thread.threadId == currentThreadId,
                           .indent = 0};
        // The section is part of the key. A task listed as both pinned and recent would get two
        // different keys, and one that moves between the sections gets a new row.
        threadRow(QStringLiteral("thread:") + section + QLatin1Char(':') + entry.identity(), data, entry.project,
                  entry.thread);
      }
    };
    if (!plan.pinned.isEmpty()) {
      want(QStringLiteral("heading:pinned"), [this] {
        return sectionHeading(sections_, QStringLiteral("pinned"), text(this, QStringLiteral("llm.sidebar.pinned"), QStringLiteral("置顶任务")));
      });
      addSectionRows(QStringLiteral("pinned"), plan.pinned);
    }
    if (plan.showProgress) {
      want(QStringLiteral("projection-progress"), [this] { return progressBar(sections_, QStringLiteral("llm_task_sidebar_loading")); });
    }
    if (plan.showProjectionError) {
      want(QStringLiteral("projection-error"), [this, error] {
        auto* retry = new QPushButton(text(this, QStringLiteral("common.retry"), QStringLiteral("重试")));
        retry->setObjectName(QStringLiteral("llm_task_sidebar_projection_retry"));
        retry->setProperty("variant", QStringLiteral("text"));
        QPointer<ProjectList> self(this);
        connect(retry, &QPushButton::clicked, this, [self] {
          // Reloads the projection alone; the project list and the task lists of the projects are
          // not invalidated.
          if (self) self->scope()->invalidate(threadSidebarProjectionProvider);
        });
        return noticeRow(sections_, QStringLiteral("llm_task_sidebar_projection_error"), QStringLiteral("error_outline"), error,
                         text(this, QStringLiteral("llm.sidebar.projection_load_failed"), QStringLiteral("任务列表暂时无法加载")),
                         retry);
      });
    }
    if (plan.showPartialWarning) {
      want(QStringLiteral("projection-partial"), [this, warning] {
        return noticeRow(sections_, QStringLiteral("llm_task_sidebar_partial"), QStringLiteral("warning_amber"), warning,
                         text(this, QStringLiteral("llm.sidebar.partial_load_failed"),
                              QStringLiteral("部分任务未加载，可在对应项目中重试")));
      });
    }
    // Planned even when there are no projects, so the empty message appears under this heading.
    want(QStringLiteral("heading:projects"), [this] {
      return sectionHeading(sections_, QStringLiteral("projects"), text(this, QStringLiteral("llm.sidebar.projects"), QStringLiteral("项目")));
    });
    if (list.isEmpty()) {
      want(QStringLiteral("empty"), [this, variant, primary] {
        auto* box = new QWidget(sections_);
        box->setObjectName(QStringLiteral("llm_project_list_empty"));
        auto* col = new QVBoxLayout(box);
        col->setContentsMargins(Spacing::xl, Spacing::xxl, Spacing::xl, Spacing::xl);
        auto* icon = new QLabel(box);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(core::theme::MaterialIcons::icon(QStringLiteral("folder_open"), variant, 48).pixmap(48, 48));
        auto* label = new QLabel(text(box, QStringLiteral("project.empty")), box);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        auto* add = new QPushButton(text(box, QStringLiteral("llm.new_project")), box);
        add->setObjectName(QStringLiteral("llm_new_project_empty"));
        add->setProperty("variant", QStringLiteral("text"));
        add->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("add"), primary, 18));
        QPointer<ProjectList> self(this);
        connect(add, &QPushButton::clicked, this, [self] {
          if (self && self->onCreateProject_) self->onCreateProject_();
        });
        col->addWidget(icon);
        col->addWidget(label);
        col->addWidget(add, 0, Qt::AlignCenter);
        return box;
      });
    }
    for (const ChatProject& project : list) {
      const bool isCurrent = current && current->id == project.id;
      // The set holds the collapsed ids, so a project that has not been seen before starts
      // expanded.
      const bool expanded = !collapsed_.contains(project.id);
      // Watched for collapsed projects too, because the row shows the task count in both states.
      const auto tasks = watch(projectTaskListProvider(project.id));
      ProjectRowData data{.projectId = project.id,
                          .name = projectDirectoryName(project),
                          .isCurrent = isCurrent,
                          .isExpanded = expanded};
      if (const auto& value = tasks.valueOrNone()) {
        // Counts the whole list, before the tree applies projectTreeTasks to it.
        data.taskCount = static_cast<int>(value->size());
        data.subtitle = text(this, QStringLiteral("llm.sidebar.project_task_count"), QStringLiteral("{count} 个任务"),
                             {{QStringLiteral("count"), data.taskCount}});
      } else {
        // Stands in while there is no task list, whether it is still loading or has failed.
        data.subtitle = projectSubtitle(this, project);
      }
      QPointer<ProjectList> self(this);
      const QString id = project.id;
      want(
          QStringLiteral("project:") + id,
          [this, self, id, data] {
            return new ProjectSidebarProjectRow(
                data, [self, id] {
                  // The state is looked up at the time of the click. This lambda is made once per
                  // row, so a captured flag would be out of date after the first toggle. An id not
                  // in the set gives true and is collapsed; the next click gives false and expands
                  // it.
                  if (self) self->toggleProject(id, !self->collapsed_.contains(id));
                },
                [self, id](const QString& value) {
                  if (!self) return;
                  // The project is found again by id, so a dialog opens with its current data and
                  // not the data from when the row was made. If the list has no value or the
                  // project has gone, nothing happens.
                  const auto all = self->read(projectListProvider).valueOrNone();
                  if (!all) return;
                  for (const ChatProject& p : *all) {
                    if (p.id == id) self->handleProjectAction(value, p);
                  }
                },
                sections_);
          },
          [data](QWidget* row) { static_cast<ProjectSidebarProjectRow*>(row)->setData(data); });
      if (expanded) {
        // The tree gets no project row here, as make runs while the parts are still being put
        // together. The show function runs once they are all in place, so projectRow can find the
        // row by then.
        want(
            QStringLiteral("tree:") + id, [this, project] { return new ProjectThreadTree(project, nullptr, sections_); },
            [this, project](QWidget* part) {
              auto* tree = static_cast<ProjectThreadTree*>(part);
              tree->setProject(project);
              tree->setProjectRow(projectRow(project.id));
            });
      }
    }
    if (!plan.recent.isEmpty()) {
      want(QStringLiteral("heading:recent"), [this] {
        auto* heading = sectionHeading(sections_, QStringLiteral("recent"), text(this, QStringLiteral("llm.sidebar.recent"), QStringLiteral("最近任务")));
        // Replaces the margins that sectionHeading has set.
        heading->setContentsMargins(12, 18, 12, 4);
        return heading;
      });
      addSectionRows(QStringLiteral("recent"), plan.recent);
    }
  }
  // Parts stay while their key does, so rows keep their focus and hover; a part whose key went
  // is deleted in a later turn.
  QStringList keys;
  keys.reserve(plan_.size());
  for (const Part& part : plan_) keys.append(part.key);
  // keys and plan_ have the same order, so an index into one is an index into the other.
  parts_->setKeys(keys, [this](qsizetype index) { return plan_[index].make(); });
  // A separate pass after setKeys, because a show function may look up another part, as the tree
  // does with its project row.
  for (qsizetype i = 0; i < plan_.size(); ++i) {
    if (plan_[i].show && parts_->at(i) != nullptr) plan_[i].show(parts_->at(i));
  }
  // Drops the functions and the copies of projects and threads they hold. The callbacks already
  // given to the rows have their own copies.
  plan_.clear();
}

// wasExpanded is the state before the click. No widget is touched here: the scheduled update
// leaves the tree out of the plan or adds it again.
void ProjectList::toggleProject(const QString& projectId, bool wasExpanded) {
  if (wasExpanded) {
    collapsed_.insert(projectId);
  } else {
    collapsed_.remove(projectId);
  }
  scheduleUpdate();
}

// Does nothing if the project has no row. The zero margins scroll just far enough to bring the row
// into view.
void ProjectList::focusProject(const QString& projectId) {
  if (auto* row = projectRow(projectId)) {
    row->setFocus(Qt::OtherFocusReason);
    scroll_->ensureWidgetVisible(row, 0, 0);
  }
}

// The strings are the values that the project row passes to its callback; a value not listed here
// is ignored.
void ProjectList::handleProjectAction(const QString& value, const ChatProject& project) {
  if (value == QLatin1String("rename")) {
    showProjectRenameDialog(this, project);
  } else if (value == QLatin1String("ai_rename")) {
    localProjectRename(this, project);
  } else if (value == QLatin1String("delete")) {
    confirmProjectDelete(this, project);
  }
}

}  // namespace features::agent
