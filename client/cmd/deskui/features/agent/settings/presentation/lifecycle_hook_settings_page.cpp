/*
 * Shows the configured lifecycle hooks and their execution audits in two tabs, and leads the user
 * through adding a hook. The page and both lists watch lifecycleHookProvider, so a load started by
 * the page, the refresh button or the retry button reaches the view through updateView rather than
 * through return values. Adding a hook runs in a fixed order: the draft form, the notifier's
 * preview, a dialog showing that preview, then the save. The page can be destroyed while a step
 * waits, so the coroutine checks a QPointer after its awaits. The label functions at the top turn
 * numeric kinds into translation keys with fallback texts.
 */
#include "features/agent/settings/presentation/lifecycle_hook_settings_page.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/caught_failure.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/lazy_tab_view.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/settings_page_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace parts = core::widgets::settings_parts;
using core::theme::TextRole;

// Searches the table for the kind instead of indexing it, because the numbers have gaps: 3 is
// followed by 10. For example, 30 gives the key
// "settings.lifecycle_hooks.event.tool_before_execute" with the fallback "Before tool execution".
HookLabel lifecycleHookEventLabel(int eventKind) {
  static const std::pair<int, std::pair<const char*, const char*>> labels[] = {
      {1, {"session_started", "Session started"}},         {2, {"session_suspending", "Session suspending"}},
      {3, {"session_resumed", "Session resumed"}},         {10, {"run_started", "Run started"}},
      {11, {"run_completed", "Run completed"}},            {12, {"run_failed", "Run failed"}},
      {13, {"run_cancelled", "Run cancelled"}},            {20, {"sub_agent_started", "Sub-agent started"}},
      {21, {"sub_agent_completed", "Sub-agent completed"}}, {22, {"sub_agent_failed", "Sub-agent failed"}},
      {30, {"tool_before_execute", "Before tool execution"}}, {31, {"tool_completed", "Tool completed"}},
      {32, {"tool_failed", "Tool failed"}},                {40, {"compaction_started", "Compaction started"}},
      {41, {"compaction_completed", "Compaction completed"}}, {42, {"compaction_failed", "Compaction failed"}},
  };
  for (const auto& [kind, label] : labels) {
    if (kind == eventKind) {
      return {QStringLiteral("settings.lifecycle_hooks.event.") + QLatin1String(label.first),
              QString::fromLatin1(label.second)};
    }
  }
  // Numbers in the gaps end up here, such as 4 or the 0 that currentEvent() returns when nothing
  // is selected.
  return {QStringLiteral("common.unknown"), QStringLiteral("Unknown")};
}

// Statuses count from 1 and index the table directly, so the order of the rows is part of the
// mapping.
HookLabel lifecycleHookStatusLabel(int status) {
  static const char* const labels[][2] = {
      {"running", "Running"},
      {"completed", "Completed"},
      {"permission_required", "Permission required"},
      {"permission_denied", "Permission denied"},
      {"timed_out", "Timed out"},
      {"cancelled", "Cancelled"},
      {"failed", "Failed"},
      {"stale_generation", "Stale generation"},
  };
  // Must run before the lookup below, which would otherwise read outside the table. The upper
  // bound equals the number of rows, so a new row needs a new bound; 0 and 9 both give "Unknown".
  if (status < 1 || status > 8) {
    return {QStringLiteral("common.unknown"), QStringLiteral("Unknown")};
  }
  // Status 3 reads row 2 and gives the key ending in "permission_required".
  return {QStringLiteral("settings.lifecycle_hooks.status.") + QLatin1String(labels[status - 1][0]),
          QString::fromLatin1(labels[status - 1][1])};
}

// Statuses 5 (timed out) and 7 (failed) share the default with numbers outside 1 to 8, so an
// unknown status looks like an error rather than a success.
QString lifecycleHookStatusIcon(int status) {
  switch (status) {
    case 1: return QStringLiteral("sync");
    case 2: return QStringLiteral("check_circle");
    case 3:
    case 4: return QStringLiteral("gpp_maybe");
    case 6:
    case 8: return QStringLiteral("cancel");
    default: return QStringLiteral("error");
  }
}

HookLabel lifecycleHookProfileLabel(GoalPermissionProfileKind kind) {
  switch (kind) {
    case GoalPermissionProfileKind::restricted:
      return {QStringLiteral("settings.lifecycle_hooks.profile.restricted"), QStringLiteral("Restricted")};
    case GoalPermissionProfileKind::standard:
      return {QStringLiteral("settings.lifecycle_hooks.profile.standard"), QStringLiteral("Standard")};
    case GoalPermissionProfileKind::autonomous:
      return {QStringLiteral("settings.lifecycle_hooks.profile.autonomous"), QStringLiteral("Autonomous")};
    // Reached by enumerators without a case above, and by a number cast to the enum that matches
    // none of them.
    default:
      return {QStringLiteral("common.unknown"), QStringLiteral("Unknown")};
  }
}

namespace {

// Resolves a key and fallback pair through the translations that the context widget sees; the
// label functions above stay free of any widget.
QString label(const QWidget* context, const HookLabel& hookLabel) {
  return core::i18n::tr(context, hookLabel.key, hookLabel.fallback);
}

// Groups the statuses exactly as lifecycleHookStatusIcon does. A status moved in one switch has to
// move in the other, or its icon and colour disagree.
parts::IconTone statusTone(int status) {
  switch (status) {
    case 1: return parts::IconTone::primary;
    case 2: return parts::IconTone::success;
    case 3:
    case 4: return parts::IconTone::warning;
    case 6:
    case 8: return parts::IconTone::variant;
    default: return parts::IconTone::error;
  }
}

// A list card of the two tabs: a leading icon, a title, a subtitle and an optional chip.
class HookCard final : public QFrame {
 public:
  // Builds an empty card; the texts, the icon and the chip's visibility come later from show(),
  // which can run many times on the same card.
  explicit HookCard(QWidget* parent) : QFrame(parent) {
    core::theme::setVariant(this, "surface", "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::all(Spacing::xl));
    column->setSpacing(Spacing::none);
    auto* row = new QHBoxLayout;
    row->setSpacing(Spacing::lgPlus);
    icon_ = parts::iconLabel(this, QString(), 24);
    row->addWidget(icon_, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(Spacing::xxs);
    title_ = parts::textLabel(this, TextRole::titleSmall);
    subtitle_ = parts::textLabel(this, TextRole::bodySmall, "secondary");
    // Caps the subtitle at three text lines plus 2 pixels, so a hook with many events cannot
    // stretch its card. With a line spacing of 16 the limit is 50.
    subtitle_->setMaximumHeight(subtitle_->fontMetrics().lineSpacing() * 3 + 2);
    lines->addWidget(title_);
    lines->addWidget(subtitle_);
    row->addLayout(lines, 1);
    chip_ = parts::chip(this);
    chip_->hide();
    row->addWidget(chip_, 0, Qt::AlignTop);
    column->addLayout(row);
  }

  // Fills the card with new content; it does not make the widget visible. The name hides
  // QWidget::show() for callers holding a HookCard, so a call without arguments does not compile
  // on that type.
  void show(const QString& key, const QString& icon, parts::IconTone tone, const QString& title,
            const QString& subtitle, const QString& chipText) {
    // The key becomes the object name, which lets a card be found by its hook or invocation.
    setObjectName(key);
    // The icon is set again only if its name or tone changed, which spares unchanged cards the
    // work on every state update.
    if (parts::iconName(icon_) != icon ||
        parts::iconTone(icon_) != tone) {
      parts::setIcon(icon_, icon, 24, tone);
    }
    title_->setText(title);
    subtitle_->setText(subtitle);
    if (chip_->text() != chipText) core::widgets::setPlainText(chip_, chipText);
    // An empty chip text means no chip; audit cards use this.
    chip_->setVisible(!chipText.isEmpty());
  }

 private:
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* chip_ = nullptr;
};

// One of the two tabs: a list that follows the hook state while its tab is shown. Cards are
// kept per hook id or invocation id, so a reload leaves the focus and the scroll where they are.
class HookList final : public core::state::ConsumerWidget {
 public:
  enum class Kind { configs, audits };
  // Builds the fixed frame around the cards: the empty notice above, the cards in a layout of
  // their own, and for audits a closing note. updateView() fills it in.
  HookList(Kind kind, QWidget* parent) : ConsumerWidget(parent), kind_(kind) {
    setObjectName(kind == Kind::configs ? QStringLiteral("lifecycle_hook_configs")
                                        : QStringLiteral("lifecycle_hook_audits"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    QVBoxLayout* column = nullptr;
    outer->addWidget(parts::scrollColumn(this, 840, 24, &column, nullptr));
    column->setSpacing(Spacing::md);
    // The widget inside the scroll area, which is the parent for everything that scrolls with the
    // cards.
    QWidget* host = column->parentWidget();

    empty_ = parts::textLabel(host, TextRole::bodyMedium, "secondary");
    empty_->setAlignment(Qt::AlignHCenter);
    column->addWidget(spaced(host, empty_, 48));
    auto* cards = new QVBoxLayout;
    cards->setContentsMargins(Insets::none);
    cards->setSpacing(Spacing::md);
    column->addLayout(cards);
    // The row list gets its own inner layout, so syncing cards does not mix with the empty notice,
    // the closing note or the stretch in the outer column.
    cards_ = std::make_unique<core::widgets::KeyedRowList<HookCard>>(cards);
    // more_ stays null in the configs list, so only showAudits() may touch it.
    if (kind == Kind::audits) {
      more_ = parts::textLabel(host, TextRole::bodySmall, "secondary");
      more_->setObjectName(QStringLiteral("lifecycle_hook_more_audits"));
      more_->setAlignment(Qt::AlignHCenter);
      column->addWidget(spaced(host, more_, 8));
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading over the
    // page.
    column->addStretch(1);
  }

 protected:
  void updateView() override {
    (void)watch(core::i18n::effectiveI18nProvider);
    // Watching the state here makes a finished load or a changed error run this method again. The
    // language is watched above for its effect alone, since the texts are looked up through this
    // widget.
    const auto state = watch(lifecycleHookProvider);
    if (kind_ == Kind::configs) {
      showConfigs(state);
    } else {
      showAudits(state);
    }
  }

 private:
  // label below a gap of its own, shown and hidden with it.
  static QWidget* spaced(QWidget* host, QLabel* label, int gap) {
    // The gap belongs to a wrapper widget, because a margin in the column itself would remain
    // after the label is hidden.
    auto* holder = new QWidget(host);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, gap, 0, 0);
    // Adding the label to the layout makes the holder its parent. showEmpty() and showAudits()
    // depend on that when they switch parentWidget() on and off.
    layout->addWidget(label);
    holder->hide();
    return holder;
  }

  // Sets the text on every call, so it follows the language even while the notice is hidden. The
  // fallback is read as UTF-8 because the callers pass Chinese text, which Latin-1 would garble.
  void showEmpty(bool empty, const char* key, const char* fallback) {
    empty_->setText(core::i18n::tr(this, QString::fromLatin1(key), QString::fromUtf8(fallback)));
    empty_->parentWidget()->setVisible(empty);
  }

  void showConfigs(const LifecycleHookState& state) {
    showEmpty(state.configs.isEmpty(), "settings.lifecycle_hooks.empty", "尚未配置 Lifecycle Hook");
    const QString enabled = core::i18n::tr(this, QStringLiteral("common.enabled"), QString::fromUtf8("已启用"));
    const QString disabled = core::i18n::tr(this, QStringLiteral("common.disabled"), QString::fromUtf8("已停用"));
    // Matches cards to configs by hook id, so ids have to be unique within the list. The last
    // function borrows the two local strings by reference and may only run during this call.
    cards_->sync(
        state.configs, [](const LifecycleHookConfig& config) { return config.hookId; },
        [this](const LifecycleHookConfig&) { return new HookCard(this); },
        [&](HookCard& card, const LifecycleHookConfig& config) {
          // Keeps the order of the config's event kinds. For handler "h" with kinds 10 and 30, the
          // English fallbacks give the subtitle "h · Run started / Before tool execution".
          QStringList events;
          for (const int kind : config.eventKinds) {
            events.append(label(this, lifecycleHookEventLabel(kind)));
          }
          card.show(core::debug::MCPDebugKeys::lifecycleHookConfig(config.hookId),
                    config.enabled ? QStringLiteral("bolt") : QStringLiteral("pause_circle"),
                    config.enabled ? parts::IconTone::primary : parts::IconTone::variant, config.hookId,
                    config.handlerId + QStringLiteral(" · ") + events.join(QStringLiteral(" / ")),
                    config.enabled ? enabled : disabled);
        });
  }

  void showAudits(const LifecycleHookState& state) {
    showEmpty(state.audits.isEmpty(), "settings.lifecycle_hooks.no_audits", "暂无 Hook 执行审计");
    // Keyed by invocation and not by hook, since one hook can have many audit records.
    cards_->sync(
        state.audits, [](const LifecycleHookAuditRecord& record) { return record.invocationId; },
        [this](const LifecycleHookAuditRecord&) { return new HookCard(this); },
        [this](HookCard& card, const LifecycleHookAuditRecord& record) {
          // For hook "a" with status 5, event 31 and a duration of 120, the English fallbacks give
          // the title "a · Timed out" and the subtitle "Tool completed · 120 ms".
          card.show(core::debug::MCPDebugKeys::lifecycleHookAudit(record.invocationId),
                    lifecycleHookStatusIcon(record.status), statusTone(record.status),
                    record.hookId + QStringLiteral(" · ") + label(this, lifecycleHookStatusLabel(record.status)),
                    label(this, lifecycleHookEventLabel(record.eventKind)) + QStringLiteral(" · ") +
                        QString::number(record.durationMs) + QStringLiteral(" ms"),
                    {});
        });
    more_->setText(core::i18n::tr(this, QStringLiteral("settings.lifecycle_hooks.more_audits"),
                                  QString::fromUtf8("还有更早的审计记录")));
    // Requires at least one record as well as the flag; otherwise the note about earlier records
    // could appear beneath the notice that there are none.
    more_->parentWidget()->setVisible(!state.audits.isEmpty() && state.hasMoreAudits);
  }

  Kind kind_;
  QLabel* empty_ = nullptr;
  QLabel* more_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<HookCard>> cards_;
};

// Created without a parent; openDialog() hands it to the dialog through the options.
QLabel* dialogTitle(const QString& text) {
  auto* title = core::widgets::plainLabel(text);
  title->setWordWrap(true);
  core::theme::setTextRole(title, TextRole::titleLarge);
  core::theme::setVariant(title, "tone", "title");
  return title;
}

QPushButton* dialogButton(const QString& text, const char* variant, const QString& key) {
  // Escaping keeps an ampersand in a translated text visible instead of turning it into a keyboard
  // shortcut.
  auto* push = new QPushButton(core::widgets::escapeMnemonics(text));
  push->setCursor(Qt::PointingHandCursor);
  // Push buttons inside a QDialog are auto-default by default, so Enter in the hook id field could
  // otherwise press one of them.
  push->setAutoDefault(false);
  core::theme::setVariant(push, "variant", variant);
  if (!key.isEmpty()) {
    push->setObjectName(key);
  }
  return push;
}

// Opens the dialog and returns at once; the caller connects the buttons afterwards and awaits the
// result. The title, content and actions are given over to the dialog.
core::widgets::ResponsiveDialog* openDialog(QWidget* context, const QString& title, QWidget* content,
                                            QList<QWidget*> actions) {
  core::widgets::ResponsiveDialog::Options options;
  options.title = dialogTitle(title);
  options.content = content;
  options.actions = std::move(actions);
  options.scrollable = true;
  options.semanticLabel = title;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  // The dialog deletes itself on closing, together with the content it holds. Callers must take
  // what they need from the content before calling done().
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(title);
  dialog->setAccessibleName(title);
  dialog->open();
  return dialog;
}

// Milliseconds, in the order they are offered. The form preselects by index, so inserting a value
// before 1000 changes the default.
constexpr int kTimeouts[] = {500, 1000, 5000, 10000};

}  // namespace

// ---- Draft form ----

LifecycleHookDraftForm::LifecycleHookDraftForm(QList<LifecycleHookHandler> handlers, QWidget* parent)
    : QWidget(parent), handlers_(std::move(handlers)) {
  // Builds the fields from top to bottom, then fills the event list from the first handler. The
  // choices are kept as item data, so submit() reads values and not translated texts.
  setObjectName(QStringLiteral("lifecycle_hook_draft_form"));
  const auto tr = [this](const char* key, const char* fallback) {
    return core::i18n::tr(this, QString::fromLatin1(key), QString::fromUtf8(fallback));
  };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);

  auto* idBlock = new QVBoxLayout;
  idBlock->setSpacing(Spacing::xs);
  auto* idLabel = parts::textLabel(this, TextRole::labelLarge);
  idLabel->setText(tr("settings.lifecycle_hooks.hook_id", "Hook ID"));
  hookId_ = new QLineEdit(this);
  hookId_->setObjectName(QStringLiteral("lifecycle_hook_id_field"));
  hookId_->setAccessibleName(idLabel->text());
  idLabel->setBuddy(hookId_);
  hookIdError_ = parts::textLabel(this, TextRole::bodySmall, "error");
  hookIdError_->setText(tr("common.required", "必填"));
  hookIdError_->hide();
  // textEdited fires on typing but not on setText(), so the error mark disappears as soon as the
  // user corrects the field.
  connect(hookId_, &QLineEdit::textEdited, this, [this] {
    hookId_->setProperty("invalid", false);
    hookIdError_->hide();
    // A style sheet does not notice a changed dynamic property by itself; unpolishing and
    // polishing again applies the look for the new "invalid" value.
    hookId_->style()->unpolish(hookId_);
    hookId_->style()->polish(hookId_);
  });
  idBlock->addWidget(idLabel);
  idBlock->addWidget(hookId_);
  idBlock->addWidget(hookIdError_);
  column->addLayout(idBlock);

  handler_ = addField(column, tr("settings.lifecycle_hooks.handler", "宿主 Handler"), QStringLiteral("lifecycle_hook_handler"));
  // Items are added in the order of handlers_, so a combo index is also an index into that list.
  // handlerChosen() relies on this.
  for (const auto& handler : handlers_) {
    handler_->addItem(handler.handlerId, handler.handlerId);
  }
  event_ = addField(column, tr("settings.lifecycle_hooks.event", "生命周期事件"), QStringLiteral("lifecycle_hook_event"));

  // The policy has its own container so that its label and field can be hidden together.
  policyRow_ = new QWidget(this);
  auto* policyColumn = new QVBoxLayout(policyRow_);
  policyColumn->setContentsMargins(Insets::none);
  policy_ = addField(policyColumn, tr("settings.lifecycle_hooks.failure_policy", "失败策略"),
                     QStringLiteral("lifecycle_hook_failure_policy"));
  policy_->addItem(tr("settings.lifecycle_hooks.failure_policy.continue", "仅记录失败，继续运行"), kHookFailurePolicyContinue);
  policy_->addItem(tr("settings.lifecycle_hooks.failure_policy.fail_run", "阻止工具并终止所属 Run"), kHookFailurePolicyFailRun);
  column->addWidget(policyRow_);

  timeout_ = addField(column, tr("settings.lifecycle_hooks.timeout", "超时"), QStringLiteral("lifecycle_hook_timeout"));
  for (const int ms : kTimeouts) {
    // visible-text-ok: the unit symbol, the same in every language
    timeout_->addItem(QString::number(ms) + QStringLiteral(" ms"), ms);
  }
  // Preselects index 1, which is 1000 ms.
  timeout_->setCurrentIndex(1);

  profile_ = addField(column, tr("settings.lifecycle_hooks.permission_profile", "权限配置"),
                      QStringLiteral("lifecycle_hook_permission_profile"));
  for (const auto kind : {GoalPermissionProfileKind::restricted, GoalPermissionProfileKind::standard,
                          GoalPermissionProfileKind::autonomous}) {
    profile_->addItem(label(this, lifecycleHookProfileLabel(kind)), static_cast<int>(kind));
  }
  // Index 1 is the standard profile in the order listed just above.
  profile_->setCurrentIndex(1);

  enabled_ = new QCheckBox(tr("settings.lifecycle_hooks.enabled", "启用配置"), this);
  enabled_->setObjectName(QStringLiteral("lifecycle_hook_enabled"));
  enabled_->setChecked(true);
  column->addWidget(enabled_);

  // activated is sent for a user's choice and not for setCurrentIndex(), so handlerChosen() can
  // set the index itself without being called again.
  connect(handler_, &QComboBox::activated, this, [this](int index) { handlerChosen(index); });
  connect(event_, &QComboBox::activated, this, [this](int index) { eventChosen(index); });
  // Has to come last: it fills event_ and adjusts policy_ and policyRow_, which must exist by
  // then.
  handlerChosen(0);
}

// Adds a labelled combo box to the given column. The box starts with this form as its parent and
// moves to the column's widget when the block is added, which is how the policy field ends up
// inside policyRow_.
QComboBox* LifecycleHookDraftForm::addField(QVBoxLayout* column, const QString& text, const QString& objectName) {
  auto* block = new QVBoxLayout;
  block->setSpacing(Spacing::xs);
  auto* fieldLabel = parts::textLabel(this, TextRole::labelLarge);
  fieldLabel->setText(core::widgets::escapeMnemonics(text));
  auto* field = new QComboBox(this);
  field->setObjectName(objectName);
  core::widgets::setComboBoxTitle(field, text);
  fieldLabel->setBuddy(field);
  block->addWidget(fieldLabel);
  block->addWidget(field);
  column->addLayout(block);
  return field;
}

// Replaces the event choices with those the handler supports and then adjusts the failure policy,
// as the selected event may have changed.
void LifecycleHookDraftForm::handlerChosen(int index) {
  if (index < 0 || index >= handlers_.size()) return;
  handler_->setCurrentIndex(index);
  event_->clear();
  for (const int kind : handlers_.at(index).supportedEventKinds) {
    event_->addItem(label(this, lifecycleHookEventLabel(kind)), kind);
  }
  // With no supported events the index is -1, which submit() treats as nothing to send.
  event_->setCurrentIndex(event_->count() > 0 ? 0 : -1);
  normalizeFailurePolicy();
}

void LifecycleHookDraftForm::eventChosen(int index) {
  if (index < 0) return;
  normalizeFailurePolicy();
}

int LifecycleHookDraftForm::currentEvent() const {
  // 0 stands for no selection; the event label table has no entry for it.
  return event_->currentIndex() < 0 ? 0 : event_->currentData().toInt();
}

// The failure policy can be chosen only for the event before a tool runs. For other events the
// field is set back to continue as well as hidden, so an earlier choice to fail the run does not
// linger unseen after the user switches events.
void LifecycleHookDraftForm::normalizeFailurePolicy() {
  const bool toolBefore = currentEvent() == kHookEventToolBeforeExecute;
  if (!toolBefore) {
    policy_->setCurrentIndex(policy_->findData(kHookFailurePolicyContinue));
  }
  policyRow_->setVisible(toolBefore);
}

// Asks whether the row itself was hidden. isVisible() would also be false while the form or its
// dialog is not on screen yet.
bool LifecycleHookDraftForm::failurePolicyShown() const { return !policyRow_->isHidden(); }

// Returns a draft only if the form is complete; otherwise the dialog stays open, and an empty id
// is marked in the field.
std::optional<LifecycleHookConfigDraft> LifecycleHookDraftForm::submit() {
  // Trimming comes before the check, so an id of spaces counts as empty, and " a " is sent as "a".
  const QString id = hookId_->text().trimmed();
  if (id.isEmpty()) {
    hookId_->setProperty("invalid", true);
    hookId_->style()->unpolish(hookId_);
    hookId_->style()->polish(hookId_);
    hookIdError_->show();
    return std::nullopt;
  }
  // A handler without event kinds has nothing to subscribe to: nothing is sent.
  if (event_->currentIndex() < 0) {
    return std::nullopt;
  }
  LifecycleHookConfigDraft draft;
  draft.hookId = id;
  draft.handlerId = handler_->currentData().toString();
  draft.enabled = enabled_->isChecked();
  // The draft carries a list, but this form selects exactly one event.
  draft.eventKinds = {currentEvent()};
  draft.timeoutMs = static_cast<quint32>(timeout_->currentData().toInt());
  // The policy is normalized again against the event that is sent, so the draft does not depend on
  // the visibility of the row alone.
  draft.failurePolicy = normalizedHookFailurePolicy(currentEvent(), policy_->currentData().toInt());
  // Turns the integer stored as item data back into the enum it was cast from in the constructor.
  draft.permissionProfile = PermissionProfileRef{static_cast<GoalPermissionProfileKind>(profile_->currentData().toInt()), {}};
  return draft;
}

// Shows the form and waits without blocking the event loop. Yields the draft after a successful
// submit, and nothing if the dialog ends in another way.
QCoro::Task<std::optional<LifecycleHookConfigDraft>> askLifecycleHookDraft(QWidget* context,
                                                                           QList<LifecycleHookHandler> handlers) {
  // Built in the context's scope, so that it reads its table; the dialog takes it over.
  auto* form = new LifecycleHookDraftForm(std::move(handlers), context);
  auto* cancel = dialogButton(core::i18n::tr(context, QStringLiteral("common.cancel"), QString::fromUtf8("取消")), "text",
                              QStringLiteral("lifecycle_hook_cancel"));
  auto* preview = dialogButton(core::i18n::tr(context, QStringLiteral("settings.lifecycle_hooks.preview"),
                                              QString::fromUtf8("安全预览")),
                               "filled", QStringLiteral("lifecycle_hook_preview"));
  auto* dialog = openDialog(
      context, core::i18n::tr(context, QStringLiteral("settings.lifecycle_hooks.new"), QString::fromUtf8("新增 Lifecycle Hook")),
      form, {cancel, preview});
  // Shared between the button handler and this coroutine, because the form can be gone with its
  // dialog by the time the answer arrives.
  auto drafted = std::make_shared<std::optional<LifecycleHookConfigDraft>>();
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kCancelled); });
  QObject::connect(preview, &QPushButton::clicked, dialog, [dialog, form, drafted] {
    *drafted = form->submit();
    // Closes only with a valid draft; after a failed submit the user can correct the form and
    // press again.
    if (*drafted) dialog->done(core::widgets::AppDialog::kConfirmed);
  });
  const auto answer = co_await core::widgets::AppDialog::result(dialog);
  // The answer has three states: true, false and none. Comparing with true treats both of the
  // others as a cancel.
  if (answer != std::optional<bool>(true)) co_return std::nullopt;
  co_return *drafted;
}

// Shows whether current permissions let the hook run, and asks whether to save. A negative verdict
// changes the icon and text but leaves the save button enabled, so the choice remains with the
// user.
QCoro::Task<std::optional<bool>> askLifecycleHookPreview(QWidget* context, LifecycleHookConfigPreview preview) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::lg);
  const bool executable = preview.executableWithoutEscalation;
  row->addWidget(parts::iconLabel(content, executable ? QStringLiteral("verified_user") : QStringLiteral("gpp_maybe"), 28,
                                  executable ? parts::IconTone::success : parts::IconTone::warning),
                 0, Qt::AlignTop);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(Spacing::xxs);
  auto* verdict = parts::textLabel(content, TextRole::titleSmall);
  verdict->setObjectName(QStringLiteral("lifecycle_hook_preview_verdict"));
  verdict->setText(executable ? core::i18n::tr(context, QStringLiteral("settings.lifecycle_hooks.executable"),
                                               QString::fromUtf8("当前权限允许执行"))
                              : core::i18n::tr(context, QStringLiteral("settings.lifecycle_hooks.not_executable"),
                                               QString::fromUtf8("当前权限会阻止执行")));
  auto* checks = parts::textLabel(content, TextRole::bodySmall, "secondary");
  // Shows how many checks were evaluated, not how many passed. Handler "h" with three evaluations
  // reads "h · 3" followed by the translated words.
  checks->setText(preview.handler.handlerId + QStringLiteral(" · ") +
                  QString::number(preview.permissionEvaluations.size()) + QLatin1Char(' ') +
                  core::i18n::tr(context, QStringLiteral("settings.lifecycle_hooks.permission_checks"),
                                 QString::fromUtf8("项权限检查")));
  lines->addWidget(verdict);
  lines->addWidget(checks);
  row->addLayout(lines, 1);
  column->addLayout(row);
  auto* notice = parts::textLabel(content, TextRole::bodySmall, "muted");
  notice->setText(core::i18n::tr(context, QStringLiteral("settings.lifecycle_hooks.output_notice"),
                                 QString::fromUtf8("审计仅保存状态、耗时、字节数和摘要，不展示 Handler 原始输出。")));
  column->addWidget(notice);

  auto* cancel = dialogButton(core::i18n::tr(context, QStringLiteral("common.cancel"), QString::fromUtf8("取消")), "text",
                              QStringLiteral("lifecycle_hook_preview_cancel"));
  auto* save = dialogButton(core::i18n::tr(context, QStringLiteral("common.save"), QString::fromUtf8("保存")), "filled",
                            QStringLiteral("lifecycle_hook_save"));
  auto* dialog = openDialog(
      context, core::i18n::tr(context, QStringLiteral("settings.lifecycle_hooks.preview_title"), QString::fromUtf8("安全预览")),
      content, {cancel, save});
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kCancelled); });
  QObject::connect(save, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kConfirmed); });
  // Passes the answer on unchanged, including none; createHook() continues only on true.
  co_return co_await core::widgets::AppDialog::result(dialog);
}

// ---- Page ----

LifecycleHookSettingsPage::LifecycleHookSettingsPage(QWidget* parent) : ConsumerWidget(parent) {
  // The three setup calls follow the order on screen. They also create the widgets that
  // updateView() uses without null checks, and leave the visible texts to it.
  setObjectName(QStringLiteral("lifecycle_hook_settings_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  setupHeader(column);
  setupBanner(column);
  setupTabs(column);
}

void LifecycleHookSettingsPage::setupHeader(QVBoxLayout* column) {
  QHBoxLayout* actions = nullptr;
  column->addWidget(parts::header(this, &title_, &actions));
  add_ = parts::iconButton(this, QStringLiteral("add"), QStringLiteral("lifecycle_hook_add"));
  // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
  // handle, so createHook() has to deal with its own failures and with the page's lifetime.
  connect(add_, &QToolButton::clicked, this, [this] { (void)createHook(); });
  refresh_ = parts::iconButton(this, QStringLiteral("refresh"), QStringLiteral("lifecycle_hook_refresh"));
  connect(refresh_, &QToolButton::clicked, this, [this] { (void)read(lifecycleHookProvider.notifier()).load(); });
  actions->addWidget(add_);
  actions->addWidget(refresh_);
}

void LifecycleHookSettingsPage::setupBanner(QVBoxLayout* column) {
  progress_ = new QProgressBar(this);
  // A range of 0 to 0 makes Qt show a busy indicator, as the load reports no progress value.
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(3);
  progress_->hide();
  column->addWidget(progress_);

  auto* holder = new QWidget(this);
  auto* margins = new QVBoxLayout(holder);
  margins->setContentsMargins(Spacing::xxl, Spacing::md, Spacing::xxl, Spacing::none);
  QVBoxLayout* bannerColumn = nullptr;
  auto* banner = parts::card(holder, 12, &bannerColumn);
  banner->setObjectName(QStringLiteral("lifecycle_hook_error"));
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::lg);
  row->addWidget(parts::iconLabel(banner, QStringLiteral("error"), 22, parts::IconTone::error));
  bannerText_ = parts::textLabel(banner, TextRole::bodyMedium);
  row->addWidget(bannerText_, 1);
  retry_ = parts::button(banner, "text");
  retry_->setObjectName(QStringLiteral("lifecycle_hook_retry"));
  connect(retry_, &QPushButton::clicked, this, [this] { (void)read(lifecycleHookProvider.notifier()).load(); });
  row->addWidget(retry_);
  bannerColumn->addLayout(row);
  margins->addWidget(banner);
  holder->hide();
  // Keeps the holder rather than the card, so that hiding the error also removes the margins
  // around it.
  bannerHolder_ = holder;
  column->addWidget(holder);
}

void LifecycleHookSettingsPage::setupTabs(QVBoxLayout* column) {
  tabs_ = new core::widgets::LazyTabView(this);
  // Tabs are given as functions that build their list on demand. Their order matters: updateView()
  // titles index 0 as configs and index 1 as audits.
  tabs_->addTab(QString(), [] { return new HookList(HookList::Kind::configs, nullptr); });
  tabs_->addTab(QString(), [] { return new HookList(HookList::Kind::audits, nullptr); });
  column->addWidget(tabs_, 1);
}

void LifecycleHookSettingsPage::attachedToScope() {
  // Right after the first build.
  QPointer<LifecycleHookSettingsPage> self(this);
  // The load is posted instead of started here, so it runs after the current work is finished. The
  // page may be destroyed before that, hence the check in the callback.
  core::async::post([self] {
    if (self) (void)self->read(lifecycleHookProvider.notifier()).load();
  });
}

// Applies language and hook state together. It can run at any time after the setup, so it only
// sets properties and starts no load.
void LifecycleHookSettingsPage::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto state = watch(lifecycleHookProvider);
  title_->setText(core::i18n::tr(table, QStringLiteral("settings.lifecycle_hooks.title"), QString::fromUtf8("Agent 生命周期 Hook")));
  tabs_->setTabText(0, core::i18n::tr(table, QStringLiteral("settings.lifecycle_hooks.configs"), QString::fromUtf8("配置")));
  tabs_->setTabText(1, core::i18n::tr(table, QStringLiteral("settings.lifecycle_hooks.audits"), QString::fromUtf8("审计")));
  const QString addText = core::i18n::tr(table, QStringLiteral("settings.lifecycle_hooks.add"), QString::fromUtf8("新增 Hook"));
  add_->setToolTip(addText);
  add_->setAccessibleName(addText);
  // Adding needs at least one handler to choose from, and waits for a running load because that
  // may replace the handlers.
  add_->setEnabled(!state.handlers.isEmpty() && !state.loading);
  const QString refreshText = core::i18n::tr(table, QStringLiteral("common.refresh"), QString::fromUtf8("刷新"));
  refresh_->setToolTip(refreshText);
  refresh_->setAccessibleName(refreshText);
  refresh_->setEnabled(!state.loading);
  progress_->setVisible(state.loading);
  retry_->setText(core::i18n::tr(table, QStringLiteral("common.retry"), QString::fromUtf8("重试")));
  retry_->setAccessibleName(retry_->text());
  // The text is cleared along with the error, so the hidden banner keeps no old message.
  bannerText_->setText(state.error.value_or(QString()));
  bannerHolder_->setVisible(state.error.has_value());
}

// Runs the whole addition from draft to save. A cancelled dialog ends it silently, while a failed
// preview or save is reported through the app feedback.
QCoro::Task<void> LifecycleHookSettingsPage::createHook() {
  QPointer<LifecycleHookSettingsPage> self(this);
  const auto handlers = read(lifecycleHookProvider).handlers;
  // The state is read anew on the click, and a form without handlers would have nothing to offer.
  if (handlers.isEmpty()) co_return;
  const auto draft = co_await askLifecycleHookDraft(this, handlers);
  // The page may have been destroyed while the dialog was open, so self is tested before any
  // member is used; the same test follows the later awaits.
  if (!self || !draft) co_return;
  auto& notifier = read(lifecycleHookProvider.notifier());
  auto& feedback = read(core::feedback::appFeedbackProvider.notifier());
  const QString failed = core::i18n::tr(this, QStringLiteral("settings.lifecycle_hooks.save_failed"),
                                        QString::fromUtf8("Lifecycle Hook 未保存，请刷新后重试"));
  // Declared outside the try block because the confirmation and the save both need it after the
  // block ends.
  std::optional<LifecycleHookConfigPreview> preview;
  try {
    preview = co_await notifier.preview(*draft);
  } catch (...) {
    // The fixed text heads the failure's own public text, which names its id and guidance.
    if (self) core::feedback::postFailure(feedback, core::feedback::caughtFailure(this, std::current_exception()), failed);
    // Nothing has been saved at this point, so the user can simply start again.
    co_return;
  }
  if (!self) co_return;
  const auto confirmed = co_await askLifecycleHookPreview(this, *preview);
  if (!self || confirmed != std::optional<bool>(true)) co_return;
  std::exception_ptr unsaved;
  try {
    // Sends the same preview the user has just confirmed, not a draft read again from the form.
    co_await notifier.save(*preview);
  } catch (...) {
    // Holding the exception lets a single lifetime check below cover both success and failure
    // before the page is used for the message.
    unsaved = std::current_exception();
  }
  if (!self) co_return;
  if (!unsaved) {
    feedback.success(core::i18n::tr(this, QStringLiteral("settings.lifecycle_hooks.saved"),
                                    QString::fromUtf8("Lifecycle Hook 已保存")));
  } else {
    core::feedback::postFailure(feedback, core::feedback::caughtFailure(this, unsaved), failed);
  }
}

}  // namespace features::agent
