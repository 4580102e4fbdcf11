/*
 * Shows the chosen goal on a tool button and lets the user change it from the button's menu. The
 * constructor builds the button and an empty menu, and updateView() fills both from the watched
 * goal list, selection and translation table. A menu action changes nothing on the button itself:
 * it writes selectedGoalIdProvider, and the button is drawn from selectedGoalProvider.
 */
#include "features/llm/presentation/run_workspace/goal_composer_control.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "features/llm/domain/session/session_providers.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace features::llm {

GoalComposerControl::GoalComposerControl(bool compact, QWidget* parent) : ConsumerWidget(parent), compact_(compact) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  button_ = new QToolButton(this);
  button_->setObjectName(QStringLiteral("llm-goal-composer"));
  button_->setPopupMode(QToolButton::InstantPopup);
  button_->setAutoRaise(true);
  button_->setCursor(Qt::PointingHandCursor);
  button_->setMenu(new QMenu(button_));
  row->addWidget(button_);
}

void GoalComposerControl::setCompact(bool compact) {
  if (compact == compact_) return;
  compact_ = compact;
  // The button style is derived from compact_ in updateView(), so a changed flag needs an update
  // to show.
  scheduleUpdate();
}

void GoalComposerControl::updateView() {
  const auto& table = watch(core::i18n::effectiveI18nProvider);
  // Without a value the list is empty, and the menu then offers just the entry that clears the
  // goal.
  const auto goals = watch(currentProjectGoalsProvider).valueOrNone().value_or(QList<GoalRuntime>{});
  const auto selected = watch(selectedGoalProvider);
  const QString label = selected ? selected->objective : core::i18n::tr(table, QStringLiteral("llm.goal.composer_none"), QStringLiteral("目标"));
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  button_->setIcon(core::theme::MaterialIcons::icon(
      QStringLiteral("flag"), core::theme::toQColor(selected ? scheme.primary : scheme.onSurfaceVariant), 18));
  button_->setToolButtonStyle(compact_ ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  // An objective wider than 160 pixels is cut with an ellipsis here; the tooltip keeps it whole.
  button_->setText(button_->fontMetrics().elidedText(label, Qt::ElideRight, 160));
  button_->setToolTip(label);
  button_->setAccessibleName(core::i18n::tr(table, QStringLiteral("llm.goal.composer_label"), QStringLiteral("本轮目标")));

  QMenu* menu = button_->menu();
  // The menu is refilled on each update. Clearing deletes the actions it owns along with their
  // connections, so entries don't pile up.
  menu->clear();
  QAction* none = menu->addAction(core::i18n::tr(table, QStringLiteral("llm.goal.composer_clear"), QStringLiteral("不指定目标")));
  connect(none, &QAction::triggered, this, [this] { read(selectedGoalIdProvider.notifier()).setState(std::nullopt); });
  for (const GoalRuntime& goal : goals) {
    QAction* action = menu->addAction(goal.objective);
    action->setCheckable(true);
    action->setChecked(selected && selected->goalId == goal.goalId);
    // The lambda runs long after this loop and its list are gone, so it holds its own copy of the
    // id.
    const QString id = goal.goalId;
    connect(action, &QAction::triggered, this, [this, id] { read(selectedGoalIdProvider.notifier()).setState(id); });
  }
}

}  // namespace features::llm
