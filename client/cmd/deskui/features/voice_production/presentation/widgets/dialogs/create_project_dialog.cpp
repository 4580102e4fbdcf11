/*
 * Collects what a new dubbing project needs and sends it to the gateway, either with a source file
 * to split or as a project written by hand. The form holds the choices and keeps the AI provider
 * drop-down in step with the list of the current split mode, while the dialog runs the pickers,
 * the checks and the save. A click on the create button leads to create(), which validates, copies
 * the fields into CreateProjectArgs and starts the save; success closes the dialog and a failure
 * leaves it open. The form's setters change its state first and refresh the widgets afterwards, so
 * the state and not the widgets decides what is shown.
 */
#include "features/voice_production/presentation/widgets/dialogs/create_project_dialog.h"

#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/file/bookmark_service.h"
#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::voice_production {

namespace {

// The label and hint arrive already translated; key is a fixed Latin-1 identifier and not text for
// the user.
core::widgets::AppTextField* createField(QWidget* parent, const char* key, const QString& label, const QString& hint) {
  auto* field = new core::widgets::AppTextField(parent);
  field->setKey(QString::fromLatin1(key));
  field->setLabel(label);
  field->setPlaceholder(hint);
  return field;
}

// Adding the two widgets to the layout makes row their parent, whatever parent they were created
// with. The field takes all the spare width and the button sits at the bottom edge.
QWidget* fieldWithButton(QWidget* parent, QWidget* field, QToolButton* button) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(Insets::none);
  line->setSpacing(Spacing::xs);
  line->addWidget(field, 1);
  line->addWidget(button, 0, Qt::AlignBottom);
  return row;
}

}  // namespace

// Builds both the import and the manual part at once. Switching between them later hides and shows
// widgets instead of making them again, so typed values survive a change of mode.
CreateProjectForm::CreateProjectForm(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("voice_create_project_form"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lgPlus);
  name = createField(this, "voice_create_project_name", vpTr(parent, "novel.project_name", "项目名称"),
                     vpTr(parent, "novel.project_name_hint", "留空则自动使用文件名"));
  column->addWidget(name);

  auto* modes = new QWidget(this);
  auto* modeRow = new QHBoxLayout(modes);
  modeRow->setContentsMargins(Insets::none);
  modeRow->setSpacing(Spacing::none);
  importMode = core::widgets::themedPushButton(modes, QStringLiteral("voice_create_mode_import"),
                                               vpTr(parent, "novel.import_file", "导入文件"),
                                               QStringLiteral("upload_file"), "chip");
  manualMode = core::widgets::themedPushButton(modes, QStringLiteral("voice_create_mode_manual"),
                                               vpTr(parent, "novel.manual_create", "手动编写"),
                                               QStringLiteral("edit_note"), "chip");
  for (auto* b : {importMode, manualMode}) {
    b->setCheckable(true);
    modeRow->addWidget(b, 1);
  }
  auto* modeGroup = new QButtonGroup(modes);
  // Exclusivity keeps a checked button checked when it is clicked again, and lets setManual()
  // check one button without clearing the other.
  modeGroup->setExclusive(true);
  modeGroup->addButton(importMode);
  modeGroup->addButton(manualMode);
  importMode->setChecked(true);
  // clicked comes from the user and not from setChecked(), so setManual() can check a button
  // without calling itself.
  connect(importMode, &QPushButton::clicked, this, [this] { setManual(false); });
  connect(manualMode, &QPushButton::clicked, this, [this] { setManual(true); });
  column->addWidget(modes);

  manualHint_ = new QWidget(this);
  manualHint_->setObjectName(QStringLiteral("voice_create_manual_hint"));
  styleVpCard(manualHint_, VpTone::surfaceHighest, std::nullopt, 0, 10);
  auto* hintRow = new QHBoxLayout(manualHint_);
  hintRow->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  hintRow->addWidget(vpIcon(manualHint_, QStringLiteral("info"), 18, VpTone::primary), 0, Qt::AlignTop);
  hintRow->addWidget(vpText(manualHint_,
                            vpTr(parent, "novel.manual_mode_hint", "手动模式将创建一个包含空白第一章的项目，可直接在编辑器中添加台词。"),
                            core::theme::TextRole::bodySmall, VpTone::textSecondary, 0),
                     1);
  column->addWidget(manualHint_);

  importPart_ = new QWidget(this);
  auto* importColumn = new QVBoxLayout(importPart_);
  importColumn->setContentsMargins(Insets::none);
  importColumn->setSpacing(Spacing::md);
  file = createField(importPart_, "voice_create_project_file", vpTr(parent, "novel.file_path_label", "小说文件路径"),
                     vpTr(parent, "novel.file_path_hint", "选择 .txt / .epub / .pdf / .docx"));
  auto* pick = vpIconButton(importPart_, QStringLiteral("voice_create_pick_file"), QStringLiteral("folder_open"),
                            vpTr(parent, "novel.select_file", "选择文件"), VpTone::primary);
  // The form opens no picker itself. The dialog finds this button by the property value and
  // connects it, so the value must match the one tested in the CreateProjectDialog constructor.
  pick->setProperty("voicePicker", QStringLiteral("file"));
  importColumn->addWidget(fieldWithButton(importPart_, file, pick));
  importColumn->addWidget(vpText(importPart_, vpTr(parent, "novel.splitter_mode_label", "章节拆分模式"),
                                 core::theme::TextRole::titleSmall));
  splitterGroup_ = new QButtonGroup(importPart_);
  for (const auto splitter : kAllSplitterModes) {
    auto* row = new QWidget(importPart_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(Insets::none);
    line->setSpacing(Spacing::md);
    // The mode's name completes the translation key, and the same key with "_desc" gives the
    // description. A new mode therefore needs both entries as well as its built-in label and
    // description.
    const QString key = QStringLiteral("novel.splitter_mode.") + splitterModeName(splitter);
    auto* radio =
        new QRadioButton(core::widgets::escapeMnemonics(vpTrKey(parent, key, splitterModeLabel(splitter))), row);
    radio->setObjectName(QStringLiteral("voice_create_splitter_") + splitterModeName(splitter));
    const QString description = vpTrKey(parent, key + QStringLiteral("_desc"), splitterModeDescription(splitter));
    radio->setAccessibleDescription(description);
    // The button's id is the mode's enum value, which idClicked hands back to be cast to a
    // SplitterMode again.
    splitterGroup_->addButton(radio, static_cast<int>(splitter));
    splitters.append(radio);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::none);
    texts->addWidget(radio);
    auto* desc = vpText(row, description, core::theme::TextRole::bodySmall, VpTone::textMuted, 2);
    desc->setContentsMargins(26, 0, 0, 0);
    texts->addWidget(desc);
    line->addLayout(texts, 1);
    importColumn->addWidget(row);
  }
  // mode_ starts as local, so the checked button agrees with it as long as local comes first in
  // kAllSplitterModes.
  splitters.first()->setChecked(true);
  // idClicked is sent for user clicks alone, so the setChecked() call inside setMode() does not
  // come back here.
  connect(splitterGroup_, &QButtonGroup::idClicked, this, [this](int id) { setMode(static_cast<SplitterMode>(id)); });
  auto* providerHolder = new QWidget(importPart_);
  auto* providerSlot = new QVBoxLayout(providerHolder);
  providerSlot->setContentsMargins(Insets::none);
  // Every state's controls are made once and shown by the list's state, so a reload keeps the
  // chosen entry and the focus on the drop-down.
  providerBusy_ = new QProgressBar(providerHolder);
  // A range of 0 to 0 makes the bar show activity without a percentage.
  providerBusy_->setRange(0, 0);
  providerBusy_->setFixedHeight(4);
  providerBusy_->setTextVisible(false);
  providerBusy_->setAccessibleName(vpTr(parent, "novel.select_ai_provider", "选择 AI Provider"));
  providerSlot->addWidget(providerBusy_);
  providerError_ = vpText(providerHolder, QString(), core::theme::TextRole::bodySmall, VpTone::error, 0);
  providerError_->setObjectName(QStringLiteral("voice_create_provider_error"));
  providerSlot->addWidget(providerError_);
  providerEmpty_ = vpText(providerHolder, vpTr(parent, "novel.no_ai_provider", "未配置 AI Provider，请先在设置中添加"),
                          core::theme::TextRole::bodySmall, VpTone::error, 0);
  providerEmpty_->setObjectName(QStringLiteral("voice_create_provider_empty"));
  providerSlot->addWidget(providerEmpty_);
  providerTitle_ = vpText(providerHolder, vpTr(parent, "novel.select_ai_provider", "选择 AI Provider"),
                          core::theme::TextRole::labelMedium, VpTone::textSecondary);
  providerSlot->addWidget(providerTitle_);
  provider = new QComboBox(providerHolder);
  provider->setObjectName(QStringLiteral("voice_create_provider"));
  core::widgets::setComboBoxTitle(provider, vpTr(parent, "novel.select_ai_provider", "选择 AI Provider"));
  // activated follows a user's choice and not a change made in code, so updateView() can refill
  // the drop-down without overwriting providerId_.
  connect(provider, &QComboBox::activated, this, [this](int index) {
    const QString id = provider->itemData(index).toString();
    // The first entry is blank and carries an empty id; picking it withdraws the choice.
    if (id.isEmpty()) {
      providerId_.reset();
    } else {
      providerId_ = id;
    }
  });
  providerSlot->addWidget(provider);
  // Nothing of the provider part shows until updateView() has worked out which state applies.
  for (auto* part : std::initializer_list<QWidget*>{providerBusy_, providerError_, providerEmpty_, providerTitle_, provider}) {
    part->hide();
  }
  importColumn->addWidget(providerHolder);
  autoSplit = new QCheckBox(vpTr(parent, "novel.auto_split_label", "创建后自动拆分"), importPart_);
  autoSplit->setObjectName(QStringLiteral("voice_create_auto_split"));
  autoSplit->setChecked(true);
  importColumn->addWidget(autoSplit);
  column->addWidget(importPart_);

  output = createField(this, "voice_create_project_output", vpTr(parent, "novel.output_dir_optional", "音频输出目录（可选）"),
                       vpTr(parent, "novel.output_dir_hint", "不填则自动生成"));
  auto* pickDir = vpIconButton(this, QStringLiteral("voice_create_pick_dir"), QStringLiteral("folder"),
                               vpTr(parent, "novel.select_dir", "选择目录"), VpTone::primary);
  pickDir->setProperty("voicePicker", QStringLiteral("dir"));
  column->addWidget(fieldWithButton(this, output, pickDir));

  // The two action buttons start without a parent because the dialog, which receives them as its
  // actions, does not exist yet.
  cancel = core::widgets::themedPushButton(nullptr, QStringLiteral("voice_create_project_cancel"),
                                           vpTr(parent, "common.cancel", "取消"), {}, "text");
  core::widgets::setDialogActionRole(cancel, core::widgets::DialogActionRole::cancel);
  create = core::widgets::themedPushButton(nullptr, QStringLiteral("voice_create_project_create"),
                                           vpTr(parent, "common.create", "创建"), {}, "filled");
  // Brings the two parts in line with manual_, which starts as false: the import part shows and
  // the manual hint is hidden.
  applyVisibility();
}

// Works for clicks and for calls from code alike. The import fields are hidden but not cleared in
// manual mode, so create() has to leave out the file path itself.
void CreateProjectForm::setManual(bool manual) {
  manual_ = manual;
  (manual ? manualMode : importMode)->setChecked(true);
  applyVisibility();
}

// Sets the mode, its radio button and, through the scheduled update, the provider part. The button
// is looked up by the enum's value, so kAllSplitterModes must list the modes in value order
// starting at 0.
void CreateProjectForm::setMode(SplitterMode mode) {
  mode_ = mode;
  splitters.at(static_cast<int>(mode))->setChecked(true);
  // These modes use no AI provider, so the choice is forgotten. Between llm and vlm it is kept for
  // now, and updateView() drops it if the new mode's list lacks it.
  if (mode == SplitterMode::local || mode == SplitterMode::plugin) providerId_.reset();
  scheduleUpdate();
}

// Checks the stored choice against the list at the moment of the call instead of relying on the
// last updateView(). For example, a provider chosen under llm gives none right after a switch to
// vlm if the vlm list does not hold it, even before the drop-down is refreshed.
std::optional<QString> CreateProjectForm::providerId() {
  if (!providerId_ || (mode_ != SplitterMode::llm && mode_ != SplitterMode::vlm)) return std::nullopt;
  const auto capability = mode_ == SplitterMode::vlm ? agent::ProviderCapability::vlm : agent::ProviderCapability::llm;
  // With no list loaded there is nothing to confirm the choice against, so the answer is none and
  // create() asks for a provider.
  const auto listed = read(agent::aiProvidersByCapabilityProvider(capability)).valueOrNone();
  if (!listed) return std::nullopt;
  for (const auto& p : *listed) {
    if (p.providerId == *providerId_) return providerId_;
  }
  return std::nullopt;
}

// Overwrites the path without conditions, but keeps a name the user has typed.
void CreateProjectForm::takePickedFile(const QString& path) {
  file->setText(path);
  const QString fileName = QFileInfo(path).fileName();
  // The name is cut at the last dot: "book.part1.txt" gives "book.part1", and a file name without
  // a dot is taken whole.
  if (core::utils::trimmed(name->text()).isEmpty()) {
    const int dot = fileName.lastIndexOf(u'.');
    name->setText(dot < 0 ? fileName : fileName.left(dot));
  }
  const int dot = fileName.lastIndexOf(u'.');
  const QString ext = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
  // The comparison is on the lower-cased extension, so "Book.PDF" counts as pdf. Other files, txt
  // among them, leave the mode as it is.
  if (ext == u"pdf" || ext == u"docx" || ext == u"doc" || ext == u"epub") {
    // Any provider choice stays in providerId_ here, but providerId() yields none while the mode
    // is plugin.
    mode_ = SplitterMode::plugin;
    splitters.at(static_cast<int>(mode_))->setChecked(true);
    scheduleUpdate();
  }
}

void CreateProjectForm::applyVisibility() {
  manualHint_->setVisible(manual_);
  importPart_->setVisible(!manual_);
}

// Picks one state of the provider part from the mode and the list: nothing, busy, error, empty or
// the drop-down. It runs again after scheduleUpdate(), so it must give the same result when
// repeated.
void CreateProjectForm::updateView() {
  // Sets all the parts together, so a state left behind cannot stay visible beside the new one.
  // The title and the drop-down share one flag.
  const auto show = [this](bool busy, bool error, bool empty, bool listed) {
    providerBusy_->setVisible(busy);
    providerError_->setVisible(error);
    providerEmpty_->setVisible(empty);
    providerTitle_->setVisible(listed);
    provider->setVisible(listed);
  };
  if (mode_ != SplitterMode::llm && mode_ != SplitterMode::vlm) return show(false, false, false, false);
  const auto capability =
      mode_ == SplitterMode::vlm ? agent::ProviderCapability::vlm : agent::ProviderCapability::llm;
  // watch() ties this view to the list, where providerId() needs just one reading. The capability
  // follows the mode, so llm and vlm have separate lists.
  const auto value = watch(agent::aiProvidersByCapabilityProvider(capability));
  // Busy and error are shown only while there is no earlier value. During a reload or after a
  // failed one the known list stays usable.
  if (value.isLoading() && !value.hasValue()) return show(true, false, false, false);
  if (value.hasError() && !value.hasValue()) {
    providerError_->setText(vpTr(this, "novel.load_provider_failed", "加载 Provider 失败: {error}",
                                 {{"error", vpFailureText(this, value.error()->exception)}}));
    return show(false, true, false, false);
  }
  const auto providers = value.valueOrNone().value_or(QList<agent::ProviderDetail>{});
  // A choice this mode's list does not hold is dropped: it would show blank and still be sent.
  if (providerId_ && std::none_of(providers.begin(), providers.end(),
                                  [this](const agent::ProviderDetail& p) { return p.providerId == *providerId_; })) {
    providerId_.reset();
  }
  if (providers.isEmpty()) return show(false, false, true, false);
  // The leading blank entry stands for no choice, so the first provider is not taken as chosen
  // before the user has picked it.
  QList<std::pair<QString, QVariant>> items{{QString(), QString()}};
  for (const auto& p : providers) items.append({p.name, p.providerId});
  // With no choice stored, the empty id selects the blank entry.
  syncVpCombo(provider, items, providerId_ ? QVariant(*providerId_) : QVariant(QString()));
  // An index below 0 means no entry is selected; the blank one at 0 takes its place.
  if (provider->currentIndex() < 0) provider->setCurrentIndex(0);
  show(false, false, false, true);
}

// The form is made before the dialog because the base class needs it, and its two buttons, among
// the constructor options.
CreateProjectDialog::CreateProjectDialog(QWidget* parent) : CreateProjectDialog(parent, new CreateProjectForm(parent)) {}

CreateProjectDialog::CreateProjectDialog(QWidget* parent, CreateProjectForm* form)
    : ResponsiveDialog(parent,
                       {.title = core::widgets::dialogTitleRow(QStringLiteral("library_add"),
                                                               vpTr(parent, "novel.create_project_title", "新建配音项目")),
                        .content = form,
                        .actions = {form->cancel, form->create},
                        .semanticLabel = vpTr(parent, "novel.create_project_title", "新建配音项目"),
                        .scrollable = true}),
      form_(form) {
  setObjectName(QStringLiteral("voice_create_project_dialog"));
  connect(form_->cancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(form_->create, &QPushButton::clicked, this, [this] { create(); });
  // Connects the pickers by their property and passes over other tool buttons in the form.
  for (auto* button : form_->findChildren<QToolButton*>()) {
    if (button->property("voicePicker") == QStringLiteral("file")) {
      connect(button, &QToolButton::clicked, this, [this] { pickFile(); });
    } else if (button->property("voicePicker") == QStringLiteral("dir")) {
      connect(button, &QToolButton::clicked, this, [this] { pickOutputDir(); });
    }
  }
}

// Without a scope there is no picker to ask, so the click does nothing. A cancelled or empty pick
// leaves the form untouched.
void CreateProjectDialog::pickFile() {
  auto* scope = vpScope(this);
  if (scope == nullptr) return;
  const auto picked = scope->read(vpPickersProvider)
                          .pickFile(this, vpTr(this, "novel.select_file", "选择文件"),
                                    {QStringLiteral("txt"), QStringLiteral("epub"), QStringLiteral("pdf"),
                                     QStringLiteral("docx"), QStringLiteral("doc")});
  if (picked && !picked->isEmpty()) form_->takePickedFile(*picked);
}

// A cancelled pick keeps the folder already entered.
void CreateProjectDialog::pickOutputDir() {
  auto* scope = vpScope(this);
  if (scope == nullptr) return;
  const auto folder = scope->read(vpPickersProvider).pickFolder(this, vpTr(this, "novel.select_dir", "选择目录"));
  if (!folder) return;
  form_->output->setText(*folder);
  (void)core::file::MacosBookmarkService::instance().createAndSave(*folder);
}

// The checks come before anything is sent, and each one that fails returns with the dialog still
// open. A missing feedback object silences the warning but does not let the creation through.
void CreateProjectDialog::create() {
  auto* feedback = vpFeedback(this);
  const QString filePath = core::utils::trimmed(form_->file->text());
  // The path is trimmed first, so one made of spaces counts as missing. Manual mode needs no file.
  if (!form_->manual() && filePath.isEmpty()) {
    if (feedback) feedback->warning(vpTr(this, "novel.select_file_first", "请选择源文件，或切换到「手动编写」模式"));
    return;
  }
  const bool needsProvider = form_->mode() == SplitterMode::llm || form_->mode() == SplitterMode::vlm;
  // This also stops a choice whose list has not loaded or no longer holds it, since providerId()
  // then gives none.
  if (!form_->manual() && needsProvider && !form_->providerId()) {
    if (feedback) feedback->warning(vpTr(this, "novel.select_ai_provider_first", "请选择 AI Provider"));
    return;
  }
  CreateProjectArgs args;
  // The hidden import part keeps its values in manual mode, so the path is blanked here and
  // automatic splitting is turned off below, although its check box may still be ticked.
  args.filePath = form_->manual() ? QString() : filePath;
  args.projectName = core::utils::trimmed(form_->name->text());
  args.outputDir = core::utils::trimmed(form_->output->text());
  args.autoSplit = form_->manual() ? false : form_->autoSplit->isChecked();
  args.splitterType = splitterModeWire(form_->mode());
  args.llmProviderId = form_->providerId().value_or(QString());
  // A reference that can be asked again after the wait, when the scope may be gone; a plain
  // pointer could not tell.
  const auto scope = vpScopeRef(this);
  if (scope.get() == nullptr) return;
  // The frame holds the dialog open until the answer and keeps every value on a failure; the
  // list is read again whoever is left.
  (void)runSave<VoiceProductionProject>(
      core::async::bindFrame(
          [](VpScopeRef scope, VoiceProductionGateway* gateway,
             CreateProjectArgs args) -> QCoro::Task<VoiceProductionProject> {
            // The lambda captures nothing. Its by-value parameters live in the coroutine frame
            // across the wait, whereas captures would end with the lambda object. If this call
            // throws, the reload below is skipped and the failure handler runs.
            auto project = co_await gateway->createProject(std::move(args));
            // The reload is started but not awaited, so closing the dialog does not depend on it.
            if (auto* s = scope.get()) (void)s->read(projectListProvider.notifier()).load();
            co_return project;
          },
          scope, scope.get()->read(voiceProductionGatewayProvider), std::move(args)),
      [this](const VoiceProductionProject&) { accept(); },
      [this](std::exception_ptr failure) {
        // Feedback is looked up again because this runs after the wait, long after the pointer
        // taken at the start of create().
        if (auto* told = vpFeedback(this)) {
          told->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                      vpTr(this, "novel.create_failed", "创建失败: {error}", {{"error", vpFailureText(this, failure)}}));
        }
      });
}

// The dialog deletes itself when it closes, so a caller must not keep the returned pointer beyond
// that. open() returns at once and does not wait for the user.
CreateProjectDialog* openCreateProjectDialog(QWidget* context) {
  auto* dialog = new CreateProjectDialog(context);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The scope has to be in place before the dialog opens, as the pickers, the gateway and the
  // provider lists are all reached through it.
  core::widgets::shareScope(dialog, context);
  dialog->open();
  return dialog;
}

}  // namespace features::voice_production
