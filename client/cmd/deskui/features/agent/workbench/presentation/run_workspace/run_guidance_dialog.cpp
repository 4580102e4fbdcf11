/*
 * Collects guidance for an agent run and sends it. showRunGuidanceDialog opens the dialog and
 * meanwhile asks whether the host is on the same machine; that answer decides both whether folders
 * can be picked and whether attachments are uploaded. On submit the dialog stores a draft before
 * it closes, and the caller takes that draft once the dialog has finished. sendRunGuidance then
 * turns the attachments into local references or uploads, submits everything and reports the
 * outcome. Widgets can disappear during each wait, so they are held through QPointer and checked
 * again afterwards.
 */
#include "features/agent/workbench/presentation/run_workspace/run_guidance_dialog.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/state_error.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_parts.h"
#include "core/widgets/settings_page_parts.h"
#include "features/agent/domain/session/chat_session_gateways.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/composer/chat_attachment_panel.h"
#include "features/agent/workbench/presentation/composer/composer_services.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

namespace dialog_parts = core::widgets::dialog_parts;
namespace parts = core::widgets::settings_parts;
namespace {

using dialog_parts::text;

struct ModeEntry {
  RunGuidanceRuntimeMode mode;
  const char* key;
};
// The position in this table is also the index in the combo box: the constructor fills the box in
// this order, and submit() and setMode() translate by index. The first entry is the one selected
// when the dialog opens.
constexpr ModeEntry kModes[] = {{RunGuidanceRuntimeMode::nextSafeBoundary, "llm.guidance.next_safe"},
                                {RunGuidanceRuntimeMode::afterCurrentStep, "llm.guidance.after_step"},
                                {RunGuidanceRuntimeMode::stopAfterStep, "llm.guidance.stop_after_step"},
                                {RunGuidanceRuntimeMode::queueNextRun, "llm.guidance.queue_next_run"}};

// The image flag is tested first, so it wins if more than one flag is set. Whatever is neither
// image nor folder is treated as a file.
ComposerAttachmentKind kindOf(const PendingChatAttachment& attachment) {
  if (attachment.isImage) return ComposerAttachmentKind::image;
  if (attachment.isDirectory) return ComposerAttachmentKind::folder;
  return ComposerAttachmentKind::file;
}

}  // namespace

// Stopping after the step is an instruction in itself, so that mode needs no text. The other modes
// need an attachment or text that is more than white space.
bool runGuidanceHasContent(const RunGuidanceDraft& draft) {
  return !core::utils::isBlank(draft.text) || !draft.attachments.isEmpty() ||
         draft.mode == RunGuidanceRuntimeMode::stopAfterStep;
}

// Holds what has to exist before the dialog does: the base class takes its options at
// construction, and those already contain the finished widgets.
struct RunGuidanceDialog::Parts {
  Options options;
  QPlainTextEdit* text = nullptr;
  QComboBox* mode = nullptr;
  ChatAttachmentPanel* panel = nullptr;
  QPushButton* add = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* submit = nullptr;
  // The panel's callbacks reach the dialog once it exists.
  RunGuidanceDialog* owner = nullptr;
};

// The lambda builds the content before any part of the dialog is constructed. It therefore cannot
// use the dialog itself: texts are looked up through the parent, and the panel's callbacks go
// through the owner pointer, which is set later.
RunGuidanceDialog::RunGuidanceDialog(QWidget* parent) : RunGuidanceDialog(parent, [parent] {
  auto built = std::make_unique<Parts>();
  // This pointer stays valid after the return, because moving the unique_ptr into the dialog does
  // not move the object it points to.
  Parts* p = built.get();
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  auto* label = parts::textLabel(content, core::theme::TextRole::labelLarge, "secondary");
  label->setText(text(parent, "llm.guidance.content"));
  column->addWidget(label);
  p->text = new QPlainTextEdit(content);
  p->text->setObjectName(QStringLiteral("llm_guide_run_content"));
  p->text->setAccessibleName(label->text());
  // Tab goes on to the next control instead of typing a tab, so the keyboard can leave the field.
  p->text->setTabChangesFocus(true);
  const int line = p->text->fontMetrics().lineSpacing();
  // The field grows between two and five lines: with a line spacing of 20 it is 56 to 116 pixels
  // high.
  p->text->setMinimumHeight(line * 2 + 16);
  p->text->setMaximumHeight(line * 5 + 16);
  label->setBuddy(p->text);
  column->addWidget(p->text);
  p->add = parts::button(content, "text", QStringLiteral("attach_file"));
  p->add->setObjectName(QStringLiteral("llm_guide_run_attachment"));
  p->add->setText(text(parent, "chat.input.attachment_add", "添加附件"));
  column->addWidget(p->add, 0, Qt::AlignLeft);
  // The numbers given to pick() select the picker: 0 for files, 1 for images, 2 for a folder.
  p->panel = new ChatAttachmentPanel(
      ChatAttachmentPanelCallbacks{
          .onPickFiles = [p] { if (p->owner) p->owner->pick(0); },
          .onPickImages = [p] { if (p->owner) p->owner->pick(1); },
          .onPickFolder = [p] { if (p->owner) p->owner->pick(2); },
          .onCancel = [p] { if (p->owner) p->owner->cancelAttachments(); },
          .onRemove = [p](int index) { if (p->owner) p->owner->removeAttachment(index); }},
      content);
  column->addWidget(p->panel);
  p->mode = new QComboBox(content);
  p->mode->setObjectName(QStringLiteral("llm_guide_run_mode"));
  for (const auto& entry : kModes) p->mode->addItem(text(parent, entry.key));
  core::widgets::setComboBoxTitle(p->mode, text(parent, "llm.guidance.title"));
  column->addWidget(p->mode);
  p->cancel = dialog_parts::actionButton("text", QStringLiteral("llm_guide_run_cancel"),
                                         text(parent, "common.cancel", "Cancel"));
  p->submit = dialog_parts::actionButton("filled", QStringLiteral("llm_guide_run_submit"),
                                         text(parent, "llm.guidance.submit"));
  auto* title = dialog_parts::title(text(parent, "llm.guidance.title"), true);
  p->options = Options{.icon = QStringLiteral("alt_route"),
                       .title = title,
                       .content = content,
                       .actions = {p->cancel, p->submit},
                       .semanticLabel = title->text(),
                       .barrierDismissible = true};
  return built;
}()) {}

// The base is initialized first and reads the options while the argument still owns them; only
// then does parts_ take over. The widget members read from parts_, so the class has to declare
// parts_ ahead of them.
RunGuidanceDialog::RunGuidanceDialog(QWidget* parent, std::unique_ptr<Parts> built)
    : ResponsiveDialog(parent, built->options),
      parts_(std::move(built)),
      text_(parts_->text),
      mode_(parts_->mode),
      panel_(parts_->panel),
      add_(parts_->add) {
  // From here on the panel's callbacks reach the dialog; before this they do nothing.
  parts_->owner = this;
  setObjectName(QStringLiteral("llm_guide_run_dialog"));
  setAccessibleName(text(parent, "llm.guidance.title"));
  connect(add_, &QPushButton::clicked, this, [this] { toggleAttachmentPanel(); });
  // The activated signal is sent for the user's choices only, so setMode() can change the index
  // without calling itself again.
  connect(mode_, &QComboBox::activated, this, [this](int i) { setMode(kModes[i].mode); });
  connect(parts_->cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(parts_->submit, &QPushButton::clicked, this, [this] { submit(); });
  text_->setFocus();
  refreshPanel();
}

RunGuidanceDialog::~RunGuidanceDialog() {
  if (parts_) parts_->owner = nullptr;
}

// Called when the answer about the machine arrives, possibly after attachments were picked, so the
// panel is refreshed with the current list.
void RunGuidanceDialog::setSameMachine(bool sameMachine) {
  sameMachine_ = sameMachine;
  refreshPanel();
}

// New picks are added behind the existing ones. Nothing is filtered here, so picking the same file
// twice lists it twice.
void RunGuidanceDialog::appendAttachments(const QList<PendingChatAttachment>& attachments) {
  attachments_.append(attachments);
  refreshPanel();
}

void RunGuidanceDialog::toggleAttachmentPanel() {
  // Hiding keeps what the panel holds.
  panelShown_ = !panelShown_;
  refreshPanel();
}

// Unlike hiding the panel, this drops the attachments, so a later submit sends none of them. The
// dialog stays open.
void RunGuidanceDialog::cancelAttachments() {
  attachments_.clear();
  panelShown_ = false;
  refreshPanel();
}

// An index outside the list is ignored.
void RunGuidanceDialog::removeAttachment(int index) {
  if (index < 0 || index >= attachments_.size()) return;
  attachments_.removeAt(index);
  refreshPanel();
}

// Looks the mode up in the table; a mode that is not there leaves the selection as it is.
void RunGuidanceDialog::setMode(RunGuidanceRuntimeMode mode) {
  for (int i = 0; i < static_cast<int>(std::size(kModes)); ++i) {
    if (kModes[i].mode == mode) mode_->setCurrentIndex(i);
  }
}

// The panel is updated only here. Any change to the attachments, the visibility or the machine
// flag has to be followed by this call, or the panel shows the old state.
void RunGuidanceDialog::refreshPanel() {
  panel_->setVisible(panelShown_);
  panel_->setAttachments(attachments_, sameMachine_);
}

void RunGuidanceDialog::pick(int which) {
  QPointer<RunGuidanceDialog> self(this);
  // The coroutine takes its values as parameters and captures nothing. Parameters are copied into
  // its frame, whereas captures would be lost with the lambda when pick() returns, long before the
  // picker closes.
  const auto run = [](QPointer<RunGuidanceDialog> dialog, int which) -> QCoro::Task<> {
    QList<PendingChatAttachment> picked;
    if (which == 2) {
      // A folder can be used only in place, so no picker opens for it unless the host is on this
      // machine.
      if (dialog && !dialog->sameMachine_) co_return;
      auto folder = co_await pickChatFolder(dialog);
      if (folder) picked.append(*folder);
    } else {
      auto task = which == 1 ? pickChatImages(dialog) : pickChatFiles(dialog);
      picked = co_await std::move(task);
    }
    // The dialog may have been closed while the picker was open. A cancelled picker gives an empty
    // list and changes nothing.
    if (dialog && !picked.isEmpty()) dialog->appendAttachments(picked);
  };
  (void)run(self, which);
}

// The draft is taken before accept(), because closing clears the text field. Content is not
// checked here: an empty draft closes the dialog too and is dropped by showRunGuidanceDialog.
void RunGuidanceDialog::submit() {
  result_ = RunGuidanceDraft{.text = text_->toPlainText(),
                             .mode = kModes[std::max(0, mode_->currentIndex())].mode,
                             .attachments = attachments_};
  accept();
}

// Hands the draft over once; a second call, or one after the dialog was dismissed, returns none.
std::optional<RunGuidanceDraft> RunGuidanceDialog::takeResult() { return std::exchange(result_, std::nullopt); }

// Accepting and rejecting both end here, so the typed text is cleared on either way out.
void RunGuidanceDialog::done(int result) {
  text_->clear();
  ResponsiveDialog::done(result);
}

// The run id and the draft are taken by value because the uploads continue after the first wait,
// when the caller's objects may be gone.
QCoro::Task<> sendRunGuidance(QWidget* context, QString runId, RunGuidanceDraft draft, bool sameMachine) {
  QPointer<QWidget> self(context);
  core::state::ProviderContainer* container = context ? core::state::findScope(context) : nullptr;
  if (!container || !runGuidanceHasContent(draft)) co_return;
  // Read before the first wait, so that reporting a failure does not depend on finding the scope
  // through the widget later.
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  const auto gateways = container->read(chatSessionGatewaysProvider);
  std::exception_ptr failure;
  try {
    auto waitProject = container->read(currentProjectProvider.future());
    const std::optional<ChatProject> project = co_await std::move(waitProject);
    // Uploads are filed under the project's id, so a remote host needs a project. On the same
    // machine none is needed.
    if (!sameMachine && !project) throw core::services::StateError(QStringLiteral("The current project is not ready"));
    // A folder cannot travel to another machine: refused before anything is uploaded.
    if (!sameMachine && std::any_of(draft.attachments.begin(), draft.attachments.end(), [](const auto& a) {
          return kindOf(a) == ComposerAttachmentKind::folder;
        })) {
      throw std::runtime_error("Remote folder attachments are not supported");
    }
    const auto services = container->read(composerServicesProvider);
    QList<ChatAttachment> attachments;
    // Attachments are handled one after another, which keeps their order. If an upload fails, the
    // exception leaves the loop and nothing is submitted.
    for (const PendingChatAttachment& attachment : draft.attachments) {
      const ComposerAttachmentKind kind = kindOf(attachment);
      if (sameMachine) {
        // On the same machine the attachment is referred to locally, with no upload. This is also
        // the only path a folder can take.
        attachments.append(services.localAttachment(attachment, kind));
        continue;
      }
      auto upload = services.upload(attachment, kind, project->id);
      attachments.append(co_await std::move(upload));
    }
    const auto submitter = container->read(runGuidanceSubmitterProvider);
    // Without attachments the submitter receives no list at all instead of an empty one.
    std::optional<QList<ChatAttachment>> sent;
    if (!attachments.isEmpty()) sent = attachments;
    auto submitted = submitter(runId, draft.text, draft.mode, sent);
    (void)co_await std::move(submitted);
  } catch (...) {
    // The failure is kept instead of reported here, so that one check of the widget below serves
    // both outcomes.
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself, gateways.failures->publicMessage(failure));
    co_return;
  }
  // Makes the active guidance be read afresh, so that it takes in what was just sent.
  container->invalidate(activeRunGuidanceProvider);
  feedback.info(text(self, "llm.guidance.accepted"));
}

// Runs the whole exchange from opening the dialog to sending. Dismissing it, or submitting a draft
// without content, ends it with nothing sent.
QCoro::Task<> showRunGuidanceDialog(QWidget* context, QString runId) {
  core::state::ProviderContainer* container = context ? core::state::findScope(context) : nullptr;
  if (!container) co_return;
  QPointer<RunGuidanceDialog> dialog = new RunGuidanceDialog(context);
  // Asked once; the panel and the send share the answer.
  auto sameMachine = std::make_shared<core::async::Completer<bool>>();
  // Started before the dialog opens and not waited for, so a slow answer does not delay the
  // dialog. As in pick(), everything is passed as a parameter because the coroutine may outlive
  // the lambda.
  const auto ask = [](ComposerServices services, std::shared_ptr<core::async::Completer<bool>> done,
                      QPointer<RunGuidanceDialog> dialog) -> QCoro::Task<> {
    bool same = false;
    try {
      same = co_await services.isSameMachine();
    } catch (...) {
      // A failed check counts as another machine, the stricter case: files are uploaded and
      // folders refused.
      same = false;
    }
    if (dialog) dialog->setSameMachine(same);
    // Completed after a failure as well and even if the dialog is gone; otherwise the send below
    // would wait forever.
    done->complete(same);
  };
  (void)ask(container->read(composerServicesProvider), sameMachine, dialog);
  dialog->open();
  (void)co_await core::widgets::dialogFinished(dialog);
  // The dialog can be destroyed together with its parent while it is open.
  if (!dialog) co_return;
  auto draft = dialog->takeResult();
  // The parent is noted before the dialog is released, since the dialog may be gone after the next
  // wait.
  QPointer<QWidget> parent = dialog->parentWidget();
  dialog->deleteLater();
  if (!draft || !parent || !runGuidanceHasContent(*draft)) co_return;
  // The user may submit before the answer is in. The send waits for it, because it decides between
  // local references and uploads.
  const bool same = co_await sameMachine->wait();
  // The parent may have closed during that wait.
  if (!parent) co_return;
  co_await sendRunGuidance(parent, std::move(runId), std::move(*draft), same);
}

}  // namespace features::agent
