/*
 * Shows the goals of the current project in a selector and runs the flows that create, edit and
 * change them. updateView() watches the providers and redraws from them, while user input only
 * writes the selected id or starts a coroutine. The flows share one course: find the scope, ask a
 * dialog if needed, call the gateway through changeGoal(), then invalidate the goal list and post
 * a message. The widget may be destroyed during any wait, so each flow holds it in a QPointer and
 * checks that before going on. A failed call leaves both the list and the choice as they were.
 */
#include "features/agent/workbench/presentation/run_workspace/goal_composer_control.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/paging_failure_text.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/run_workspace/goal_completion_dialog.h"
#include "features/agent/workbench/presentation/run_workspace/goal_editor_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {
namespace {

using core::state::ProviderContainer;

QString text(const QWidget* context, const char* key) { return core::i18n::tr(context, QString::fromLatin1(key)); }

// The final states; paused and unspecified goals count as not done and can still be resumed.
bool done(const GoalRuntime& goal) {
  return goal.status == GoalRuntimeStatus::completed || goal.status == GoalRuntimeStatus::cancelled;
}

const char* actionKey(GoalAction action) {
  switch (action) {
    case GoalAction::edit: return "llm.goal.edit";
    case GoalAction::pause: return "llm.goal.pause";
    case GoalAction::resume: return "llm.goal.resume";
    case GoalAction::complete: return "llm.goal.complete";
    case GoalAction::cancel: return "llm.goal.cancel";
    case GoalAction::clearSelection: return "llm.goal.clear_selection";
  }
  // Reached only by a value outside the enumerators. With no default label, the compiler can warn
  // when a new action lacks a key.
  return "llm.goal.actions";
}

// Leaves out unattendedContinuationEnabled, which is not part of a definition; showEditGoalFlow
// passes it to the gateway separately.
GoalDefinition definitionOf(const GoalEditorResult& result) {
  return GoalDefinition{.objective = result.objective,
                        .budget = result.budget,
                        .criteria = result.criteria,
                        .constraints = result.constraints,
                        .deadline = result.deadline,
                        .permissionProfile = result.permissionProfile,
                        .priority = result.priority};
}

// The scope the control lives in; a flow started without one cannot reach any state holder.
ProviderContainer* scopeOf(const QWidget* context) { return context ? core::state::findScope(context) : nullptr; }

void postFailure(ProviderContainer& container, const std::exception_ptr& error) {
  const auto gateways = container.read(chatSessionGatewaysProvider);
  container.read(core::feedback::appFeedbackProvider.notifier()).error(core::feedback::AppFeedbackMessageForm::explainsItself,
                                                                       gateways.failures->publicMessage(error));
}

// Awaits the goal change call asks the gateway for; a failure is posted. The goal as it came back,
// none when the call failed or the context went away meanwhile.
template <class Call>
QCoro::Task<std::optional<GoalRuntime>> changeGoal(QPointer<QWidget> self, ProviderContainer* container, Call call) {
  // The handler only stores the exception, so that success and failure both pass the check of self
  // before the container is used.
  std::exception_ptr failure;
  GoalRuntime changed;
  try {
    // Called inside the try, so a gateway that throws before returning its task is handled like
    // one that fails later.
    auto changing = call();
    changed = co_await std::move(changing);
  } catch (...) {
    failure = std::current_exception();
  }
  // The container is a plain pointer found through the widget, so it is not touched once the
  // widget is gone; a failure is then dropped without a message.
  if (!self) co_return std::nullopt;
  if (failure) {
    postFailure(*container, failure);
    co_return std::nullopt;
  }
  co_return changed;
}

}  // namespace

// Works on the goal alone, without providers. An active goal with activeRunId "run-1" gives edit
// and clearSelection enabled, and pause, complete and cancel disabled. A completed goal gives
// complete and cancel disabled, then clearSelection as the one usable entry.
QList<GoalActionItem> goalActionItems(const GoalRuntime& goal) {
  const bool isDone = done(goal);
  const bool free = goal.activeRunId.isEmpty();
  QList<GoalActionItem> items;
  if (!isDone) items.append({GoalAction::edit, true});
  if (goal.status == GoalRuntimeStatus::active) items.append({GoalAction::pause, free});
  // Resume takes the place of pause for every open status but active, and unlike pause it is not
  // held back by a run.
  if (!isDone && goal.status != GoalRuntimeStatus::active) items.append({GoalAction::resume, true});
  items.append({GoalAction::complete, free && !isDone});
  items.append({GoalAction::cancel, free && !isDone});
  items.append({GoalAction::clearSelection, true});
  return items;
}

// The goal is taken by value because the coroutine outlives the call that started it. The action
// is not checked against goalActionItems(), so callers must offer only what is enabled.
QCoro::Task<> handleGoalAction(QWidget* context, GoalRuntime goal, GoalAction action) {
  QPointer<QWidget> self(context);
  ProviderContainer* container = scopeOf(context);
  if (!container) co_return;
  // Only the local choice changes, so no gateway call, reload or message follows.
  if (action == GoalAction::clearSelection) {
    container->read(selectedGoalIdProvider.notifier()).setState(std::nullopt);
    co_return;
  }
  if (action == GoalAction::edit) {
    co_await showEditGoalFlow(context, std::move(goal));
    co_return;
  }
  // Edit and clearSelection have returned by now, so complete is the one action that falls to the
  // default label and keeps this value. A new GoalAction without its own case would also be
  // treated as completion.
  GoalRuntimeStatus target = GoalRuntimeStatus::completed;
  switch (action) {
    case GoalAction::pause: target = GoalRuntimeStatus::paused; break;
    case GoalAction::resume: target = GoalRuntimeStatus::active; break;
    case GoalAction::cancel: target = GoalRuntimeStatus::cancelled; break;
    default: break;
  }
  std::optional<GoalCompletion> completion;
  if (target == GoalRuntimeStatus::completed) {
    // Passes a copy, since the same goal is needed again for the gateway call.
    completion = co_await showGoalCompletionDialog(context, goal);
    // A cancelled dialog ends the flow with nothing sent and nothing shown.
    if (!completion || !self) co_return;
  }
  const auto gateway = container->read(chatSessionGatewaysProvider).goals;
  // Captures by value: the call is stored in the coroutine of changeGoal() and must not refer to
  // anything that could end before it.
  const auto setStatus = [gateway, goal, target, completion] { return gateway->setGoalStatus(goal, target, completion); };
  const auto changed = co_await changeGoal(self, container, setStatus);
  if (!changed) co_return;
  container->invalidate(currentProjectGoalsProvider);
  // A finished goal is no longer worked toward, so its id is dropped from the choice; after pause
  // or resume it stays.
  if (target == GoalRuntimeStatus::completed || target == GoalRuntimeStatus::cancelled) {
    container->read(selectedGoalIdProvider.notifier()).setState(std::nullopt);
  }
  container->read(core::feedback::appFeedbackProvider.notifier()).success(text(self, "llm.goal.updated"));
}

// Asks for the project before opening the editor and ends silently when there is none. The project
// id is captured then, so switching projects while the editor is open does not redirect the new
// goal.
QCoro::Task<> showCreateGoalFlow(QWidget* context) {
  QPointer<QWidget> self(context);
  ProviderContainer* container = scopeOf(context);
  if (!container) co_return;
  auto waitProject = container->read(currentProjectProvider.future());
  const std::optional<ChatProject> project = co_await std::move(waitProject);
  if (!project || !self) co_return;
  const auto result = co_await showGoalEditorDialog(self);
  if (!result || !self) co_return;
  const auto gateway = container->read(chatSessionGatewaysProvider).goals;
  // Unattended continuation is an edit-only setting.
  const auto create = [gateway, projectId = project->id, definition = definitionOf(*result)] {
    return gateway->createGoal(projectId, definition);
  };
  const auto created = co_await changeGoal(self, container, create);
  if (!created) co_return;
  // The id comes from the gateway's answer, as the goal has none before the call. This runs only
  // after success, so a failed creation keeps the previous choice.
  container->read(selectedGoalIdProvider.notifier()).setState(created->goalId);
  container->invalidate(currentProjectGoalsProvider);
  container->read(core::feedback::appFeedbackProvider.notifier()).success(text(self, "llm.goal.create_success"));
}

// The goal passed in goes back to the gateway beside the new definition, so the update names the
// state the user was editing. The choice is not touched, because the edited goal remains the
// chosen one.
QCoro::Task<> showEditGoalFlow(QWidget* context, GoalRuntime goal) {
  QPointer<QWidget> self(context);
  ProviderContainer* container = scopeOf(context);
  if (!container) co_return;
  const auto result = co_await showGoalEditorDialog(context, goal);
  if (!result || !self) co_return;
  const auto gateway = container->read(chatSessionGatewaysProvider).goals;
  const auto update = [gateway, goal, definition = definitionOf(*result),
                       unattended = result->unattendedContinuationEnabled] {
    return gateway->updateGoal(goal, definition, unattended);
  };
  const auto changed = co_await changeGoal(self, container, update);
  if (!changed) co_return;
  container->invalidate(currentProjectGoalsProvider);
  container->read(core::feedback::appFeedbackProvider.notifier()).success(text(self, "llm.goal.updated"));
}

// Creates the widgets once and connects them; icons, most texts, widths and visibility are left to
// updateView().
GoalComposerControl::GoalComposerControl(bool compact, QWidget* parent) : ConsumerWidget(parent), compact_(compact) {
  setObjectName(QStringLiteral("llm-goal-composer"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::xs);
  loading_ = new QProgressBar(this);
  loading_->setObjectName(QStringLiteral("llm_goal_loading"));
  // Equal minimum and maximum make Qt show a busy indicator instead of a percentage.
  loading_->setRange(0, 0);
  loading_->setTextVisible(false);
  loading_->setFixedHeight(3);
  row->addWidget(loading_, 1);
  failed_ = new QLabel(this);
  failed_->setObjectName(QStringLiteral("llm_goal_failed"));
  row->addWidget(failed_, 1);
  flag_ = new QLabel(this);
  row->addWidget(flag_);
  selector_ = new QComboBox(this);
  selector_->setObjectName(QStringLiteral("llm_goal_selector"));
  selector_->setMinimumContentsLength(6);
  // Sizes the box by the six characters above rather than by its longest entry, so a long
  // objective cannot stretch the bar.
  selector_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // Dense: as tall as the context bar's other controls.
  selector_->setFixedHeight(36);
  selector_->setStyleSheet(QStringLiteral("QComboBox{padding-top:0px;padding-bottom:0px;}"));
  row->addWidget(selector_, 1);
  create_ = new QToolButton(this);
  create_->setObjectName(QStringLiteral("llm_create_goal"));
  create_->setAutoRaise(true);
  create_->setCursor(Qt::PointingHandCursor);
  row->addWidget(create_);
  actions_ = new QToolButton(this);
  actions_->setObjectName(QStringLiteral("llm_goal_actions"));
  actions_->setAutoRaise(true);
  actions_->setCursor(Qt::PointingHandCursor);
  actions_->setPopupMode(QToolButton::InstantPopup);
  // The more icon already says it opens a menu.
  actions_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;width:0px;}"));
  // The menu starts empty and lives as long as the button; its entries are made afresh each time
  // it is about to show.
  actions_->setMenu(new QMenu(actions_));
  row->addWidget(actions_);

  connect(actions_->menu(), &QMenu::aboutToShow, this, [this] { fillMenu(); });
  // activated comes from a choice by the user, not from setCurrentIndex(), so rebuilding the list
  // in updateView() does not write the selection back. The none entry carries an empty id, which
  // is stored as nullopt.
  connect(selector_, &QComboBox::activated, this, [this](int index) {
    const QString id = selector_->itemData(index).toString();
    read(selectedGoalIdProvider.notifier()).setState(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
  });
  // The task is dropped on purpose: the flow carries on by itself and watches this widget through
  // its own QPointer.
  connect(create_, &QToolButton::clicked, this, [this] { (void)showCreateGoalFlow(this); });
}

// The width limits depend on this flag and are applied by the scheduled updateView(), not here.
void GoalComposerControl::setCompact(bool compact) {
  if (compact == compact_) return;
  compact_ = compact;
  scheduleUpdate();
}

// Uses read() and not watch(), as the entries need to be right only at the moment of opening.
// clear() also deletes the old actions, which the menu owns.
void GoalComposerControl::fillMenu() {
  QMenu* menu = actions_->menu();
  menu->clear();
  const auto goal = read(selectedGoalProvider);
  if (!goal) return;
  for (const GoalActionItem& item : goalActionItems(*goal)) {
    QAction* entry = menu->addAction(text(this, actionKey(item.action)));
    // The name holds the enumerator's number, such as llm_goal_action_0 for edit and
    // llm_goal_action_5 for clearSelection, so reordering GoalAction renames the entries.
    entry->setObjectName(QStringLiteral("llm_goal_action_%1").arg(static_cast<int>(item.action)));
    entry->setEnabled(item.enabled);
    // Each entry keeps its own copy, so a click acts on the goal the menu was built from even if
    // the list reloads meanwhile.
    const GoalRuntime shown = *goal;
    const GoalAction action = item.action;
    connect(entry, &QAction::triggered, this, [this, shown, action] { (void)handleGoalAction(this, shown, action); });
  }
}

void GoalComposerControl::updateView() {
  // The four watches stand before any branch, so each state of the control stays subscribed to all
  // of them.
  const auto& table = watch(core::i18n::effectiveI18nProvider);
  const auto goals = watch(currentProjectGoalsProvider);
  const auto selected = watch(selectedGoalProvider);
  const bool running = watch(activeExecutionRunIdProvider).has_value();
  const auto tr = [&table](const char* key) { return core::i18n::tr(table, QString::fromLatin1(key)); };
  const auto& scheme = core::theme::ThemeContextX::scheme(this);

  setMinimumWidth(compact_ ? 168 : 220);
  setMaximumWidth(compact_ ? 220 : 320);

  // An error outranks a value, so a failed reload hides the selector even if an earlier list is
  // still held. Exactly one of the loading bar, the failure icon and the flag with its selector is
  // visible.
  const bool failed = goals.hasError();
  const bool loaded = !failed && goals.hasValue();
  loading_->setVisible(!failed && !loaded);
  loading_->setAccessibleName(tr("llm.goal.title"));
  failed_->setVisible(failed);
  flag_->setVisible(loaded);
  selector_->setVisible(loaded);
  if (failed) {
    const auto gateways = read(chatSessionGatewaysProvider);
    failed_->setPixmap(core::theme::MaterialIcons::icon(QStringLiteral("flag"), core::theme::toQColor(scheme.error), 18)
                           .pixmap(18, 18));
    const auto error = goals.error()->exception;
    // A text specific to paging failures is preferred; otherwise the gateway's public message is
    // shown.
    core::widgets::setPlainToolTip(failed_, core::paging::pagingFailureText(table, error)
                                                .value_or(gateways.failures->publicMessage(error)));
    failed_->setAccessibleName(failed_->toolTip());
  }
  if (loaded) {
    flag_->setPixmap(core::theme::MaterialIcons::icon(
                         QStringLiteral("flag"),
                         core::theme::toQColor(selected ? scheme.primary : scheme.onSurfaceVariant), 18)
                         .pixmap(18, 18));
    // Rebuilt in full on each update. Row 0 is always the none entry, so the first goal sits in
    // row 1.
    selector_->clear();
    selector_->addItem(tr("llm.goal.none"), QString());
    for (const GoalRuntime& goal : goals.requireValue()) {
      selector_->addItem(goal.objective, goal.goalId);
      selector_->setItemData(selector_->count() - 1, core::widgets::plainToolTip(goal.objective), Qt::ToolTipRole);
    }
    // findData() gives -1 for an id that is not listed, and max turns that into row 0. With goals
    // g1 and g2, choosing g2 selects row 2.
    selector_->setCurrentIndex(selected ? std::max(0, selector_->findData(selected->goalId)) : 0);
    // A run fixes the choice of goal. The actions button below is not disabled, since
    // goalActionItems() decides entry by entry from the goal's own activeRunId.
    selector_->setEnabled(!running);
    core::widgets::setComboBoxTitle(selector_, tr("llm.goal.title"));
    core::widgets::setPlainToolTip(selector_, selected ? selected->objective : tr("llm.goal.title"));
  }

  // Create and actions share one place and exclude each other. This lies outside the loaded
  // branch, so a goal can be created even when the list failed to load.
  create_->setVisible(!selected);
  create_->setEnabled(!running);
  create_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("outlined_flag"),
                                                    core::theme::toQColor(scheme.onSurfaceVariant), 18));
  create_->setToolTip(tr("llm.goal.create"));
  create_->setAccessibleName(create_->toolTip());
  actions_->setVisible(selected.has_value());
  actions_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("more_vert"),
                                                     core::theme::toQColor(scheme.onSurfaceVariant), 18));
  actions_->setToolTip(tr("llm.goal.actions"));
  actions_->setAccessibleName(actions_->toolTip());
}

}  // namespace features::agent
