/*
 * Supplies the plain toolbar, breadcrumb, task sidebar and files panel that
 * ChatPageParts::defaults() hands out. The toolbar, breadcrumb and files panel are built once from
 * the inputs they are given, while the sidebar watches the project providers and redraws itself.
 * The two update hooks find their widgets again by object name, so the names set in a factory and
 * those looked up in its hook must stay the same. Callbacks are copied into the click handlers
 * when a part is built, and an in-place update does not replace them.
 */
#include "features/agent/workbench/presentation/chat_page_parts.h"

#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/workbench/presentation/chat_page/chat_page_layout.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_widgets.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace {

using core::i18n::tr;
using core::theme::TextRole;
using run_workspace::actionButton;
using run_workspace::divider;
using run_workspace::textLabel;
using run_workspace::Tone;

// The icon's name is kept in the chatPartIcon property rather than in the theme callback's
// capture. A later change of icon therefore survives a theme change, as long as the property is
// changed along with the icon.
QToolButton* iconButton(QWidget* parent, const QString& icon, const QString& label, const QString& key) {
  auto* button = new QToolButton(parent);
  button->setObjectName(key);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setIconSize(QSize(20, 20));
  core::widgets::setPlainToolTip(button, label);
  button->setAccessibleName(label);
  button->setProperty("chatPartIcon", icon);
  // The button is also the subject of the subscription, and the callback takes its colour from the
  // button's own theme.
  core::theme::onThemeChange(button, [button] {
    const auto& scheme = core::theme::ThemeContextX::scheme(button);
    button->setIcon(core::theme::MaterialIcons::icon(button->property("chatPartIcon").toString(),
                                                     core::theme::toQColor(scheme.onSurfaceVariant), 20));
  });
  return button;
}

// Names what a click will do, not the present state: a docked sidebar gives the text for hiding
// it.
QString toggleText(const QWidget* context, bool docked) {
  return docked ? core::i18n::tr(context, QStringLiteral("llm.chat_page.hide_sidebar"), QStringLiteral("隐藏任务栏"))
                : core::i18n::tr(context, QStringLiteral("llm.chat_page.show_sidebar"), QStringLiteral("显示任务栏"));
}

// Without a current project value, as before one is chosen, the general workspace name stands in
// for the title.
QString toolbarTitle(const QWidget* context, const ChatToolbarInputs& in) {
  const auto project = currentProjectValue(in.project);
  return project ? project->title : core::i18n::tr(context, QStringLiteral("nav.llm"), QStringLiteral("AI 工作区"));
}

// Puts the folder before the title only when it adds something. With a non-blank path, a folder
// label of repo and a title of Login, the result is "repo › Login"; if both are repo, or the path
// is only spaces, the title stands alone.
QString breadcrumbText(const ChatBreadcrumbInputs& in) {
  const QString folder = chatWorkspaceRowLabel(in.project);
  if (!in.project.workspace.path.trimmed().isEmpty() && folder != in.project.title) {
    return folder + QStringLiteral(" › ") + in.project.title;
  }
  return in.project.title;
}

// The handlers use the bar as their context object, so the connections end when the page replaces
// the bar.
QWidget* defaultToolbar(const ChatToolbarInputs& in, QWidget* parent) {
  auto* bar = new QWidget(parent);
  bar->setObjectName(QStringLiteral("llm_chat_toolbar"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Spacing::md, Spacing::sm, Spacing::lg, Spacing::sm);
  row->setSpacing(Spacing::md);
  auto* toggle = iconButton(bar, in.sidebarDocked ? QStringLiteral("menu_open") : QStringLiteral("menu"),
                            toggleText(parent, in.sidebarDocked), QStringLiteral("llm_sidebar_toggle"));
  QObject::connect(toggle, &QToolButton::clicked, bar, [cb = in.onToggleSidebar] {
    if (cb) cb();
  });
  row->addWidget(toggle);
  // Reported once per built toolbar. An in-place update keeps the same button, so the page's
  // pointer stays good; a rebuilt bar reports its new button here.
  if (in.setSidebarTrigger) in.setSidebarTrigger(toggle);
  const QString title = toolbarTitle(parent, in);
  auto* label = textLabel(bar, title, TextRole::titleMedium, Tone::onSurfaceVariant, true);
  label->setWordWrap(false);
  label->setObjectName(QStringLiteral("llm_chat_toolbar_title"));
  label->setAccessibleName(title);
  row->addWidget(label, 1);
  // The button exists only when there is a callback, which is why its handler can call cb without
  // a check. updateDefaultToolbar relies on the same pairing.
  if (in.onOpenRunWorkspace) {
    auto* open = iconButton(bar, QStringLiteral("dashboard"),
                            core::i18n::tr(parent, QStringLiteral("llm.chat_page.open_run_workspace"), QStringLiteral("查看运行工作区")),
                            QStringLiteral("llm_open_run_workspace"));
    QObject::connect(open, &QToolButton::clicked, bar, [cb = in.onOpenRunWorkspace] { cb(); });
    row->addWidget(open);
  }
  return bar;
}

// The label gets a fixed object name because updateDefaultBreadcrumb finds it by that name.
QWidget* defaultBreadcrumb(const ChatBreadcrumbInputs& in, QWidget* parent) {
  auto* crumb = new QWidget(parent);
  crumb->setObjectName(QStringLiteral("llm_thread_breadcrumb"));
  auto* row = new QHBoxLayout(crumb);
  row->setContentsMargins(Spacing::xl, Spacing::none, Spacing::xl, Spacing::xs);
  row->setSpacing(Spacing::sm);
  const QString text = breadcrumbText(in);
  auto* label = textLabel(crumb, text, TextRole::bodySmall);
  label->setObjectName(QStringLiteral("llm_thread_breadcrumb_text"));
  label->setWordWrap(false);
  label->setAccessibleName(text);
  core::widgets::setAccessibleRole(label, QAccessible::StaticText);
  row->addWidget(label, 1);
  return crumb;
}

// The toolbar's callbacks stay the page's own; its docking, title and offers change in place.
bool updateDefaultToolbar(QWidget* bar, const ChatToolbarInputs& in) {
  auto* open = bar->findChild<QToolButton*>(QStringLiteral("llm_open_run_workspace"));
  // Compares whether the button exists with whether it is now wanted. A button cannot be added or
  // dropped here, so a mismatch answers false before anything is touched and the page builds a new
  // bar. A bar without the button and an empty callback agree, and the update goes on.
  if ((open != nullptr) != static_cast<bool>(in.onOpenRunWorkspace)) return false;
  if (auto* toggle = bar->findChild<QToolButton*>(QStringLiteral("llm_sidebar_toggle"))) {
    const QString text = toggleText(bar, in.sidebarDocked);
    core::widgets::setPlainToolTip(toggle, text);
    toggle->setAccessibleName(text);
    // Both steps are needed: the property makes the next theme change draw the right icon, and
    // setIcon shows it now.
    toggle->setProperty("chatPartIcon", in.sidebarDocked ? QStringLiteral("menu_open") : QStringLiteral("menu"));
    toggle->setIcon(core::theme::MaterialIcons::icon(toggle->property("chatPartIcon").toString(),
                                                     core::theme::toQColor(core::theme::ThemeContextX::scheme(toggle).onSurfaceVariant), 20));
  }
  if (auto* label = bar->findChild<QLabel*>(QStringLiteral("llm_chat_toolbar_title"))) {
    const QString title = toolbarTitle(bar, in);
    label->setText(title);
    // The accessible name was set explicitly when the bar was built, so it does not follow the
    // label's text and has to be set again.
    label->setAccessibleName(title);
  }
  return true;
}

bool updateDefaultBreadcrumb(QWidget* crumb, const ChatBreadcrumbInputs& in) {
  auto* label = crumb->findChild<QLabel*>(QStringLiteral("llm_thread_breadcrumb_text"));
  // A crumb without the named label was not made by defaultBreadcrumb; false makes the page build
  // it again.
  if (label == nullptr) return false;
  const QString text = breadcrumbText(in);
  label->setText(text);
  label->setAccessibleName(text);
  return true;
}

// The project list of the session with the header's two commands.
class PlainTaskSidebar final : public core::state::ConsumerWidget {
 public:
  // Builds the fixed frame and the four state widgets once; updateView() later decides which of
  // them show and fills the project rows. The handlers read in_ at the click, and an empty
  // callback makes the click do nothing.
  PlainTaskSidebar(ChatTaskSidebarInputs in, QWidget* parent) : ConsumerWidget(parent), in_(std::move(in)) {
    setObjectName(QStringLiteral("llm_task_sidebar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::none);
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(Spacing::lg, Spacing::md, Spacing::md, Spacing::md);
    row->setSpacing(Spacing::xs);
    auto* title = textLabel(header, core::i18n::tr(parent, QStringLiteral("llm.chat_page.tasks"), QStringLiteral("任务")),
                            TextRole::titleSmall, Tone::onSurfaceVariant, true);
    row->addWidget(title, 1);
    newTask_ = iconButton(header, QStringLiteral("add_comment"),
                          core::i18n::tr(parent, QStringLiteral("llm.chat_page.new_task"), QStringLiteral("新建任务")),
                          QStringLiteral("llm_sidebar_new_task"));
    connect(newTask_, &QToolButton::clicked, this, [this] {
      if (in_.onNewTask) in_.onNewTask();
    });
    row->addWidget(newTask_);
    auto* addWorkspace = iconButton(header, QStringLiteral("create_new_folder"),
                                    core::i18n::tr(parent, QStringLiteral("llm.chat_page.add_workspace"), QStringLiteral("添加工作区")),
                                    QStringLiteral("llm_sidebar_add_workspace"));
    connect(addWorkspace, &QToolButton::clicked, this, [this] {
      if (in_.onNewProject) in_.onNewProject();
    });
    row->addWidget(addWorkspace);
    column->addWidget(header);
    column->addWidget(divider(this));
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Has no parent at first; scroll->setWidget() below takes ownership, after the layout is in
    // place.
    list_ = new QWidget();
    core::widgets::setAccessibleRole(list_, QAccessible::List);
    list_->setAccessibleName(core::i18n::tr(parent, QStringLiteral("llm.chat_page.project_list"), QStringLiteral("项目列表")));
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(Insets::all(Spacing::md));
    listLayout_->setSpacing(Spacing::xxs);
    loading_ = textLabel(list_, core::i18n::tr(this, QStringLiteral("llm.chat_page.projects_loading"), QStringLiteral("正在读取项目…")),
                         TextRole::bodySmall);
    listLayout_->addWidget(loading_);
    failed_ = textLabel(list_, core::i18n::tr(this, QStringLiteral("llm.chat_page.projects_failed"), QStringLiteral("项目列表读取失败。")),
                        TextRole::bodySmall, Tone::error);
    listLayout_->addWidget(failed_);
    empty_ = textLabel(list_, core::i18n::tr(this, QStringLiteral("llm.chat_page.projects_empty"), QStringLiteral("还没有项目。先选择一个工作目录。")),
                       TextRole::bodySmall);
    listLayout_->addWidget(empty_);
    create_ = actionButton(list_, "tonal", QStringLiteral("create_new_folder"),
                           core::i18n::tr(this, QStringLiteral("llm.chat_page.new_project"), QStringLiteral("新建项目")),
                           QStringLiteral("llm_sidebar_empty_new_project"));
    connect(create_, &QPushButton::clicked, this, [this] {
      if (in_.onNewProject) in_.onNewProject();
    });
    listLayout_->addWidget(create_);
    rows_ = std::make_unique<core::widgets::KeyedRowList<QPushButton>>(listLayout_);
    listLayout_->addStretch(1);
    // Start hidden, so that no message or button shows before the first updateView() has read the
    // project list.
    for (QWidget* part : {static_cast<QWidget*>(loading_), static_cast<QWidget*>(failed_), static_cast<QWidget*>(empty_),
                          static_cast<QWidget*>(create_)}) {
      part->hide();
    }
    scroll->setWidget(list_);
    column->addWidget(scroll, 1);
  }

  [[nodiscard]] QToolButton* newTaskButton() const { return newTask_; }

 protected:
  // Runs again when the project list or the current project changes, since both are watched. It
  // picks exactly one view: the loading text, the failure or empty text with the create button, or
  // the project rows.
  void updateView() override {
    const auto projects = watch(projectListProvider);
    const auto current = currentProjectValue(watch(currentProjectProvider));
    newTask_->setEnabled(chatNewTaskEnabled(projects));
    const auto& value = projects.valueOrNone();
    // Loading counts only while there is no value, so a reload of a list already shown keeps its
    // rows in place.
    const bool loading = !value && projects.isLoading();
    // Covers a missing value as well as an empty list. An error with two projects still held
    // leaves none false, so the rows stay and no failure text appears; the same error with an
    // empty list shows the failure text and the create button.
    const bool none = !loading && (!value || value->isEmpty());
    loading_->setVisible(loading);
    failed_->setVisible(none && projects.hasError());
    empty_->setVisible(none && !projects.hasError());
    create_->setVisible(none);
    // The value is dereferenced only when neither flag is set, and that implies it is present and
    // not empty.
    const QList<ChatProject> shown = loading || none ? QList<ChatProject>{} : *value;
    // Refilled before the rows are synced, so a click finds the project as last listed, and one
    // that has left the list is no longer found.
    shown_.clear();
    for (const ChatProject& project : shown) shown_.insert(project.id, project);
    const auto& scheme = core::theme::ThemeContextX::scheme(this);
    const QString style = QStringLiteral("QPushButton{text-align:left;padding:8px 10px;border:none;border-radius:8px;}"
                                         "QPushButton:hover{background:%1;}"
                                         "QPushButton:checked{background:%2;color:%3;}")
                              .arg(core::theme::toQColor(scheme.surfaceContainerHigh).name(),
                                   core::theme::toQColor(scheme.secondaryContainer).name(),
                                   core::theme::toQColor(scheme.onSecondaryContainer).name());
    // Rows are matched by project id. The second function makes a bare row and connects it, and
    // the third writes whatever can change, so text, check mark and style belong in the third.
    rows_->sync(
        shown, [](const ChatProject& project) { return project.id; },
        [this](const ChatProject&) {
          auto* row = new QPushButton(list_);
          row->setFlat(true);
          row->setCheckable(true);
          row->setCursor(Qt::PointingHandCursor);
          // The handler looks the project up by the row's property instead of capturing it, so a
          // renamed project is passed on with its new title.
          connect(row, &QPushButton::clicked, this, [this, row] {
            const auto found = shown_.constFind(row->property("projectId").toString());
            if (found != shown_.constEnd()) read(currentProjectProvider.notifier()).setProject(*found);
            // A checkable button flips itself on a click, so clicking the current project would
            // uncheck its row. The update sets the mark again from the current project, even if
            // choosing the same project changes nothing.
            scheduleUpdate();
          });
          return row;
        },
        [&](QPushButton& row, const ChatProject& project) {
          row.setObjectName(QStringLiteral("llm_sidebar_project_") + project.id);
          row.setProperty("projectId", project.id);
          // A button reads an ampersand as a shortcut mark, so a title like "R&D" must be escaped
          // to show whole. The accessible name takes the raw title.
          row.setText(core::widgets::escapeMnemonics(project.title));
          row.setAccessibleName(project.title);
          row.setChecked(current && current->id == project.id);
          // Setting a style sheet makes Qt restyle the widget, so it is done only when the colours
          // have changed or the row is new.
          if (row.styleSheet() != style) row.setStyleSheet(style);
        });
  }

 private:
  ChatTaskSidebarInputs in_;
  QToolButton* newTask_ = nullptr;
  QWidget* list_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  QLabel* loading_ = nullptr;
  QLabel* failed_ = nullptr;
  QLabel* empty_ = nullptr;
  QPushButton* create_ = nullptr;
  // Works on a layout that list_ owns. As a member it is destroyed before the QWidget base deletes
  // the child widgets, so the layout is still there at that time.
  std::unique_ptr<core::widgets::KeyedRowList<QPushButton>> rows_;
  QHash<QString, ChatProject> shown_;  // the listed projects by id, as their rows show them
};

// Takes its own copy of onClose, so the inputs need not outlive this call.
QWidget* defaultFilesPanel(const ChatFilesPanelInputs& in, QWidget* parent) {
  auto* panel = new QWidget(parent);
  panel->setObjectName(QStringLiteral("llm_session_files_panel"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::lg, Spacing::lg);
  column->setSpacing(Spacing::md);
  auto* row = new QHBoxLayout();
  row->addWidget(textLabel(panel, core::i18n::tr(parent, QStringLiteral("llm.chat_page.files_title"), QStringLiteral("会话文件")),
                           TextRole::titleSmall, Tone::onSurfaceVariant, true),
                 1);
  auto* close = iconButton(panel, QStringLiteral("close"), core::i18n::tr(parent, QStringLiteral("common.close"), QStringLiteral("关闭")),
                           QStringLiteral("llm_session_files_close"));
  QObject::connect(close, &QToolButton::clicked, panel, [cb = in.onClose] {
    if (cb) cb();
  });
  row->addWidget(close);
  column->addLayout(row);
  column->addWidget(textLabel(panel, core::i18n::tr(parent, QStringLiteral("llm.chat_page.files_empty"), QStringLiteral("这个会话还没有产生文件。")),
                              TextRole::bodySmall));
  column->addStretch(1);
  return panel;
}

}  // namespace

// Each hook fits only the factory beside it. A caller that swaps in its own toolbar should replace
// or clear updateToolbar too: on a bar without the expected names and with no onOpenRunWorkspace,
// updateDefaultToolbar would change nothing and still answer true, so the page would not rebuild
// it.
ChatPageParts ChatPageParts::defaults() {
  return ChatPageParts{
      .toolbar = defaultToolbar,
      .breadcrumb = defaultBreadcrumb,
      .taskSidebar = [](const ChatTaskSidebarInputs& in, QWidget* parent) -> QWidget* { return new PlainTaskSidebar(in, parent); },
      .filesPanel = defaultFilesPanel,
      .updateToolbar = updateDefaultToolbar,
      .updateBreadcrumb = updateDefaultBreadcrumb,
  };
}

}  // namespace features::agent
