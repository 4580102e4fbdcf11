/*
 * Builds the page that drives speech synthesis for one voice project and runs its jobs on the node
 * agent. SynthesisPanel::updateView watches the selected project and hands it to the status card,
 * the output directory card and the action buttons, while the language and model cards watch their
 * own providers. Changes run as coroutines that mark a widget busy, await the answer, check that
 * the widget still exists, and then have the selected project read again, so the page redraws from
 * what was read. The output directory and language go through one settings helper; the chosen
 * model stays in a provider until synthesis starts. A one-shot timer repeats the read while the
 * project is working.
 */
#include "features/voice_production/presentation/widgets/synthesis_panel.h"

#include "core/feedback/app_feedback.h"
#include "core/file/bookmark_service.h"
#include "core/file/file_utils_service.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/theme/spacing.h"
#include "core/utils/text_rules.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/wrap_layout.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::voice_production {

namespace {

// Builds the frame, icon and heading shared by the cards of this page. The column under the
// heading always comes back through body, which must not be null; header and titleText are filled
// only when the caller passes a place for them.
QWidget* synthesisCard(QWidget* parent, const QString& icon, const QString& title, QVBoxLayout** body,
                       QHBoxLayout** header = nullptr, core::widgets::ElidedText** titleText = nullptr) {
  auto* card = new QFrame(parent);
  card->setObjectName(QStringLiteral("voice_synthesis_card"));
  styleVpCard(card, VpTone::surfaceLow);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::lg, Spacing::lgPlus);
  column->setSpacing(Spacing::md);
  auto* head = new QHBoxLayout;
  head->setSpacing(Spacing::md);
  head->addWidget(vpIcon(card, icon, 20, VpTone::primary));
  auto* heading = vpText(card, title, core::theme::TextRole::titleSmall);
  // The heading takes all the stretch, so what a caller later adds to the header row ends up at
  // its right edge.
  head->addWidget(heading, 1);
  column->addLayout(head);
  if (header != nullptr) *header = head;
  if (titleText != nullptr) *titleText = heading;
  *body = column;
  return card;
}

// The object name goes on the number, not on the returned widget, because
// SynthesisStatusCard::showProject looks the number up by that name to write the count.
QWidget* synthesisMetric(QWidget* parent, const QString& name, const QString& label) {
  auto* metric = new QWidget(parent);
  auto* column = new QVBoxLayout(metric);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* number = vpText(metric, QStringLiteral("0"), core::theme::TextRole::headlineSmall, VpTone::primary);
  number->setObjectName(name);
  number->setAlignment(Qt::AlignHCenter);
  column->addWidget(number);
  auto* text = vpText(metric, label, core::theme::TextRole::bodySmall, VpTone::textSecondary);
  text->setAlignment(Qt::AlignHCenter);
  column->addWidget(text);
  return metric;
}

core::widgets::BusyButton* synthesisBusyButton(QWidget* parent, const char* name, const QString& text, const char* variant) {
  auto* button = new core::widgets::BusyButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setProperty("variant", QString::fromLatin1(variant));
  // Without this, a button inside a QDialog could be pressed by the Enter key while the focus is
  // in another field.
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(40);
  return button;
}

}  // namespace

// Lays out three counters, a bar and a percentage with neutral contents. Nothing here reads a
// project: the figures stay at 0 until showProject is called, and the captions are translated
// once, at construction.
SynthesisStatusCard::SynthesisStatusCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("voice_synthesis_status_holder"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  QVBoxLayout* body = nullptr;
  auto* card = synthesisCard(this, QStringLiteral("insights"), vpTr(parent, "novel.synthesis_status", "项目进度"), &body);
  card->setObjectName(QStringLiteral("voice_synthesis_status"));
  auto* metrics = new QHBoxLayout;
  metrics->addWidget(synthesisMetric(card, QStringLiteral("voice_synthesis_total"), vpTr(parent, "novel.total_chapters", "总章节")), 1);
  metrics->addWidget(synthesisMetric(card, QStringLiteral("voice_synthesis_annotated"), vpTr(parent, "novel.annotated", "已标注")), 1);
  metrics->addWidget(synthesisMetric(card, QStringLiteral("voice_synthesis_synthesized"), vpTr(parent, "novel.synthesized", "已合成")), 1);
  body->addLayout(metrics);
  bar_ = vpProgress(card, 0, QString());
  bar_->setObjectName(QStringLiteral("voice_synthesis_progress"));
  body->addWidget(bar_);
  percent_ = vpText(card, QString(), core::theme::TextRole::labelMedium, VpTone::textSecondary);
  percent_->setObjectName(QStringLiteral("voice_synthesis_percent"));
  body->addWidget(percent_);
  outer->addWidget(card);
}

void SynthesisStatusCard::showProject(const VoiceProductionProject& project) {
  const std::pair<const char*, int> figures[] = {{"voice_synthesis_total", project.totalChapters},
                                                 {"voice_synthesis_annotated", project.processedChapters},
                                                 {"voice_synthesis_synthesized", project.synthesizedChapters}};
  // The names must match those given to synthesisMetric in the constructor; a figure whose name is
  // not found is passed over without a message.
  for (const auto& [name, value] : figures) {
    if (auto* figure = findChild<core::widgets::ElidedText*>(QString::fromLatin1(name))) figure->setText(QString::number(value));
  }
  const double p = synthesisProgress(project);
  const QString text = QString::number(p * 100, 'f', 1) + u'%';
  // The bar counts in thousandths, which moves it more finely than whole percents would. The clamp
  // keeps a ratio outside 0 to 1 within 0 to 1000.
  bar_->setValue(static_cast<int>(std::lround(std::clamp(p, 0.0, 1.0) * 1000)));
  bar_->setAccessibleName(text);
  // At zero both the bar and the percentage are hidden, so a project that has not begun shows just
  // its counters.
  bar_->setVisible(p > 0);
  percent_->setText(text);
  percent_->setVisible(p > 0);
}

// ---- Panel ----------------------------------------------------------------------------------

SynthesisPanel::SynthesisPanel(QString projectId, QWidget* parent) : ConsumerWidget(parent), projectId_(std::move(projectId)) {
  // The scrolled page holds two siblings, placeholder_ and loaded_, and updateView shows one of
  // them at a time. All the controls are built here once and are only updated afterwards, so typed
  // text and focus survive a new read of the project.
  setObjectName(QStringLiteral("voice_synthesis_panel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  outer->addWidget(scroll);
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::xxl);
  column->setSpacing(Spacing::lg);
  // The scroll area takes ownership of the page, which has no parent until here. The page already
  // has its layout at this point, which QScrollArea needs to show the contents.
  scroll->setWidget(page);

  placeholder_ = new QWidget(page);
  new QVBoxLayout(placeholder_);
  placeholderText_ = vpText(placeholder_, QString(), core::theme::TextRole::bodyMedium, VpTone::textSecondary, 0);
  placeholderText_->hide();
  placeholder_->layout()->addWidget(placeholderText_);
  column->addWidget(placeholder_);

  loaded_ = new QWidget(page);
  auto* body = new QVBoxLayout(loaded_);
  body->setContentsMargins(Insets::none);
  body->setSpacing(Spacing::lg);
  body->addWidget(vpText(loaded_, vpTr(this, "novel.synthesis_control", "合成控制"), core::theme::TextRole::titleLarge));
  status_ = new SynthesisStatusCard(loaded_);
  body->addWidget(status_);

  QVBoxLayout* outputBody = nullptr;
  QHBoxLayout* outputHead = nullptr;
  outputCard_ = synthesisCard(loaded_, QStringLiteral("folder"), vpTr(this, "novel.audio_output_dir", "音频输出目录"),
                              &outputBody, &outputHead);
  outputCard_->setObjectName(QStringLiteral("voice_output_dir_card"));
  auto* open = vpIconButton(outputCard_, QStringLiteral("voice_output_dir_open"), QStringLiteral("open_in_new"),
                            vpTr(this, "novel.open_in_file_manager", "在文件管理器中打开"), VpTone::primary, 18);
  // Reads project_ at the click instead of capturing a directory, so the button follows the latest
  // project shown. project_ is empty until updateView has shown a project for the first time.
  connect(open, &QToolButton::clicked, this, [this] {
    if (project_ && !project_->outputDir.isEmpty()) (void)core::file::FileUtilsService::instance().openDirectory(project_->outputDir);
  });
  outputHead->addWidget(open);
  auto* edit = vpIconButton(outputCard_, QStringLiteral("voice_output_dir_edit"), QStringLiteral("edit"),
                            vpTr(this, "novel.edit_output_dir", "编辑输出目录"), VpTone::primary, 18);
  // One button serves both steps: outside editing it opens the field, during editing it saves.
  // setEditing changes its icon and tip to match.
  connect(edit, &QToolButton::clicked, this, [this] {
    if (editing_) {
      (void)saveOutputDir();
    } else {
      setEditing(true);
    }
  });
  outputHead->addWidget(edit);
  openButton_ = open;
  editButton_ = edit;
  outputText_ = vpText(outputCard_, QString(), core::theme::TextRole::bodySmall, VpTone::textSecondary, 2);
  outputText_->setObjectName(QStringLiteral("voice_output_dir_text"));
  outputBody->addWidget(outputText_);
  editRow_ = new QWidget(outputCard_);
  auto* editLine = new QHBoxLayout(editRow_);
  editLine->setContentsMargins(Insets::none);
  outputField_ = new core::widgets::AppTextField(editRow_);
  outputField_->setKey(QStringLiteral("voice_output_dir_field"));
  outputField_->setCaptionVisible(false);
  outputField_->setPlaceholder(vpTr(this, "novel.input_or_select_dir", "输入或选择目录路径"));
  outputField_->lineEdit()->setAccessibleName(vpTr(this, "novel.audio_output_dir", "音频输出目录"));
  editLine->addWidget(outputField_, 1);
  auto* browse = core::widgets::themedPushButton(editRow_, QStringLiteral("voice_output_dir_browse"),
                                                 vpTr(this, "novel.browse", "浏览"), {}, "outlined");
  // Picking a folder only fills the field; the project is changed when the user confirms with the
  // edit button, which runs saveOutputDir. A dismissed picker leaves the typed text as it was. The
  // bookmark is requested at the pick, whether or not the directory is saved later.
  connect(browse, &QPushButton::clicked, this, [this] {
    auto* s = scope();
    if (s == nullptr) return;
    const auto folder =
        s->read(vpPickersProvider).pickFolder(this, vpTr(this, "novel.select_audio_output_dir", "选择音频输出目录"));
    if (!folder) return;
    outputField_->setText(*folder);
    (void)core::file::MacosBookmarkService::instance().createAndSave(*folder);
  });
  editLine->addWidget(browse);
  auto* cancel = core::widgets::themedPushButton(editRow_, QStringLiteral("voice_output_dir_cancel"),
                                                 vpTr(this, "common.cancel", "取消"), {}, "text");
  // The field is put back by hand because no new read of the project follows a cancel. Otherwise
  // the abandoned text would still be there when the editor is opened again.
  connect(cancel, &QPushButton::clicked, this, [this] {
    setEditing(false);
    outputField_->setText(project_ ? project_->outputDir : QString());
  });
  editLine->addWidget(cancel);
  outputBody->addWidget(editRow_);
  body->addWidget(outputCard_);

  // These two cards watch what they need themselves, so updateView of the panel does not pass
  // anything on to them.
  body->addWidget(new LanguageSelectorCard(projectId_, loaded_));
  body->addWidget(new TtsModelSelectorCard(loaded_));
  buildActions(loaded_);
  column->addWidget(loaded_);
  column->addStretch(1);
  // Has to come after the output card is complete, since setEditing touches editRow_, outputText_
  // and editButton_. It puts the card in its reading state.
  setEditing(false);
}

// Adds the row of job buttons. The slots drop the returned task on purpose: a QCoro task starts
// running at the call and goes on after its handle is destroyed. Which buttons are visible is
// decided in updateView, from the project's status.
void SynthesisPanel::buildActions(QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("voice_synthesis_actions"));
  auto* wrap = new core::widgets::WrapLayout(row, 10, 10);
  wrap->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
  synthesize_ = synthesisBusyButton(row, "voice_start_synthesis", vpTr(this, "novel.start_synthesis", "开始合成"), "filled");
  annotate_ = synthesisBusyButton(row, "voice_llm_annotate", vpTr(this, "novel.llm_annotate", "LLM 标注"), "tonal");
  export_ = synthesisBusyButton(row, "voice_export", vpTr(this, "common.export", "导出"), "outlined");
  wrap->addWidget(synthesize_);
  wrap->addWidget(annotate_);
  wrap->addWidget(export_);
  connect(synthesize_, &QPushButton::clicked, this, [this] { (void)startSynthesis(); });
  connect(annotate_, &QPushButton::clicked, this, [this] { (void)processAll(); });
  connect(export_, &QPushButton::clicked, this, [this] { (void)exportProject(); });
  // The cast relies on the constructor having given loaded_ a QVBoxLayout before calling this.
  static_cast<QVBoxLayout*>(parent->layout())->addWidget(row);
}

QLineEdit* SynthesisPanel::outputDirEdit() const { return outputField_->lineEdit(); }

// Switches the output card between text and field. It is also called without a change of mode:
// saveOutputDir calls it after each change of saving_, because the last line here is what disables
// or enables the button.
void SynthesisPanel::setEditing(bool editing) {
  editing_ = editing;
  editRow_->setVisible(editing);
  outputText_->setVisible(!editing);
  auto* edit = editButton_;
  setVpIcon(edit, editing ? QStringLiteral("check") : QStringLiteral("edit"), VpTone::primary, 18);
  core::widgets::setTipAndName(edit, editing ? vpTr(this, "novel.confirm_save_dir", "确认保存目录")
                                             : vpTr(this, "novel.edit_output_dir", "编辑输出目录"));
  edit->setEnabled(!saving_);
}

// Shows the directory of the given project, or a muted "not set" text when there is none.
void SynthesisPanel::updateOutputCard(const std::optional<VoiceProductionProject>& project) {
  const QString dir = project ? project->outputDir : QString();
  // While the user is editing, the field is left alone; the timer of followProgress can bring a
  // new read at that moment and would overwrite the typing. The comparison avoids resetting the
  // text, and with it the cursor, when nothing changed.
  if (!editing_ && outputField_->text() != dir) outputField_->setText(dir);
  // The member has a more general type, but the constructor creates it with vpText, which returns
  // an ElidedText.
  auto* text = static_cast<core::widgets::ElidedText*>(outputText_);
  text->setText(dir.isEmpty() ? vpTr(this, "novel.not_set", "（未设置）") : dir);
  text->setAccessibleName(text->text());
  // The colour is passed as a function of the widget, not as a fixed value. It captures just the
  // flag, by value, so it does not depend on this call's locals.
  text->setColorOf([empty = dir.isEmpty()](const QWidget* w) { return vpColor(w, empty ? VpTone::textMuted : VpTone::textSecondary); });
  openButton_->setVisible(!dir.isEmpty());
}

// Sorts the watched project into four cases: loading, failed, not found and shown. Watching the
// language provider as well makes a change of language run this again, which renews the texts set
// below.
void SynthesisPanel::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  editButton_->setEnabled(!saving_);
  const auto value = watch(selectedProjectProvider);
  // A value that carries an error is shown only while a new read is under way, so the page stays
  // up during the retry.
  const bool showProject = value.hasValue() && value.requireValue().has_value() && !(value.hasError() && !value.isRefreshing());
  // A repeated read that still holds its earlier value does not count as loading. The page
  // therefore does not fall back to the placeholder rows at each turn of the timer.
  const bool loading = !value.hasValue() && !value.hasError();
  // The shimmer rows are built the first time they are needed and then only hidden and shown.
  // Index 0 puts them above the placeholder text.
  if (loading && shimmer_ == nullptr) {
    auto* rows = new QWidget(placeholder_);
    auto* list = new QVBoxLayout(rows);
    for (int i = 0; i < 4; ++i) list->addWidget(new core::widgets::ShimmerListTile(40, 160, 260, rows));
    shimmer_ = new core::widgets::ShimmerLoading(rows, placeholder_);
    static_cast<QVBoxLayout*>(placeholder_->layout())->insertWidget(0, shimmer_);
  }
  if (shimmer_ != nullptr) shimmer_->setVisible(loading);
  if (value.hasError() && !value.hasValue()) {
    placeholderText_->setMaxLines(0);
    placeholderText_->setText(vpTr(this, "novel.error_occurred", "错误: {error}", {{"error", vpFailureText(this, value.error()->exception)}}));
  } else if (!loading && !showProject) {
    placeholderText_->setMaxLines(1);
    placeholderText_->setText(vpTr(this, "novel.project_not_found", "项目不存在"));
  }
  placeholderText_->setVisible(!loading && !showProject);
  placeholder_->setVisible(!showProject);
  loaded_->setVisible(showProject);
  // On this early return project_ keeps the last project shown. The controls whose slots read it
  // are hidden together with loaded_.
  if (!showProject) return;
  project_ = value.requireValue();
  status_->showProject(*project_);
  updateOutputCard(project_);
  const int status = projectStatusValue(project_->status);
  // startSynthesis applies the same limit of 6 when it enables the button again, so the two places
  // have to change together. The busy test keeps the button disabled when a new read arrives while
  // a request is still running.
  synthesize_->setEnabled(status >= 6 && !synthesize_->isBusy());
  // Annotation is offered right after splitting and export after completion, so these two buttons
  // are not visible at the same time.
  annotate_->setVisible(project_->status == ProjectStatus::splitDone);
  export_->setVisible(project_->status == ProjectStatus::completed);
  followProgress(project_->status);
}

// Keeps the page current while the project is splitting, processing or synthesizing. The timer
// fires once and invalidates the project; the new value runs updateView, which calls this again
// and arms the next turn. Because each turn is armed by an update, the chain ends when a read
// brings a status outside those three.
void SynthesisPanel::followProgress(ProjectStatus status) {
  const bool working = status == ProjectStatus::splitting || status == ProjectStatus::processing ||
                       status == ProjectStatus::synthesizing;
  if (!working) {
    progress_.cancel();
    return;
  }
  // updateView can run several times within one interval, for example on a change of language.
  // Keeping the running timer stops those calls from pushing the next read further away.
  if (progress_.isActive()) return;
  // The node agent reports no progress of its own: the project is read again.
  progress_ = core::async::singleShot(kProgressInterval, [this] {
    auto* s = scope();
    if (s == nullptr) return;
    // The chapter list lives in a provider of its own, so invalidating the project would not renew
    // it; it is loaded beside it.
    s->invalidate(selectedProjectProvider);
    (void)s->read(chapterListProvider.notifier()).load(projectId_);
  });
}

namespace {

// One change of the project's synthesis settings through its store, which the project as shown
// seeds; once the node agent answered, the project is read again for the page.
QCoro::Task<core::state::RecordChange<VoiceProjectSettings>> changeProjectSettings(
    core::state::ProviderContainer& s, QString projectId, std::optional<VoiceProductionProject> shown,
    std::function<void(VoiceProjectSettings&)> edit) {
  // The other parameters are taken by value because they are needed across the await, after the
  // caller's locals may be gone. The container is only referenced and must outlive the change.
  auto* scope = &s;
  auto& store = scope->read(voiceProjectSettingsProvider(projectId).notifier());
  // The selected project may be another one than the project being changed. Seeding without
  // comparing the ids would put one project's settings into the other's store.
  if (shown && shown->id == projectId) store.seed(settingsOf(*shown));
  auto task = store.change(std::move(edit));
  auto change = co_await std::move(task);
  // Other refusals are followed by a new read too, so that the page shows what is actually held
  // and not what was asked for.
  if (change.refusal != core::state::RecordRefusal::gone) scope->invalidate(selectedProjectProvider);
  co_return change;
}

// Returns a copy, so the caller can keep it across an await while the provider is read again. A
// provider without a value and a value without a project both give nullopt. It reads without
// watching, so the caller is not updated through it.
std::optional<VoiceProductionProject> shownProject(core::state::ProviderContainer& s) {
  const auto value = s.read(selectedProjectProvider);
  if (!value.hasValue() || !value.requireValue()) return std::nullopt;
  return *value.requireValue();
}

}  // namespace

// Saves the trimmed text of the field as the output directory. The editor stays open with the
// button disabled until the answer is there, and closes only on success. An empty text is sent
// like any other and clears the directory.
QCoro::Task<void> SynthesisPanel::saveOutputDir() {
  if (saving_) co_return;
  // The panel can be destroyed while the coroutine waits. After each await this pointer is tested
  // before a member is touched.
  QPointer<SynthesisPanel> self(this);
  auto* s = scope();
  if (s == nullptr) co_return;
  const QString dir = core::utils::trimmed(outputField_->text());
  saving_ = true;
  // The mode is already editing; the call is made for its side effect of disabling the button now
  // that saving_ is set. The same call after the await enables it again.
  setEditing(true);
  auto task = changeProjectSettings(*s, projectId_, shownProject(*s),
                                    [dir](VoiceProjectSettings& settings) { settings.outputDir = dir; });
  const auto change = co_await std::move(task);
  if (!self) co_return;
  saving_ = false;
  setEditing(true);
  auto* feedback = vpFeedback(self);
  using core::state::RecordRefusal;
  if (change.refusal == RecordRefusal::keptOther) {
    // Said only when what the node agent holds is the folder asked; the field shows what it holds.
    outputField_->setText(change.stored ? change.stored->outputDir : QString());
    if (feedback && change.newest) {
      feedback->warning(vpTr(self, "novel.project_settings_kept_other",
                             "节点代理保存的项目设置与所选的不同，页面显示节点代理保存的设置"));
    }
    co_return;
  }
  // The editor stays open with the typed text, since updateOutputCard does not write to the field
  // during editing, and the user can correct it and try again. A project that is gone gets no
  // message here.
  if (!change.saved()) {
    if (feedback && change.newest && change.refusal != RecordRefusal::gone) {
      feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                      vpTr(self, "novel.update_failed", "更新失败: {error}", {{"error", vpFailureText(self, change.error)}}));
    }
    co_return;
  }
  // A directory typed by hand has not passed through the browse button, so the bookmark is
  // requested here as well. There is nothing to bookmark when the directory was cleared.
  if (!dir.isEmpty()) (void)core::file::MacosBookmarkService::instance().createAndSave(dir);
  setEditing(false);
  if (feedback) feedback->success(vpTr(self, "novel.output_dir_updated", "输出目录已更新"));
}

// Asks the node agent to synthesize the whole project with the model currently chosen. Success
// means that the task was accepted, not that the audio exists; the progress is followed through
// later reads of the project.
QCoro::Task<void> SynthesisPanel::startSynthesis() {
  if (synthesize_->isBusy()) co_return;
  QPointer<SynthesisPanel> self(this);
  auto* s = scope();
  if (s == nullptr) co_return;
  synthesize_->setBusy(true);
  synthesize_->setEnabled(false);
  // Read at the click, so it is whatever TtsModelSelectorCard last stored, either a click of the
  // user or its own replacement for a model missing from the list.
  const QString modelId = s->read(selectedTTSModelIdProvider);
  // The exception is kept instead of handled in the catch block, so success and failure share the
  // one test that the panel still exists and the one place that releases the button.
  std::exception_ptr failure;
  try {
    (void)co_await s->read(voiceProductionGatewayProvider)->synthesizeAll(projectId_, modelId);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  synthesize_->setBusy(false);
  // The status is tested again because project_ may have been replaced by a new read while the
  // request was running.
  synthesize_->setEnabled(project_ && projectStatusValue(project_->status) >= 6);
  auto* feedback = vpFeedback(self);
  if (failure) {
    // Logged before feedback is tested, so the failure leaves a trace even when there is nowhere
    // to show a message.
    core::log::Log::e(QStringLiteral("启动合成失败"), core::log::LogError::of(failure));
    if (feedback) {
      feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                      vpTr(self, "novel.start_synthesis_failed", "启动合成失败: {error}", {{"error", vpFailureText(self, failure)}}));
    }
    co_return;
  }
  // The counters move as the node agent works; the project is read again now and on refresh.
  s->invalidate(selectedProjectProvider);
  if (feedback) feedback->success(vpTr(self, "novel.synthesis_task_created", "合成任务已创建"));
}

// Asks for the annotation settings and then starts the job for the project's chapters.
QCoro::Task<void> SynthesisPanel::processAll() {
  if (annotate_->isBusy()) co_return;
  QPointer<SynthesisPanel> self(this);
  // Busy is set before the dialog and not just around the request, so a second click cannot open a
  // second dialog while the provider list is loading or the first dialog is open.
  annotate_->setBusy(true);
  const auto config = co_await showAnnotateConfigDialog(this);
  if (!self) co_return;
  auto* s = scope();
  // No settings means that the user cancelled or that the dialog could not be offered. In the
  // latter case showAnnotateConfigDialog has already given its message, so the button is just
  // released.
  if (!config || s == nullptr) {
    annotate_->setBusy(false);
    co_return;
  }
  std::exception_ptr failure;
  try {
    (void)co_await s->read(voiceProductionGatewayProvider)
        ->processAllChapters(projectId_, config->providerId, config->maxChapters, config->pipelineMode, config->synthBatchSize);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  annotate_->setBusy(false);
  auto* feedback = vpFeedback(self);
  if (failure) {
    if (feedback) feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                                  vpTr(self, "novel.annotate_failed", "标注失败: {error}", {{"error", vpFailureText(self, failure)}}));
    co_return;
  }
  s->invalidate(selectedProjectProvider);
  if (feedback) {
    feedback->success(config->pipelineMode
                          ? vpTr(self, "novel.annotate_pipeline_created", "LLM 标注任务已创建（流水线模式：标注完一章立即入队合成）")
                          : vpTr(self, "novel.annotate_task_created", "LLM 标注任务已创建"));
  }
}

// Exports the project into a folder the user picks. The picker comes before the busy state, so a
// dismissed picker leaves the button untouched.
QCoro::Task<void> SynthesisPanel::exportProject() {
  if (export_->isBusy()) co_return;
  QPointer<SynthesisPanel> self(this);
  auto* s = scope();
  if (s == nullptr) co_return;
  const auto folder = s->read(vpPickersProvider).pickFolder(this, vpTr(this, "common.export", "导出"));
  // The picker holds up this call until it is closed, and the panel may have been destroyed in the
  // meantime, so it is tested here although nothing was awaited yet.
  if (!folder || !self) co_return;
  export_->setBusy(true);
  export_->setEnabled(false);
  std::optional<QStringList> files;
  std::exception_ptr failure;
  try {
    files = co_await s->read(voiceProductionGatewayProvider)->exportProject(projectId_, *folder);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  export_->setBusy(false);
  // No status test is needed here: updateView shows this button only for a completed project.
  export_->setEnabled(true);
  auto* feedback = vpFeedback(self);
  if (feedback == nullptr) co_return;
  // files stays empty when the export threw, and failure then holds the reason. An export that
  // wrote no files is still a success and reports a count of 0.
  if (!files) {
    feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                    vpTr(self, "novel.export_failed", "导出失败: {error}", {{"error", vpFailureText(self, failure)}}));
    co_return;
  }
  // The action in the message may be pressed after this coroutine has ended and the panel is gone,
  // so it captures just its own copy of the path.
  const QString dir = *folder;
  feedback->success(vpTr(self, "novel.export_success", "导出完成，共 {count} 个文件", {{"count", static_cast<int>(files->size())}}),
                    std::nullopt,
                    core::feedback::FeedbackAction{vpTr(self, "novel.open_dir", "打开目录"),
                                                   [dir] { (void)core::file::FileUtilsService::instance().openDirectory(dir); }});
}

// ---- Output language ------------------------------------------------------------------------

LanguageSelectorCard::LanguageSelectorCard(QString projectId, QWidget* parent)
    : ConsumerWidget(parent), projectId_(std::move(projectId)) {
  setObjectName(QStringLiteral("voice_language_card"));
  new QVBoxLayout(this);
  layout()->setContentsMargins(Insets::none);
  QVBoxLayout* body = nullptr;
  QHBoxLayout* head = nullptr;
  auto* card = synthesisCard(this, QStringLiteral("translate"), vpTr(this, "novel.output_language", "输出语言"), &body, &head, &title_);
  // The header has three indicators, and updateView shows exactly one: the ring until the
  // capabilities are known, then the model's name if speech is available, otherwise the
  // unavailable pill.
  ring_ = new core::widgets::ProgressRing(28, false, card);
  head->addWidget(ring_);
  model_ = vpPill(card, QString(), VpTone::onSurfaceVariant, VpTone::surfaceHighest, 8);
  head->addWidget(model_);
  unavailable_ = vpPill(card, vpTr(this, "novel.tts_unavailable", "TTS 不可用"), VpTone::error, VpTone::errorContainer, 8);
  unavailable_->setObjectName(QStringLiteral("voice_tts_unavailable"));
  head->addWidget(unavailable_);
  hint_ = vpText(card, QString(), core::theme::TextRole::bodySmall, VpTone::textMuted, 0);
  body->addWidget(hint_);
  savedHint_ = vpText(card, QString(), core::theme::TextRole::bodySmall, VpTone::textMuted, 0);
  body->addWidget(savedHint_);
  busy_ = new QProgressBar(card);
  // Equal minimum and maximum make a QProgressBar show endless motion instead of a share, as the
  // length of the wait is not known.
  busy_->setRange(0, 0);
  busy_->setFixedHeight(4);
  busy_->setTextVisible(false);
  body->addWidget(busy_);
  chips_ = new QWidget(card);
  auto* wrap = new core::widgets::WrapLayout(chips_, 8, 8);
  wrap->setContentsMargins(Insets::none);
  chipRows_ = std::make_unique<core::widgets::KeyedRowList<QPushButton>>(wrap);
  body->addWidget(chips_);
  layout()->addWidget(card);
}

// Defined here and not inline because destroying the row list needs its complete type, which
// keyed_rows.h supplies above.
LanguageSelectorCard::~LanguageSelectorCard() = default;

// Combines two sources: the languages come from the speech capabilities, the checked one from the
// project. Without a project the chips are still shown, but disabled and with Auto checked.
void LanguageSelectorCard::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto caps = watch(ttsCapabilitiesProvider);
  const auto project = watch(selectedProjectProvider);
  const QString stored = project.hasValue() && project.requireValue() ? project.requireValue()->defaultTtsConfig.languageCode
                                                                      : QString();
  title_->setText(vpTr(this, "novel.output_language", "输出语言"));
  const bool known = caps.hasValue();
  const bool available = known && caps.requireValue().available;
  ring_->setVisible(!known);
  if (available) setVpPill(model_, caps.requireValue().modelName, VpTone::onSurfaceVariant, VpTone::surfaceHighest);
  model_->setVisible(available);
  setVpPill(unavailable_, vpTr(this, "novel.tts_unavailable", "TTS 不可用"), VpTone::error, VpTone::errorContainer);
  unavailable_->setVisible(known && !available);
  hint_->setText(vpTr(this, "novel.language_hint", "语气由 LLM 自动识别。语言输出可手动指定，或选择 Auto 自动检测。"));
  savedHint_->setText(vpTr(this, "novel.language_saved_hint", "所选语言保存为项目的默认合成语言，开始合成时使用。"));
  busy_->setAccessibleName(vpTr(this, "novel.output_language", "输出语言"));
  busy_->setVisible(!known);
  chips_->setVisible(known);
  // The chips are only hidden up to here, not removed, so they are still there when the
  // capabilities are known again.
  if (!known) return;
  // Auto stands for an empty language code, which is also what stored is when no language is set.
  // A stored "de" checks the chip with the key "lang:de"; an empty one checks Auto, whose key is
  // "lang:".
  QList<TTSLanguageInfo> choices{{QString(), QStringLiteral("Auto")}};
  choices.append(caps.requireValue().languages);
  const bool enabled = !saving_ && project.hasValue() && project.requireValue().has_value();
  QPointer<LanguageSelectorCard> self(this);
  // The three functions give a chip's key, create it, and bring it up to date. What depends on the
  // project belongs in the last one, since an existing chip does not pass through creation again.
  chipRows_->sync(
      choices, [](const TTSLanguageInfo& language) { return QStringLiteral("lang:") + language.languageCode; },
      [this, self](const TTSLanguageInfo& language) {
        auto* chip = core::widgets::themedPushButton(chips_, QStringLiteral("voice_language_chip"),
                                                     language.displayName, {}, "chip");
        chip->setCheckable(true);
        // Language names are the languages' own ("Deutsch", "中文"), whatever the reader's language.
        core::widgets::markAccessibleContent(chip);
        // The code is copied into the slot because the language entry belongs to the local list of
        // this update.
        connect(chip, &QPushButton::clicked, this, [self, code = language.languageCode] {
          if (self) (void)self->choose(code);
        });
        return chip;
      },
      [&](QPushButton& chip, const TTSLanguageInfo& language) {
        // A single "&" in a button's text would be taken as a shortcut mark and vanish, so names
        // are escaped before they are set.
        if (chip.text() != language.displayName) chip.setText(core::widgets::escapeMnemonics(language.displayName));
        // A checkable button flips itself when clicked; this sets it back to what the project
        // holds. setChecked does not emit clicked, so an update cannot start another save through
        // choose.
        chip.setChecked(language.languageCode == stored);
        chip.setEnabled(enabled);
      });
}

// Saves one language as the project's default. A click during a save or without a project is
// ignored.
QCoro::Task<void> LanguageSelectorCard::choose(QString languageCode) {
  if (saving_) co_return;
  QPointer<LanguageSelectorCard> self(this);
  auto* s = scope();
  if (s == nullptr) co_return;
  const auto project = shownProject(*s);
  if (!project) co_return;
  saving_ = true;
  // Disables the chips while the save runs and returns the clicked chip to the stored language.
  // The chip moves to the new language only once the project has been read again with it. The
  // second call, after the await, enables the chips.
  scheduleUpdate();
  auto task = changeProjectSettings(*s, projectId_, project, [languageCode](VoiceProjectSettings& settings) {
    settings.defaultTtsConfig.languageCode = languageCode;
  });
  const auto change = co_await std::move(task);
  if (!self) co_return;
  saving_ = false;
  scheduleUpdate();
  auto* feedback = vpFeedback(self);
  // Success is silent, because the newly checked chip shows it. A project that is gone is passed
  // over as well; what remains is a differing value held by the node agent, or a failure.
  if (!feedback || !change.newest || change.saved() || change.refusal == core::state::RecordRefusal::gone) co_return;
  if (change.refusal == core::state::RecordRefusal::keptOther) {
    feedback->warning(vpTr(self, "novel.project_settings_kept_other",
                           "节点代理保存的项目设置与所选的不同，页面显示节点代理保存的设置"));
    co_return;
  }
  feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                  vpTr(self, "novel.update_failed", "更新失败: {error}", {{"error", vpFailureText(self, change.error)}}));
}

// ---- TTS model ------------------------------------------------------------------------------

// One model of the list: its radio button, its type badge and its description.
class TtsModelOption final : public QWidget {
 public:
  explicit TtsModelOption(QWidget* parent) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(Insets::none);
    line->setSpacing(Spacing::md);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::none);
    auto* title = new QHBoxLayout;
    radio = new QRadioButton(this);
    radio->setObjectName(QStringLiteral("voice_model_option"));
    title->addWidget(radio);
    badge_ = core::widgets::plainLabel(QString(), this);
    // The badge's style sheet contains literal colours, so it has to be written again when the
    // theme changes.
    core::theme::onThemeChange(badge_, [this] { paintBadge(); });
    title->addWidget(badge_);
    title->addStretch(1);
    texts->addLayout(title);
    description_ = vpText(this, QString(), core::theme::TextRole::bodySmall, VpTone::textMuted);
    // The left margin sets the description in under the radio button's label.
    description_->setContentsMargins(26, 0, 0, 0);
    texts->addWidget(description_);
    line->addLayout(texts, 1);
  }

  // Brings an existing row up to date. Radio text, check mark and badge are compared first, so a
  // repeated update with the same model does not restyle anything.
  void showModel(const TTSModelInfo& model, bool checked, const QString& badge, VpTone tone) {
    if (radio->text() != model.shortLabel()) radio->setText(core::widgets::escapeMnemonics(model.shortLabel()));
    // Qt ignores unchecking the checked button of an exclusive group. When the choice moves from
    // the first row to the second, the first call has no effect and checking the second row then
    // clears the first, so the order of the rows does not matter.
    if (radio->isChecked() != checked) radio->setChecked(checked);
    if (badge_->text() != badge) {
      core::widgets::setPlainText(badge_, badge);
      badge_->setAccessibleName(badge);
    }
    if (tone != tone_) {
      tone_ = tone;
      paintBadge();
    }
    description_->setText(model.description);
    description_->setVisible(!model.description.isEmpty());
  }

  // Public because TtsModelSelectorCard adds it to the button group and listens to its clicks.
  QRadioButton* radio = nullptr;

 private:
  // Derives text, fill and border from one colour, using alpha values of 30/255 (about 0.12) and
  // 100/255 (about 0.39) for the last two. HexArgb is needed because the default colour name
  // leaves the alpha out.
  void paintBadge() {
    const QColor c = vpColor(badge_, tone_);
    badge_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                                         " padding: 0 6px; font-size: 10pt; font-weight: 600; }")
                              .arg(c.name(QColor::HexArgb), vpAlpha(c, 30 / 255.0).name(QColor::HexArgb),
                                   vpAlpha(c, 100 / 255.0).name(QColor::HexArgb)));
  }

  QLabel* badge_ = nullptr;
  core::widgets::ElidedText* description_ = nullptr;
  // The tone last asked for; showModel repaints only when it differs.
  VpTone tone_ = VpTone::neutral;
};

TtsModelSelectorCard::TtsModelSelectorCard(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("voice_model_card"));
  new QVBoxLayout(this);
  layout()->setContentsMargins(Insets::none);
  QVBoxLayout* body = nullptr;
  QHBoxLayout* head = nullptr;
  auto* card = synthesisCard(this, QStringLiteral("memory"), vpTr(this, "novel.tts_synthesis_model", "TTS 合成模型"), &body, &head,
                             &title_);
  QPointer<TtsModelSelectorCard> self(this);
  refresh_ = vpIconButton(card, QStringLiteral("voice_model_refresh"), QStringLiteral("refresh"),
                          vpTr(this, "novel.refresh_model_list", "刷新模型列表"), VpTone::onSurfaceVariant, 18);
  // Invalidating the provider is enough: updateView watches it and shows the bar while the list is
  // read again.
  connect(refresh_, &QToolButton::clicked, this, [self] {
    if (auto* s = self ? self->scope() : nullptr) s->invalidate(ttsModelsProvider);
  });
  head->addWidget(refresh_);
  busy_ = new QProgressBar(card);
  busy_->setRange(0, 0);
  busy_->setFixedHeight(4);
  busy_->setTextVisible(false);
  body->addWidget(busy_);
  empty_ = vpText(card, QString(), core::theme::TextRole::bodySmall, VpTone::textMuted, 0);
  empty_->setObjectName(QStringLiteral("voice_model_empty"));
  body->addWidget(empty_);
  // Radio buttons exclude each other on their own only when they share a parent. Each one here
  // sits in its own TtsModelOption, so the group has to do it.
  group_ = new QButtonGroup(card);
  // Hidden, not emptied, while the list is read again: the same rows come back.
  optionsBox_ = new QWidget(card);
  auto* options = new QVBoxLayout(optionsBox_);
  options->setContentsMargins(Insets::none);
  options->setSpacing(body->spacing());
  options_ = std::make_unique<core::widgets::KeyedRowList<TtsModelOption>>(options);
  body->addWidget(optionsBox_);
  layout()->addWidget(card);
}

// Has to be defined in this place: TtsModelOption is declared above and not in the header, and
// destroying the row list needs its complete type.
TtsModelSelectorCard::~TtsModelSelectorCard() = default;

// Shows the model list and keeps the stored choice valid against it. When the stored model is not
// offered, the first in the list takes its place.
void TtsModelSelectorCard::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto models = watch(ttsModelsProvider);
  const QString stored = watch(selectedTTSModelIdProvider);
  title_->setText(vpTr(this, "novel.tts_synthesis_model", "TTS 合成模型"));
  core::widgets::setTipAndName(refresh_, vpTr(this, "novel.refresh_model_list", "刷新模型列表"));
  busy_->setAccessibleName(vpTr(this, "novel.tts_synthesis_model", "TTS 合成模型"));
  empty_->setText(vpTr(this, "novel.no_synthesis_models", "暂无可用合成模型，请确认 TTS 插件已启动"));
  // A repeated read counts as loading here, unlike in the panel, so the rows of the earlier list
  // cannot be clicked while a new one is on its way.
  const bool loading = !models.hasValue() || models.isRefreshing() || models.isReloading();
  busy_->setVisible(loading);
  // requireValue is reached only when loading is false, which implies that there is a value.
  empty_->setVisible(!loading && models.requireValue().isEmpty());
  optionsBox_->setVisible(!loading);
  if (loading) return;
  const auto& list = models.requireValue();
  // With the models "a" and "b", a stored "b" stays "b", while a stored "c" gives "a". An empty
  // list gives an empty id.
  QString effective = list.isEmpty() ? QString() : list.first().modelId;
  for (const auto& m : list) {
    if (m.modelId == stored) effective = stored;
  }
  QPointer<TtsModelSelectorCard> self(this);
  // With an empty list the stored choice is left alone, so it is still valid if its model comes
  // back later.
  if (!list.isEmpty() && effective != stored) {
    // The write waits for the event loop because this method is itself watching that provider and
    // would otherwise change it in the middle of its own update. The update that follows finds
    // effective equal to stored and schedules nothing more.
    QTimer::singleShot(0, this, [self, effective] {
      if (auto* s = self ? self->scope() : nullptr) s->read(selectedTTSModelIdProvider.notifier()).setState(effective);
    });
  }
  options_->sync(
      list, [](const TTSModelInfo& m) { return m.modelId; },
      [this, self](const TTSModelInfo& m) {
        auto* option = new TtsModelOption(this);
        group_->addButton(option->radio);
        // clicked comes from the user and not from setChecked, so the check marks set by showModel
        // are not written back as a choice.
        connect(option->radio, &QRadioButton::clicked, this, [self, id = m.modelId] {
          if (auto* s = self ? self->scope() : nullptr) s->read(selectedTTSModelIdProvider.notifier()).setState(id);
        });
        return option;
      },
      [&](TtsModelOption& option, const TTSModelInfo& m) {
        // The starting values cover an unspecified type and a value outside the enumeration. There
        // is no default label, which lets the compiler warn when a new type is added.
        VpTone tone = VpTone::neutral;
        QString badge = vpTr(this, "common.unknown", "未知");
        switch (m.modelType) {
          case TTSModelType::customVoice:
            tone = VpTone::info;
            badge = vpTr(this, "novel.model_type_badge.customVoice", "多音色");
            break;
          case TTSModelType::voiceDesign:
            tone = VpTone::secondary;
            badge = vpTr(this, "novel.model_type_badge.voiceDesign", "音色设计");
            break;
          case TTSModelType::voiceClone:
            tone = VpTone::tertiary;
            badge = vpTr(this, "novel.model_type_badge.voiceClone", "声音克隆");
            break;
          case TTSModelType::unspecified:
            break;
        }
        option.showModel(m, m.modelId == effective, badge, tone);
      });
}

// ---- Annotation settings --------------------------------------------------------------------

namespace {
// Made by a separate function so that the content exists before the dialog's base class is
// constructed, which needs it in its options.
QWidget* annotateContent(QWidget* parent) {
  auto* content = new QWidget(parent);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  return content;
}
// Text that is not a whole number, is empty or does not fit an int gives the fallback: " 12 "
// gives 12, while "abc" and "99999999999" give the fallback.
int annotateNumber(const QString& text, int fallback) {
  bool ok = false;
  const int n = core::utils::trimmed(text).toInt(&ok);
  return ok ? n : fallback;
}
}  // namespace

// Delegates so that the new content widget gets a name: the second constructor passes it to the
// base class and then fills it in its own body.
AnnotateConfigDialog::AnnotateConfigDialog(QWidget* parent, const QList<agent::ProviderDetail>& list)
    : AnnotateConfigDialog(parent, list, annotateContent(parent)) {}

// The options are built by a lambda that runs before the base class exists, so it works with the
// parameters alone and must not touch a member of the dialog.
AnnotateConfigDialog::AnnotateConfigDialog(QWidget* parent, const QList<agent::ProviderDetail>& list, QWidget* content)
    : ResponsiveDialog(parent, [&] {
        Options o;
        o.title = core::widgets::dialogTitleRow(QStringLiteral("auto_fix_high"),
                                                vpTr(parent, "novel.llm_annotate_config", "LLM 标注配置"));
        o.content = content;
        // The two buttons are created without a parent and reach the dialog through the actions.
        // They are local to the lambda, which is why the constructor looks them up by object name
        // further down.
        auto* cancel = core::widgets::themedPushButton(nullptr, QStringLiteral("voice_annotate_cancel"),
                                                       vpTr(parent, "common.cancel", "取消"), {}, "text");
        core::widgets::setDialogActionRole(cancel, core::widgets::DialogActionRole::cancel);
        auto* go = core::widgets::themedPushButton(nullptr, QStringLiteral("voice_annotate_start"),
                                                   vpTr(parent, "novel.start_annotate", "开始标注"), {}, "filled");
        o.actions = {cancel, go};
        o.semanticLabel = vpTr(parent, "novel.llm_annotate_config", "LLM 标注配置");
        o.scrollable = true;
        return o;
      }()) {
  setObjectName(QStringLiteral("voice_annotate_dialog"));
  auto* column = static_cast<QVBoxLayout*>(content->layout());
  column->addWidget(vpText(content, vpTr(parent, "novel.select_llm_provider", "选择 LLM Provider"),
                           core::theme::TextRole::labelLarge, VpTone::textSecondary));
  auto* group = new QButtonGroup(content);
  for (const auto& p : list) {
    auto* radio = new QRadioButton(core::widgets::escapeMnemonics(p.name), content);
    radio->setObjectName(QStringLiteral("voice_annotate_provider"));
    radio->setAccessibleDescription(p.modelName);
    group->addButton(radio);
    providers.append(radio);
    column->addWidget(radio);
    if (!p.modelName.isEmpty()) {
      auto* model = vpText(content, p.modelName, core::theme::TextRole::bodySmall, VpTone::textMuted);
      model->setContentsMargins(26, 0, 0, 0);
      column->addWidget(model);
    }
    const QString id = p.providerId;
    // No provider is chosen in advance, so the first click is what enables the start button. start
    // is assigned further down, which is early enough, as no click can arrive during construction.
    // The id is copied because the list belongs to the caller.
    connect(radio, &QRadioButton::clicked, this, [this, id] {
      providerId_ = id;
      start->setEnabled(true);
    });
  }
  auto* line = core::widgets::hairline(content, QStringLiteral("vp_divider"));
  column->addWidget(line);
  pipeline = new QCheckBox(vpTr(parent, "novel.pipeline_mode", "流水线模式"), content);
  pipeline->setObjectName(QStringLiteral("voice_annotate_pipeline"));
  pipeline->setChecked(true);
  column->addWidget(pipeline);
  column->addWidget(vpText(content, vpTr(parent, "novel.pipeline_mode_desc", "标注完一章立即入队合成，无需等待全部标注完成"),
                           core::theme::TextRole::bodySmall, VpTone::textMuted, 2));
  auto* numbers = new QHBoxLayout;
  maxChapters = new core::widgets::AppTextField(content);
  maxChapters->setKey(QStringLiteral("voice_annotate_max_chapters"));
  maxChapters->setLabel(vpTr(parent, "novel.max_annotate_chapters", "最大标注章节数"));
  maxChapters->setPlaceholder(vpTr(parent, "novel.zero_means_all", "0=全部"));
  // The starting values here and in the batch field equal the fallbacks in config(), so clearing a
  // field means the same as leaving it unchanged.
  maxChapters->setText(QStringLiteral("0"));
  batchSize = new core::widgets::AppTextField(content);
  batchSize->setKey(QStringLiteral("voice_annotate_batch_size"));
  batchSize->setLabel(vpTr(parent, "novel.tts_batch_size", "TTS 批次大小"));
  batchSize->setPlaceholder(vpTr(parent, "novel.default_10", "默认 10"));
  batchSize->setText(QStringLiteral("10"));
  numbers->addWidget(maxChapters, 1);
  numbers->addWidget(batchSize, 1);
  column->addLayout(numbers);
  start = findChild<QPushButton*>(QStringLiteral("voice_annotate_start"));
  start->setEnabled(false);
  connect(findChild<QPushButton*>(QStringLiteral("voice_annotate_cancel")), &QPushButton::clicked, this, [this] { reject(); });
  // Closes with kConfirmed, the code that showAnnotateConfigDialog tests before it takes the
  // settings. The provider test backs up the disabled state of the button.
  connect(start, &QPushButton::clicked, this, [this] {
    if (providerId_) done(core::widgets::AppDialog::kConfirmed);
  });
}

// Reads the controls as they are now, so it must be called while the dialog exists. The values are
// filled in by position and depend on the field order of AnnotateConfig. An emptied chapter field
// and a batch field of "25" give 0 and 25.
AnnotateConfig AnnotateConfigDialog::config() const {
  return {providerId_.value_or(QString()), annotateNumber(maxChapters->text(), 0), pipeline->isChecked(),
          annotateNumber(batchSize->text(), 10)};
}

// Loads the providers, shows the dialog and returns the confirmed settings. nullopt covers a
// missing scope, an owner destroyed while waiting, a failed or empty provider list, and a dialog
// closed without confirming; the failed and the empty list are reported here, so the caller need
// not do it.
QCoro::Task<std::optional<AnnotateConfig>> showAnnotateConfigDialog(QWidget* context) {
  QPointer<QWidget> owner(context);
  auto* s = vpScope(context);
  if (s == nullptr) co_return std::nullopt;
  QList<agent::ProviderDetail> providers;
  std::exception_ptr failure;
  try {
    providers = co_await s->read(agent::llmProviderListProvider.future());
  } catch (...) {
    failure = std::current_exception();
  }
  if (!owner) co_return std::nullopt;
  auto* feedback = vpFeedback(owner);
  if (failure) {
    if (feedback) {
      feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                      vpTr(owner, "novel.load_provider_failed", "加载 Provider 失败: {error}", {{"error", vpFailureText(owner, failure)}}));
    }
    co_return std::nullopt;
  }
  if (providers.isEmpty()) {
    if (feedback) feedback->warning(vpTr(owner, "novel.no_llm_provider", "暂无可用 LLM Provider，请先在设置中配置"));
    co_return std::nullopt;
  }
  // The dialog deletes itself on closing and can also go with its owner, so it is held by a
  // pointer that notices both.
  QPointer<AnnotateConfigDialog> dialog = new AnnotateConfigDialog(owner, providers);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, owner);
  // The settings are taken as the dialog finishes: it is gone by the time this resumes.
  auto chosen = std::make_shared<std::optional<AnnotateConfig>>();
  // With the dialog as context object the slot cannot run after its destruction, so the plain
  // pointer d is valid whenever it is used. The result is shared, so it remains when the dialog is
  // gone.
  QObject::connect(dialog, &QDialog::finished, dialog, [chosen, d = dialog.data()](int code) {
    if (code == core::widgets::AppDialog::kConfirmed) *chosen = d->config();
  });
  // open() returns at once, and the coroutine waits for the end of the dialog without a nested
  // event loop, as exec() would start.
  dialog->open();
  (void)co_await core::widgets::dialogFinished(dialog);
  co_return *chosen;
}

}  // namespace features::voice_production
