/*
 * Shows one transfer record with its fixed facts and lets the user change its note, tags and
 * archive flag, export it, request its deletion or contest a content restriction. The body widget
 * holds the record and makes the gateway calls, while the function at the end owns the dialog, its
 * buttons and the result, and hears from the body through two callbacks. An operation goes through
 * begin(), the awaited call, fail() if it threw, and end(); a successful save closes the dialog
 * instead of calling end(). Each render() reports the state to the buttons as well. The body can
 * be destroyed during an await, so the coroutines check a guarded pointer before they go on using
 * it.
 */
#include "features/settings/presentation/network/transfer_audit/p2p_transfer_audit_editor.h"

#include "core/feedback/app_feedback.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/settings/presentation/network/network_pickers.h"
#include "features/settings/presentation/network/network_visuals.h"
#include "features/settings/presentation/network/transfer_audit/p2p_transfer_audit_dialog.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/settings_dialog_parts.h"
#include "features/settings/presentation/widgets/settings_section_builder.h"
#include "features/settings/presentation/widgets/settings_tiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUuid>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace {

// Tells how far the comparison of both ends' records has come. A value without a case reads as
// unknown, not as a match.
QString reconciliationLabel(const QWidget* w, P2PTransferReconciliationState state) {
  switch (state) {
    case P2PTransferReconciliationState::pending:
      return settings::tr(w, "settings.network.transfer_audit.reconciliation_pending", "等待对账");
    case P2PTransferReconciliationState::submitted:
      return settings::tr(w, "settings.network.transfer_audit.reconciliation_submitted", "已提交");
    case P2PTransferReconciliationState::matched:
      return settings::tr(w, "settings.network.transfer_audit.reconciliation_matched", "双端一致");
    case P2PTransferReconciliationState::mismatched:
      return settings::tr(w, "settings.network.transfer_audit.reconciliation_mismatched", "双端不一致");
    case P2PTransferReconciliationState::retryWait:
      return settings::tr(w, "settings.network.transfer_audit.reconciliation_retry", "等待重试");
    case P2PTransferReconciliationState::retained:
      return settings::tr(w, "settings.network.transfer_audit.reconciliation_retained", "已保留证据");
    default:
      return settings::tr(w, "common.unknown", "未知");
  }
}

// A value without a case reads as unknown, so an unrecognised decision is not presented as
// allowed.
QString complianceDecisionLabel(const QWidget* w, P2PTransferCrossBorderDecision decision) {
  switch (decision) {
    case P2PTransferCrossBorderDecision::notRequired:
      return settings::tr(w, "settings.network.transfer_audit.compliance_not_required", "无需跨境审批");
    case P2PTransferCrossBorderDecision::allow:
      return settings::tr(w, "settings.network.transfer_audit.compliance_allow", "策略允许");
    case P2PTransferCrossBorderDecision::requireManualApproval:
      return settings::tr(w, "settings.network.transfer_audit.compliance_manual", "要求人工确认");
    case P2PTransferCrossBorderDecision::deny:
      return settings::tr(w, "settings.network.transfer_audit.compliance_deny", "策略禁止");
    default:
      return settings::tr(w, "common.unknown", "未知");
  }
}

// Unlike the other label functions, the fallback is not the common unknown text: it says that the
// state cannot be confirmed and that sharing has stopped.
QString contentGovernanceLabel(const QWidget* w, P2PContentGovernanceState state) {
  switch (state) {
    case P2PContentGovernanceState::active:
      return settings::tr(w, "settings.network.transfer_audit.content_active", "可正常分享");
    case P2PContentGovernanceState::reviewPending:
      return settings::tr(w, "settings.network.transfer_audit.content_review_pending", "审核中（暂不可分享）");
    case P2PContentGovernanceState::temporarilyBlocked:
      return settings::tr(w, "settings.network.transfer_audit.content_temporarily_blocked", "已临时限制");
    case P2PContentGovernanceState::takedownRequired:
      return settings::tr(w, "settings.network.transfer_audit.content_takedown_required", "已要求停止分享");
    case P2PContentGovernanceState::counterNoticePending:
      return settings::tr(w, "settings.network.transfer_audit.content_counter_pending", "复核申请处理中");
    case P2PContentGovernanceState::restored:
      return settings::tr(w, "settings.network.transfer_audit.content_restored", "已恢复分享");
    case P2PContentGovernanceState::permanentlyBlocked:
      return settings::tr(w, "settings.network.transfer_audit.content_permanently_blocked", "已永久限制");
    default:
      return settings::tr(w, "settings.network.transfer_audit.content_unknown", "状态无法确认（已停止分享）");
  }
}

// A code is shown as it came, so "DE" stays "DE". An empty one gets a text saying that the region
// is unknown and was not inferred.
QString countryLabel(const QWidget* w, const QString& code) {
  if (!code.isEmpty()) return code;
  return settings::tr(w, "settings.network.transfer_audit.country_unknown", "未知（未作推断）");
}

// Made without a parent; the dialog receives it through its action list. An ampersand in the text
// would otherwise be taken as a keyboard shortcut, hence the escaping. With auto-default off,
// Enter in a text field does not press the button. A null key leaves the button without an object
// name.
QPushButton* editorButton(const char* key, const QString& text, const char* variant) {
  auto* button = new QPushButton(core::widgets::escapeMnemonics(text));
  if (key != nullptr) button->setObjectName(QString::fromLatin1(key));
  button->setProperty("variant", QString::fromLatin1(variant));
  button->setAutoDefault(false);
  return button;
}

// The statement of a counter notice, trimmed; none when cancelled.
QCoro::Task<std::optional<QString>> askCounterNoticeStatement(QWidget* context) {
  auto* form = new QWidget;
  auto* column = new QVBoxLayout(form);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  auto* label = core::widgets::plainLabel(
      settings::tr(context, "settings.network.transfer_audit.counter_notice_statement", "请说明分享权利依据及需要复核的原因"), form);
  label->setWordWrap(true);
  column->addWidget(label);
  auto* edit = new QPlainTextEdit(form);
  edit->setObjectName(QStringLiteral("p2p_transfer_audit_counter_notice_statement"));
  edit->setAccessibleName(label->text());
  // The field is between four and eight lines tall whatever the font: with a line spacing of 20
  // that is 92 to 172 pixels. Longer text scrolls.
  const int line = edit->fontMetrics().lineSpacing();
  edit->setMinimumHeight(line * 4 + 12);
  edit->setMaximumHeight(line * 8 + 12);
  column->addWidget(edit);
  auto* help = core::widgets::plainLabel(
      settings::tr(context, "settings.network.transfer_audit.counter_notice_help", "提交后仅进入人工复核，不会自动恢复分享或下载。"), form);
  help->setWordWrap(true);
  core::theme::setTextRole(help, core::theme::TextRole::bodySmall);
  core::theme::setVariant(help, "tone", "secondary");
  column->addWidget(help);
  // QPlainTextEdit has no length limit of its own, so text that is too long is cut after each
  // change, pasted text included.
  QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
    // At most 16384 characters.
    if (edit->toPlainText().size() > 16384) {
      // setPlainText() emits textChanged as well, which would call this handler again from within
      // itself.
      const QSignalBlocker block(edit);
      edit->setPlainText(edit->toPlainText().left(16384));
      // Replacing the text puts the cursor at the start, so it is moved back to where typing or
      // pasting left off.
      edit->moveCursor(QTextCursor::End);
    }
  });
  auto* cancel = editorButton("p2p_transfer_audit_counter_notice_cancel", settings::tr(context, "common.cancel", "取消"), "text");
  auto* submit = editorButton("p2p_transfer_audit_counter_notice_submit",
                              settings::tr(context, "settings.network.transfer_audit.counter_notice_submit", "提交复核"),
                              "filled");
  const QString title = settings::tr(context, "settings.network.transfer_audit.counter_notice_title", "申请复核内容限制");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("rate_review"), title);
  options.content = form;
  options.actions = {cancel, submit};
  options.semanticLabel = title;
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("p2p_transfer_audit_counter_notice_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  // Shared between this coroutine and the submit handler, because the dialog and its fields are
  // deleted on closing and the statement has to outlive them. It stays empty on cancel or a click
  // outside.
  auto result = std::make_shared<std::optional<QString>>();
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  QObject::connect(submit, &QPushButton::clicked, dialog, [dialog, edit, result] {
    const QString statement = core::utils::trimmed(edit->toPlainText());
    // A statement of spaces alone trims to nothing and leaves the dialog open, so the caller never
    // receives an empty one.
    if (statement.isEmpty()) return;
    *result = statement;
    // Comes after the result is written, since finishing the dialog resumes the coroutine that
    // reads it.
    dialog->done(core::widgets::AppDialog::kConfirmed);
  });
  dialog->open();
  // Moves the focus to the text field once the dialog is open, so typing can start at once.
  edit->setFocus(Qt::OtherFocusReason);
  (void)co_await core::widgets::dialogFinished(dialog);
  co_return *result;
}

// Keeps the stored record and the unsaved edits apart: record_ changes only when the gateway
// answers with a new one, while the note and tags live in their fields and the switch in archived_
// until save() reads them.
class P2PTransferAuditEditorBody final : public QWidget {
 public:
  // Made under the caller so that its first texts are read in the caller's language.
  P2PTransferAuditEditorBody(QString spaceId, P2PTransferAuditRecord record,
                             std::shared_ptr<P2PTransferAuditGateway> gateway, QWidget* parent)
      : QWidget(parent), spaceId_(std::move(spaceId)), record_(std::move(record)), gateway_(std::move(gateway)) {
    setObjectName(QStringLiteral("p2p_transfer_audit_editor_body"));
    // Copied so that the switch does not alter the record; a cancelled editor hands back record_
    // with the stored flag.
    archived_ = record_.metadata.archived;
    // The directive that came with the record is shown until loadContentGovernance() brings a
    // newer one.
    directive_ = record_.contentGovernanceDirective;
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(Insets::none);
    column_->setSpacing(Spacing::md);
    // The note and tags get their text here and render() never writes it again, so what the user
    // typed survives every redraw and every failed operation.
    note_ = new core::widgets::AppTextField(this);
    note_->setKey(QStringLiteral("p2p_transfer_audit_note"));
    note_->setLabel(settings::tr(this, "settings.network.transfer_audit.note", "本机备注"));
    note_->setMaxLength(4096, false);
    note_->setText(record_.metadata.localNote);
    tags_ = new core::widgets::AppTextField(this);
    tags_->setKey(QStringLiteral("p2p_transfer_audit_tags"));
    tags_->setLabel(settings::tr(this, "settings.network.transfer_audit.tags", "标签（用逗号分隔）"));
    // Tags "a" and "b" appear as "a, b"; save() turns the text back into a list with
    // transferAuditTags().
    tags_->setText(record_.metadata.tags.join(QStringLiteral(", ")));
    // build() has to precede render(), which fills the widgets made there without checking them.
    // onStateChanged is still empty at this point, so this first render informs nobody.
    build();
    render();
  }

  // Called at the start of each render(); may be empty.
  std::function<void()> onStateChanged;
  // The editor closes with the node agent's record.
  std::function<void(const P2PTransferAuditRecord&)> onSaved;

  [[nodiscard]] bool busy() const { return busy_; }
  // Read from the record, so it changes only when the gateway returns a record with the flag set,
  // not when the user merely asks.
  [[nodiscard]] bool tombstoned() const { return record_.tombstoned; }
  // Passes directive_ besides the record, because it may be newer than the one the record carries.
  [[nodiscard]] bool offersCounterNotice() const { return transferAuditOffersCounterNotice(record_, directive_); }
  [[nodiscard]] const P2PTransferAuditRecord& record() const { return record_; }

  // Runs without begin() and end(), so the editor stays usable while the directive is fetched.
  QCoro::Task<void> loadContentGovernance() {
    QPointer<P2PTransferAuditEditorBody> self(this);
    std::optional<P2PContentGovernanceDirective> directive;
    std::optional<QString> failure;
    // The failure is kept as text and dealt with after the block, where the check on self covers
    // both outcomes.
    try {
      directive = co_await gateway_->getContentGovernance(transferAuditSubject(record_.facts));
    } catch (...) {
      failure = core::services::publicErrorMessage(std::current_exception());
    }
    if (!self) co_return;
    // Without a new directive the old one stays on show next to the error. A success leaves error_
    // alone, so it does not wipe the message of another operation.
    if (directive) {
      directive_ = directive;
    } else {
      error_ = failure;
    }
    render();
  }

  QCoro::Task<void> save() {
    // Locks the fields and buttons and clears an earlier error before the request goes out.
    begin();
    // The frame holds the editor open until the answer and keeps the note and tags on a failure.
    co_await core::widgets::runDialogSave<P2PTransferAuditRecord>(
        this,
        core::async::bindFrame(
            [](std::shared_ptr<P2PTransferAuditGateway> gateway, bool archived, P2PTransferAuditRecord record,
               QString note, QString spaceId, QStringList tags) -> QCoro::Task<P2PTransferAuditRecord> {
              // updatedAtUnixMs is sent as it stands in the record held here, not as the current
              // time. The coroutine takes its parameters by value, so the request works on the
              // note, tags and flag as they were when saving began.
              co_return co_await gateway->updateTransferAuditMetadata(archived, record.facts.auditId,
                                                                      record.metadata.updatedAtUnixMs, note, spaceId, tags);
            },
            gateway_, archived_, record_, note_->text(), spaceId_, transferAuditTags(tags_->text())),
        [this](P2PTransferAuditRecord saved) {
          // Posted ahead of onSaved, which closes the dialog, because the message finds its scope
          // through this widget. end() is not called: the editor stays locked until it is gone.
          post(true, settings::tr(this, "settings.network.transfer_audit.saved", "传输审计备注已保存"));
          if (onSaved) onSaved(saved);
        },
        [this](std::exception_ptr error) {
          // fail() only stores the message and end() renders, so this order is what makes the
          // error appear.
          fail(error);
          end();
        });
  }

  // Exports by audit id, so edits to the note, tags or archive flag that are not yet saved are not
  // part of the request.
  QCoro::Task<void> exportRecord() {
    QPointer<P2PTransferAuditEditorBody> self(this);
    auto* scope = core::state::findScope(this);
    // The file picker comes from the scope; without one the export ends here with no message.
    if (scope == nullptr) co_return;
    const QString auditId = record_.facts.auditId;
    const auto pickers = scope->read(networkSettingsPickersProvider);
    // Suggests a name made from the audit id, with the extension pb.
    const auto path = pickers.pickSaveFile(this, settings::tr(this, "settings.network.transfer_audit.export_title", "导出传输审计"),
                                           transferAuditExportName(auditId), QStringLiteral("pb"));
    // Checked before begin(), so a cancelled picker leaves the editor just as it was. self is
    // tested too, since the widget may have gone away while the picker was open.
    if (!path || !self) co_return;
    begin();
    std::optional<QString> exported;
    try {
      exported = co_await gateway_->exportTransferAudits({auditId}, *path, spaceId_);
    } catch (...) {
      // The exception may arrive after the widget has been destroyed, so self is checked in the
      // handler as well as below it.
      if (self) self->fail(std::current_exception());
    }
    if (!self) co_return;
    if (exported) {
      // Names the path the gateway returned, not the one that was picked.
      post(true, settings::tr(this, "settings.network.transfer_audit.exported", "传输审计已导出：{path}",
                              {{QStringLiteral("path"), *exported}}));
    }
    // Reached after success and failure alike; skipping it would leave the editor locked.
    end();
  }

  // Asks first, then records a request; the text of the question tells the user that nothing is
  // erased at once. The editor stays open afterwards.
  QCoro::Task<void> requestDeletion() {
    QPointer<P2PTransferAuditEditorBody> self(this);
    core::widgets::AppDialog::DangerOptions danger;
    danger.confirmLabel = settings::tr(this, "settings.network.transfer_audit.request_delete", "提出删除请求");
    danger.confirmKey = QStringLiteral("p2p_transfer_audit_delete_confirm");
    auto* confirm = core::widgets::AppDialog::confirmDanger(
        this, settings::tr(this, "settings.network.transfer_audit.delete_title", "请求删除本机审计记录？"),
        settings::tr(this, "settings.network.transfer_audit.delete_description",
                     "该操作会写入删除请求和保留说明，不会立即抹除不可变传输事实、对端记录或服务端文件摘要审计。满足法定和安全保留期后才能清理。"),
        danger);
    const auto answer = co_await core::widgets::AppDialog::result(confirm);
    // Only an explicit yes goes on. A no, or a question closed without an answer, ends here before
    // anything is locked.
    if (!self || answer != std::optional<bool>(true)) co_return;
    begin();
    std::optional<P2PTransferAuditRecord> updated;
    try {
      updated = co_await gateway_->requestTransferAuditDeletion(record_.facts.auditId,
                                                               P2PTransferAuditDeletionReason::userRequested, spaceId_);
    } catch (...) {
      if (self) self->fail(std::current_exception());
    }
    if (!self) co_return;
    if (updated) {
      // Takes over the record as the gateway now has it. If it is marked as tombstoned, the render
      // in end() disables the fields, the delete and save buttons, and shows the notice.
      // Cancelling later hands this record to the caller.
      record_ = *updated;
      // Posted as information, not success, because the request is only noted and the record still
      // exists.
      post(false, settings::tr(this, "settings.network.transfer_audit.delete_recorded", "删除请求已记录"));
    }
    end();
  }

  // The statement is asked for before begin(), so backing out of that dialog changes nothing here.
  QCoro::Task<void> submitCounterNotice() {
    QPointer<P2PTransferAuditEditorBody> self(this);
    const auto statement = co_await askCounterNoticeStatement(this);
    // The notice is submitted against a directive, so one must be present, and it is tested after
    // the await because directive_ can change during it.
    if (!self || !statement || !directive_) co_return;
    begin();
    std::optional<P2PContentGovernanceDirective> next;
    try {
      // Each submission gets a fresh id, and so does a second try after a failure.
      next = co_await gateway_->submitContentCounterNotice(*directive_, QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                          *statement);
    } catch (...) {
      if (self) self->fail(std::current_exception());
    }
    if (!self) co_return;
    if (next) {
      // The new directive changes the status line and decides afresh whether a counter notice is
      // offered, both through the render in end().
      directive_ = next;
      post(false, settings::tr(this, "settings.network.transfer_audit.counter_notice_recorded",
                               "复核申请已提交；当前限制在复核完成前继续生效。"));
    }
    end();
  }

 private:
  // Pairs with end(). The old error goes at once, so it is not mistaken for the outcome of the
  // operation now starting.
  void begin() {
    busy_ = true;
    error_.reset();
    render();
  }
  // Stores a message meant for the user instead of the raw exception. It does not render; the
  // end() that follows does.
  void fail(std::exception_ptr error) { error_ = core::services::publicErrorMessage(error); }
  // Leaves error_ in place, so a failure stays readable until the next begin().
  void end() {
    busy_ = false;
    render();
  }
  // Without a scope the message is dropped quietly and the operation itself is not affected.
  void post(bool success, const QString& message) {
    if (auto* scope = core::state::findScope(this)) {
      auto& feedback = feedbackOf(*scope);
      if (success) {
        feedback.success(message);
      } else {
        feedback.info(message);
      }
    }
  }

  // A fact's name and value side by side; its parts stay, render() sets their texts.
  struct Fact {
    QWidget* row = nullptr;
    QLabel* name = nullptr;
    // Either text or line is set, never both; setFact() tells them apart by line being non-null.
    QLabel* text = nullptr;
    QLineEdit* line = nullptr;
  };

  // Appends the row to column_, so the order of the calls in build() is the order on screen.
  // Passing true gives a read-only field instead of a label.
  Fact makeFact(bool selectable = false) {
    Fact fact;
    fact.row = new QWidget(this);
    auto* layout = new QHBoxLayout(fact.row);
    layout->setContentsMargins(Insets::none);
    layout->setSpacing(Spacing::md);
    fact.name = core::widgets::plainLabel({}, fact.row);
    // The same width in every row makes the values line up in a column.
    fact.name->setFixedWidth(112);
    fact.name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    core::theme::setTextRole(fact.name, core::theme::TextRole::labelMedium);
    core::theme::setVariant(fact.name, "tone", "secondary");
    layout->addWidget(fact.name);
    if (selectable) {
      // A digest has no place to break: it scrolls within its own line instead of widening the
      // dialog, and stays selectable.
      fact.line = new QLineEdit(fact.row);
      fact.line->setObjectName(QStringLiteral("p2p_transfer_audit_fact_value"));
      fact.line->setReadOnly(true);
      fact.line->setFrame(false);
      core::theme::setTextRole(fact.line, core::theme::TextRole::bodyMedium);
      fact.line->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; padding: 0; }"));
      layout->addWidget(fact.line, 1);
    } else {
      fact.text = core::widgets::plainLabel({}, fact.row);
      core::theme::setTextRole(fact.text, core::theme::TextRole::bodyMedium);
      layout->addWidget(fact.text, 1);
    }
    column_->addWidget(fact.row);
    return fact;
  }

  // A hidden fact returns before its texts are touched, so callers can pass an empty value when
  // there is nothing to show.
  static void setFact(const Fact& fact, const QString& label, const QString& value, bool shown = true) {
    fact.row->setVisible(shown);
    if (!shown) return;
    core::widgets::setPlainText(fact.name, label);
    if (fact.line != nullptr) {
      // Setting the text drops the user's selection, and render() runs on each change of state, so
      // an unchanged value is left alone.
      if (fact.line->text() != value) {
        fact.line->setText(value);
        // A SHA-256 in hex has 64 characters and may not fit the line; this shows its beginning
        // rather than its end.
        fact.line->setCursorPosition(0);
      }
      fact.line->setAccessibleName(label);
    } else {
      core::widgets::setPlainText(fact.text, value);
    }
  }

  // Every part is made once, in the order shown; render() fills them in.
  void build() {
    // First in the column, so an error appears above the facts.
    errorLabel_ = core::widgets::plainLabel({}, this);
    errorLabel_->setObjectName(QStringLiteral("p2p_transfer_audit_editor_error"));
    errorLabel_->setWordWrap(true);
    errorLabel_->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
    styleNetworkBox(errorLabel_, NetworkTone::error, 8);
    setNetworkLabelTone(errorLabel_, NetworkTone::error);
    column_->addWidget(errorLabel_);
    role_ = makeFact();
    contentStatus_ = makeFact();
    result_ = makeFact();
    route_ = makeFact();
    sourceRegion_ = makeFact();
    destinationRegion_ = makeFact();
    decision_ = makeFact();
    started_ = makeFact();
    hash_ = makeFact(true);
    reconciliation_ = makeFact();
    column_->addWidget(makeDivider(this));
    column_->addWidget(note_);
    column_->addWidget(tags_);
    // Made with empty texts and no handler; render() supplies both, and does so again whenever the
    // editor is locked or released.
    archive_ = SettingsSectionBuilder::buildSwitchSetting(this, {}, QString(), archived_, {});
    archive_->setObjectName(QStringLiteral("p2p_transfer_audit_archived"));
    column_->addWidget(archive_);
    notice_ = core::widgets::plainLabel({}, this);
    notice_->setObjectName(QStringLiteral("p2p_transfer_audit_deletion_notice"));
    notice_->setWordWrap(true);
    notice_->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
    styleNetworkBox(notice_, NetworkTone::warning, 8);
    column_->addWidget(notice_);
  }

  void render() {
    // Updates the buttons outside this widget from busy(), tombstoned() and offersCounterNotice(),
    // which do not depend on the labels set below.
    if (onStateChanged) onStateChanged();
    errorLabel_->setVisible(error_.has_value());
    if (error_) core::widgets::setPlainText(errorLabel_, *error_);
    const auto& facts = record_.facts;
    setFact(role_, settings::tr(this, "settings.network.transfer_audit.role", "本机角色"), transferAuditRoleLabel(this, facts.localRole));
    // Hidden as long as there is no directive, so a state that has not been fetched is not shown
    // as unknown.
    setFact(contentStatus_, settings::tr(this, "settings.network.transfer_audit.content_status", "内容分享状态"),
            directive_ ? contentGovernanceLabel(this, directive_->state) : QString(), directive_.has_value());
    setFact(result_, settings::tr(this, "settings.network.transfer_audit.result", "传输结果"),
            transferAuditResultLabel(this, facts.transferResult));
    setFact(route_, settings::tr(this, "settings.network.transfer_audit.route", "传输路径"), transferAuditRouteLabel(this, facts.routeKind));
    // The two regions and the decision appear together or not at all. Without a summary the empty
    // one below merely gives the expressions something to read, and the rows stay hidden.
    const bool summarised = facts.complianceSummary.has_value();
    const auto summary = facts.complianceSummary.value_or(P2PTransferComplianceSummary{});
    setFact(sourceRegion_, settings::tr(this, "settings.network.transfer_audit.source_region", "来源地区"),
            summarised ? countryLabel(this, summary.sourceCountryCode) : QString(), summarised);
    setFact(destinationRegion_, settings::tr(this, "settings.network.transfer_audit.destination_region", "目标地区"),
            summarised ? countryLabel(this, summary.destinationCountryCode) : QString(), summarised);
    setFact(decision_, settings::tr(this, "settings.network.transfer_audit.compliance_decision", "合规预检"),
            summarised ? complianceDecisionLabel(this, summary.decision) : QString(), summarised);
    setFact(started_, settings::tr(this, "settings.network.transfer_audit.started", "开始时间"), transferAuditTime(facts.startedAtUnixMs));
    setFact(hash_, settings::tr(this, "settings.network.transfer_audit.file_hash", "文件 SHA-256"),
            transferAuditHex(facts.canonicalFileSha256));
    setFact(reconciliation_, settings::tr(this, "settings.network.transfer_audit.reconciliation", "双端对账"),
            reconciliationLabel(this, record_.reconciliationState));
    // A running operation or a requested deletion locks the note, tags and switch alike.
    const bool editable = !busy_ && !tombstoned();
    note_->setEnabled(editable);
    tags_->setEnabled(editable);
    archive_->setTexts(settings::tr(this, "settings.network.transfer_audit.archived", "归档这条记录"), QString());
    archive_->setValue(archived_);
    // While locked the switch gets an empty handler, so archived_ cannot change during a save or
    // after a deletion request.
    archive_->setOnChanged(editable ? std::function<void(bool)>([this](bool on) {
      archived_ = on;
      // Queued because render() calls setOnChanged(), which would replace this very handler while
      // it is still running. With this widget as the receiver, the call is dropped if the widget
      // is destroyed first.
      QMetaObject::invokeMethod(this, [this] { render(); }, Qt::QueuedConnection);
    })
                                    : std::function<void(bool)>());
    // Follows the record's flag, so it also shows at once for a record whose deletion was
    // requested before the editor was opened.
    notice_->setVisible(tombstoned());
    core::widgets::setPlainText(
        notice_, settings::tr(this, "settings.network.transfer_audit.deletion_notice", "已提出删除请求；记录将在满足保留要求后处理。"));
  }

  QString spaceId_;
  P2PTransferAuditRecord record_;
  std::shared_ptr<P2PTransferAuditGateway> gateway_;
  // Empty when neither the record nor the gateway has supplied a directive; the status row is then
  // hidden.
  std::optional<P2PContentGovernanceDirective> directive_;
  // The message of the last failure, shown by render() for as long as it is set.
  std::optional<QString> error_;
  bool busy_ = false;
  // The switch's value, which may differ from the record's until it is saved.
  bool archived_ = false;
  QVBoxLayout* column_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  Fact role_, contentStatus_, result_, route_, sourceRegion_, destinationRegion_, decision_, started_, hash_, reconciliation_;
  core::widgets::AppTextField* note_ = nullptr;
  core::widgets::AppTextField* tags_ = nullptr;
  SettingsSwitchRow* archive_ = nullptr;
  QLabel* notice_ = nullptr;
};

}  // namespace

// Gives back the saved record after a save and the current one after a cancel; a click outside
// gives none.
QCoro::Task<std::optional<P2PTransferAuditRecord>> showP2PTransferAuditEditor(
    QWidget* context, QString spaceId, P2PTransferAuditRecord record,
    std::shared_ptr<P2PTransferAuditGateway> gateway) {
  // The caller's widget is its parent only until the scroll area takes it over below, which in
  // turn goes into the dialog.
  auto* body = new P2PTransferAuditEditorBody(std::move(spaceId), std::move(record), std::move(gateway), context);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("p2p_transfer_audit_editor_scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(body);
  scroll->setMaximumHeight(core::widgets::responsiveDialogMaxHeight(context, 260, 620));
  // The minimum must not exceed the maximum: with 600 available it is 420, with 300 available it
  // is 300.
  scroll->setMinimumHeight(std::min(420, core::widgets::responsiveDialogMaxHeight(context, 260, 620)));
  auto* counter = editorButton("p2p_transfer_audit_counter_notice",
                               settings::tr(context, "settings.network.transfer_audit.counter_notice", "申请复核"), "text");
  auto* remove = editorButton("p2p_transfer_audit_delete", settings::tr(context, "settings.network.transfer_audit.delete", "请求删除"),
                              "text");
  auto* exportButton =
      editorButton("p2p_transfer_audit_export", settings::tr(context, "settings.network.transfer_audit.export", "导出"), "text");
  auto* cancel = editorButton("p2p_transfer_audit_cancel", settings::tr(context, "common.cancel", "取消"), "text");
  auto* save = editorButton("p2p_transfer_audit_save", settings::tr(context, "common.save", "保存"), "filled");
  core::widgets::setDialogActionRole(remove, core::widgets::DialogActionRole::destructive);
  const QString title = settings::tr(context, "settings.network.transfer_audit.details", "传输审计详情");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("receipt_long"), title);
  options.content = scroll;
  options.actions = {counter, remove, exportButton, cancel, save};
  options.semanticLabel = title;
  options.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(options));
  dialog->setObjectName(QStringLiteral("p2p_transfer_audit_editor"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  // Lives outside the dialog, which deletes itself on closing, so it can still be read after the
  // await.
  auto result = std::make_shared<std::optional<P2PTransferAuditRecord>>();
  const QString saveText = settings::tr(context, "common.save", "保存");
  const QString savingText = settings::tr(context, "common.saving", "保存中…");
  // The pointers held here belong to the dialog's contents, as does the body that stores this
  // callback. The two save texts are fetched once, so each render only picks between them.
  body->onStateChanged = [body, counter, remove, exportButton, cancel, save, saveText, savingText] {
    const bool busy = body->busy();
    // Hidden when a counter notice is not on offer, but only disabled while an operation runs, so
    // the button row does not shift during a request.
    counter->setVisible(body->offersCounterNotice());
    counter->setEnabled(!busy);
    // A deletion already requested cannot be requested again, whereas export stays possible for
    // such a record.
    remove->setEnabled(!busy && !body->tombstoned());
    exportButton->setEnabled(!busy);
    cancel->setEnabled(!busy);
    save->setEnabled(!busy && !body->tombstoned());
    save->setText(busy ? savingText : saveText);
  };
  // The body rendered in its constructor before this callback was set, so the buttons need one
  // call by hand to get their first state.
  body->onStateChanged();
  // The record is stored before the dialog is finished, for the waiting coroutine reads it right
  // after.
  body->onSaved = [dialog, result](const P2PTransferAuditRecord& saved) {
    *result = saved;
    dialog->done(core::widgets::AppDialog::kConfirmed);
  };
  // The body is the context of these connections, so they end with it. The tasks are not awaited;
  // their outcome shows as an error in the body or as a posted message.
  QObject::connect(counter, &QPushButton::clicked, body, [body] { (void)body->submitCounterNotice(); });
  QObject::connect(remove, &QPushButton::clicked, body, [body] { (void)body->requestDeletion(); });
  QObject::connect(exportButton, &QPushButton::clicked, body, [body] { (void)body->exportRecord(); });
  QObject::connect(save, &QPushButton::clicked, body, [body] { (void)body->save(); });
  // Returns the body's record rather than nothing, so a deletion request recorded while the editor
  // was open reaches the caller. Unsaved edits are not in it.
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog, body, result] {
    *result = body->record();
    dialog->done(core::widgets::AppDialog::kCancelled);
  });
  dialog->open();
  // Posted to run after the dialog has opened, with what the record already holds on show until
  // the answer arrives.
  core::async::post(body, [body] { (void)body->loadContentGovernance(); });
  (void)co_await core::widgets::dialogFinished(dialog);
  co_return *result;
}

}  // namespace features::settings
