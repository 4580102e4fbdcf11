/*
 * Builds the chat toolbar and its overflow menu. Menu actions are created from one table and carry
 * a string value to a single dispatcher, which opens a dialog, calls an opener supplied from
 * outside, or hands the value to the chat controller. Changes to the current thread share one
 * helper that looks the thread up, runs the change and reports the outcome. The bar itself redraws
 * title, Git line, save button and provider selector from watched state, while its width decides
 * between a compact and a wide layout. Coroutines here can outlive the widget, so code that
 * touches the widget after a suspension checks a QPointer first.
 */
#include "features/agent/workbench/presentation/toolbar/llm_chat_toolbar.h"

#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/agent/domain/session/llm_chat_controller.h"
#include "features/agent/domain/session/message_snapshot.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/workbench/presentation/chat_dialogs/chat_settings_dialog.h"
#include "features/agent/workbench/presentation/chat_dialogs/diagnostic_export_dialog.h"
#include "features/agent/workbench/presentation/chat_dialogs/project_inbox_dialog.h"
#include "features/agent/workbench/presentation/chat_dialogs/project_memory_history_dialog.h"
#include "features/agent/workbench/presentation/conversation/failure_texts.h"
#include "features/agent/workbench/presentation/conversation/thread_branch_actions.h"
#include "features/agent/workbench/presentation/project_files/chat_project_files.h"
#include "features/agent/workbench/presentation/project_list/workspace_settings_button.h"
#include "features/agent/workbench/presentation/voice/system_tts_button.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

using core::theme::MaterialIcons;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// Keys are converted as Latin-1 but fallbacks as UTF-8, because some fallbacks are Chinese
// literals. A null fallback is passed on as nullopt, not as an empty string, so the lookup can
// tell the two apart.
QString t(const QWidget* context, const char* key, const char* fallback = nullptr, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key),
                        fallback ? std::optional<QString>(QString::fromUtf8(fallback)) : std::nullopt, args);
}
QString t(const QWidget* context, const QString& key) { return core::i18n::tr(context, key); }

// Gives only size and behaviour; the caller must set icon, tooltip and accessible name later, in
// its own refresh, since those depend on theme and language.
QToolButton* iconButton(QWidget* parent, const QString& objectName) {
  auto* button = new QToolButton(parent);
  button->setObjectName(objectName);
  button->setAutoRaise(true);
  button->setIconSize(QSize(20, 20));
  button->setFixedSize(36, 36);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// The action group's viewport: as wide as its strip asks (the toolbar caps it), following the
// strip whenever its content changes. A plain scroll area keeps the size it measured first, so a
// selector that appears after the provider list loads stayed hidden behind a narrow viewport.
class ToolbarActionsArea final : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

  // With the frame switched off, as the toolbar does, frameWidth() is 0 and the hint equals the
  // strip's own. Before setWidget() there is no strip to ask, so the base hint stands in.
  [[nodiscard]] QSize sizeHint() const override {
    const int frame = 2 * frameWidth();
    return widget() != nullptr ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
  }

  // The strip passed here must also be the one given to setWidget(), because the filter compares
  // the watched object with widget() and ignores requests from others.
  void follow(QWidget* strip) { strip->installEventFilter(this); }

 protected:
  // Qt sends LayoutRequest to a widget when something inside its layout changes size or
  // visibility. updateGeometry() then makes the toolbar's row ask for sizeHint() again. The event
  // still goes to the base class, whose own filter keeps the scrolled widget and the scroll range
  // in step.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
  }
};

// The provider selector shows the current entry whole; only a label too long for the widest
// selector is cut, with an ellipsis, and then its tooltip carries it whole. It draws its label
// itself, in the field left of the arrow: the style sheet's label step drew nothing in the dense
// strip (a blank box in the window).
class ToolbarProviderCombo final : public QComboBox {
 public:
  using QComboBox::QComboBox;

  // Measures all entries, not just the current one, so the width stays put when the selection
  // changes. With a 16 px icon and a widest label of 100 px the result is at least 10 + 16 + 6 +
  // 100 + 28 + 2 = 162. At that width shownText() has 162 - 38 - 22 = 102 px of room, so the label
  // is not cut.
  [[nodiscard]] QSize sizeHint() const override {
    QSize hint = QComboBox::sizeHint();
    int widest = 0;
    for (int i = 0; i < count(); ++i) widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    hint.setWidth(std::max(hint.width(), kLead + iconSize().width() + kIconGap + widest + kTrail + 2));
    return hint;
  }

  // The tooltip holds the entry only while it is cut at the present width.
  void refreshToolTip() {
    core::widgets::setPlainToolTip(this, shownText() != currentText() ? currentText() : QString());
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QComboBox::resizeEvent(event);
    refreshToolTip();
  }

  // The style draws just the frame and the arrow here. The label step, CE_ComboBoxLabel, is not
  // invoked, and text and icon are also emptied in the option, so nothing is drawn twice under the
  // label painted below.
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    QRect area = labelArea();
    const QIcon icon = itemIcon(currentIndex());
    if (!icon.isNull()) {
      // The + 1 makes up for QRect::center() rounding down. In a 32 px high field the centre is
      // 15, so a 16 px icon starts at 15 - 8 + 1 = 8 and leaves 8 px above and below.
      const QRect iconRect(area.left(), area.center().y() - iconSize().height() / 2 + 1, iconSize().width(), iconSize().height());
      icon.paint(&painter, iconRect);
    }
    // The icon's space is skipped even when the entry has none, as for the placeholder. Labels
    // thus start at the same x, and the room left matches what shownText() subtracts. setLeft()
    // moves just the left edge, so the right end stays clear of the arrow.
    area.setLeft(area.left() + iconSize().width() + kIconGap);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shownText());
  }

 private:
  // These three widths are shared by sizeHint(), the painting and the eliding. Changing one in a
  // single place would make the hint disagree with the room really available and cut labels that
  // should fit.
  static constexpr int kLead = 10;
  static constexpr int kIconGap = 6;
  static constexpr int kTrail = 28;  // the arrow

  [[nodiscard]] QRect labelArea() const { return rect().adjusted(kLead, 0, -kTrail, 0); }

  [[nodiscard]] QString shownText() const {
    // Room can go negative while the widget is very narrow, before a layout has given it a real
    // size, hence the clamp to 0 below. At the compact maximum of 170 px there are 170 - 38 - 22 =
    // 110 px for the text.
    const int room = labelArea().width() - iconSize().width() - kIconGap;
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, std::max(room, 0));
  }
};

// One row of the menu. The value is what dispatch() compares; textKey and icon are looked up again
// on each retranslate; objectName identifies the action in the widget tree. The pointers refer to
// string literals, so nothing is owned.
struct MenuEntry {
  const char* value;
  const char* textKey;
  const char* icon;
  const char* objectName;
};
// The order here is the order on screen, and retranslate() relies on it to match actions to rows.
// A value without a branch in dispatch(), such as "export", ends up in the controller's
// handleMenuAction(). The "settings" value also places the separator in front of itself.
const MenuEntry kMenuEntries[] = {
    {"clear", "llm.clear_messages", "clear_all", "llm_clear_messages"},
    {"thread_tool_approval", "llm.tool_approval.menu", "admin_panel_settings", "llm_thread_tool_approval_policy"},
    {"thread_permission_profile", "llm.permission_profile.menu", "security", "llm_thread_permission_profile"},
    {"export", "llm.export", "download", "llm_export_conversation_menu_item"},
    {"compact_history", "llm.compact_history", "compress", "llm_compact_history"},
    {"thread_collaboration", "llm.collaboration.menu", "hub", "llm_thread_collaboration"},
    {"thread_branches", "llm.thread_branch.menu", "call_split", "llm_thread_branches"},
    {"thread_lifecycle", "llm.thread_lifecycle.menu", "inventory", "llm_thread_lifecycle"},
    {"project_inbox", "llm.project_inbox.menu", "inbox", "llm_project_inbox"},
    {"thread_memory", "llm.thread_memory.menu", "memory", "llm_thread_memory_mode"},
    {"project_memory_history", "llm.memory_history.menu", "manage_history", "llm_project_memory_history_menu"},
    {"checkpoint_history", "llm.checkpoint.menu", "history", "llm_checkpoint_history"},
    {"diagnostic_export", "llm.diagnostic_export.menu", "bug_report", "llm_diagnostic_export"},
    {"remote_control", "remote_control.menu", "phonelink_lock", "llm_remote_control"},
    {"settings", "llm.settings", "settings", "llm_chat_settings"},
};

// The key identifies the option independently of its translated title; pickChoice() compares it
// with the current key to decide which radio starts checked.
struct Choice {
  QString title;
  QString subtitle;
  QString key;
};

// A list of radio entries that closes as soon as one is picked; none when dismissed.
QCoro::Task<std::optional<int>> pickChoice(QWidget* context, const QString& title, const QString& hint,
                                           const QList<Choice>& choices, const QString& currentKey,
                                           const QString& objectName) {
  // The parameters are references held across a suspension, so callers must co_await the task in
  // the same expression that builds the arguments. Storing the task and awaiting it later would
  // leave references to destroyed temporaries.
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  if (!hint.isEmpty()) {
    auto* note = core::widgets::plainLabel(hint, content);
    core::theme::setTextRole(note, core::theme::TextRole::bodySmall);
    note->setWordWrap(true);
    column->addWidget(note);
  }
  auto* group = new QButtonGroup(content);
  for (int i = 0; i < choices.size(); ++i) {
    const auto& choice = choices.at(i);
    // Mnemonics are escaped so that an ampersand in a title, for example in the name of a
    // configured profile, is shown and not turned into a shortcut. The accessible name takes the
    // plain title because it needs no escaping.
    auto* radio = new QRadioButton(core::widgets::escapeMnemonics(choice.title), content);
    radio->setObjectName(objectName + QStringLiteral("_") + QString::number(i));
    radio->setAccessibleName(choice.title);
    radio->setAccessibleDescription(choice.subtitle);
    // If no key matches, no radio starts checked. Checking one here does not close the dialog,
    // because idClicked is emitted for clicks and not for setChecked().
    radio->setChecked(choice.key == currentKey);
    // The button id is the index in choices, and that same number is what the caller gets back and
    // uses to index its own parallel list.
    group->addButton(radio, i);
    column->addWidget(radio);
    if (!choice.subtitle.isEmpty()) {
      auto* sub = core::widgets::plainLabel(choice.subtitle, content);
      core::theme::setTextRole(sub, core::theme::TextRole::bodySmall);
      sub->setWordWrap(true);
      // The left margin of 28 px sets the subtitle in beneath the radio's text and away from its
      // indicator.
      sub->setContentsMargins(28, 0, 0, 4);
      column->addWidget(sub);
    }
  }
  auto* titleLabel = core::widgets::plainLabel(title);
  core::theme::setTextRole(titleLabel, core::theme::TextRole::titleLarge);
  // A QPointer, because the dialog has a parent that may be destroyed while this coroutine is
  // suspended. The check before deleteLater() depends on it.
  QPointer<core::widgets::ResponsiveDialog> dialog = new core::widgets::ResponsiveDialog(
      context, {.title = titleLabel, .content = content, .semanticLabel = title, .scrollable = true,
                .barrierDismissible = true});
  dialog->setObjectName(objectName);
  dialog->setAccessibleName(title);
  std::optional<int> picked;
  // The lambda writes to a local of the suspended coroutine, which stays valid because the frame
  // lives until the wait below ends. The dialog is the connection's context object, so the
  // connection goes away with it.
  QObject::connect(group, &QButtonGroup::idClicked, dialog, [&picked, dialog](int id) {
    picked = id;
    dialog->accept();
  });
  // open() returns at once and the coroutine waits for the end instead of running a nested event
  // loop. Dismissal leaves picked empty. Clicking the entry that is already current still returns
  // its index, so callers compare before they store anything.
  dialog->open();
  (void)co_await core::widgets::dialogFinished(dialog);
  if (dialog) dialog->deleteLater();
  co_return picked;
}

// The translation key ends in the enum's number. Just allow and ask keep their own; any other
// value, including one this code does not know, is shown as deny, so an unexpected decision is not
// displayed as a permission.
QString decisionLabel(const QWidget* context, PermissionDecision decision) {
  const int number = decision == PermissionDecision::allow || decision == PermissionDecision::ask
                         ? static_cast<int>(decision)
                         : static_cast<int>(PermissionDecision::deny);
  return core::i18n::tr(context, QStringLiteral("llm.permission_profile.decision.") + QString::number(number));
}

// Gives one line such as "语音能力 · ASR x · TTS y", where x and y are the translated decisions. ASR
// and TTS stay untranslated.
QString speechSummary(const QWidget* context, SpeechDecisions decisions) {
  return t(context, "llm.permission_profile.speech_capabilities", "语音能力") + QStringLiteral(" · ASR ") +
         decisionLabel(context, decisions.recognition) + QStringLiteral(" · TTS ") +
         decisionLabel(context, decisions.synthesis);
}

}  // namespace

// Turns a theme-independent colour name into the colour of the theme in force at the widget.
// Results must not be kept across theme changes; ask again on each refresh.
QColor toolbarColor(const QWidget* context, ToolbarColor color) {
  const auto& scheme = ThemeContextX::scheme(context);
  const auto& status = ThemeContextX::statusVisual(context);
  switch (color) {
    case ToolbarColor::primary:
      return toQColor(scheme.primary);
    case ToolbarColor::secondary:
      return toQColor(scheme.secondary);
    case ToolbarColor::tertiary:
      return toQColor(scheme.tertiary);
    case ToolbarColor::error:
      return toQColor(scheme.error);
    case ToolbarColor::onSurfaceVariant:
      return toQColor(scheme.onSurfaceVariant);
    case ToolbarColor::statusInfo:
      return toQColor(status.info);
    case ToolbarColor::statusError:
      return toQColor(status.error);
    case ToolbarColor::statusWarning:
      return toQColor(status.warning);
    case ToolbarColor::statusSuccess:
      return toQColor(status.success);
    // Neutral leaves the switch and shares the final return with values outside the enum. Without
    // a default label, compilers can warn when a new enumerator is not handled.
    case ToolbarColor::statusNeutral:
      break;
  }
  return toQColor(status.neutral);
}

// ---- the menu ----

LLMToolbarMenu::LLMToolbarMenu(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  button_ = iconButton(this, QStringLiteral("llm_toolbar_menu"));
  button_->setPopupMode(QToolButton::InstantPopup);
  // Qt draws a small arrow on a tool button that has a menu; in a 36 px button it would crowd the
  // icon, so it is removed.
  button_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
  menu_ = new QMenu(button_);
  menu_->setObjectName(QStringLiteral("llm_toolbar_menu_entries"));
  for (const auto& entry : kMenuEntries) {
    if (QString::fromLatin1(entry.value) == QLatin1String("settings")) menu_->addSeparator();
    // Actions start without text or icon; both are filled in by retranslate(), so a language or
    // theme change needs no rebuild of the menu.
    auto* action = menu_->addAction(QString());
    action->setObjectName(QString::fromLatin1(entry.objectName));
    action->setData(QString::fromLatin1(entry.value));
    // The value is captured as its own QString. dispatch() is a QCoro task, which starts running
    // at once and goes on after the returned task object is dropped, so the slot need not wait for
    // it.
    connect(action, &QAction::triggered, this, [this, value = QString::fromLatin1(entry.value)] { dispatch(value); });
  }
  button_->setMenu(menu_);
  row->addWidget(button_);
  core::i18n::followTexts(this, [this](const auto&) { retranslate(); });
}

// Lists the values in menu order, without the separator.
QStringList LLMToolbarMenu::entryValues() {
  QStringList values;
  for (const auto& entry : kMenuEntries) values << QString::fromLatin1(entry.value);
  return values;
}

// Icons are rendered in a fixed colour taken from the theme, so they have to be made again when
// palette or style changes. The texts are set along with them.
void LLMToolbarMenu::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) retranslate();
}

void LLMToolbarMenu::retranslate() {
  const QColor iconColor = toQColor(ThemeContextX::scheme(this).onSurfaceVariant);
  button_->setIcon(MaterialIcons::icon(QStringLiteral("more_vert"), iconColor, 20));
  button_->setToolTip(t(this, "common.more", "更多"));
  button_->setAccessibleName(button_->toolTip());
  // i counts table rows, not actions: the separator is also in actions() and is skipped without
  // advancing it. This holds as long as the menu contains only the table's entries in table order.
  // An extra action would shift the labels after it and read past the table's end.
  int i = 0;
  for (QAction* action : menu_->actions()) {
    if (action->isSeparator()) continue;
    const auto& entry = kMenuEntries[i++];
    action->setText(t(this, QString::fromLatin1(entry.textKey)));
    action->setIcon(MaterialIcons::icon(QString::fromLatin1(entry.icon), iconColor, 20));
  }
}

// The shared precondition for changes to a thread. Empty means no scope, no current project, or a
// project that has no thread yet; callers treat these alike and do nothing.
std::optional<ChatProject> LLMToolbarMenu::projectWithThread() {
  auto* scope = core::state::findScope(this);
  if (!scope) return std::nullopt;
  auto project = currentProjectValue(scope->read(currentProjectProvider));
  if (!project || project->threadId.isEmpty()) return std::nullopt;
  return project;
}

// Fetches the project's threads and picks the one whose id the project names, so that version and
// settings come from the service and not from the local project. Empty when the id is not in the
// list. The project is taken by value because the coroutine still needs it after the wait.
QCoro::Task<std::optional<ToolbarThread>> LLMToolbarMenu::currentThread(ChatProject project) {
  auto* scope = core::state::findScope(this);
  if (!scope) co_return std::nullopt;
  const auto services = scope->read(chatToolbarServicesProvider);
  const auto threads = co_await services.listUserThreads(project.id);
  for (const auto& thread : threads) {
    if (thread.threadId == project.threadId) co_return thread;
  }
  co_return std::nullopt;
}

// Takes a translation key, not finished text. Without a scope no message can be shown, and the
// call returns quietly.
void LLMToolbarMenu::feedback(bool success, const QString& key) {
  auto* scope = core::state::findScope(this);
  if (!scope) return;
  auto& notifier = scope->read(core::feedback::appFeedbackProvider.notifier());
  if (success) {
    notifier.success(t(this, key));
  } else {
    notifier.error(t(this, key));
  }
}

// The value is taken by copy, since the coroutine may be suspended in a dialog long after the slot
// that started it has returned. Project and thread state are read once at the start, so a dialog
// keeps working on the project that was current when the entry was clicked.
QCoro::Task<> LLMToolbarMenu::dispatch(QString value) {
  QPointer<LLMToolbarMenu> self(this);
  auto* scope = core::state::findScope(this);
  if (!scope) co_return;
  const auto project = currentProjectValue(scope->read(currentProjectProvider));
  const bool withThread = project && !project->threadId.isEmpty();
  // Dialogs get the top-level window as context, not this small menu widget.
  QWidget* context = window();
  if (value == QLatin1String("settings")) {
    if (project) co_await showChatSettingsDialog(context, *project);
  } else if (value == QLatin1String("diagnostic_export")) {
    const auto options = co_await DiagnosticExportDialog::show(context);
    // Options are empty when the dialog gives none. self is checked before scope is used again,
    // because scope was found through this widget before the wait.
    if (options && self) co_await scope->read(llmChatControllerProvider)->exportDiagnostic(*options);
  } else if (value == QLatin1String("compact_history")) {
    co_await compactHistory();
  } else if (value == QLatin1String("checkpoint_history")) {
    // Openers are optional callbacks. For checkpoints, collaboration and lifecycle an unset opener
    // makes the entry do nothing; the project inbox and the memory history fall back to a built-in
    // dialog.
    if (withThread && openers_.checkpoints) co_await openers_.checkpoints(context, *project);
  } else if (value == QLatin1String("thread_collaboration")) {
    if (withThread && openers_.collaboration) co_await openers_.collaboration(context, *project);
  } else if (value == QLatin1String("thread_branches")) {
    co_await ThreadBranchActions::showThreadPicker(context, scope);
  } else if (value == QLatin1String("thread_lifecycle")) {
    if (withThread && openers_.threadLifecycle) co_await openers_.threadLifecycle(context, *project);
  } else if (value == QLatin1String("project_inbox")) {
    if (withThread) {
      if (openers_.projectInbox) {
        co_await openers_.projectInbox(context, *project);
      } else {
        co_await ProjectInboxDialog::show(context, *project);
      }
    }
  } else if (value == QLatin1String("thread_memory")) {
    co_await configureThreadMemory();
  } else if (value == QLatin1String("project_memory_history")) {
    // Memory history belongs to the project, so unlike the inbox it needs no thread: a project
    // whose threadId is empty can still open it.
    if (project) {
      if (openers_.memoryHistory) {
        co_await openers_.memoryHistory(context, project->id);
      } else {
        co_await ProjectMemoryHistoryDialog::show(context, project->id);
      }
    }
  } else if (value == QLatin1String("thread_tool_approval")) {
    co_await configureThreadToolApproval();
  } else if (value == QLatin1String("thread_permission_profile")) {
    co_await configureThreadPermissionProfile();
  } else if (value == QLatin1String("remote_control")) {
    // Pairing needs project, thread and run together. A missing run becomes an empty string here,
    // so one isEmpty() test covers it. Lacking a thread or a run leads to the notice below; with
    // both present, the opener is given the three ids.
    const QString runId = scope->read(currentRunIdProvider).value_or(QString());
    if (withThread && !runId.isEmpty() && openers_.remoteControl) {
      const RemotePairingScope pairing{project->id, project->threadId, runId};
      co_await openers_.remoteControl(context, pairing);
    } else if (!withThread || runId.isEmpty()) {
      scope->read(core::feedback::appFeedbackProvider.notifier()).info(t(this, "remote_control.pairing.no_run"));
    }
  } else if (value == QLatin1String("clear")) {
    co_await clearMessages();
  } else {
    co_await scope->read(llmChatControllerProvider)->handleMenuAction(value);
  }
}

QCoro::Task<> LLMToolbarMenu::clearMessages() {
  // Clearing empties the thread on the node agent for good: ask first.
  if (!projectWithThread()) co_return;
  // The confirmation can stay open for any length of time, so the widget is checked and the scope
  // looked up again afterwards.
  QPointer<LLMToolbarMenu> self(this);
  auto* dialog = core::widgets::AppDialog::confirmDanger(
      window(), t(this, "llm.clear_messages.confirm_title"), t(this, "llm.clear_messages.confirm_message"),
      {.cancelLabel = t(this, "common.cancel", "取消"),
       .confirmLabel = t(this, "llm.clear_messages.confirm"),
       .confirmKey = QStringLiteral("llm_clear_messages_confirm")});
  const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
  // The result is an optional bool: comparing with true treats a dismissed dialog, which has no
  // value, just like a cancelled one.
  if (!self || confirmed != true) co_return;
  auto* scope = core::state::findScope(this);
  if (!scope) co_return;
  co_await scope->read(llmChatControllerProvider)->handleMenuAction(QStringLiteral("clear"));
}

// Common path for the thread settings below. The change receives the freshly loaded thread and
// returns the key of a success message, or nullopt when there is nothing to report, as after a
// cancelled dialog. Both arguments are taken by value so they live in the coroutine frame for as
// long as the change runs.
QCoro::Task<> LLMToolbarMenu::changeCurrentThread(QString failedKey, ThreadChange change) {
  const auto project = projectWithThread();
  if (!project) co_return;
  QPointer<LLMToolbarMenu> self(this);
  auto* scope = core::state::findScope(this);
  try {
    const auto thread = co_await currentThread(*project);
    // A thread that is no longer listed ends the action without a message; it is not treated as a
    // failure. The check on self also guards the use of scope in the next step.
    if (!thread || !self) co_return;
    const auto services = scope->read(chatToolbarServicesProvider);
    const auto done = co_await change(*thread, services);
    if (self && done) feedback(true, *done);
  } catch (...) {
    // Catches exceptions from loading the thread as well as from the change, so either one shows
    // the same failure text. If the menu is gone, the failure is dropped because there is nowhere
    // left to show it.
    if (self) feedback(false, failedKey);
  }
}

QCoro::Task<> LLMToolbarMenu::configureThreadPermissionProfile() {
  // The lambda captures nothing; the widget arrives as an ordinary parameter through bindFrame. A
  // coroutine lambda keeps its captures in the lambda object and not in the frame, so a captured
  // pointer could be read after that object is destroyed.
  return changeCurrentThread(
      QStringLiteral("llm.permission_profile.failed"),
      core::async::bindFrame(
          [](auto* owner, ToolbarThread thread, ChatToolbarServices services) -> QCoro::Task<std::optional<QString>> {
            QPointer<LLMToolbarMenu> self(owner);
            // The configured profiles are loaded before the dialog is built, and the owner is
            // checked right after, because the labels below are translated through it.
            const auto profiles = distinctConfiguredProfiles(co_await services.listConfiguredPermissionProfiles());
            if (!self) co_return std::nullopt;
            const ToolbarPermissionProfileRef current =
                thread.permissionProfile.value_or(ToolbarPermissionProfileRef{});
            QList<Choice> choices;
            // refs runs parallel to choices: each append to one is matched by an append to the
            // other. The three built-in profiles take indexes 0 to 2, so picking index 4 means the
            // second configured profile.
            QList<ToolbarPermissionProfileRef> refs;
            for (const auto& [profile, name] : {std::pair{BuiltInPermissionProfile::restricted, "restricted"},
                                                std::pair{BuiltInPermissionProfile::standard, "standard"},
                                                std::pair{BuiltInPermissionProfile::autonomous, "autonomous"}}) {
              const QString key = QStringLiteral("llm.permission_profile.") + QLatin1String(name);
              const ToolbarPermissionProfileRef ref{profile, {}};
              choices.append({t(owner, key),
                              t(owner, key + QStringLiteral("_description")) + QLatin1Char('\n') +
                                  speechSummary(owner, speechDecisionsOfBuiltIn(profile)),
                              permissionProfileRefKey(ref)});
              refs.append(ref);
            }
            for (const auto& profile : profiles) {
              // A configured profile is named by its id, with the built-in part set to
              // unspecified; the built-in entries above do the reverse and leave the id empty. The
              // two kinds therefore differ in the fields their keys are made from.
              const ToolbarPermissionProfileRef ref{BuiltInPermissionProfile::unspecified, profile.profileId};
              choices.append({profile.displayName,
                              t(owner, "llm.permission_profile.configured_description",
                                "Host-configured rules · revision {revision}",
                                core::i18n::I18nArgs{{QStringLiteral("revision"), QString::number(profile.revision)}}) +
                                  QLatin1Char('\n') + speechSummary(owner, speechDecisionsFromRules(profile.rules)),
                              permissionProfileRefKey(ref)});
              refs.append(ref);
            }
            const auto picked =
                co_await pickChoice(owner->window(), t(owner, "llm.permission_profile.title"),
                                    t(owner, "llm.permission_profile.host_authority_hint"), choices,
                                    permissionProfileRefKey(current), QStringLiteral("llm_permission_profile_dialog"));
            // Picking the profile already in force counts as no change, so neither a request nor a
            // success message follows. From here on the code uses values held in the frame and not
            // the owner, which may have gone while the dialog was open.
            if (!picked || choices.at(*picked).key == permissionProfileRefKey(current)) co_return std::nullopt;
            const ToolbarPermissionProfileRef chosen = refs.at(*picked);
            // The version sent is the one loaded before the dialog opened, not a newer one read
            // after the choice.
            co_await services.setPermissionProfile(thread.threadId, thread.version, chosen);
            co_return QStringLiteral("llm.permission_profile.updated");
          },
          this));
}

QCoro::Task<> LLMToolbarMenu::configureThreadToolApproval() {
  return changeCurrentThread(
      QStringLiteral("llm.tool_approval.failed"),
      core::async::bindFrame(
          [](auto* self, ToolbarThread thread, ChatToolbarServices services) -> QCoro::Task<std::optional<QString>> {
            // Static: the table is read again after the dialog's suspension.
            static constexpr std::pair<ThreadToolApprovalPolicy, const char*> policies[] = {
                {ThreadToolApprovalPolicy::askForRisky, "ask_for_risky"},
                {ThreadToolApprovalPolicy::askForChanges, "ask_for_changes"},
                {ThreadToolApprovalPolicy::readOnly, "read_only"},
                {ThreadToolApprovalPolicy::allowWithinRun, "allow_within_run"}};
            QList<Choice> choices;
            for (const auto& [policy, name] : policies) {
              const QString key = QStringLiteral("llm.tool_approval.") + QLatin1String(name);
              // The enum's number serves as the choice key, and the current policy is turned into
              // the same form below, so the two can be compared as strings.
              choices.append({t(self, key), t(self, key + QStringLiteral("_description")),
                              QString::number(static_cast<int>(policy))});
            }
            const QString current = QString::number(static_cast<int>(thread.toolApprovalPolicy));
            const auto picked = co_await pickChoice(self->window(), t(self, "llm.tool_approval.title"), QString(),
                                                    choices, current, QStringLiteral("llm_tool_approval_dialog"));
            // This test must come before policies is indexed, since a dismissed dialog yields no
            // index. Choosing the current policy ends without a request, too.
            if (!picked) co_return std::nullopt;
            const auto chosen = policies[*picked].first;
            if (chosen == thread.toolApprovalPolicy) co_return std::nullopt;
            co_await services.setToolApprovalPolicy(thread.threadId, thread.version, chosen);
            co_return QStringLiteral("llm.tool_approval.updated");
          },
          this));
}

QCoro::Task<> LLMToolbarMenu::configureThreadMemory() {
  return changeCurrentThread(
      QStringLiteral("llm.thread_memory.failed"),
      core::async::bindFrame(
          [](auto* self, ToolbarThread thread, ChatToolbarServices services) -> QCoro::Task<std::optional<QString>> {
            // Any mode other than disabled counts as enabled, so an unset or unknown mode is
            // offered the switch to disabled. The dialog's description and button, the new mode
            // and the success text all follow from this one flag.
            const bool enabled = thread.memoryMode != ThreadMemoryMode::disabled;
            auto* dialog = core::widgets::AppDialog::confirm(
                self->window(), t(self, "llm.thread_memory.title"),
                t(self, enabled ? "llm.thread_memory.enabled_description" : "llm.thread_memory.disabled_description"),
                t(self, enabled ? "llm.thread_memory.disable" : "llm.thread_memory.enable"),
                {.cancelLabel = t(self, "common.cancel", "取消"),
                 .confirmKey = QStringLiteral("llm_thread_memory_confirm")});
            const auto confirmed = co_await core::widgets::AppDialog::result(dialog);
            if (confirmed != true) co_return std::nullopt;
            const auto mode = enabled ? ThreadMemoryMode::disabled : ThreadMemoryMode::enabled;
            // The widget is not used after the dialog closes; the call needs nothing but thread,
            // services and mode, which the frame holds. changeCurrentThread() checks the widget
            // before it shows the message.
            co_await services.setMemoryMode(thread.threadId, thread.version, mode);
            co_return enabled ? QStringLiteral("llm.thread_memory.disabled")
                              : QStringLiteral("llm.thread_memory.enabled");
          },
          this));
}

QCoro::Task<> LLMToolbarMenu::compactHistory() {
  // No dialog and no widget access here, so a plain lambda without bindFrame is enough. It has no
  // captures, and its parameters are copied into the coroutine frame.
  return changeCurrentThread(
      QStringLiteral("llm.compact_history.failed"),
      [](ToolbarThread thread, ChatToolbarServices services) -> QCoro::Task<std::optional<QString>> {
        co_await services.compactThread(thread.threadId, thread.version);
        co_return QStringLiteral("llm.compact_history.success");
      });
}

// ---- the toolbar ----

LLMChatToolbar::LLMChatToolbar(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("llm_chat_toolbar"));
  setAttribute(Qt::WA_StyledBackground, false);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  row->setSpacing(Spacing::md);

  sidebar_ = iconButton(this, QStringLiteral("llm_task_sidebar_toggle"));
  connect(sidebar_, &QToolButton::clicked, this, [this] {
    if (toggleSidebar_) toggleSidebar_();
  });
  row->addWidget(sidebar_);

  auto* titleBox = new QWidget(this);
  auto* titleColumn = new QVBoxLayout(titleBox);
  titleColumn->setContentsMargins(Insets::none);
  titleColumn->setSpacing(Spacing::xxs);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(Spacing::sm);
  // The title may shrink to 40 px and shares its row with a stretch, so the badge stays next to
  // the text instead of drifting to the right edge.
  title_ = new QLabel(titleBox);
  title_->setObjectName(QStringLiteral("llm_session_title"));
  core::theme::setTextRole(title_, core::theme::TextRole::titleSmall);
  title_->setMinimumWidth(40);
  title_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  badge_ = new QLabel(titleBox);
  badge_->setObjectName(QStringLiteral("llm_agent_mode_badge"));
  QFont badgeFont = badge_->font();
  badgeFont.setPointSizeF(7.5);
  badgeFont.setWeight(QFont::DemiBold);
  badge_->setFont(badgeFont);
  badge_->setContentsMargins(6, 1, 6, 1);
  titleRow->addWidget(title_);
  titleRow->addWidget(badge_);
  titleRow->addStretch(1);
  titleColumn->addLayout(titleRow);
  gitRow_ = new QWidget(titleBox);
  auto* gitLayout = new QHBoxLayout(gitRow_);
  gitLayout->setContentsMargins(Insets::none);
  gitLayout->setSpacing(Spacing::xs);
  gitIcon_ = new QLabel(gitRow_);
  gitText_ = new QLabel(gitRow_);
  gitText_->setObjectName(QStringLiteral("llm_workspace_git_line"));
  QFont gitFont = gitText_->font();
  gitFont.setPointSizeF(8.25);
  gitText_->setFont(gitFont);
  // Ignored means the text's length has no say in the layout: a long branch name takes the width
  // that is there and cannot widen the toolbar.
  gitText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  gitLayout->addWidget(gitIcon_);
  gitLayout->addWidget(gitText_, 1);
  titleColumn->addWidget(gitRow_);
  // The title box is the one item in the row with a stretch factor, so spare width goes to it and
  // the controls stay together on the right.
  row->addWidget(titleBox, 1);

  save_ = new QToolButton(this);
  save_->setObjectName(QStringLiteral("llm_save_result"));
  save_->setAutoRaise(true);
  save_->setIconSize(QSize(18, 18));
  save_->setMinimumHeight(36);
  connect(save_, &QToolButton::clicked, this, [this] {
    if (auto* s = scope()) s->read(llmChatControllerProvider)->exportConversation();
  });
  row->addWidget(save_);

  runWorkspace_ = iconButton(this, QStringLiteral("llm_open_run_workspace"));
  // Stays hidden until setOpenRunWorkspace() supplies a callback, as there is nothing to open
  // before that.
  runWorkspace_->hide();
  connect(runWorkspace_, &QToolButton::clicked, this, [this] {
    if (openRunWorkspace_) openRunWorkspace_();
  });
  row->addWidget(runWorkspace_);

  auto* actions = new ToolbarActionsArea(this);
  actions_ = actions;
  actions_->setObjectName(QStringLiteral("llm_toolbar_actions_viewport"));
  actions_->setFrameShape(QFrame::NoFrame);
  actions_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  actions_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  actions_->setWidgetResizable(true);
  // Maximum makes the size hint an upper limit: the group can be squeezed, and then scrolls
  // sideways, but does not grow beyond its content. applyLayout() adds a second limit that depends
  // on the toolbar's width.
  actions_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  actions_->setFixedHeight(40);
  actions_->viewport()->setAutoFillBackground(false);
  auto* strip = new QWidget;
  strip->setAutoFillBackground(false);
  auto* stripRow = new QHBoxLayout(strip);
  stripRow->setContentsMargins(Insets::none);
  stripRow->setSpacing(Spacing::xs);
  providerRing_ = new core::widgets::ProgressRing(24, false, strip);
  providerError_ = new QLabel(strip);
  providerError_->setObjectName(QStringLiteral("llm_provider_load_failed"));
  noProvider_ = new QPushButton(strip);
  noProvider_->setObjectName(QStringLiteral("llm_no_provider_button"));
  noProvider_->setCursor(Qt::PointingHandCursor);
  noProvider_->setFlat(true);
  connect(noProvider_, &QPushButton::clicked, this, [this] {
    if (openSettingsRoute_) openSettingsRoute_();
  });
  providerCombo_ = new ToolbarProviderCombo(strip);
  providerCombo_->setObjectName(QStringLiteral("llm_provider_selector"));
  providerCombo_->setIconSize(QSize(16, 16));
  QFont comboFont = providerCombo_->font();
  comboFont.setPixelSize(13);
  providerCombo_->setFont(comboFont);
  providerCombo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  // Dense, inside the 40 px strip: a field's full padding would push its label out of sight.
  providerCombo_->setFixedHeight(32);
  // activated is emitted when the user picks an entry, not when code calls setCurrentIndex(), so
  // refilling the selector does not switch the provider.
  connect(providerCombo_, &QComboBox::activated, this, &LLMChatToolbar::chooseProvider);
  workspace_ = new WorkspaceSettingsButton(strip);
  workspace_->hide();  // the narrow bar only
  tts_ = new SystemTTSButton(strip);
  files_ = new ChatProjectFilesButton(false, strip);
  stripRow->addWidget(providerRing_);
  stripRow->addWidget(providerError_);
  stripRow->addWidget(noProvider_);
  stripRow->addWidget(providerCombo_);
  stripRow->addSpacing(4);
  stripRow->addWidget(workspace_);
  stripRow->addWidget(tts_);
  stripRow->addWidget(files_);
  actions_->setWidget(strip);
  // Called after setWidget(), so widget() already names the strip when the filter sees its first
  // layout request.
  actions->follow(strip);
  row->addWidget(actions_);

  menu_ = new LLMToolbarMenu(this);
  row->addWidget(menu_);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Must come last: it touches the save button, the selector, the files button, the workspace
  // button and the scroll area, all of which have to exist by then.
  applyLayout();
}

void LLMChatToolbar::setSidebarShown(bool shown) {
  sidebarShown_ = shown;
  scheduleUpdate();
}

// Passing an empty function takes the callback away and hides the button again.
void LLMChatToolbar::setOpenRunWorkspace(std::function<void()> open) {
  openRunWorkspace_ = std::move(open);
  runWorkspace_->setVisible(static_cast<bool>(openRunWorkspace_));
}

void LLMChatToolbar::setMenuOpeners(ToolbarMenuOpeners openers) { menu_->setOpeners(std::move(openers)); }

void LLMChatToolbar::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  applyLayout();
}

// Draws a one-pixel divider along the bottom. The last visible row is height() - 1; a line at
// height() would fall outside the widget.
void LLMChatToolbar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(toQColor(ThemeContextX::scheme(this).outlineVariant));
  painter.drawLine(0, height() - 1, width(), height() - 1);
}

// Runs on each resize, so the steps that need a redraw are limited to the moment the compact state
// flips. Width limits are set every time because the action group's cap follows the exact width.
void LLMChatToolbar::applyLayout() {
  const int available = width();
  const bool compact = toolbarIsCompact(available);
  actions_->setMaximumWidth(toolbarActionGroupMaxWidth(available));
  if (compact != compact_) {
    compact_ = compact;
    files_->setCompact(compact);
    workspace_->setVisible(compact);
    scheduleUpdate();
  }
  save_->setToolButtonStyle(compact_ ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
  // The selector gets 120 to 170 px in the compact bar and 180 to 320 px in the wide one. A size
  // hint of 400 px would therefore be held to 320, and the label is then cut with an ellipsis.
  providerCombo_->setMinimumWidth(compact_ ? 120 : 180);
  providerCombo_->setMaximumWidth(compact_ ? 170 : 320);
}

void LLMChatToolbar::updateView() {
  const QColor iconColor = toQColor(ThemeContextX::scheme(this).onSurfaceVariant);
  // Icon and tooltip both describe what a click will do in the present state: with the sidebar
  // shown they offer to hide it.
  sidebar_->setIcon(MaterialIcons::icon(sidebarShown_ ? QStringLiteral("menu_open") : QStringLiteral("menu"), iconColor, 20));
  sidebar_->setToolTip(t(this, sidebarShown_ ? "llm.hide_projects" : "llm.show_projects"));
  sidebar_->setAccessibleName(sidebar_->toolTip());
  runWorkspace_->setIcon(MaterialIcons::icon(QStringLiteral("view_sidebar"), iconColor, 20));
  runWorkspace_->setToolTip(t(this, "llm.run_workspace.title", "执行工作区"));
  runWorkspace_->setAccessibleName(runWorkspace_->toolTip());

  const auto snapshot = watch(currentMessageSnapshotProvider);
  // The enabled state is set before the icon is made, because the icon's colour is chosen from
  // isEnabled(). In the reverse order the icon would show the previous state. No snapshot counts
  // as nothing to save.
  save_->setEnabled(snapshot && snapshot->hasCompletedAssistantAnswer());
  save_->setIcon(MaterialIcons::icon(QStringLiteral("save_alt"), save_->isEnabled() ? iconColor : iconColor.lighter(140), 18));
  save_->setText(t(this, "llm.save_result", "保存结果"));
  core::widgets::setPlainToolTip(save_, save_->text());
  save_->setAccessibleName(save_->text());
  updateTitle();
  updateProviders();
}

void LLMChatToolbar::updateTitle() {
  const auto value = watch(currentProjectProvider);
  // Badge and Git row are hidden first and shown again only when their conditions hold, so the
  // early returns below cannot leave those of the previous project on screen.
  badge_->hide();
  gitRow_->hide();
  using Kind = std::remove_cvref_t<decltype(value)>::Kind;
  if (value.kind() == Kind::Loading) {
    title_->setText(t(this, "common.loading"));
    return;
  }
  if (value.kind() == Kind::Error) {
    title_->setText(t(this, "common.error"));
    return;
  }
  const auto project = currentProjectValue(value);
  // A missing project and a project without a title both show the text for a new session.
  const QString title = project && !project->title.isEmpty() ? project->title : t(this, "llm.new_session");
  // The title yields to the controls: it is cut with an ellipsis, never pushes them out.
  core::widgets::setPlainText(title_, title_->fontMetrics().elidedText(title, Qt::ElideRight, std::max(80, width() / (compact_ ? 4 : 3))));
  core::widgets::setPlainToolTip(title_, title);
  title_->setAccessibleName(title);
  if (!project) return;
  const auto& status = ThemeContextX::statusVisual(this);
  if (project->isAgent()) {
    badge_->setText(t(this, "llm.agent_mode_badge"));
    // HexArgb writes the colour as #AARRGGBB, which Qt style sheets accept. The plain name() used
    // for the text colour leaves the alpha out.
    badge_->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px;")
                              .arg(toQColor(status.warning).name(), toQColor(status.warningBackground).name(QColor::HexArgb)));
    badge_->show();
  }
  if (project->workspace.gitEnabled) {
    const auto line = workspaceGitLine(project->workspace,
                                       t(this, "llm.workspace.git_dirty", "{branch} · {count} changed"),
                                       localizedWorkspaceFailureMessage(this, project->workspace.failureCode));
    const QColor color = toolbarColor(this, line.color);
    MaterialIcons::setOn(gitIcon_, QStringLiteral("call_split"), 14, color);
    core::widgets::setPlainText(gitText_, line.text);
    core::widgets::setPlainToolTip(gitText_, line.text);
    gitText_->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    gitRow_->show();
  }
}

// Loading shows the ring and an error shows the error icon; loaded data shows either the button
// for no provider or the selector, depending on whether the list is empty. The project is watched
// too, because its providerId decides the selected entry.
void LLMChatToolbar::updateProviders() {
  const auto providers = watch(llmProviderListProvider);
  const auto project = currentProjectValue(watch(currentProjectProvider));
  using Kind = std::remove_cvref_t<decltype(providers)>::Kind;
  providerRing_->setVisible(providers.kind() == Kind::Loading);
  providerError_->setVisible(providers.kind() == Kind::Error);
  const bool listed = providers.kind() == Kind::Data;
  const QList<ProviderDetail> list = listed ? *providers.valuePtr() : QList<ProviderDetail>{};
  // Decided here, not by asking the widgets: a toolbar not on screen yet (the list arrives while
  // its page is hidden) reads every child as hidden and filled none, so the selector came up empty.
  const bool failed = providers.kind() == Kind::Error;
  const bool none = listed && list.isEmpty();
  const bool selecting = listed && !list.isEmpty();
  noProvider_->setVisible(none);
  providerCombo_->setVisible(selecting);
  const auto& scheme = ThemeContextX::scheme(this);
  const QColor error = toQColor(scheme.error);
  if (failed) {
    MaterialIcons::setOn(providerError_, QStringLiteral("error_outline"), 20, error);
    providerError_->setToolTip(t(this, "llm.load_providers_failed"));
    providerError_->setAccessibleName(providerError_->toolTip());
  }
  if (none) {
    noProvider_->setText(t(this, "llm.no_provider"));
    noProvider_->setAccessibleName(noProvider_->text());
    noProvider_->setIcon(MaterialIcons::icon(QStringLiteral("warning_amber"), error, 16));
    QColor fill = toQColor(scheme.errorContainer);
    // Half transparency survives only because the style sheet below is given the HexArgb form of
    // the colour.
    fill.setAlphaF(0.5);
    noProvider_->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border-radius: 12px; padding: 4px 10px; }")
                                   .arg(error.name(), fill.name(QColor::HexArgb)));
  }
  // When there is nothing to select, the hidden selector keeps its old entries; the comparison
  // below decides whether they still fit once a list arrives.
  if (!selecting) return;
  const QString currentId = project ? project->providerId : QString();
  const auto selection = providerSelection(list, currentId);
  fillingProviders_ = true;
  // Filled again only when its entries change: an open list stays open through other updates.
  QStringList entries;
  // The placeholder's text is part of the comparison, so a language change refills the selector
  // and does not leave the old wording in it.
  if (selection.placeholder) entries.append(t(this, "llm.no_provider"));
  for (const auto& provider : list) {
    const auto mark = providerMark(provider.presetId);
    // Joins label, id, icon name and colour with line breaks into one string per entry. Including
    // the resolved colour means a theme change that alters it also forces a refill, which renders
    // the icons anew.
    entries.append(providerEntryLabel(provider) + QLatin1Char('\n') + provider.providerId + QLatin1Char('\n') + mark.icon +
                   QLatin1Char('\n') + toolbarColor(this, mark.color).name());
  }
  if (entries != providerEntries_ || providerCombo_->count() != entries.size()) {
    providerEntries_ = entries;
    providerCombo_->clear();
    if (selection.placeholder) {
      providerCombo_->addItem(t(this, "llm.no_provider"), QString());
      if (auto* model = qobject_cast<QStandardItemModel*>(providerCombo_->model())) {
        // The placeholder can be shown as the current entry but not picked from the list. Its
        // empty id also makes chooseProvider() ignore it.
        if (auto* item = model->item(0)) item->setEnabled(false);
      }
    }
    for (const auto& provider : list) {
      const auto mark = providerMark(provider.presetId);
      providerCombo_->addItem(MaterialIcons::icon(mark.icon, toolbarColor(this, mark.color), 16),
                              providerEntryLabel(provider), provider.providerId);
    }
  }
  // With the placeholder in front, row 0 is the placeholder and the first provider sits in row 1.
  // Without it, rows and list positions are the same, so selectedIndex can be used as it is.
  providerCombo_->setCurrentIndex(selection.placeholder ? 0 : selection.selectedIndex);
  QColor background = selection.placeholder ? toQColor(scheme.errorContainer) : toQColor(scheme.surfaceContainerHighest);
  if (selection.placeholder) background.setAlphaF(0.3);
  providerCombo_->setStyleSheet(
      QStringLiteral("QComboBox { background: %1; border: 1px solid %2; border-radius: 8px; padding: 3px 8px; }"
                     "QComboBox::drop-down { border: none; width: 16px; }")
          .arg(background.name(QColor::HexArgb), toQColor(scheme.outlineVariant).name()));
  // The cast relies on the constructor, which creates providerCombo_ as this type. The call is
  // needed because a new selection at an unchanged width triggers no resize event, and the tooltip
  // would still describe the former entry.
  static_cast<ToolbarProviderCombo*>(providerCombo_)->refreshToolTip();
  core::widgets::setComboBoxTitle(providerCombo_, t(this, "llm.provider.selector", "模型"));
  fillingProviders_ = false;
}

void LLMChatToolbar::chooseProvider(int index) {
  if (fillingProviders_) return;
  // Reads the id stored with the row instead of computing a list position, so the shift caused by
  // the placeholder does not matter here.
  const QString providerId = providerCombo_->itemData(index).toString();
  auto* s = scope();
  if (providerId.isEmpty() || !s) return;
  const auto project = currentProjectValue(s->read(currentProjectProvider));
  if (!project) {
    // The combo box already displays the picked entry at this point; the refresh puts it back to
    // what the state says, as there is no project to switch.
    scheduleUpdate();
    return;
  }
  s->read(llmChatControllerProvider)->switchProvider(project->id, providerId);
  // The selector follows the stored project, not the pick.
  scheduleUpdate();
}

}  // namespace features::agent
