/*
 * Builds four dialogs for a project's voice roles: adding a role, detecting roles with an AI
 * provider, importing roles from another project, and picking the role to assign. The first three
 * call the voice production gateway from coroutines; the last only hands a name to its callback.
 * Their constructors delegate, because the content must exist before the ResponsiveDialog base is
 * built and is still needed afterwards. The detection and import dialogs keep their state in
 * fields, change those first and then call refresh(), which derives what is shown. Adding and
 * importing run in a frame with its own copies of the inputs, which invalidates the role list once
 * the gateway has answered.
 */
#include "features/voice_production/presentation/widgets/dialogs/role_dialogs.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/wrap_layout.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::voice_production {

namespace {

// Gives the button its cancel role but connects nothing: each dialog that uses it must wire the
// click to reject() itself.
QPushButton* roleDialogCancel(QWidget* context, const char* objectName, const char* key = "common.cancel",
                              const char* fallback = "取消") {
  auto* cancel = core::widgets::themedPushButton(nullptr, QString::fromLatin1(objectName), vpTr(context, key, fallback),
                                                 {}, "text");
  core::widgets::setDialogActionRole(cancel, core::widgets::DialogActionRole::cancel);
  return cancel;
}

// The one title serves twice, as the visible title row and as the dialog's semantic label, so the
// two can't drift apart. The actions are passed on in the order given.
core::widgets::ResponsiveDialog::Options roleDialogOptions(const QString& icon, const QString& title, QWidget* content,
                                                           QList<QWidget*> actions) {
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(icon, title);
  options.content = content;
  options.actions = std::move(actions);
  options.semanticLabel = title;
  return options;
}

// The key names the field for lookup and is not translated; the label and hint arrive already
// translated. Without a hint the placeholder is left untouched.
core::widgets::AppTextField* roleField(QWidget* parent, const char* key, const QString& label, const QString& hint = {}) {
  auto* field = new core::widgets::AppTextField(parent);
  field->setKey(QString::fromLatin1(key));
  field->setLabel(label);
  if (!hint.isEmpty()) field->setPlaceholder(hint);
  return field;
}

// error is vpFailureText's, which names the failure's id.
void postRoleError(const QWidget* context, const char* key, const char* fallback, const QString& error) {
  // Where no feedback service is found for the context, the message is dropped.
  if (auto* feedback = vpFeedback(context)) {
    feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId, vpTr(context, key, fallback, {{"error", error}}));
  }
}

}  // namespace

// ---- Add role -------------------------------------------------------------------------------

namespace {
// Must keep a QVBoxLayout as the content's layout: the AddRoleDialog constructor casts it back to
// that type without a check.
QWidget* addRoleContent(QWidget* parent) {
  auto* content = new QWidget(parent);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  return content;
}
}  // namespace

// Makes the content first, so that the same pointer can go to the base class as an option and to
// the constructor body, which fills it with the fields.
AddRoleDialog::AddRoleDialog(QWidget* parent, QString projectId, QString initialName)
    : AddRoleDialog(parent, std::move(projectId), std::move(initialName), addRoleContent(parent)) {}

// Both buttons are created inside the base's options, where no name can hold on to them; the body
// looks them up again among the children.
AddRoleDialog::AddRoleDialog(QWidget* parent, QString projectId, QString initialName, QWidget* content)
    : ResponsiveDialog(parent, roleDialogOptions(QStringLiteral("person_add"), vpTr(parent, "novel.add_role_title", "新增角色"),
                                                 content,
                                                 {roleDialogCancel(parent, "voice_add_role_cancel"),
                                                  new core::widgets::BusyButton(vpTr(parent, "common.create", "创建"))})),
      projectId_(std::move(projectId)) {
  setObjectName(QStringLiteral("voice_add_role_dialog"));
  // Relies on addRoleContent having installed exactly this layout type.
  auto* column = static_cast<QVBoxLayout*>(content->layout());
  name = roleField(content, "voice_add_role_name", vpTr(parent, "novel.role_name_required", "角色名 *"));
  name->setText(initialName);
  column->addWidget(name);
  // One label serves both the empty-name message and a failed save. It starts hidden, and
  // errorText() reads that hidden state.
  error_ = core::widgets::plainLabel(QString(), content);
  error_->setObjectName(QStringLiteral("voice_add_role_error"));
  error_->setWordWrap(true);
  error_->hide();
  core::widgets::pageTint(error_, [](const QWidget* w) { return vpColor(w, VpTone::error); });
  column->addWidget(error_);
  description = roleField(content, "voice_add_role_description", vpTr(parent, "novel.role_desc_optional", "角色描述（可选）"),
                          vpTr(parent, "novel.role_desc_hint", "性格、说话风格等，供 LLM 标注参考"));
  column->addWidget(description);
  accent = roleField(content, "voice_add_role_accent", vpTr(parent, "novel.role_accent_optional", "口音 / 方言（可选）"),
                     vpTr(parent, "novel.role_accent_hint", "如：东北口音、粤语腔"));
  column->addWidget(accent);
  // Finds the two buttons made in the initialiser list: cancel by its object name, create by its
  // type. The dialog must therefore hold a single BusyButton, since with two the last one found
  // would become create. The pointer is used right after the loop, without a null test.
  for (auto* b : findChildren<QPushButton*>()) {
    if (b->objectName() == QLatin1String("voice_add_role_cancel")) connect(b, &QPushButton::clicked, this, [this] { reject(); });
    if (auto* busy = qobject_cast<core::widgets::BusyButton*>(b)) create = busy;
  }
  create->setObjectName(QStringLiteral("voice_add_role_create"));
  create->setProperty("variant", QStringLiteral("filled"));
  // Qt makes push buttons in a dialog auto-default, so Enter in a text field could press this one;
  // that is turned off here.
  create->setAutoDefault(false);
  connect(create, &QPushButton::clicked, this, [this] { (void)save(); });
  // The button follows the base's saving state, so save() never sets it busy or idle itself.
  connect(this, &ResponsiveDialog::savingChanged, create, &core::widgets::BusyButton::setBusy);
  // An edit of the name takes the error away, whether it was about an empty name or a failed save.
  // Edits of the other two fields leave it standing.
  connect(name, &core::widgets::AppTextField::textEdited, this, [this] { error_->hide(); });
  // Only a dialog opened without a name puts the cursor in the name field. The call is queued, so
  // it runs from the event loop after construction, and the pointer is tested because the dialog
  // may be gone by then.
  if (initialName.isEmpty()) {
    QPointer<AddRoleDialog> self(this);
    QMetaObject::invokeMethod(
        this, [self] { if (self) self->name->lineEdit()->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
  }
}

// Asks isHidden(), not isVisible(): a label that was shown inside a dialog not yet on screen is
// not visible but still carries an error. A hidden label may keep its old text, which is why the
// text alone is not enough.
QString AddRoleDialog::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

// Checks the name, gathers the optional fields, then leaves the waiting to runSave, which reports
// through one of two callbacks. A name of only spaces trims to nothing and stops here, before the
// gateway is called.
QCoro::Task<void> AddRoleDialog::save() {
  const QString roleName = core::utils::trimmed(name->text());
  if (roleName.isEmpty()) {
    core::widgets::setPlainText(error_, vpTr(this, "novel.role_name_empty_error", "角色名不能为空"));
    error_->show();
    co_return;
  }
  // Held as a reference object and not as a plain pointer, because the frame below asks for the
  // scope again after its wait, when it may be gone.
  const auto scope = vpScopeRef(this);
  if (scope.get() == nullptr) co_return;
  RoleChanges changes;
  // Blank optional fields are not set in changes at all: a description of three spaces counts as
  // none, while " calm " is sent as "calm".
  if (const auto d = core::utils::trimmed(description->text()); !d.isEmpty()) changes.description = d;
  if (const auto a = core::utils::trimmed(accent->text()); !a.isEmpty()) changes.accent = a;
  // The frame holds the dialog open until the answer; the list is read again whoever is left.
  co_await runSave<RoleInfo>(
      core::async::bindFrame(
          [](VpScopeRef scope, VoiceProductionGateway* gateway, QString projectId, QString roleName,
             RoleChanges changes) -> QCoro::Task<RoleInfo> {
            // Works on its parameters alone and never touches the dialog. If the gateway throws,
            // the invalidation is skipped and the failure goes on to the callback below.
            const RoleInfo role = co_await gateway->upsertRole(projectId, roleName, changes);
            if (auto* s = scope.get()) s->invalidate(roleListProvider(projectId));
            co_return role;
          },
          scope, scope.get()->read(voiceProductionGatewayProvider), projectId_, roleName, changes),
      [this](RoleInfo role) {
        // The role must be stored before done(): finishing the dialog triggers the handler in
        // showAddRoleDialog that copies saved(), which would otherwise find nothing.
        saved_ = std::move(role);
        done(core::widgets::AppDialog::kConfirmed);
      },
      [this](std::exception_ptr failure) {
        // done() is not called here, so the dialog stays open with what was typed and the user can
        // try again.
        core::widgets::setPlainText(error_, vpFailureText(this, failure));
        error_->show();
      });
}

// Resolves to the saved role once the dialog has finished, or to an empty optional when it was
// cancelled, since only a successful save fills saved_.
QCoro::Task<std::optional<RoleInfo>> showAddRoleDialog(QWidget* context, QString projectId, QString initialName) {
  QPointer<AddRoleDialog> dialog = new AddRoleDialog(context, std::move(projectId), std::move(initialName));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  // Taken as the dialog finishes, whether or not it is still there when this resumes.
  auto saved = std::make_shared<std::optional<RoleInfo>>();
  // The result sits in shared storage because the dialog deletes itself on close, possibly before
  // the coroutine resumes. The raw pointer d is usable here because the dialog is both the sender
  // and the context of the connection.
  QObject::connect(dialog, &QDialog::finished, dialog, [saved, d = dialog.data()](int) { *saved = d->saved(); });
  dialog->open();
  (void)co_await core::widgets::dialogFinished(dialog);
  co_return *saved;
}

// ---- Automatic role detection ---------------------------------------------------------------

class AutoDetectRolesDialog::Body final : public core::state::ConsumerWidget {
 public:
  // Content of the detection dialog, which owns the controls and the chosen provider, while the
  // dialog decides what is enabled and when a run is shown. A negative selectedCount means the
  // whole chapter: -1 gives the chapter wording, 5 the wording with "5" in it.
  Body(QWidget* context, int selectedCount) : ConsumerWidget(nullptr) {
    setObjectName(QStringLiteral("voice_auto_detect_body"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::lg);
    column->addWidget(vpText(this,
                             selectedCount < 0
                                 ? vpTr(context, "novel.ai_detect_all_lines", "将对当前章节所有未分配角色的台词进行 AI 识别")
                                 : vpTr(context, "novel.ai_detect_selected_lines", "将对选中的 {count} 行台词进行 AI 角色识别",
                                        {{"count", selectedCount}}),
                             core::theme::TextRole::bodyMedium, VpTone::textSecondary, 0));
    auto* providerHolder = new QWidget(this);
    auto* providers = new QVBoxLayout(providerHolder);
    providers->setContentsMargins(Insets::none);
    // Every state's controls are made once and shown by the list's state, so a reload keeps the
    // chosen entry and the focus on the drop-down.
    busy_ = new QProgressBar(providerHolder);
    // An equal minimum and maximum of 0 puts a Qt progress bar into its indeterminate state, as
    // there is no progress to report for the list.
    busy_->setRange(0, 0);
    busy_->setFixedHeight(4);
    busy_->setTextVisible(false);
    busy_->setAccessibleName(vpTr(context, "novel.select_ai_provider", "选择 AI Provider"));
    providers->addWidget(busy_);
    error_ = vpText(providerHolder, QString(), core::theme::TextRole::bodySmall, VpTone::error, 0);
    providers->addWidget(error_);
    warning_ = new QWidget(providerHolder);
    warning_->setObjectName(QStringLiteral("voice_auto_detect_no_provider"));
    styleVpCard(warning_, VpTone::errorContainer, std::nullopt, 0, 10);
    auto* row = new QHBoxLayout(warning_);
    row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    row->addWidget(vpIcon(warning_, QStringLiteral("warning"), 18, VpTone::error));
    row->addWidget(vpText(warning_, vpTr(context, "novel.no_provider_configured", "未配置 LLM Provider，请先在 AI 设置中添加"),
                          core::theme::TextRole::bodySmall, VpTone::error, 0),
                   1);
    providers->addWidget(warning_);
    title_ = vpText(providerHolder, vpTr(context, "novel.select_ai_provider", "选择 AI Provider"),
                    core::theme::TextRole::labelMedium, VpTone::textSecondary);
    providers->addWidget(title_);
    combo = new QComboBox(providerHolder);
    combo->setObjectName(QStringLiteral("voice_auto_detect_provider"));
    core::widgets::setComboBoxTitle(combo, vpTr(context, "novel.select_ai_provider", "选择 AI Provider"));
    // Listens to activated, which Qt emits for a user's choice only. The index changes made in
    // updateView therefore don't write providerId.
    connect(combo, &QComboBox::activated, this, [this](int index) {
      const QString id = combo->itemData(index).toString();
      // The blank first entry carries an empty id, which turns into "no provider" and so disables
      // Start through changed().
      providerId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
      if (changed) changed();
    });
    providers->addWidget(combo);
    // Nothing of the provider part shows until updateView has seen the list's state for the first
    // time.
    for (auto* part : std::initializer_list<QWidget*>{busy_, error_, warning_, title_, combo}) part->hide();
    column->addWidget(providerHolder);
    overrideBox = new QCheckBox(vpTr(context, "novel.override_existing", "覆盖已有角色"), this);
    overrideBox->setObjectName(QStringLiteral("voice_auto_detect_override"));
    column->addWidget(overrideBox);
    column->addWidget(vpText(this, vpTr(context, "novel.override_existing_desc", "默认只处理\"旁白\"或未分配角色的行"),
                             core::theme::TextRole::bodySmall, VpTone::textMuted, 2));
    // Shown and hidden by the dialog's refresh(), as is the result text below it; updateView
    // doesn't touch either.
    running = new QWidget(this);
    auto* runRow = new QHBoxLayout(running);
    runRow->setContentsMargins(Insets::none);
    runRow->addStretch(1);
    runRow->addWidget(new core::widgets::ProgressRing(28, false, running));
    runRow->addWidget(vpText(running, vpTr(context, "novel.ai_analyzing", "AI 正在分析台词..."),
                             core::theme::TextRole::bodyMedium, VpTone::textSecondary));
    runRow->addStretch(1);
    running->hide();
    column->addWidget(running);
    result = vpText(this, QString(), core::theme::TextRole::bodyMedium, VpTone::onSurface, 0);
    result->setObjectName(QStringLiteral("voice_auto_detect_result"));
    result->hide();
    column->addWidget(result);
  }

  // Set by the dialog after this widget is built, so it is empty during construction and tested
  // before each call.
  std::function<void()> changed;
  // Unset until an entry with an id is chosen. Both refresh() and run() take that as "cannot
  // start".
  std::optional<QString> providerId;
  QCheckBox* overrideBox = nullptr;
  QWidget* running = nullptr;
  core::widgets::ElidedText* result = nullptr;
  QComboBox* combo = nullptr;

 protected:
  // Sorts the list into four states, of which one applies at a time: no answer yet, failed,
  // listed, or answered with no providers. A value outranks an error, so when a reload fails but
  // an earlier non-empty list is still held, the drop-down stays and no error appears.
  void updateView() override {
    const auto value = watch(agent::llmProviderListProvider);
    const bool busy = !value.hasValue() && !value.hasError();
    const bool failed = value.hasError() && !value.hasValue();
    const bool listed = value.hasValue() && !value.requireValue().isEmpty();
    if (failed) {
      error_->setText(vpTr(this, "novel.load_provider_failed", "加载 Provider 失败: {error}",
                           {{"error", vpFailureText(this, value.error()->exception)}}));
    }
    if (listed) {
      // The list starts with a blank entry, so that no provider is picked on the user's behalf.
      QList<std::pair<QString, QVariant>> items{{QString(), QString()}};
      for (const auto& p : value.requireValue()) {
        // A provider "Main" with model "m1" reads "Main (m1)"; without a model name it reads just
        // "Main".
        items.append({p.modelName.isEmpty() ? p.name : p.name + QStringLiteral(" (") + p.modelName + u')', p.providerId});
      }
      // The choice is handed over as an id and not as a position. "None chosen" becomes an empty
      // string, which is the data of the blank first entry.
      syncVpCombo(combo, items, providerId ? QVariant(*providerId) : QVariant(QString()));
      if (combo->currentIndex() < 0) combo->setCurrentIndex(0);
    }
    busy_->setVisible(busy);
    error_->setVisible(failed);
    // What remains once loading, failure and a filled list are ruled out is an answer with zero
    // providers.
    warning_->setVisible(!busy && !failed && !listed);
    title_->setVisible(listed);
    combo->setVisible(listed);
    // Lets the dialog set its buttons again after each change of the list's state.
    if (changed) changed();
  }

 private:
  QProgressBar* busy_ = nullptr;
  core::widgets::ElidedText* error_ = nullptr;
  QWidget* warning_ = nullptr;
  core::widgets::ElidedText* title_ = nullptr;
};

// lineIds is passed on as a copy, not moved: the size is read from it in the same argument list,
// whose order of evaluation C++ leaves open, so a move could empty it before it is counted. Absent
// line ids give Body -1, an empty list gives 0.
AutoDetectRolesDialog::AutoDetectRolesDialog(QWidget* parent, QString projectId, QString chapterId,
                                             std::optional<QStringList> lineIds, std::function<void()> onDone)
    : AutoDetectRolesDialog(parent, std::move(projectId), std::move(chapterId), lineIds, std::move(onDone),
                            new Body(parent, lineIds ? static_cast<int>(lineIds->size()) : -1)) {}

// The base is constructed before the members, so the two buttons made for its options can already
// be looked up by name when close_ and start_ are initialised. The names here must match those
// given in the options.
AutoDetectRolesDialog::AutoDetectRolesDialog(QWidget* parent, QString projectId, QString chapterId,
                                             std::optional<QStringList> lineIds, std::function<void()> onDone,
                                             Body* body)
    : ResponsiveDialog(parent, roleDialogOptions(QStringLiteral("auto_fix_high"),
                                                 vpTr(parent, "novel.ai_detect_roles_title", "AI 自动识别角色"), body,
                                                 {roleDialogCancel(parent, "voice_auto_detect_cancel"),
                                                  core::widgets::themedPushButton(
                                                      nullptr, QStringLiteral("voice_auto_detect_start"),
                                                      vpTr(parent, "novel.start_detect", "开始识别"), {}, "filled")})),
      projectId_(std::move(projectId)),
      chapterId_(std::move(chapterId)),
      lineIds_(std::move(lineIds)),
      onDone_(std::move(onDone)),
      body_(body),
      close_(findChild<QPushButton*>(QStringLiteral("voice_auto_detect_cancel"))),
      start_(findChild<QPushButton*>(QStringLiteral("voice_auto_detect_start"))) {
  setObjectName(QStringLiteral("voice_auto_detect_dialog"));
  // Has to be set before the body's state can reach the dialog: a provider choice only enables
  // Start through this call.
  body_->changed = [this] { refresh(); };
  connect(close_, &QPushButton::clicked, this, [this] { reject(); });
  connect(start_, &QPushButton::clicked, this, [this] { (void)run(); });
  refresh();
}

// Sets the choice without going through the drop-down, then refreshes so that Start is enabled.
// The drop-down is handed the id at the next updateView.
void AutoDetectRolesDialog::chooseProvider(const QString& providerId) {
  body_->providerId = providerId;
  refresh();
}

void AutoDetectRolesDialog::setOverride(bool on) { body_->overrideBox->setChecked(on); }

// Derives the buttons and the body's controls from running_, result_ and the chosen provider, so
// callers change those and then call this. A failure message counts as a result too, hence Start
// disappears after either outcome.
void AutoDetectRolesDialog::refresh() {
  start_->setVisible(result_.isEmpty());
  start_->setEnabled(!running_ && body_->providerId.has_value());
  close_->setEnabled(!running_);
  // The same button, always wired to reject(), reads as cancel before there is a result and as
  // close afterwards.
  close_->setText(result_.isEmpty() ? vpTr(this, "common.cancel", "取消") : vpTr(this, "common.close", "关闭"));
  body_->overrideBox->setEnabled(!running_);
  body_->running->setVisible(running_);
  body_->result->setVisible(!result_.isEmpty());
  body_->result->setText(result_);
  body_->result->setAccessibleName(result_);
}

// Asks for the project's roles, then starts the detection with their names as known roles. Both
// calls share one failure path, so a failed listing means the detection isn't tried.
QCoro::Task<void> AutoDetectRolesDialog::run() {
  // Repeats the condition that enables Start, so that a direct call can't start a second run or
  // dereference an unset provider.
  if (running_ || !body_->providerId) co_return;
  QPointer<AutoDetectRolesDialog> self(this);
  auto* s = vpScope(this);
  if (s == nullptr) co_return;
  // Set before the first wait, because control returns to the event loop there and another click
  // could arrive.
  running_ = true;
  result_.clear();
  // Paired with holdOpen(false) after the wait. An exception in between is caught, so both
  // outcomes reach the release.
  holdOpen(true);
  refresh();
  auto* gateway = s->read(voiceProductionGatewayProvider);
  // Either the line ids or the chapter id is filled from the request: with two selected lines,
  // both ids go in and the chapter stays blank; with no selection, the id list is empty and the
  // chapter is named. Reading the checkbox now fixes the setting for this run.
  AutoDetectArgs args{projectId_, *body_->providerId, body_->overrideBox->isChecked(), lineIds_.value_or(QStringList{}),
                      lineIds_ ? QString() : chapterId_, {}};
  std::optional<AutoDetectRolesResult> detected;
  std::exception_ptr failure;
  try {
    const auto roles = co_await gateway->listRoles(args.projectId);
    for (const auto& r : roles) args.knownRoles.append(r.role);
    detected = co_await gateway->autoDetectRoles(args);
  } catch (...) {
    // Kept instead of handled here, so that success and failure go through the same clean-up
    // below.
    failure = std::current_exception();
  }
  // The dialog may have been destroyed during the waits, so no member may be touched before this
  // test.
  if (!self) co_return;
  running_ = false;
  holdOpen(false);
  if (detected) {
    // With 12 lines and the new roles A and B, the text reads "识别完成: 12 行" and, on a second line,
    // "新发现角色: A、B". Without new roles the second line is left out.
    result_ = vpTr(this, "novel.detection_complete", "识别完成: {count} 行", {{"count", detected->detectedCount}});
    if (!detected->newRoles.isEmpty()) {
      result_ += vpTr(this, "novel.new_roles_found", "\n新发现角色: {roles}", {{"roles", detected->newRoles.join(QStringLiteral("、"))}});
    }
  } else {
    result_ = vpTr(this, "novel.detection_failed", "识别失败: {error}", {{"error", vpFailureText(this, failure)}});
  }
  refresh();
  // Called last, when the dialog already shows its result, and only after a successful detection;
  // a count of zero still counts as success.
  if (detected && onDone_) onDone_();
}

// ---- Import roles ---------------------------------------------------------------------------

namespace {
// The order is a contract: the dialog reaches back, cancel and import as actions_[0], [1] and [2]
// and casts them to their types unchecked. The import button gets no label here because refresh()
// writes one with the current count.
QList<QWidget*> importRoleActions(QWidget* context) {
  auto* back =
      core::widgets::themedPushButton(nullptr, QStringLiteral("voice_import_roles_back"),
                                      vpTr(context, "common.back", "返回"), QStringLiteral("arrow_back"), "text");
  auto* cancel = roleDialogCancel(context, "voice_import_roles_cancel");
  auto* import = new core::widgets::BusyButton(QString());
  import->setObjectName(QStringLiteral("voice_import_roles_import"));
  import->setProperty("variant", QStringLiteral("filled"));
  import->setAutoDefault(false);
  return {back, cancel, import};
}
}  // namespace

ImportRolesDialog::ImportRolesDialog(QWidget* parent, QString projectId)
    : ImportRolesDialog(parent, std::move(projectId), new QWidget(parent), importRoleActions(parent)) {}

// The actions are copied into the base's options and only then moved into actions_. That works
// because the base is initialised before the members.
ImportRolesDialog::ImportRolesDialog(QWidget* parent, QString projectId, QWidget* content, QList<QWidget*> actions)
    : ResponsiveDialog(parent, roleDialogOptions(QStringLiteral("group_add"),
                                                 vpTr(parent, "novel.import_roles_from_history", "从历史项目导入角色"),
                                                 content, actions)),
      projectId_(std::move(projectId)),
      content_(content),
      actions_(std::move(actions)) {
  setObjectName(QStringLiteral("voice_import_roles_dialog"));
  // Loading, message, project list and role list all share this one height, so the content doesn't
  // change size as they replace each other.
  content_->setFixedHeight(420);
  auto* layout = new QVBoxLayout(content_);
  layout->setContentsMargins(Insets::none);
  // Each state's parts are made once and shown by the state, so ticking a role keeps the focus on
  // its box and the list where it was scrolled.
  busy_ = new QWidget(content_);
  auto* busyColumn = new QVBoxLayout(busy_);
  busyColumn->setContentsMargins(Insets::none);
  busyColumn->addStretch(1);
  busyColumn->addWidget(new core::widgets::ProgressRing(28, false, busy_), 0, Qt::AlignHCenter);
  busyColumn->addStretch(1);
  message_ = new QWidget(content_);
  auto* messageColumn = new QVBoxLayout(message_);
  messageColumn->setContentsMargins(Insets::none);
  messageColumn->addStretch(1);
  messageText_ = vpText(message_, QString(), core::theme::TextRole::bodyMedium, VpTone::textSecondary, 0);
  messageText_->setAlignment(Qt::AlignHCenter);
  messageColumn->addWidget(messageText_);
  messageColumn->addStretch(1);
  projectsTitle_ = vpText(content_, vpTr(parent, "novel.select_source_project", "选择来源项目"), core::theme::TextRole::titleSmall);
  layout->addWidget(projectsTitle_);
  rolesHead_ = new QWidget(content_);
  auto* head = new QHBoxLayout(rolesHead_);
  head->setContentsMargins(Insets::none);
  rolesTitle_ = vpText(rolesHead_, QString(), core::theme::TextRole::titleSmall);
  head->addWidget(rolesTitle_, 1);
  all_ = new QCheckBox(vpTr(parent, "novel.select_all_key", "全选"), rolesHead_);
  all_->setObjectName(QStringLiteral("voice_import_roles_all"));
  // Connected to clicked, not toggled: refresh() sets this box from code, and toggled would send
  // that back into toggleAll().
  connect(all_, &QCheckBox::clicked, this, [this] { toggleAll(); });
  head->addWidget(all_);
  layout->addWidget(rolesHead_);
  layout->addWidget(busy_, 1);
  layout->addWidget(message_, 1);
  scroll_ = new QScrollArea(content_);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  auto* list = new QWidget(scroll_);
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(Insets::none);
  rows->setSpacing(Spacing::xs);
  // Project rows and role rows have a column each in the same scroll area. refresh() gives one of
  // them an empty key list, so only one kind is listed at a time.
  auto* projectColumn = new QVBoxLayout;
  projectColumn->setSpacing(Spacing::xs);
  rows->addLayout(projectColumn);
  auto* roleColumn = new QVBoxLayout;
  roleColumn->setSpacing(Spacing::xs);
  rows->addLayout(roleColumn);
  rows->addStretch(1);
  projectRows_ = std::make_unique<core::widgets::KeyedRows>(projectColumn);
  roleRows_ = std::make_unique<core::widgets::KeyedRows>(roleColumn);
  scroll_->setWidget(list);
  layout->addWidget(scroll_, 1);
  overwriteBox_ = new QCheckBox(vpTr(parent, "novel.overwrite_same_name", "覆盖同名角色"), content_);
  overwriteBox_->setObjectName(QStringLiteral("voice_import_roles_overwrite"));
  // Listening to toggled is fine for this box: refresh() writes overwrite_ back into it, so a
  // signal from there stores the value it already had.
  connect(overwriteBox_, &QCheckBox::toggled, this, [this](bool on) { overwrite_ = on; });
  layout->addWidget(overwriteBox_);
  connect(static_cast<QPushButton*>(actions_[0]), &QPushButton::clicked, this, [this] { back(); });
  connect(static_cast<QPushButton*>(actions_[1]), &QPushButton::clicked, this, [this] { reject(); });
  connect(static_cast<QPushButton*>(actions_[2]), &QPushButton::clicked, this, [this] { (void)doImport(); });
  // The import button's busy state is set in refresh(), so it has to run whenever saving starts or
  // ends.
  connect(this, &ResponsiveDialog::savingChanged, this, [this] { refresh(); });
  refresh();
}

QPushButton* ImportRolesDialog::importButton() const { return static_cast<QPushButton*>(actions_[2]); }

// Fills the project list, the dialog's first step. The outcome is stored in fields and refresh()
// turns it into rows or a message.
QCoro::Task<void> ImportRolesDialog::loadProjects() {
  QPointer<ImportRolesDialog> self(this);
  auto* s = vpScope(this);
  if (s == nullptr) co_return;
  loading_ = true;
  refresh();
  std::optional<ProjectPage> page;
  std::exception_ptr failure;
  try {
    page = co_await s->read(voiceProductionGatewayProvider)->listProjects();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  loading_ = false;
  // Both the list and the old failure are cleared whatever the outcome, so at most one of them is
  // filled afterwards.
  projects_.clear();
  projectsFailure_.reset();
  if (page) {
    for (const auto& p : page->projects) {
      // The project being imported into is left out as a source. If it is the only one in the
      // answer, the list ends up empty and refresh() shows the "no other projects" message.
      if (p.id != projectId_) projects_.append(p);
    }
  } else {
    projectsFailure_ = vpFailureText(this, failure);
  }
  refresh();
}

// Switches to the role step for one source project. The previous source's roles, ticks and failure
// are cleared before the wait, so they can't show under the new project's name.
QCoro::Task<void> ImportRolesDialog::selectProject(QString sourceId) {
  QPointer<ImportRolesDialog> self(this);
  auto* s = vpScope(this);
  if (s == nullptr) co_return;
  sourceId_ = sourceId;
  sourceRoles_.clear();
  chosen_.clear();
  rolesFailure_.reset();
  loading_ = true;
  refresh();
  std::optional<QList<RoleInfo>> roles;
  std::exception_ptr failure;
  try {
    roles = co_await s->read(voiceProductionGatewayProvider)->listRoles(sourceId);
  } catch (...) {
    failure = std::current_exception();
  }
  // sourceId_ doubles as a check on the answer: if B was chosen while A's roles were on their way,
  // A's answer no longer matches and is dropped instead of landing in B's list.
  if (!self || sourceId_ != sourceId) co_return;
  loading_ = false;
  if (roles) {
    sourceRoles_ = *roles;
    // Every role starts ticked, so the user unticks what isn't wanted.
    for (const auto& r : sourceRoles_) chosen_.append(r.role);
  } else {
    rolesFailure_ = vpFailureText(this, failure);
  }
  refresh();
}

// Ticks are kept by role name and not by row, so they don't depend on the row widgets. The box
// itself is set from chosen_ in refresh().
void ImportRolesDialog::toggleRole(const QString& name) {
  if (chosen_.contains(name)) {
    chosen_.removeAll(name);
  } else {
    chosen_.append(name);
  }
  refresh();
}

// Ticks everything unless everything is ticked already: with 2 of 3 roles chosen it selects all 3,
// with 3 of 3 it clears them. Comparing sizes is enough as long as chosen_ holds only names taken
// from sourceRoles_.
void ImportRolesDialog::toggleAll() {
  const bool all = !sourceRoles_.isEmpty() && chosen_.size() == sourceRoles_.size();
  chosen_.clear();
  if (!all) {
    for (const auto& r : sourceRoles_) chosen_.append(r.role);
  }
  refresh();
}

// Returns to the project list without a new request, since projects_ is kept. The overwrite
// setting survives as well.
void ImportRolesDialog::back() {
  sourceId_.reset();
  sourceRoles_.clear();
  chosen_.clear();
  rolesFailure_.reset();
  refresh();
}

// Does nothing without a source or with no role ticked. The inputs are copied into the frame, so
// later changes to the dialog's fields don't alter a running import.
QCoro::Task<void> ImportRolesDialog::doImport() {
  if (!sourceId_ || chosen_.isEmpty()) co_return;
  const auto scope = vpScopeRef(this);
  if (scope.get() == nullptr) co_return;
  // The frame holds the dialog open until the answer; the target's roles are read again whoever
  // is left.
  co_await runSave<ImportRolesResult>(
      core::async::bindFrame(
          [](VpScopeRef scope, VoiceProductionGateway* gateway, QString projectId, QString sourceId, bool overwrite,
             QStringList chosen) -> QCoro::Task<ImportRolesResult> {
            const auto result = co_await gateway->importRolesFromProject(projectId, sourceId, overwrite, chosen);
            // Reached only if the import didn't throw. The scope is asked for again because it may
            // have gone during the wait.
            if (auto* s = scope.get()) s->invalidate(roleListProvider(projectId));
            co_return result;
          },
          scope, scope.get()->read(voiceProductionGatewayProvider), projectId_, *sourceId_, overwrite_, chosen_),
      [this](ImportRolesResult result) {
        // The number shown is the one the gateway reports, not the number of ticked roles. The
        // message is posted before done(), while the dialog still serves as its context.
        if (auto* feedback = vpFeedback(this)) {
          feedback->success(vpTr(this, "novel.import_success_roles", "成功导入 {count} 个角色", {{"count", result.importedCount}}));
        }
        done(core::widgets::AppDialog::kConfirmed);
      },
      [this](std::exception_ptr failure) {
        // Reported through the feedback service and not inside the dialog, which stays open with
        // its ticks for another try.
        postRoleError(this, "novel.import_failed_roles", "导入失败: {error}", vpFailureText(this, failure));
      });
}

// Brings the whole dialog in line with its fields, in three parts: buttons and message,
// visibility, then rows. A source project means the role step; without one it is the project step.
void ImportRolesDialog::refresh() {
  actions_[0]->setVisible(sourceId_.has_value());
  auto* import = static_cast<core::widgets::BusyButton*>(actions_[2]);
  import->setVisible(sourceId_.has_value());
  import->setLabel(vpTr(this, "novel.import_n_roles", "导入 {count} 个角色", {{"count", static_cast<int>(chosen_.size())}}));
  import->setBusy(saving());
  // While the frame saves it keeps the button off itself, and gives back what this set.
  if (!saving()) import->setEnabled(!chosen_.isEmpty());
  // Holds the text together with the object name the label takes on for that case. Left unset when
  // there is something to list or while loading.
  std::optional<std::pair<QString, const char*>> message;
  // In the project step a failure comes before "no other projects", because a failed load leaves
  // the list empty too. A project list with entries sets no message.
  if (!loading_ && !sourceId_) {
    if (projectsFailure_) {
      message = {vpTr(this, "novel.load_projects_failed", "加载项目失败: {error}", {{"error", *projectsFailure_}}),
                 "voice_import_roles_failed"};
    } else if (projects_.isEmpty()) {
      message = {vpTr(this, "novel.no_other_projects", "暂无其他项目"), "voice_import_roles_none"};
    }
  } else if (!loading_ && sourceRoles_.isEmpty()) {
    // A failed load and a project without roles both end here, since both leave sourceRoles_
    // empty; rolesFailure_ tells them apart, and they share one object name.
    message = {rolesFailure_ ? vpTr(this, "novel.load_roles_failed", "加载角色失败: {error}", {{"error", *rolesFailure_}})
                             : vpTr(this, "novel.no_role_profile", "该项目暂无角色档案"),
               "voice_import_roles_empty"};
  }
  if (message) {
    messageText_->setText(message->first);
    messageText_->setObjectName(QString::fromLatin1(message->second));
  }
  const bool listing = !loading_ && !message;
  busy_->setVisible(loading_);
  message_->setVisible(!loading_ && message.has_value());
  projectsTitle_->setVisible(listing && !sourceId_);
  // Unlike the list, the head stays up beside a message, so a source without roles is still named.
  rolesHead_->setVisible(!loading_ && sourceId_.has_value());
  scroll_->setVisible(listing);
  overwriteBox_->setVisible(listing && sourceId_.has_value());
  overwriteBox_->setChecked(overwrite_);
  // While loading, the rows are left as they were: the scroll area is hidden and there is nothing
  // new to fill them with.
  if (loading_) return;

  QPointer<ImportRolesDialog> self(this);
  // Empty once a source is chosen, which removes the project rows; roles further down does the
  // same the other way round.
  const QList<VoiceProductionProject> projects = sourceId_ ? QList<VoiceProductionProject>{} : projects_;
  QStringList projectIds;
  for (const auto& p : projects) projectIds.append(p.id);
  projectRows_->setKeys(projectIds, [&](qsizetype i) -> QWidget* {
    // Copied for the click handler, because projects is a local list that is gone when a click
    // comes. The builder makes the labels blank, and the loop after setKeys writes their texts.
    const QString id = projects[i].id;
    auto* row = new VpTapRow(nullptr, QStringLiteral("voice_import_roles_project"), projects[i].name, [self, id] {
      if (self) (void)self->selectProject(id);
    });
    core::widgets::markAccessibleContent(row);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::sm));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::none);
    auto* name = vpText(row, QString(), core::theme::TextRole::bodyLarge);
    name->setObjectName(QStringLiteral("voice_import_roles_project_name"));
    texts->addWidget(name);
    auto* detail = vpText(row, QString(), core::theme::TextRole::bodySmall, VpTone::textMuted);
    detail->setObjectName(QStringLiteral("voice_import_roles_project_detail"));
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    line->addWidget(vpIcon(row, QStringLiteral("chevron_right"), 18, VpTone::textMuted));
    return row;
  });
  // Writes every row's texts on each refresh, so a row that is kept under the same id still shows
  // current data. Row i belongs to key i, as the keys were taken from this list in order.
  for (qsizetype i = 0; i < projects.size(); ++i) {
    const auto& p = projects[i];
    auto* row = projectRows_->at(i);
    row->setAccessibleName(p.name);
    row->findChild<core::widgets::ElidedText*>(QStringLiteral("voice_import_roles_project_name"))->setText(p.name);
    // The status is looked up under "novel.status." plus its name, with the built-in label as the
    // fallback.
    row->findChild<core::widgets::ElidedText*>(QStringLiteral("voice_import_roles_project_detail"))
        ->setText(vpTr(this, "novel.project_chapter_status", "{count} 章  ·  {status}",
                       {{"count", p.totalChapters},
                        {"status", vpTrKey(this, QStringLiteral("novel.status.") + projectStatusName(p.status),
                                           projectStatusLabel(p.status))}}));
  }

  // Stays empty in the project step, where the head that shows it is hidden.
  QString sourceName;
  for (const auto& p : projects_) {
    if (sourceId_ && p.id == *sourceId_) sourceName = p.name;
  }
  rolesTitle_->setText(vpTr(this, "novel.from_project_roles", "来自「{project}」的角色", {{"project", sourceName}}));
  // Uses the same test as toggleAll(), so the tick and what a click will do agree. No roles counts
  // as not all chosen.
  all_->setChecked(!sourceRoles_.isEmpty() && chosen_.size() == sourceRoles_.size());
  const QList<RoleInfo> roles = sourceId_ ? sourceRoles_ : QList<RoleInfo>{};
  QStringList roleNames;
  for (const auto& r : roles) roleNames.append(r.role);
  roleRows_->setKeys(roleNames, [&](qsizetype i) -> QWidget* {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(Insets::all(Spacing::xs));
    // Qt reads "&" in a checkbox text as a shortcut mark, so a role called "A&B" would lose the
    // character without the escaping.
    auto* box = new QCheckBox(core::widgets::escapeMnemonics(roles[i].role), row);
    box->setObjectName(QStringLiteral("voice_import_roles_role"));
    // Held by value for the handler, since roles ends with this call.
    const QString name = roles[i].role;
    // Connected to clicked so that setChecked in the loop below, which runs on every refresh,
    // doesn't call toggleRole() and start over.
    connect(box, &QCheckBox::clicked, this, [self, name] {
      if (self) self->toggleRole(name);
    });
    line->addWidget(box);
    auto* description = vpText(row, QString(), core::theme::TextRole::bodySmall, VpTone::textMuted);
    description->setObjectName(QStringLiteral("voice_import_roles_role_description"));
    line->addWidget(description, 1);
    // Takes the room only while the description is hidden.
    line->addSpacerItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto* mic = vpIcon(row, QStringLiteral("mic"), 16, VpTone::primary);
    mic->setObjectName(QStringLiteral("voice_import_roles_role_voice"));
    line->addWidget(mic);
    return row;
  });
  for (qsizetype i = 0; i < roles.size(); ++i) {
    const auto& r = roles[i];
    auto* row = roleRows_->at(i);
    // The tick is taken from chosen_ each time, which is how "select all" reaches the individual
    // boxes.
    row->findChild<QCheckBox*>(QStringLiteral("voice_import_roles_role"))->setChecked(chosen_.contains(r.role));
    auto* description = row->findChild<core::widgets::ElidedText*>(QStringLiteral("voice_import_roles_role_description"));
    description->setText(r.description);
    // An empty description is hidden, not just blank, so that the spacer beside it takes over the
    // free width and keeps the microphone at the end of the row.
    description->setVisible(!r.description.isEmpty());
    row->findChild<QLabel*>(QStringLiteral("voice_import_roles_role_voice"))->setVisible(!r.voiceId.isEmpty());
  }
}

// Opens the dialog and returns at once. Loading starts after open() and isn't waited for, so the
// user sees the progress ring first.
void showImportRolesDialog(QWidget* context, QString projectId) {
  // The import itself reads the target's roles again.
  auto* dialog = new ImportRolesDialog(context, std::move(projectId));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  dialog->open();
  (void)dialog->loadProjects();
}

// ---- Assign role ----------------------------------------------------------------------------

core::widgets::ResponsiveDialog* showAssignRoleDialog(QWidget* context, QStringList roleNames,
                                                      std::function<void(QString)> onAssign) {
  // The role comes either from a chip or from the text field, and choosing one way clears the
  // other. That state lives in the handlers' captures, as there is no dialog class behind it.
  auto* content = new QWidget(context);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  // Shared among the handlers, which outlive this function. Unset means no chip is chosen and the
  // typed text counts.
  auto selected = std::make_shared<std::optional<QString>>();
  QList<QPushButton*> chips;
  // Created ahead of the chips because their handlers capture it, but added to the column after
  // them.
  auto* field = roleField(content, "voice_assign_role_field", vpTr(context, "novel.or_input_new_role", "或输入新角色名"),
                          vpTr(context, "novel.new_role_hint", "如：林黛玉、narrator"));
  if (!roleNames.isEmpty()) {
    column->addWidget(vpText(content, vpTr(context, "novel.select_existing_role", "选择已有角色:"),
                             core::theme::TextRole::labelLarge, VpTone::textSecondary));
    auto* chipBox = new QWidget(content);
    auto* wrap = new core::widgets::WrapLayout(chipBox, 8, 8);
    wrap->setContentsMargins(Insets::none);
    for (const auto& name : roleNames) {
      auto* chip = core::widgets::themedPushButton(chipBox, QStringLiteral("voice_assign_role_chip"),
                                                   vpRoleLabel(context, name), {}, "chip");
      chip->setProperty("vpRole", name);  // the name assigned, whatever the chip reads
      chip->setCheckable(true);
      chips.append(chip);
      wrap->addWidget(chip);
    }
    // A second loop is needed because each handler copies the chip list: connected while the list
    // was still growing, the first chip would know of no others and could not untick them.
    for (auto* chip : chips) {
      // Exclusive choice done by hand, so a click on the ticked chip can untick it again.
      // setChecked doesn't emit clicked, so unticking the others doesn't come back here.
      QObject::connect(chip, &QPushButton::clicked, content, [chip, chips, field, selected](bool on) {
        for (auto* other : chips) {
          if (other != chip) other->setChecked(false);
        }
        if (on) {
          *selected = chip->property("vpRole").toString();
          field->clear();
        } else {
          // With the chip released, OK falls back to whatever is in the field.
          selected->reset();
        }
      });
    }
    column->addWidget(chipBox);
    auto* line = core::widgets::hairline(content, QStringLiteral("vp_divider"));
    column->addWidget(line);
  }
  column->addWidget(field);
  QObject::connect(field, &core::widgets::AppTextField::textEdited, content, [chips, selected](const QString& text) {
    // Empty text leaves the chips alone, so clearing the field, as a chip click does, can't undo
    // the chip's choice.
    if (text.isEmpty()) return;
    selected->reset();
    for (auto* chip : chips) chip->setChecked(false);
  });
  auto* cancel = roleDialogCancel(context, "voice_assign_role_cancel");
  auto* ok = core::widgets::themedPushButton(nullptr, QStringLiteral("voice_assign_role_ok"),
                                             vpTr(context, "common.ok", "确定"), {}, "filled");
  auto* dialog = new core::widgets::ResponsiveDialog(
      context, roleDialogOptions(QStringLiteral("person_pin"), vpTr(context, "novel.assign_role", "分配角色"), content,
                                 {cancel, ok}));
  dialog->setObjectName(QStringLiteral("voice_assign_role_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  QObject::connect(ok, &QPushButton::clicked, dialog, [dialog, field, selected, onAssign] {
    // A chosen chip wins with its stored role name, not its displayed label. Otherwise the typed
    // text is trimmed: "  narrator " gives "narrator". If that leaves nothing, the click is
    // ignored and the dialog stays open.
    const QString name = selected->value_or(core::utils::trimmed(field->text()));
    if (name.isEmpty()) return;
    // done() comes before the callback, so onAssign runs once the dialog has been told to finish;
    // it is not called on cancel.
    dialog->done(core::widgets::AppDialog::kConfirmed);
    if (onAssign) onAssign(name);
  });
  dialog->open();
  // The dialog deletes itself on close, so a caller must not use the pointer beyond that without a
  // QPointer.
  return dialog;
}

}  // namespace features::voice_production
