/*
 * Builds the composer's context buttons once, in the constructor, then redraws their colours,
 * texts and menu entries in updateView from the watched project, language, reasoning,
 * collaboration and web-search providers. Presses write to those providers or call the owner's
 * actions, and the widgets follow when updateView runs again. The web-search button is the
 * exception: its press handler also shows the store's value at once. Layout width feeds back
 * through lastCompact_, which updateView sets before it styles the buttons and resizeEvent
 * compares to decide whether a redraw is due.
 */
#include "features/agent/workbench/presentation/composer/composer_context_bar.h"

#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/store_bound_switch.h"
#include "core/widgets/wrap_layout.h"
#include "features/agent/domain/capabilities/mcp_state.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/run_workspace/goal_composer_control.h"

#include <QMenu>
#include <QPointer>
#include <QToolButton>

using core::theme::Insets;

namespace features::agent {
namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;
using core::theme::withOpacity;
using core::theme::cssColor;

// The switch has no default, so compilers can warn when a mode is added; execute and any value
// outside the enum fall through to the play arrow.
QString collaborationIcon(RunCollaborationMode mode) {
  switch (mode) {
    case RunCollaborationMode::plan: return QStringLiteral("account_tree");
    case RunCollaborationMode::review: return QStringLiteral("rate_review");
    case RunCollaborationMode::execute: break;
  }
  return QStringLiteral("play_arrow");
}

// InstantPopup opens the menu on press and the button sends no click of its own, which suits
// buttons that only carry a menu. A button that acts on a click has to change the popup mode
// afterwards.
QToolButton* menuButton(QWidget* parent, const char* objectName) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(objectName));
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setPopupMode(QToolButton::InstantPopup);
  button->setIconSize(QSize(20, 20));
  core::theme::setVariant(button, "variant", "icon");
  return button;
}

}  // namespace

// The words are part of other strings: updateView appends them to the translation key and to the
// action's object name, so high becomes chat.input.reasoning_effort_high and
// llm-reasoning-effort-high. Changing a word here means changing the translation keys with it.
QString reasoningEffortName(RunReasoningEffort effort) {
  switch (effort) {
    case RunReasoningEffort::automatic: return QStringLiteral("automatic");
    case RunReasoningEffort::disabled: return QStringLiteral("disabled");
    case RunReasoningEffort::low: return QStringLiteral("low");
    case RunReasoningEffort::medium: return QStringLiteral("medium");
    case RunReasoningEffort::high: return QStringLiteral("high");
  }
  return QStringLiteral("automatic");
}

// Used for the menu actions' object names only; the visible texts come from the kModeLabels table
// in updateView.
QString collaborationModeName(RunCollaborationMode mode) {
  switch (mode) {
    case RunCollaborationMode::plan: return QStringLiteral("plan");
    case RunCollaborationMode::review: return QStringLiteral("review");
    case RunCollaborationMode::execute: break;
  }
  return QStringLiteral("execute");
}

ComposerContextBar::ComposerContextBar(Actions actions, QWidget* parent)
    : ConsumerWidget(parent), actions_(std::move(actions)) {
  auto* row = new core::widgets::WrapLayout(this, 6, 6);
  row->setContentsMargins(Insets::none);
  goal_ = new GoalComposerControl(false, this);
  row->addWidget(goal_);
  // The click handler keeps its own copy of the action, so it doesn't depend on the reference
  // passed in here, and an empty action makes the click do nothing.
  const auto contextButton = [this, row](const char* name, const std::function<void()>& action) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setCursor(Qt::PointingHandCursor);
    button->setCheckable(true);
    connect(button, &QToolButton::clicked, this, [action] {
      if (action) action();
    });
    row->addWidget(button);
    return button;
  };
  // Taken from actions_ and not from the constructor's parameter, which was moved from in the
  // initializer list and may hold empty functions by now.
  attachments_ = contextButton("llm-composer-attachments", actions_.toggleAttachments);
  knowledgeBases_ = contextButton("llm-composer-knowledge-bases", actions_.openKnowledgeBases);
  skills_ = contextButton("llm-composer-skills", actions_.openSkills);

  reasoning_ = menuButton(this, "llm-reasoning-effort");
  // The menu belongs to its button and lives as long as it; updateView only clears and refills it.
  reasoning_->setMenu(new QMenu(reasoning_));
  row->addWidget(reasoning_);
  collaboration_ = menuButton(this, "llm-collaboration-mode");
  collaboration_->setMenu(new QMenu(collaboration_));
  row->addWidget(collaboration_);
  webSearch_ = menuButton(this, "llm-web-search");
  // This button has no menu and must report its clicks, so the InstantPopup set by menuButton is
  // taken back.
  webSearch_->setPopupMode(QToolButton::DelayedPopup);
  // On or off as the store shows it: the user's value while it is written, the stored one after.
  // A second press while the first is written is the wanted value and goes next.
  webSearchBound_ = new core::widgets::StoreBoundSwitch(webSearch_, [this](bool on) {
    // Without an attached scope there is no store to write to, and the press is dropped.
    auto* scope = this->scope();
    if (!scope) return;
    (void)switchWebSearch(on);
    // A QCoro task runs at once up to its first suspension, so change() has already been called
    // when shown() is read here. The button therefore takes the wanted value within the press
    // itself, without waiting for the next updateView.
    webSearchBound_->show(scope->read(webSearchConfigProvider).shown().enabled);
  });
  row->addWidget(webSearch_);
}

// Turns only enabled on or off and leaves the provider, endpoint and other settings as the store
// holds them, because the change is given as a function of the stored configuration and not as a
// finished value.
QCoro::Task<void> ComposerContextBar::switchWebSearch(bool on) {
  // The bar can be destroyed while the write is awaited. The guarded pointer is what tells the
  // rest of the coroutine whether this may still be used.
  QPointer<ComposerContextBar> self(this);
  auto task = read(webSearchConfigProvider.notifier()).change([on](const WebSearchConfig& c) {
    return c.copyWith({.enabled = on});
  });
  const auto failure = co_await std::move(task);
  // The check on self has to come before the read and showError below, as both use this. No
  // failure means there is nothing to tell the user.
  if (!self || !failure) co_return;
  // A refused press says so; the button already shows what the node agent holds.
  const auto table = read(core::i18n::effectiveI18nProvider);
  // A press can fail at the read that precedes the write, so that case has its own text; every
  // other failure is reported as a failed save.
  const QString said =
      *failure == MCPFeatureFailure::loadWebSearch
          ? core::i18n::tr(table, QStringLiteral("settings.mcp.failure.load_web_search"), QStringLiteral("无法加载联网检索配置"))
          : core::i18n::tr(table, QStringLiteral("settings.mcp.failure.save_web_search"), QStringLiteral("保存联网检索配置失败"));
  core::feedback::showError(this, said);
}

// The limit itself counts as wide: 599 is compact, 600 is not.
bool ComposerContextBar::isCompact() const { return width() < kComposerCompactWidth; }

void ComposerContextBar::setAttachmentsOpen(bool open) {
  // An unchanged value schedules nothing. A changed one reaches the attachment button through
  // updateView, which draws it as active while the panel is open.
  if (open == attachmentsOpen_) return;
  attachmentsOpen_ = open;
  scheduleUpdate();
}

void ComposerContextBar::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // Compares with the form last drawn, so only crossing the limit causes a redraw: 720 to 640
  // schedules nothing, 720 to 599 does.
  if (isCompact() != lastCompact_) scheduleUpdate();
}

// Reads lastCompact_ and not the current width, so all three buttons of one updateView get the
// same form. The caller must have set lastCompact_ first.
void ComposerContextBar::styleContextButton(QToolButton* button, const QString& icon, const QString& label,
                                            bool active) {
  const auto& scheme = ThemeContextX::scheme(this);
  const auto& semantic = ThemeContextX::semantic(this);
  const auto fg = active ? scheme.primary : semantic.textMuted;
  const auto bg = active ? withOpacity(scheme.primaryContainer, 0.35) : scheme.surfaceContainerHighest;
  const auto border = active ? withOpacity(scheme.primary, 0.40) : semantic.divider;
  button->setIcon(core::theme::MaterialIcons::icon(icon, toQColor(fg), 18));
  button->setChecked(active);
  // The tooltip and accessible name carry the full label, because the visible text may be cut
  // short or hidden below.
  core::widgets::setPlainToolTip(button, label);
  button->setAccessibleName(label);
  QFont font = button->font();
  font.setWeight(active ? QFont::DemiBold : QFont::Medium);
  // The weight must be set before the text is measured further down, since a demi-bold label is
  // wider than a medium one.
  button->setFont(font);
  if (lastCompact_) {
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setText(core::widgets::escapeMnemonics(label));
    button->setMinimumSize(34, 34);
    // The same button switches between forms, so the 180 px cap of the wide form has to be lifted
    // here.
    button->setMaximumWidth(QWIDGETSIZE_MAX);
  } else {
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMinimumSize(0, 34);
    button->setMaximumWidth(180);
    // Of the 180 px, 48 are kept for what surrounds the text, which leaves 132 for the label. The
    // label is cut first and escaped after, so doubled ampersands neither count towards the width
    // nor get split by the cut.
    button->setText(core::widgets::escapeMnemonics(button->fontMetrics().elidedText(label, Qt::ElideRight, 180 - 48)));
  }
  // The radius is half the 34 px minimum height, which gives fully rounded ends.
  button->setStyleSheet(QStringLiteral("QToolButton{color:%1;background:%2;border:1px solid %3;border-radius:17px;"
                                       "padding:4px 10px;}")
                            .arg(cssColor(fg), cssColor(bg), cssColor(border)));
}

void ComposerContextBar::updateView() {
  // Must come first: the goal control and styleContextButton both go by this value.
  lastCompact_ = isCompact();
  const auto& table = watch(core::i18n::effectiveI18nProvider);
  // There may be no project. Then the counts are 0, the agent-only controls are hidden and the
  // thread id below is empty.
  const auto project = currentProjectValue(watch(currentProjectProvider));
  const auto text = [&table](const char* key, const core::i18n::I18nArgs& args = {}) {
    return core::i18n::tr(table, QString::fromLatin1(key), std::nullopt, args);
  };
  const bool agent = project && project->isAgent();
  const ContextCounts counts{.knowledgeBases = project ? project->selectedKBToolCount() : 0,
                             .skills = project ? static_cast<int>(project->selectedSkillIds.size()) : 0};

  goal_->setVisible(agent);
  goal_->setCompact(lastCompact_);
  styleContextButton(attachments_, QStringLiteral("attach_file"), text("chat.input.attachment"), attachmentsOpen_);
  styleContextButton(knowledgeBases_, QStringLiteral("library_books"),
                     counts.knowledgeBases > 0
                         ? text("chat.input.knowledge_base_count", {{QStringLiteral("count"), counts.knowledgeBases}})
                         : text("chat.input.knowledge_base"),
                     counts.knowledgeBases > 0);
  styleContextButton(skills_, QStringLiteral("auto_awesome"),
                     counts.skills > 0 ? text("chat.input.skill_count", {{QStringLiteral("count"), counts.skills}})
                                       : text("chat.input.skill"),
                     counts.skills > 0);

  const auto& scheme = ThemeContextX::scheme(this);
  const auto& semantic = ThemeContextX::semantic(this);
  // Reasoning effort: automatic, then what the model supports, in its order.
  const RunReasoningEffort effective = watch(effectiveReasoningEffortProvider);
  const ModelReasoningCapabilities capabilities = watch(currentModelReasoningCapabilitiesProvider);
  // Only disabled is muted; automatic is drawn in the primary colour like the explicit levels.
  reasoning_->setIcon(core::theme::MaterialIcons::icon(
      QStringLiteral("psychology"),
      toQColor(effective == RunReasoningEffort::disabled ? semantic.textMuted : scheme.primary), 20));
  reasoning_->setToolTip(text("chat.input.reasoning_effort"));
  reasoning_->setAccessibleName(reasoning_->toolTip());
  QMenu* efforts = reasoning_->menu();
  // Clearing deletes the actions the menu owns along with their connections, so repeated updates
  // don't pile up entries or handlers.
  efforts->clear();
  QList<RunReasoningEffort> items{RunReasoningEffort::automatic};
  for (const RunReasoningEffort effort : capabilities.supportedEfforts) {
    // Drops repeats, automatic included: supported efforts of low, automatic, high, low give
    // automatic, low, high.
    if (!items.contains(effort)) items.append(effort);
  }
  for (const RunReasoningEffort effort : items) {
    const QString name = reasoningEffortName(effort);
    // The temporary string behind c_str() lives until the end of this full expression, so the key
    // must be used within it and not kept.
    QAction* action = efforts->addAction(text(("chat.input.reasoning_effort_" + name.toStdString()).c_str()));
    action->setObjectName(QStringLiteral("llm-reasoning-effort-") + name);
    action->setCheckable(true);
    // The tick follows the effective effort, while choosing an entry writes
    // reasoningEffortProvider, so the two need not agree.
    action->setChecked(effort == effective);
    connect(action, &QAction::triggered, this, [this, effort] { read(reasoningEffortProvider.notifier()).setState(effort); });
  }

  // Collaboration mode of the thread, agent projects only; in memory.
  collaboration_->setVisible(agent);
  const QString threadId = project ? project->threadId : QString();
  const RunCollaborationMode mode = watch(runCollaborationModeProvider(threadId));
  // Both tables are indexed by the enum's numeric value, so their order must match its values:
  // execute 0, plan 1, review 2. A reordered enum would still compile and show the wrong texts,
  // and a new mode needs an entry in each.
  static const char* const kModeTooltips[] = {"chat.input.collaboration_execute", "chat.input.collaboration_plan",
                                              "chat.input.collaboration_review"};
  static const char* const kModeLabels[] = {"chat.input.collaboration_execute_label",
                                            "chat.input.collaboration_plan_label",
                                            "chat.input.collaboration_review_label"};
  collaboration_->setIcon(core::theme::MaterialIcons::icon(
      collaborationIcon(mode), toQColor(mode == RunCollaborationMode::execute ? semantic.textMuted : scheme.primary),
      20));
  collaboration_->setToolTip(text(kModeTooltips[static_cast<int>(mode)]));
  collaboration_->setAccessibleName(collaboration_->toolTip());
  QMenu* modes = collaboration_->menu();
  modes->clear();
  for (const RunCollaborationMode item :
       {RunCollaborationMode::execute, RunCollaborationMode::plan, RunCollaborationMode::review}) {
    QAction* action = modes->addAction(core::theme::MaterialIcons::icon(collaborationIcon(item),
                                                                        toQColor(scheme.onSurfaceVariant), 18),
                                       text(kModeLabels[static_cast<int>(item)]));
    action->setObjectName(QStringLiteral("llm-collaboration-mode-") + collaborationModeName(item));
    // The thread id is captured by value, so a choice goes to the thread this menu was filled for.
    // When the project changes, the refill binds the new id.
    connect(action, &QAction::triggered, this,
            [this, item, threadId] { read(runCollaborationModeProvider(threadId).notifier()).setState(item); });
  }

  // Web search holds for every chat: it is the node agent's stored configuration, or the user's
  // while it is written, as the MCP page's switch shows it.
  const bool searching = watch(webSearchConfigProvider).shown().enabled;
  // Set through the same StoreBoundSwitch as in the press handler, so both paths show the store's
  // value in one way.
  webSearchBound_->show(searching);
  webSearch_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("travel_explore"),
                                                       toQColor(searching ? scheme.primary : semantic.textMuted), 20));
  webSearch_->setToolTip(text("chat.input.web_search"));
  webSearch_->setAccessibleName(webSearch_->toolTip());
}

}  // namespace features::agent
