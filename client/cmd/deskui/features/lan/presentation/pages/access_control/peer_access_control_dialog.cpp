/*
 * Builds the editor for one access rule and stores what it holds through the repository. The form,
 * its buttons and the save coroutine share one AccessDialogState, held by shared pointers so that
 * it outlives the widgets it points to. A save first checks the address, then asks for a node id
 * or an address, and only then calls the repository. Success closes the dialog, while a failure is
 * reported and leaves it open with its input. The opening coroutine waits for the dialog to finish
 * and takes its answer from the saved flag.
 */
#include "features/lan/presentation/pages/access_control/peer_access_control_dialog.h"

#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/lan/domain/lan_gateways.h"
#include "features/lan/presentation/lan_pickers.h"
#include "features/lan/presentation/widgets/lan_visuals.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::lan_sharing {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// The node id's limit is enforced by its field. The note's limit is enforced by updateCounter,
// since QPlainTextEdit has no maximum length of its own.
constexpr int kAccessNodeIdMax = 128;
constexpr int kAccessNoteMax = 200;

QPushButton* modeSegment(QWidget* parent, const QString& name, const QString& icon, const QString& text) {
  // An ampersand in a button's text would otherwise be taken as the mark of a shortcut key.
  auto* b = new QPushButton(core::widgets::escapeMnemonics(text), parent);
  b->setObjectName(name);
  b->setCheckable(true);
  // Buttons in a dialog are auto-default unless told otherwise, and Return in a text field could
  // then press this one.
  b->setAutoDefault(false);
  core::widgets::setDialogActionRole(b, core::widgets::DialogActionRole::neutral);  // picks a mode, allows nothing
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumHeight(34);
  core::theme::onThemeChange(b, [b, icon] {
    const auto& s = ThemeContextX::scheme(b);
    b->setIcon(core::theme::MaterialIcons::icon(icon, toQColor(b->isChecked() ? s.onSecondaryContainer : s.onSurfaceVariant), 16));
    b->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 0; padding: 4px 12px; "
                                    "background: transparent; color: %2; }"
                                    "QPushButton:checked { background: %3; color: %4; border-color: %3; font-weight: 600; }")
                         .arg(toQColor(s.outlineVariant).name(), toQColor(s.onSurface).name(),
                              toQColor(s.secondaryContainer).name(), toQColor(s.onSecondaryContainer).name()));
  });
  // The icon's colour is picked from isChecked in the callback above, which a style sheet state
  // cannot do, so each toggle runs it again. Picking one segment toggles both in the exclusive
  // group, and both are redrawn.
  QObject::connect(b, &QPushButton::toggled, b, [b] { core::theme::notifyThemeChanged(b); });
  return b;
}

// Everything the open dialog holds; dropped with the dialog.
struct AccessDialogState {
  // The rule being edited, or none for a new one.
  std::optional<PeerAccessControlRecord> record;
  // Becomes null when the dialog is deleted on closing. The plain pointers below belong to the
  // dialog's widgets and may be used only while this one is set.
  QPointer<core::widgets::ResponsiveDialog> dialog;
  core::widgets::AppTextField* nodeId = nullptr;
  core::widgets::AppTextField* ip = nullptr;
  QPlainTextEdit* note = nullptr;
  QButtonGroup* modes = nullptr;
  QPushButton* cancel = nullptr;
  core::widgets::BusyButton* save = nullptr;
  bool saving = false;
  // Set only after the repository has accepted the rule; it is what the opening coroutine reads
  // once the dialog is gone.
  bool saved = false;
};

// Keeps the flag and both buttons in step, so that during a save neither Cancel nor Save can be
// clicked. Both buttons must exist before it is called.
void setSaving(AccessDialogState& s, bool saving) {
  s.saving = saving;
  s.cancel->setEnabled(!saving);
  s.save->setEnabled(!saving);
  s.save->setBusy(saving);
}

QCoro::Task<void> submitAccessRule(std::shared_ptr<AccessDialogState> s, QPointer<QWidget> context) {
  // A second request during a save, or one that comes after the dialog has gone, ends here.
  if (s->saving || !s->dialog) co_return;
  QWidget* at = s->dialog;
  const QString ip = core::utils::trimmed(s->ip->text());
  // An empty address has to pass this check, or a rule by node id alone could never be saved. The
  // case where both are empty is caught further down.
  if (!isValidAccessIpAddress(ip)) {
    s->ip->setSupportingText(lanTr(at, "lan.ip_address_invalid", "请输入有效的 IPv4 或 IPv6 地址"));
    s->ip->lineEdit()->setProperty("invalid", true);
    // A changed dynamic property does not restyle a widget by itself, so the theme notice makes
    // the field pick up its new look.
    core::theme::notifyThemeChanged(s->ip);
    co_return;
  }
  s->ip->setSupportingText(QString());
  s->ip->lineEdit()->setProperty("invalid", false);
  const QString nodeId = core::utils::trimmed(s->nodeId->text());
  if (nodeId.isEmpty() && ip.isEmpty()) {
    if (auto* feedback = lanFeedback(at)) {
      feedback->warning(lanTr(at, "lan.access_control_target_required", "Node ID 和 IP 地址至少填写一个"));
    }
    co_return;
  }
  setSaving(*s, true);
  PeerAccessControlRecord record;
  // An edited rule keeps its id; a new one is sent with an empty id.
  record.recordId = s->record ? s->record->recordId : QString();
  record.nodeId = nodeId;
  record.ipAddress = ip;
  // The group's id 1 is the whitelist. Anything else, including the -1 of a group with nothing
  // checked, becomes deny.
  record.accessMode = s->modes->checkedId() == 1 ? PeerAccessMode::allow : PeerAccessMode::deny;
  record.note = core::utils::trimmed(s->note->toPlainText());
  auto* scope = core::state::findScope(at);
  // Without a scope the repository stays null, and the task below deals with that. Its lambda
  // captures nothing and takes the repository and the record as parameters, which live in the
  // coroutine's own frame across the wait.
  auto repository = scope != nullptr ? scope->read(peerAccessControlRepositoryProvider) : nullptr;
  // The frame holds the dialog open until the answer and continues only while it lives.
  co_await s->dialog->runSave<void>(
      core::async::bindFrame(
          [](std::shared_ptr<PeerAccessControlRepository> repository, PeerAccessControlRecord record) -> QCoro::Task<void> {
            // Thrown inside the task, so that a missing scope ends in the failure handler like a
            // failed save and the buttons are freed again.
            if (repository == nullptr) throw std::runtime_error("no scope");
            (void)co_await repository->save(record);
          },
          repository, record),
      [s] {
        // Set before done(), which lets the opening coroutine go on and read it. The feedback and
        // its text are also fetched first, since the dialog that leads to them is deleted on
        // closing.
        s->saved = true;
        auto* feedback = lanFeedback(s->dialog);
        const QString done = lanTr(s->dialog, "lan.access_control_saved", "访问控制设置成功");
        s->dialog->done(core::widgets::AppDialog::kConfirmed);
        if (feedback) feedback->success(done);
      },
      [s](std::exception_ptr error) {
        if (auto* feedback = lanFeedback(s->dialog)) {
          const LanFeedbackFailure told = lanFeedbackFailure(s->dialog, error);
          feedback->error(told.form, lanTr(s->dialog, "lan.access_control_failed", "设置失败：{error}",
                                           {{"error", told.text}}));
        }
        // The dialog stays open with its input, and Save can be tried again.
        setSaving(*s, false);
      });
}

}  // namespace

// Builds the form, opens the dialog and suspends until it is closed. The label, the record and the
// node id are taken by value, so they live in the coroutine's frame.
QCoro::Task<std::optional<bool>> showPeerAccessControlDialog(QWidget* context, QString label,
                                                             std::optional<PeerAccessControlRecord> record,
                                                             QString initialNodeId) {
  auto state = std::make_shared<AccessDialogState>();
  state->record = record;
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  if (!label.isEmpty()) {
    auto* name = new core::widgets::ElidedText(label, form);
    name->setMaxLines(2);
    name->setTextRole(core::theme::TextRole::titleSmall);
    column->addWidget(name);
  }
  state->nodeId = new core::widgets::AppTextField(form);
  state->nodeId->setKey(QStringLiteral("access-control-node-id"));
  state->nodeId->setLabel(lanTr(context, "lan.node_id", "Node ID"));
  state->nodeId->setPlaceholder(lanTr(context, "lan.node_id_hint", "例如：node-abc123"));
  state->nodeId->setLeadingIcon(QStringLiteral("fingerprint"));
  state->nodeId->setMaxLength(kAccessNodeIdMax, true);
  // The given node id counts only for a new rule; when editing, the record's own is shown, even if
  // it is empty.
  state->nodeId->setText(record ? record->nodeId : initialNodeId);
  column->addWidget(state->nodeId);
  state->ip = new core::widgets::AppTextField(form);
  state->ip->setKey(QStringLiteral("access-control-ip"));
  state->ip->setLabel(lanTr(context, "lan.ip_address", "IP 地址"));
  state->ip->setPlaceholder(QStringLiteral("192.168.1.20 / 2001:db8::1"));  // visible-text-ok: address examples
  state->ip->setLeadingIcon(QStringLiteral("lan"));
  state->ip->setText(record ? record->ipAddress : QString());
  column->addWidget(state->ip);

  auto* modeRow = new QWidget(form);
  auto* modeLayout = new QHBoxLayout(modeRow);
  modeLayout->setContentsMargins(Insets::none);
  modeLayout->setSpacing(1);
  state->modes = new QButtonGroup(modeRow);
  state->modes->setExclusive(true);
  auto* deny = modeSegment(modeRow, QStringLiteral("access-control-mode-deny"), QStringLiteral("block"),
                           lanTr(context, "lan.blacklist", "黑名单"));
  auto* allow = modeSegment(modeRow, QStringLiteral("access-control-mode-allow"), QStringLiteral("verified_user"),
                            lanTr(context, "lan.whitelist", "白名单"));
  // submitAccessRule reads the mode from these ids, so 0 must stay deny and 1 allow. A new rule
  // starts on the blacklist.
  state->modes->addButton(deny, 0);
  state->modes->addButton(allow, 1);
  (record && record->accessMode == PeerAccessMode::allow ? allow : deny)->setChecked(true);
  modeLayout->addWidget(deny, 1);
  modeLayout->addWidget(allow, 1);
  column->addWidget(modeRow);

  auto* noteCaption = new QLabel(lanTr(context, "lan.note_optional", "备注（可选）"), form);
  core::theme::setTextRole(noteCaption, core::theme::TextRole::labelMedium);
  column->addWidget(noteCaption);
  state->note = new QPlainTextEdit(form);
  state->note->setObjectName(QStringLiteral("access-control-note"));
  state->note->setAccessibleName(noteCaption->text());
  state->note->setPlaceholderText(lanTr(context, "lan.note_hint", "例如：办公电脑、异常访问来源"));
  state->note->setPlainText(record ? record->note : QString());
  // Tab moves on to the next control instead of being typed into the note.
  state->note->setTabChangesFocus(true);
  const int lineHeight = state->note->fontMetrics().lineSpacing();
  // Room for two lines: a line spacing of 16 gives 50 pixels.
  state->note->setFixedHeight(lineHeight * 2 + 18);
  auto* counter = new QLabel(form);
  counter->setAlignment(Qt::AlignRight);
  core::theme::setTextRole(counter, core::theme::TextRole::labelSmall);
  core::theme::setVariant(counter, "tone", "muted");
  // Cuts a note that is too long and shows its length. Pasting up to 230 characters leaves 200 and
  // "200/200". setPlainText emits textChanged and so runs this again, but 200 is not above the
  // limit and the nested call ends there. It also puts the cursor at the start, hence the move to
  // the end.
  const auto updateCounter = [note = state->note, counter] {
    QString text = note->toPlainText();
    if (text.size() > kAccessNoteMax) {
      text.truncate(kAccessNoteMax);
      note->setPlainText(text);
      note->moveCursor(QTextCursor::End);
    }
    counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kAccessNoteMax));
  };
  QObject::connect(state->note, &QPlainTextEdit::textChanged, counter, updateCounter);
  // The note's first text was set before the connection was made, so the counter needs this one
  // direct call.
  updateCounter();
  column->addWidget(state->note);
  column->addWidget(counter);

  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(form);
  scroll->setMaximumHeight(core::widgets::responsiveDialogMaxHeight(context));
  // Reads back the cap set just above, so the order matters. A form 420 high under a cap of 600
  // gets 420 and needs no scrolling; one of 800 gets 600 and scrolls.
  scroll->setMinimumHeight(std::min(form->sizeHint().height(), scroll->maximumHeight()));

  state->cancel = new QPushButton(lanTr(context, "common.cancel", "取消"));
  state->cancel->setObjectName(QStringLiteral("access-control-cancel"));
  state->cancel->setProperty("variant", QStringLiteral("text"));
  state->cancel->setAutoDefault(false);
  state->save = new core::widgets::BusyButton(lanTr(context, "common.save", "保存"));
  state->save->setObjectName(QStringLiteral("access-control-save"));
  state->save->setProperty("variant", QStringLiteral("filled"));
  state->save->setAutoDefault(false);

  const QString title =
      record ? lanTr(context, "lan.edit_access_control", "编辑访问规则") : lanTr(context, "lan.add_access_control", "添加访问规则");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QString(), title);
  options.content = scroll;
  options.actions = {state->cancel, state->save};
  options.semanticLabel = title;
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("lan_access_control_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Lets the dialog find the providers of the page that opened it. submitAccessRule looks up its
  // repository, texts and feedback from the dialog.
  core::widgets::shareScope(dialog, context);
  state->dialog = dialog;
  QPointer<QWidget> guard(context);
  QObject::connect(state->cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  // The connection keeps the state alive as long as the dialog. The state refers back only through
  // a QPointer, so neither holds the other for ever.
  QObject::connect(state->save, &QPushButton::clicked, dialog, [state, guard] { submitAccessRule(state, guard); });
  // open() returns at once, so the focus can still be set before the coroutine starts to wait.
  dialog->open();
  state->nodeId->lineEdit()->setFocus(Qt::OtherFocusReason);
  (void)co_await core::widgets::dialogFinished(dialog);
  // Closing in any other way gives none, never false.
  if (state->saved) co_return true;
  co_return std::nullopt;
}

}  // namespace features::lan_sharing
