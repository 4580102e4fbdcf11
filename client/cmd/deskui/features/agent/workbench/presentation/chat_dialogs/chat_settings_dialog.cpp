/*
 * Edits a chat project's settings in a dialog and saves them through the toolbar services. The
 * controls write each change into values_ at once, and save() turns that into one update after
 * checking ranges and the chosen approval reviewer. The reviewer check is asynchronous and shares
 * values_, checking_ and reviewerStatus_ with the rest of the dialog, so it tests after waiting
 * that the dialog and the selection are still the same. A successful save updates the project list
 * and closes the dialog; a failed one leaves it open with the edits.
 */
#include "features/agent/workbench/presentation/chat_dialogs/chat_settings_dialog.h"

#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/settings_page_parts.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/agent/domain/session/chat_environment.h"
#include "features/agent/domain/session/project_providers.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSlider>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {
namespace {

// The key is plain ASCII, but the fallback is read as UTF-8 because many fallbacks here are
// Chinese and would be garbled as Latin-1.
QString t(const QWidget* context, const char* key, const char* fallback) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

QLabel* muted(const QString& text, QWidget* parent) {
  auto* label = core::widgets::plainLabel(text, parent);
  core::theme::setTextRole(label, core::theme::TextRole::bodySmall);
  label->setWordWrap(true);
  // The colour comes from the parent's theme scheme, so a label made without a parent keeps the
  // default text colour.
  if (parent) {
    label->setStyleSheet(QStringLiteral("color: %1;").arg(
        core::theme::toQColor(core::theme::ThemeContextX::scheme(parent).onSurfaceVariant).name()));
  }
  return label;
}

// The title takes all the stretch, which pushes the trailing widget to the right edge. An empty
// description adds no line.
QWidget* settingHeader(QWidget* parent, const QString& label, const QString& description, QWidget* trailing) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xxs);
  auto* row = new QHBoxLayout;
  auto* title = core::widgets::plainLabel(label, box);
  core::theme::setTextRole(title, core::theme::TextRole::titleSmall);
  row->addWidget(title, 1);
  if (trailing) row->addWidget(trailing);
  column->addLayout(row);
  if (!description.isEmpty()) column->addWidget(muted(description, box));
  return box;
}

// A slider of divisions steps from 0 to max; the held value and its label stay as stored until
// the slider moves.
QWidget* sliderSetting(QWidget* parent, const QString& label, const QString& description, double max, int divisions,
                       double* held, const QString& objectName) {
  auto* box = new QWidget(parent);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xxs);
  // The label is made from the stored number and not from the slider position, so 0.33 reads 0.3
  // although the slider rests on the step for 0.35.
  auto* value = new QLabel(QString::number(*held, 'f', 1), box);
  value->setMaximumWidth(56);
  value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont bold = value->font();
  bold.setBold(true);
  value->setFont(bold);
  column->addWidget(settingHeader(box, label, description, value));
  auto* slider = new QSlider(Qt::Horizontal, box);
  slider->setObjectName(objectName);
  slider->setAccessibleName(label);
  slider->setRange(0, divisions);
  // QSlider holds whole steps, so the value is scaled and rounded: 0.33 with max 1.0 and 20
  // divisions is 6.6 and lands on step 7. Clamping first keeps a stored value outside 0 to max on
  // the scale.
  slider->setValue(static_cast<int>(std::lround(std::clamp(*held, 0.0, max) / max * divisions)));
  // Connected after setValue, so placing the slider does not overwrite a stored 0.33 with 0.35.
  // Moving to step 8 then writes 1.0 * 8 / 20 = 0.4. The lambda writes through held, which must
  // stay valid as long as the slider can move; the callers pass fields of the dialog's values_.
  QObject::connect(slider, &QSlider::valueChanged, box, [held, value, max, divisions](int step) {
    *held = max * step / divisions;
    value->setText(QString::number(*held, 'f', 1));
  });
  column->addWidget(slider);
  return box;
}

// A choice list beside its label and description, 12 px after them, or below them when the width it
// is given is compact: the label stays readable in a narrow dialog.
class ChoiceSetting final : public QWidget {
 public:
  ChoiceSetting(QWidget* parent, const QString& label, const QString& description, QComboBox* list)
      : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    // The name is derived from the list's, so the list must be named before it is passed in, as
    // choiceList does: llm_settings_max_tokens gives llm_settings_max_tokens_setting.
    setObjectName(list->objectName() + QStringLiteral("_setting"));
    layout_->setContentsMargins(Insets::none);
    auto* texts = new QWidget(this);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::xxs);
    auto* title = core::widgets::plainLabel(label, texts);
    core::theme::setTextRole(title, core::theme::TextRole::titleSmall);
    column->addWidget(title);
    if (!description.isEmpty()) column->addWidget(muted(description, texts));
    // The list was created under another parent; from here on this widget owns it.
    list->setParent(this);
    layout_->addWidget(texts, 1);
    layout_->addWidget(list, 0, Qt::AlignVCenter);
    // Side by side until the first resize event tells the real width.
    arrange(false);
  }
  // Read back from the layout's direction, so there is no separate flag that could disagree with
  // what is shown.
  [[nodiscard]] bool compact() const { return layout_->direction() == QBoxLayout::TopToBottom; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // Decided from this widget's own width and not the window's, so the row folds when its column
    // is narrow even in a wide window.
    arrange(core::layout::AppBoxConstraintsX::isCompact(event->size().width()));
  }

 private:
  void arrange(bool compact) {
    layout_->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    layout_->setSpacing(compact ? Spacing::xs : 12);
  }
  QBoxLayout* layout_;
};

// Whole numbers as choices; a held value that is none of them is one more item, "自定义 (n)", shown
// as chosen, so that the list shows what is stored and saving keeps it.
void fillNumberChoices(QComboBox* list, const QList<int>& choices, int held, const QString& customText) {
  // Clearing first makes item positions equal positions in choices, which the indexOf below
  // depends on, and lets the list be filled again without duplicates.
  list->clear();
  for (int n : choices) list->addItem(tokenChoiceLabel(n), n);
  if (choices.contains(held)) {
    list->setCurrentIndex(choices.indexOf(held));
    return;
  }
  // With choices 1024 and 2048 and a held 3000, a third item is added that carries 3000 as its
  // data and is selected. The text is copied first because QString::replace changes the string it
  // is called on.
  list->addItem(QString(customText).replace(QStringLiteral("{value}"), QString::number(held)), held);
  list->setCurrentIndex(list->count() - 1);
}

QComboBox* choiceList(QWidget* parent, const QString& accessibleName, const QString& objectName) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(objectName);
  core::widgets::setComboBoxTitle(combo, accessibleName);
  combo->setMinimumWidth(140);
  return combo;
}

QCheckBox* switchRow(QWidget* parent, QVBoxLayout* column, const QString& title, const QString& subtitle,
                     const QString& objectName, bool on) {
  // An ampersand in a checkbox text would be taken as a shortcut marker, so the visible title is
  // escaped while the accessible name gets the plain one.
  auto* box = new QCheckBox(core::widgets::escapeMnemonics(title), parent);
  box->setObjectName(objectName);
  box->setAccessibleName(title);
  // The subtitle is a separate label, so it is also given as the description for a screen reader
  // to read with the switch.
  box->setAccessibleDescription(subtitle);
  box->setChecked(on);
  column->addWidget(box);
  auto* sub = muted(subtitle, parent);
  sub->setContentsMargins(26, 0, 0, 4);
  column->addWidget(sub);
  return box;
}

}  // namespace

// Carries widgets made before the dialog exists: the base class wants its options, content and
// buttons included, in its constructor, and the second constructor needs the same widgets again to
// fill and connect them.
struct ChatSettingsDialog::Form {
  QWidget* content = nullptr;
  QVBoxLayout* column = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* save = nullptr;
  Options options;
};

// Builds the form first and then delegates. The lambda runs before the base class is constructed,
// so it must not use this; it takes translations from parent and creates the widgets without one.
// The raw Form it returns is taken over by the other constructor.
ChatSettingsDialog::ChatSettingsDialog(QWidget* parent, ChatProject project)
    : ChatSettingsDialog(parent, std::move(project), [parent] {
        auto* form = new Form;
        form->content = new QWidget;
        form->content->setMinimumWidth(300);
        form->column = new QVBoxLayout(form->content);
        form->column->setContentsMargins(Insets::none);
        form->column->setSpacing(Spacing::lg);
        form->cancel = core::widgets::settings_parts::button(nullptr, "text");
        form->cancel->setObjectName(QStringLiteral("llm_chat_settings_cancel"));
        form->cancel->setText(t(parent, "common.cancel", "取消"));
        form->save = core::widgets::settings_parts::button(nullptr, "filled");
        form->save->setObjectName(QStringLiteral("llm_chat_settings_save"));
        form->save->setText(t(parent, "common.save", "保存"));
        auto* title = new QLabel(t(parent, "llm.settings", "对话设置"));
        core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
        form->options = Options{.icon = QStringLiteral("tune"),
                                .title = title,
                                .content = form->content,
                                .actions = {form->cancel, form->save},
                                .semanticLabel = title->text(),
                                .scrollable = true,
                                .barrierDismissible = true};
        return form;
      }()) {}

ChatSettingsDialog::ChatSettingsDialog(QWidget* parent, ChatProject project, Form* form)
    : ResponsiveDialog(parent, form->options),
      project_(std::move(project)),
      values_(initialChatSettings(project_)),
      save_(form->save),
      cancel_(form->cancel) {
  // Frees the Form struct when the constructor ends. The widgets it points to are not owned by it
  // and live on in the dialog.
  std::unique_ptr<Form> owned(form);
  setObjectName(QStringLiteral("llm_chat_settings_dialog"));
  setAccessibleName(form->options.semanticLabel);
  QWidget* content = form->content;
  QVBoxLayout* column = form->column;
  auto* scope = core::state::findScope(parent);
  // Without a provider scope the connection state cannot be read, and the coding switch stays
  // hidden.
  codingAvailable_ = scope && codingSettingAvailable(project_, scope->read(chatNodeAgentConnectedProvider));

  auto* promptTitle = new QLabel(t(this, "llm.settings.system_prompt", "系统提示词"), content);
  core::theme::setTextRole(promptTitle, core::theme::TextRole::titleSmall);
  column->addWidget(promptTitle);
  prompt_ = new QPlainTextEdit(values_.systemPrompt, content);
  prompt_->setObjectName(QStringLiteral("llm_system_prompt_field"));
  prompt_->setAccessibleName(promptTitle->text());
  prompt_->setPlaceholderText(t(this, "llm.settings.system_prompt_hint", "设置 AI 的角色和行为..."));
  // Room for at least three and at most six lines of text, plus 16 px; a longer prompt scrolls
  // inside the field.
  prompt_->setMinimumHeight(prompt_->fontMetrics().lineSpacing() * 3 + 16);
  prompt_->setMaximumHeight(prompt_->fontMetrics().lineSpacing() * 6 + 16);
  connect(prompt_, &QPlainTextEdit::textChanged, this, [this] { values_.systemPrompt = prompt_->toPlainText(); });
  column->addWidget(prompt_);

  // 20 divisions over 1.0 make steps of 0.05. The frequency penalty below uses 40 over 2.0 for the
  // same step size.
  column->addWidget(sliderSetting(content, QStringLiteral("Temperature"),
                                  t(this, "llm.settings.temperature_desc", "控制回复的创造性（0=确定性，1=高随机性）"), 1.0,
                                  20, &values_.temperature, QStringLiteral("llm_settings_temperature")));
  tokens_ = choiceList(content, QStringLiteral("Max Tokens"), QStringLiteral("llm_settings_max_tokens"));
  fillTokenChoices();
  // QComboBox emits activated for a user's pick and not for setCurrentIndex, so filling a list in
  // code never writes back into values_. The other lists here depend on this too.
  connect(tokens_, &QComboBox::activated, this, [this](int index) {
    const QVariant picked = tokens_->itemData(index);
    if (picked.isValid()) values_.maxTokens = picked.toInt();
  });
  column->addWidget(new ChoiceSetting(content, QStringLiteral("Max Tokens"), t(this, "llm.settings.max_tokens_desc", "最大回复长度"), tokens_));
  column->addWidget(sliderSetting(content, QStringLiteral("Top P"), t(this, "llm.settings.top_p_desc", "核采样概率阈值"), 1.0, 20,
                                  &values_.topP, QStringLiteral("llm_settings_top_p")));
  column->addWidget(sliderSetting(content, QStringLiteral("Frequency Penalty"),
                                  t(this, "llm.settings.frequency_penalty_desc", "重复惩罚（0=无惩罚，2=强惩罚）"), 2.0, 40,
                                  &values_.frequencyPenalty, QStringLiteral("llm_settings_frequency_penalty")));
  const QString ttlLabel = t(this, "llm.settings.candidate_memory_ttl", "候选记忆保留期");
  ttl_ = choiceList(content, ttlLabel, QStringLiteral("llm_settings_candidate_memory_ttl"));
  // A stored number of days that is not among the choices gets its own item, so opening and saving
  // the dialog does not change it.
  fillNumberChoices(ttl_, kChatSettingsTtlChoices, values_.candidateMemoryTtlDays,
                    t(this, "llm.settings.custom_token_value", "自定义 ({value})"));
  connect(ttl_, &QComboBox::activated, this, [this](int index) { values_.candidateMemoryTtlDays = ttl_->itemData(index).toInt(); });
  column->addWidget(new ChoiceSetting(content, ttlLabel,
                                      t(this, "llm.settings.candidate_memory_ttl_desc", "未经确认的候选记忆将在到期后停止参与上下文（天）"),
                                      ttl_));

  auto* divider = new QFrame(content);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);

  auto* notice = new QLabel(t(this, "llm.settings.agent_mode_notice",
                              "Agent 模式可以自主规划并使用工具；敏感操作仍由本机权限策略与审批决定。"),
                            content);
  notice->setObjectName(QStringLiteral("llm_agent_mode_notice"));
  notice->setWordWrap(true);
  notice->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  notice->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px;")
                            .arg(core::theme::toQColor(scheme.tertiaryContainer).name(),
                                 core::theme::toQColor(scheme.onTertiaryContainer).name()));
  column->addWidget(notice);
  agent_ = switchRow(content, column, t(this, "llm.agent_mode", "Agent 模式"),
                     t(this, "llm.settings.agent_mode_desc", "自主规划 + 工具调用 + 多步推理"),
                     QStringLiteral("llm_agent_mode_switch"), values_.agentMode == AgentMode::agent);
  // Switching to chat hides the agent rows but leaves their values in values_, so switching back
  // shows them as they were.
  connect(agent_, &QCheckBox::toggled, this, [this](bool on) {
    values_.agentMode = on ? AgentMode::agent : AgentMode::chat;
    refreshAgentRows();
  });

  // The reviewer block.
  auto* reviewerTitle = new QLabel(t(this, "llm.settings.approval_reviewer", "Isolated approval reviewer"), content);
  core::theme::setTextRole(reviewerTitle, core::theme::TextRole::titleSmall);
  column->addWidget(reviewerTitle);
  column->addWidget(muted(t(this, "llm.settings.approval_reviewer_desc",
                            "Optional local Ollama classification. It sees only host-generated enums and counts, cannot "
                            "call tools, and cannot grant permission."),
                          content));
  reviewer_ = choiceList(content, reviewerTitle->text(), QStringLiteral("approval_reviewer_provider"));
  // The list is filled once from the current state and again whenever the providers change.
  // Without a scope it is filled as if still loading, which leaves Disabled and any stored
  // reviewer.
  if (scope) {
    fillReviewers(scope->read(llmProviderListProvider));
    reviewerProviders_ = scope->listen(llmProviderListProvider,
                                       [this](const core::state::AsyncValue<QList<ProviderDetail>>& next) { fillReviewers(next); });
  } else {
    fillReviewers(core::state::AsyncValue<QList<ProviderDetail>>::loading());
  }
  // It has to be activated and not currentIndexChanged: fillReviewers clears and reselects on
  // every provider update, and each of those would otherwise count as a new choice and start
  // another check.
  connect(reviewer_, &QComboBox::activated, this, [this](int index) { chooseReviewer(reviewer_->itemData(index).toString()); });
  column->addWidget(reviewer_);
  auto* statusRow = new QHBoxLayout;
  reviewerRing_ = new core::widgets::ProgressRing(14, false, content);
  reviewerStatusLabel_ = new QLabel(content);
  reviewerStatusLabel_->setWordWrap(true);
  statusRow->addWidget(reviewerRing_);
  statusRow->addWidget(reviewerStatusLabel_, 1);
  column->addLayout(statusRow);

  // Agent rows.
  agentRows_ = new QWidget(content);
  auto* agentColumn = new QVBoxLayout(agentRows_);
  agentColumn->setContentsMargins(Insets::none);
  agentColumn->setSpacing(Spacing::md);
  // A container of its own inside agentRows_, so the coding switch and its subtitle can be hidden
  // together while the other agent rows stay.
  coding_ = new QWidget(agentRows_);
  auto* codingColumn = new QVBoxLayout(coding_);
  codingColumn->setContentsMargins(Insets::none);
  auto* codingSwitch = switchRow(coding_, codingColumn, core::i18n::tr(this, QStringLiteral("llm.settings.coding_enabled")),
                                 core::i18n::tr(this, QStringLiteral("llm.settings.coding_desc")),
                                 QStringLiteral("llm_coding_enabled"), values_.codingEnabled);
  connect(codingSwitch, &QCheckBox::toggled, this, [this](bool on) { values_.codingEnabled = on; });
  agentColumn->addWidget(coding_);
  auto* planning = new QLabel(agentRows_);
  planning->setObjectName(QStringLiteral("llm_planning_model_info"));
  planning->setWordWrap(true);
  // Plain text keeps markup in a translation from being interpreted and shows the line break as it
  // is.
  planning->setTextFormat(Qt::PlainText);
  planning->setText(t(this, "llm.settings.planning_model", "规划模型") + QLatin1Char('\n') +
                    t(this, "llm.settings.planning_model_desc", "V1 固定复用当前项目模型，确保处理范围、报价和计费一致"));
  // Read as shown, the reason included.
  planning->setAccessibleName(planning->text());
  planning->setAccessibleDescription(t(this, "llm.settings.planning_model_semantics_hint", "V1 固定使用当前项目模型"));
  planning->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  planning->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                              .arg(core::theme::toQColor(scheme.surfaceContainerHigh).name()));
  agentColumn->addWidget(planning);
  const QString stepsLabel = t(this, "llm.settings.max_steps", "最大执行步数");
  steps_ = choiceList(agentRows_, stepsLabel, QStringLiteral("llm_settings_max_steps"));
  for (int n : kChatSettingsStepChoices) steps_->addItem(QString::number(n), n);
  steps_->setCurrentIndex(kChatSettingsStepChoices.contains(values_.agentMaxSteps)
                              ? kChatSettingsStepChoices.indexOf(values_.agentMaxSteps)
                              : steps_->count() - 1);
  connect(steps_, &QComboBox::activated, this, [this](int index) { values_.agentMaxSteps = steps_->itemData(index).toInt(); });
  agentColumn->addWidget(new ChoiceSetting(agentRows_, stepsLabel, t(this, "llm.settings.max_steps_desc", "防止无限循环"), steps_));
  auto* approval = switchRow(agentRows_, agentColumn, t(this, "llm.settings.step_approval", "逐步确认"),
                             t(this, "llm.settings.step_approval_desc", "每步执行前要求用户确认"),
                             QStringLiteral("llm_settings_step_approval"), values_.requireStepApproval);
  connect(approval, &QCheckBox::toggled, this, [this](bool on) { values_.requireStepApproval = on; });
  const QString styleLabel = t(this, "llm.settings.summary_style", "汇总风格:");
  agentColumn->addWidget(new QLabel(styleLabel, agentRows_));
  auto* style = choiceList(agentRows_, styleLabel, QStringLiteral("llm_settings_summary_style"));
  const std::pair<const char*, std::pair<const char*, const char*>> styles[] = {
      {"", {"llm.settings.summary_default", "默认"}},
      {"concise", {"llm.settings.summary_concise", "简洁要点"}},
      {"detailed", {"llm.settings.summary_detailed", "详尽全面"}},
      {"structured", {"llm.settings.summary_structured", "结构化分节"}}};
  for (const auto& [value, text] : styles) style->addItem(t(this, text.first, text.second), QString::fromLatin1(value));
  // findData gives -1 for a stored style that is not listed, and max turns that into 0, the
  // default entry.
  style->setCurrentIndex(std::max(0, style->findData(values_.summaryStyle)));
  connect(style, &QComboBox::activated, this, [this, style](int index) { values_.summaryStyle = style->itemData(index).toString(); });
  agentColumn->addWidget(style);
  column->addWidget(agentRows_);
  column->addStretch(1);

  // A child of the save button, so it is drawn over it. It stays hidden until save() centres and
  // shows it.
  saveRing_ = new core::widgets::ProgressRing(18, true, save_);
  saveRing_->hide();
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
  // The returned task is dropped: a QCoro task starts at once and goes on without its handle. That
  // is why save() handles its own failures and guards itself with a QPointer.
  connect(save_, &QPushButton::clicked, this, [this] { save(); });
  // The rows and the status line were built without regard to the current values; these two calls
  // bring them in line before the dialog is shown.
  refreshAgentRows();
  refreshReviewerStatus();
  if (!values_.approvalReviewerProviderId.isEmpty()) {
    // A stored reviewer is checked again on opening, but from the event loop, after the
    // constructor has returned. The QPointer covers a dialog deleted before the queued call runs.
    // Passing false keeps a failed check in the status line without a warning the user did not
    // cause.
    QMetaObject::invokeMethod(this, [self = QPointer(this)] {
      if (self) self->validateApprovalReviewerSelection(false);
    }, Qt::QueuedConnection);
  }
}

void ChatSettingsDialog::fillTokenChoices() {
  fillNumberChoices(tokens_, kChatSettingsTokenChoices, values_.maxTokens,
                    t(this, "llm.settings.custom_token_value", "自定义 ({value})"));
}

// The coding row needs both conditions: a child set visible still does not show while its parent
// agentRows_ is hidden.
void ChatSettingsDialog::refreshAgentRows() {
  agentRows_->setVisible(values_.agentMode == AgentMode::agent);
  coding_->setVisible(codingAvailable_);
}

// Shows one of three states: a running check, nothing when no reviewer is chosen, or the last
// result. Call it after every change to checking_, reviewerStatus_ or the selected id, as nothing
// else updates this row. The label's object name changes with the state, so code that finds it by
// name must expect either one.
void ChatSettingsDialog::refreshReviewerStatus() {
  reviewerRing_->setVisible(checking_);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  if (checking_) {
    reviewerStatusLabel_->setObjectName(QStringLiteral("approval-reviewer-checking"));
    reviewerStatusLabel_->setText(t(this, "llm.settings.approval_reviewer_checking", "Checking strict response compatibility…"));
    // Removes the colour left by an earlier result, so the checking text is not shown in the error
    // colour.
    reviewerStatusLabel_->setStyleSheet({});
    reviewerStatusLabel_->show();
    return;
  }
  if (values_.approvalReviewerProviderId.isEmpty()) {
    reviewerStatusLabel_->hide();
    return;
  }
  reviewerStatusLabel_->setObjectName(QStringLiteral("approval-reviewer-compatibility"));
  const bool ok = reviewerStatus_ == ReviewerCompatibility::compatible;
  // A status that is neither compatible nor incompatibleOutput, unspecified included, gets the
  // unavailable text and the error colour.
  core::widgets::setPlainText(reviewerStatusLabel_, 
      ok ? t(this, "llm.settings.approval_reviewer_compatible", "Compatible with strict reviewer responses")
      : reviewerStatus_ == ReviewerCompatibility::incompatibleOutput
          ? t(this, "llm.settings.approval_reviewer_incompatible",
              "This model cannot produce the strict reviewer response and will not be saved.")
          : t(this, "llm.settings.approval_reviewer_probe_unavailable", "The reviewer compatibility check is unavailable."));
  reviewerStatusLabel_->setStyleSheet(
      QStringLiteral("color: %1;").arg(core::theme::toQColor(ok ? scheme.primary : scheme.error).name()));
  reviewerStatusLabel_->show();
}

// Rebuilds the list around the stored selection without changing values_, so a provider that
// vanishes for a while does not lose the user's choice.
void ChatSettingsDialog::fillReviewers(const core::state::AsyncValue<QList<ProviderDetail>>& providers) {
  reviewer_->clear();
  reviewer_->addItem(t(this, "llm.settings.approval_reviewer_disabled", "Disabled"), QString());
  // No selection counts as listed, because the Disabled item stands for it.
  bool heldListed = values_.approvalReviewerProviderId.isEmpty();
  // While the providers load there are no candidates, so a stored reviewer is first shown as
  // unavailable and replaced by its real entry once the list arrives.
  if (const auto* list = providers.valuePtr(); list && providers.hasValue()) {
    for (const auto& provider : *list) {
      if (!isApprovalReviewerCandidate(provider)) continue;
      reviewer_->addItem(approvalReviewerLabel(provider), provider.providerId);
      heldListed = heldListed || provider.providerId == values_.approvalReviewerProviderId;
    }
  }
  if (!heldListed) {
    reviewer_->addItem(t(this, "llm.settings.approval_reviewer_unavailable", "Configured local reviewer is unavailable"),
                       values_.approvalReviewerProviderId);
    if (auto* model = qobject_cast<QStandardItemModel*>(reviewer_->model())) model->item(reviewer_->count() - 1)->setEnabled(false);
  }
  reviewer_->setCurrentIndex(std::max(0, reviewer_->findData(values_.approvalReviewerProviderId)));
}

void ChatSettingsDialog::chooseReviewer(const QString& providerId) {
  values_.approvalReviewerProviderId = providerId;
  // The former verdict belongs to another provider and must go before the new check starts, since
  // save() skips checking when the status is compatible.
  reviewerStatus_ = ReviewerCompatibility::unspecified;
  reviewer_->setCurrentIndex(std::max(0, reviewer_->findData(providerId)));
  refreshReviewerStatus();
  validateApprovalReviewerSelection(true);
}

// Without a scope there is no feedback service, and the message is silently dropped.
void ChatSettingsDialog::warn(const QString& text) {
  if (auto* scope = core::state::findScope(this)) scope->read(core::feedback::appFeedbackProvider.notifier()).warning(text);
}

// Asks the runtime whether the selected provider can act as reviewer, and yields true if the
// settings may be saved with it. No selection is true at once; an unavailable check, a missing
// scope, a closed dialog or a changed selection is false. showFeedback adds a warning to the
// status line's text.
QCoro::Task<bool> ChatSettingsDialog::validateApprovalReviewerSelection(bool showFeedback) {
  QPointer<ChatSettingsDialog> self(this);
  // Copied before the wait, as it is both the argument and the value the selection is compared
  // with afterwards.
  const QString id = values_.approvalReviewerProviderId.trimmed();
  if (id.isEmpty()) {
    checking_ = false;
    reviewerStatus_ = ReviewerCompatibility::unspecified;
    refreshReviewerStatus();
    co_return true;
  }
  auto* scope = core::state::findScope(this);
  if (!scope) co_return false;
  const auto services = scope->read(chatToolbarServicesProvider);
  checking_ = true;
  reviewerStatus_ = ReviewerCompatibility::unspecified;
  refreshReviewerStatus();
  try {
    const auto answer = co_await services.validateApprovalReviewer(id);
    // Drops an answer that came too late. If the user picks A and then B, the answer for A finds B
    // selected and returns without touching checking_ or the status, which by then belong to the
    // check of B. The self test must come first, since values_ is gone with the dialog.
    if (!self || values_.approvalReviewerProviderId.trimmed() != id) co_return false;
    checking_ = false;
    reviewerStatus_ = answer;
    refreshReviewerStatus();
    const bool ok = answer == ReviewerCompatibility::compatible;
    if (!ok && showFeedback) {
      warn(t(this, "llm.settings.approval_reviewer_incompatible",
             "This model cannot produce the strict reviewer response and will not be saved."));
    }
    co_return ok;
  } catch (...) {
  }
  // A failed call also returns after a wait, so the same test is needed before any member is used.
  // The exception itself is not shown; it becomes the unavailable status.
  if (!self || values_.approvalReviewerProviderId.trimmed() != id) co_return false;
  checking_ = false;
  reviewerStatus_ = ReviewerCompatibility::unavailable;
  refreshReviewerStatus();
  if (showFeedback) {
    warn(t(this, "llm.settings.approval_reviewer_probe_unavailable", "The reviewer compatibility check is unavailable."));
  }
  co_return false;
}

// Works in a fixed order: value ranges first, as they need no call, then the reviewer, then the
// update itself. The earlier steps return before the button is changed, so the dialog can be used
// again at once.
QCoro::Task<> ChatSettingsDialog::save() {
  if (saving_) co_return;
  QPointer<ChatSettingsDialog> self(this);
  // The errors are translation keys; all of them are shown in one warning, so the user can correct
  // several values in one go.
  const QStringList errors = chatSettingsRangeErrors(values_);
  if (!errors.isEmpty()) {
    QStringList texts;
    for (const QString& key : errors) texts << core::i18n::tr(this, key);
    warn(texts.join(QStringLiteral("；")));
    co_return;
  }
  // A reviewer already found compatible is not asked about again. Otherwise the check runs here,
  // and its false also covers a selection changed while waiting, so an unchecked provider is not
  // sent.
  if (!values_.approvalReviewerProviderId.isEmpty() && reviewerStatus_ != ReviewerCompatibility::compatible) {
    if (!co_await validateApprovalReviewerSelection(true) || !self) co_return;
  }
  auto* scope = core::state::findScope(this);
  if (!scope) co_return;
  saving_ = true;
  save_->setEnabled(false);
  // Kept because the button text is cleared to make room for the ring, and restore puts it back.
  const QString saveText = save_->text();
  save_->setText(QString());
  // Centres the 18 px ring: on a button 80 wide it starts at 31.
  saveRing_->move((save_->width() - 18) / 2, (save_->height() - 18) / 2);
  saveRing_->show();
  const auto services = scope->read(chatToolbarServicesProvider);
  // A snapshot: edits made while the request runs are not part of this save.
  const ChatSettingsUpdate update = chatSettingsUpdate(values_);
  // The list takes the answer whether or not the dialog is still there; only what the dialog shows
  // waits for it to live (the frame holds it open meanwhile).
  const auto store = [](auto* list, ChatToolbarServices services, ChatProject given,
                        ChatSettingsUpdate update) -> QCoro::Task<void> {
    // Takes the list, services and project as parameters instead of through the dialog, so it can
    // finish after the dialog is gone. With no project in the answer, the one given is stored with
    // the update applied to it.
    const auto returned = co_await services.updateChatSettings(given.id, update);
    // The node agent's copy names no thread: keep the one on screen.
    list->upsertProject(returned ? keepShownThread(*returned, given) : withChatSettings(given, update));
  };
  // Dereferences self without a test, so it may run only while the dialog lives. Both outcomes
  // below call it first.
  const auto restore = [self, saveText] {
    self->saving_ = false;
    self->saveRing_->hide();
    self->save_->setText(saveText);
    self->save_->setEnabled(true);
  };
  // bindFrame keeps copies of the services, project and update with the task, so the request does
  // not read the dialog's members while it runs.
  co_await runSave<void>(
      core::async::bindFrame(store, &scope->read(projectListProvider.notifier()), services, project_, update),
      [self, scope, restore] {
        restore();
        // Only a successful save closes the dialog.
        self->accept();
        scope->read(core::feedback::appFeedbackProvider.notifier())
            .success(t(self, "llm.feedback.settings_saved", "设置已保存"));
      },
      [self, scope, services, restore](std::exception_ptr error) {
        // The dialog is not closed here, so the edits stay and the button works again for another
        // attempt. publicMessage turns the exception into text meant for users.
        restore();
        scope->read(core::feedback::appFeedbackProvider.notifier())
            .error(core::feedback::AppFeedbackMessageForm::explainsItself,
                   core::i18n::tr(self, QStringLiteral("llm.feedback.settings_save_failed"), QStringLiteral("保存失败: {error}"),
                                  core::i18n::I18nArgs{{QStringLiteral("error"), services.publicMessage(error)}}));
      });
}

QCoro::Task<> showChatSettingsDialog(QWidget* context, ChatProject project) {
  QPointer<ChatSettingsDialog> dialog = new ChatSettingsDialog(context, std::move(project));
  // The dialog must not delete itself on closing, because it is still being awaited below; it is
  // deleted explicitly afterwards.
  dialog->setAttribute(Qt::WA_DeleteOnClose, false);
  dialog->open();
  (void)co_await core::widgets::dialogFinished(dialog);
  // The pointer is null if the dialog was destroyed in the meantime, for example together with its
  // parent. deleteLater leaves the deletion to the event loop, after the handlers now running have
  // returned.
  if (dialog) dialog->deleteLater();
}

}  // namespace features::agent
