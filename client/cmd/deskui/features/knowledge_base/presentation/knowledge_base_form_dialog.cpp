/*
 * Builds the dialogs for creating or editing a knowledge base and for the declaration that must
 * come before its content is shared on the network. A form starts from an existing base or from
 * defaults, keeps choices such as labels, sharing and chunking in members, and gathers them with
 * the widget contents into one changes value when saving. The save callback is awaited while the
 * form stays open: success asks the surrounding dialog to close, failure shows a message and
 * leaves the input in place. Texts arrive through a watched provider, so widgets are built without
 * text first and labelled in a separate step.
 */
#include "features/knowledge_base/presentation/knowledge_base_form_dialog.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/wrap_layout.h"
#include "features/knowledge_base/presentation/kb_ui.h"
#include "features/knowledge_base/presentation/kb_view_rules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Gives the locale tag that goes into the declaration. Missing texts and languages other than the
// two listed both end as zh-CN, so the result is never empty.
QString languageTag(const Texts& texts) {
  if (!texts) return QStringLiteral("zh-CN");
  switch (texts->language()) {
    case vantrel::common::LANGUAGE_EN_US: return QStringLiteral("en-US");
    case vantrel::common::LANGUAGE_ZH_TW: return QStringLiteral("zh-TW");
    default: break;
  }
  return QStringLiteral("zh-CN");
}

// Starts hidden and empty, so a form shows no error before its first check. showError() later
// fills it and makes it visible.
QLabel* errorLabel(QWidget* parent, const char* name) {
  auto* l = ui::label(QString(), TextRole::bodySmall, parent, "error");
  l->setObjectName(QString::fromLatin1(name));
  l->setWordWrap(true);
  l->hide();
  return l;
}

// The catalogue's icons are icon names or short texts: drawn when the icon font knows them.
void addTypeEntry(QComboBox* box, const QString& icon, const QString& label, const QString& value) {
  // An icon the font doesn't know is put before the label as plain text: icon "A" with label
  // "Report" gives "A  Report", and an empty icon gives "Report" alone. The value goes in as item
  // data, which is what the selection handler reads back.
  if (!icon.isEmpty() && core::theme::MaterialIcons::has(icon)) {
    box->addItem(core::theme::MaterialIcons::icon(icon, ui::primary(box), 18), label, value);
  } else {
    box->addItem(icon.isEmpty() ? label : icon + QStringLiteral("  ") + label, value);
  }
}

// Visibility follows whether there is an error, not its text. Passing nullopt clears an earlier
// message and hides the label again, so callers pass on each check's result, good or bad.
void showError(QLabel* label, const std::optional<QString>& error) {
  label->setText(error.value_or(QString()));
  label->setVisible(error.has_value());
}

}  // namespace

// Suspends until the dialog closes and gives a declaration only if it was approved; cancelling or
// closing it in another way gives nullopt. The texts are read once at the start, so the wording
// stays the same while the dialog is open.
QCoro::Task<std::optional<NetworkSharingDeclaration>> showNetworkSharingDeclarationDialog(QWidget* context) {
  const Texts texts = core::state::findScope(context) != nullptr
                          ? core::state::findScope(context)->read(core::i18n::effectiveI18nProvider)
                          : std::nullopt;
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("knowledge_sharing_declaration"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* intro = ui::label(ui::tr(texts, "knowledge.network_sharing_declaration.introduction",
                                 "开启后，其他用户可能发现你的知识能力并请求高亮片段或原文件。请逐项确认。"),
                          TextRole::bodyMedium, content, "secondary");
  intro->setWordWrap(true);
  column->addWidget(intro);
  // Ties one statement to its translation key, its fallback text and the object name of its check
  // box. A new row also needs its own confirmation flag in the declaration filled in at the end.
  struct Row {
    const char* key;
    const char* fallback;
    const char* automation;
  };
  const Row rows[] = {
      {"knowledge.network_sharing_declaration.rights", "我确认有权分享知识库中的文件和相关内容。",
       "knowledge-sharing-rights-confirmation"},
      {"knowledge.network_sharing_declaration.no_infringement", "我确认分享内容不侵犯第三方版权或其他合法权益。",
       "knowledge-sharing-no-infringement-confirmation"},
      {"knowledge.network_sharing_declaration.audit", "我了解分享、检索和下载行为可能留下审计记录。",
       "knowledge-sharing-audit-confirmation"},
      {"knowledge.network_sharing_declaration.takedown", "我了解违规或被投诉的内容可能被限制、撤销或下架。",
       "knowledge-sharing-takedown-confirmation"},
  };
  // Kept so that the approve button can look at the boxes together, not only at the one that just
  // changed.
  QList<QCheckBox*> checks;
  for (const auto& row : rows) {
    auto* check = new QCheckBox(ui::tr(texts, row.key, row.fallback), content);
    check->setObjectName(QString::fromLatin1(row.automation));
    checks.append(check);
    column->addWidget(check);
  }
  auto* cancel = new QPushButton(ui::tr(texts, "common.cancel", "取消"));
  cancel->setObjectName(QStringLiteral("knowledge-sharing-declaration-cancel"));
  core::theme::setVariant(cancel, "variant", "text");
  auto* approve = new QPushButton(ui::tr(texts, "knowledge.network_sharing_declaration.approve", "确认并开启"));
  approve->setObjectName(QStringLiteral("knowledge-sharing-declaration-approve"));
  core::theme::setVariant(approve, "variant", "filled");
  // Must be set by hand: the handlers below run only when a box is toggled, and at the start none
  // has been.
  approve->setEnabled(false);
  for (auto* check : checks) {
    // Each toggle tests the whole list again, so unticking one box disables approval even if the
    // other three stay ticked. The lambda holds its own copy of the list, and the connection ends
    // with the approve button, its context object.
    QObject::connect(check, &QCheckBox::toggled, approve, [checks, approve] {
      approve->setEnabled(std::all_of(checks.begin(), checks.end(), [](QCheckBox* c) { return c->isChecked(); }));
    });
  }
  core::widgets::ResponsiveDialog::Options o;
  o.title = core::widgets::dialogTitleRow(QStringLiteral("public"),
                                          ui::tr(texts, "knowledge.network_sharing_declaration.title", "分享前声明"));
  o.content = content;
  o.actions = {cancel, approve};
  o.scrollable = true;
  o.barrierDismissible = false;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(QStringLiteral("knowledge_sharing_declaration_dialog"));
  // The dialog goes away with its widgets once closed, so the code after the wait uses only the
  // result code and the local texts, not the check boxes.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(QDialog::Rejected); });
  QObject::connect(approve, &QPushButton::clicked, dialog, [dialog] { dialog->done(QDialog::Accepted); });
  dialog->open();
  // Accepted comes only from the approve button's handler. Escape ends a QDialog as Rejected and
  // so takes the same way out as Cancel.
  const int code = co_await core::widgets::dialogFinished(dialog);
  if (code != QDialog::Accepted) co_return std::nullopt;
  NetworkSharingDeclaration d;
  d.schemaVersion = 1;
  d.statementId = QStringLiteral("knowledge-network-sharing-rights");
  d.statementVersion = 1;
  // Records the language from the same texts the statements were drawn with, so the declaration
  // names the wording the user was shown.
  d.statementLocale = languageTag(texts);
  // The four flags can be set without reading the boxes: approve is clickable only while the four
  // of them are ticked, and other outcomes have returned above.
  d.sharingRightsConfirmed = d.noThirdPartyInfringementConfirmed = d.auditRecordUnderstood = d.takedownPolicyUnderstood =
      true;
  // Taken after the wait, so it is the local time of the approval and not of the dialog's opening.
  d.declaredAt = QDateTime::currentDateTime();
  co_return d;
}

// Edits a copy of the config. config_ holds the last values that could be read from the fields,
// and onChanged_ passes each such state to the owner. Building order matters here, because
// setTexts() and selectMode() reach captions and mode buttons by index.
KnowledgeBaseChunkConfigTab::KnowledgeBaseChunkConfigTab(ChunkConfig config, std::function<void(ChunkConfig)> onChanged,
                                                         QWidget* parent)
    : QWidget(parent), config_(config), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("knowledge_base_chunk_tab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(4, 12, 4, 4);
  column->setSpacing(10);
  // Appends in creation order, shared with the field helper below: 0 mode title, 1 recommended
  // defaults, 2 size, 3 overlap, 4 help. Adding a caption in between shifts the later indexes that
  // setTexts() relies on.
  const auto caption = [&](TextRole role, const char* tone) {
    auto* l = ui::label(QString(), role, this, tone);
    l->setWordWrap(true);
    captions_.append(l);
    column->addWidget(l);
    return l;
  };
  caption(TextRole::titleSmall, nullptr);
  caption(TextRole::bodySmall, "primary")->setObjectName(QStringLiteral("knowledge_base_chunk_recommended_defaults"));
  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  auto* group = new QButtonGroup(this);
  // Checking one button unchecks the others, so selectMode() only has to check the one it wants.
  group->setExclusive(true);
  // This order fixes the button positions: selectMode() maps a mode to 0, 1 or 2, and setTexts()
  // labels the buttons by the same numbers. The names below run in parallel.
  const ChunkSplitMode order[] = {ChunkSplitMode::paragraph, ChunkSplitMode::sentence, ChunkSplitMode::fixedSize};
  const char* keys[] = {"knowledge_base_chunk_mode_paragraph", "knowledge_base_chunk_mode_sentence",
                        "knowledge_base_chunk_mode_fixed_size"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(this);
    b->setObjectName(QString::fromLatin1(keys[i]));
    b->setCheckable(true);
    core::theme::setVariant(b, "variant", "tonal");
    group->addButton(b);
    const ChunkSplitMode mode = order[i];
    // Uses clicked and not toggled, so that selectMode() can check a button from code without
    // reporting a change to the owner. Size and overlap are carried over from config_ unchanged.
    connect(b, &QPushButton::clicked, this, [this, mode] {
      ChunkConfig next = config_;
      next.mode = mode;
      config_ = next;
      if (onChanged_) onChanged_(next);
    });
    modes_.append(b);
    segments->addWidget(b);
  }
  segments->addStretch(1);
  column->addLayout(segments);
  // Needs the three buttons in modes_, so it can't move above the loop.
  selectMode(config_.mode);

  auto* fields = new QHBoxLayout;
  fields->setSpacing(16);
  // Creates caption, input and error label as one column and writes the two widgets into the
  // member pointers passed by reference. The calls for size and then overlap take captions 2 and
  // 3.
  const auto field = [&](QLineEdit*& edit, QLabel*& error, const char* name, const char* errorName, int value) {
    auto* box = new QVBoxLayout;
    box->setSpacing(4);
    auto* l = ui::label(QString(), TextRole::labelLarge, this);
    captions_.append(l);
    box->addWidget(l);
    edit = new QLineEdit(QString::number(value), this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    box->addWidget(edit);
    error = errorLabel(this, errorName);
    box->addWidget(error);
    fields->addLayout(box, 1);
  };
  field(size_, sizeError_, "knowledge_base_chunk_size", "knowledge_base_chunk_size_error", config_.chunkSize);
  field(overlap_, overlapError_, "knowledge_base_chunk_overlap", "knowledge_base_chunk_overlap_error", config_.chunkOverlap);
  column->addLayout(fields);
  caption(TextRole::bodySmall, "secondary");
  column->addStretch(1);
  // Reads both fields together, since they form one config. When chunkConfigFromFields() gives
  // nothing, config_ and the owner keep the last usable values while the typed text stays as it
  // is; validate() reports the problem on saving.
  const auto edited = [this] {
    if (auto next = chunkConfigFromFields(config_, size_->text(), overlap_->text())) {
      config_ = *next;
      if (onChanged_) onChanged_(*next);
    }
  };
  // textEdited fires for typing but not for setText(), so setConfig() can write the fields without
  // calling back to the owner.
  connect(size_, &QLineEdit::textEdited, this, edited);
  connect(overlap_, &QLineEdit::textEdited, this, edited);
  // Shows the fallback texts until the owner hands over translated ones.
  setTexts(std::nullopt);
}

// Paragraph is also the answer for a mode that is neither sentence nor fixedSize, so the index
// stays within the three buttons.
void KnowledgeBaseChunkConfigTab::selectMode(ChunkSplitMode mode) {
  const int index = mode == ChunkSplitMode::sentence ? 1 : mode == ChunkSplitMode::fixedSize ? 2 : 0;
  modes_[index]->setChecked(true);
}

// Takes a config from outside without disturbing typing. A field is rewritten only if the number
// differs from config_ and from the text shown: with 500 stored and the field just emptied,
// another 500 leaves it empty, while 800 writes "800".
void KnowledgeBaseChunkConfigTab::setConfig(const ChunkConfig& config) {
  if (config.chunkSize != config_.chunkSize && size_->text() != QString::number(config.chunkSize)) {
    size_->setText(QString::number(config.chunkSize));
  }
  if (config.chunkOverlap != config_.chunkOverlap && overlap_->text() != QString::number(config.chunkOverlap)) {
    overlap_->setText(QString::number(config.chunkOverlap));
  }
  // Comes after the comparisons above, which need the previous values to tell what changed.
  config_ = config;
  selectMode(config.mode);
}

void KnowledgeBaseChunkConfigTab::setTexts(const Texts& texts) {
  // Kept for validate(), whose messages are worded in the language last set here.
  texts_ = texts;
  captions_[0]->setText(ui::tr(texts, "kb.chunk_config.mode", "切分方式"));
  captions_[1]->setText(ui::tr(texts, "kb.chunk_config.recommended_defaults", "推荐默认：按段落、500 字、重叠 100 字"));
  captions_[2]->setText(ui::tr(texts, "kb.chunk_config.size", "分块大小"));
  captions_[3]->setText(ui::tr(texts, "kb.chunk_config.overlap", "重叠长度"));
  captions_[4]->setText(ui::tr(texts, "kb.chunk_config.help",
                               "较小的分块检索更精确，较大的分块保留更多上下文；重叠可避免句子在分块边界被切断。"));
  modes_[0]->setText(ui::tr(texts, "kb.chunk_config.paragraph", "按段落"));
  modes_[1]->setText(ui::tr(texts, "kb.chunk_config.sentence", "按句子"));
  modes_[2]->setText(ui::tr(texts, "kb.chunk_config.fixed_size", "固定长度"));
  const QString unit = ui::tr(texts, "kb.unit.characters", "字");
  size_->setPlaceholderText(ui::tr(texts, "kb.chunk_config.size_hint", "1 到 20000") + QStringLiteral(" · ") + unit);
  overlap_->setPlaceholderText(ui::tr(texts, "kb.chunk_config.overlap_hint", "小于分块大小") + QStringLiteral(" · ") + unit);
  for (int i = 0; i < 3; ++i) modes_[i]->setAccessibleName(modes_[i]->text());
  // Reads the captions back, so it has to follow their translation above; otherwise a screen
  // reader would hear the previous language.
  size_->setAccessibleName(captions_[2]->text());
  overlap_->setAccessibleName(captions_[3]->text());
}

// Checks the texts as typed and not config_, which still holds the last usable numbers and would
// hide a bad entry. The overlap check also gets the size text because its limit depends on it.
// Both labels are updated before returning, so two errors show at once and corrected ones
// disappear.
bool KnowledgeBaseChunkConfigTab::validate() {
  const auto sizeError = chunkSizeError(size_->text(), texts_);
  const auto overlapError = chunkOverlapError(overlap_->text(), size_->text(), texts_);
  showError(sizeError_, sizeError);
  showError(overlapError_, overlapError);
  return !sizeError && !overlapError;
}

// A base that is given makes this an edit; nullopt starts a new one from the defaults. The members
// are seeded before the widgets are built, because buildBasic() and the chunk tab read them for
// their first state.
KnowledgeBaseFormDialog::KnowledgeBaseFormDialog(std::optional<KnowledgeBase> knowledgeBase, KnowledgeBaseSave onSave,
                                                 QWidget* parent)
    : ConsumerWidget(parent), edited_(std::move(knowledgeBase)), onSave_(std::move(onSave)) {
  setObjectName(QStringLiteral("knowledge_base_form"));
  if (edited_) {
    labels_ = edited_->labels;
    sharing_ = edited_->enableNetworkSharing;
    declaration_ = edited_->networkSharingDeclaration;
    chunkConfig_ = edited_->chunkConfig.value_or(ChunkConfig{});
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("knowledge_base_form_tabs"));
  tabs_->setDocumentMode(true);
  // The border colour is written into the style sheet as a fixed value, so the sheet has to be
  // built again from the current scheme when the theme changes.
  core::theme::onThemeChange(tabs_, [this] {
    tabs_->setStyleSheet(QStringLiteral("QTabWidget::pane { border: none; border-top: 1px solid %1; background: transparent; }"
                                        "QStackedWidget, QStackedWidget > QWidget { background: transparent; }")
                             .arg(ui::css(toQColor(ThemeContextX::scheme(tabs_).outlineVariant))));
  });
  auto* basicScroll = new QScrollArea;
  basicScroll->setFrameShape(QFrame::NoFrame);
  basicScroll->setWidgetResizable(true);
  // The page shows the dialog's surface, in either mode.
  basicScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* basic = new QWidget;
  buildBasic(basic);
  basicScroll->setWidget(basic);
  tabs_->addTab(basicScroll, QString());
  // The callback keeps chunkConfig_ current while the user edits, so values() can read the member
  // without asking the tab.
  chunkTab_ = new KnowledgeBaseChunkConfigTab(chunkConfig_, [this](ChunkConfig c) { chunkConfig_ = c; });
  tabs_->addTab(chunkTab_, QString());
  column->addWidget(tabs_);

  // Neither button is added to the form's own layout. showKnowledgeBaseFormDialog() puts both in
  // the action row of the dialog around it.
  cancel_ = new QPushButton;
  cancel_->setObjectName(QStringLiteral("knowledge_base_form_cancel"));
  core::theme::setVariant(cancel_, "variant", "text");
  // The form doesn't close anything itself. Cancelling and a successful save send the same signal,
  // and whoever shows the form reacts to it.
  connect(cancel_, &QPushButton::clicked, this, [this] { emit closeRequested(); });
  save_ = new core::widgets::BusyButton;
  save_->setObjectName(QStringLiteral("knowledge_base_form_save"));
  save_->setProperty("variant", QStringLiteral("filled"));
  // Nobody awaits this task, so an exception leaving save() would go unseen; save() therefore
  // catches and reports failures of the callback itself.
  connect(save_, &QPushButton::clicked, this, [this] { (void)save(); });
  // Comes last because it writes to widgets of both tabs and to the two buttons.
  refreshTexts();
}

// Creates the widgets without texts, fills them from the edited base or from defaults, and ends by
// bringing chips and dependent fields in line. refreshTexts() has to follow before the form is
// readable.
void KnowledgeBaseFormDialog::buildBasic(QWidget* tab) {
  auto* column = new QVBoxLayout(tab);
  column->setContentsMargins(4, 12, 12, 8);
  column->setSpacing(8);
  // Remembers the key and fallback next to the label, so refreshTexts() can translate the captions
  // in one loop, whatever their number or order.
  const auto caption = [&](const char* key, const char* fallback, TextRole role = TextRole::labelLarge) {
    auto* l = ui::label(QString(), role, tab);
    l->setWordWrap(true);
    captions_.append({l, {key, fallback}});
    column->addWidget(l);
    return l;
  };
  const auto line = [&](const char* name, const QString& value) {
    auto* e = new QLineEdit(value, tab);
    e->setObjectName(QString::fromLatin1(name));
    column->addWidget(e);
    return e;
  };
  caption("kb.form.name", "名称");
  name_ = line("knowledge_base_form_name", edited_ ? edited_->name : QString());
  nameError_ = errorLabel(tab, "knowledge_base_form_name_error");
  column->addWidget(nameError_);
  caption("kb.form.description", "描述");
  description_ = new QPlainTextEdit(edited_ ? edited_->description : QString(), tab);
  description_->setObjectName(QStringLiteral("knowledge_base_form_description"));
  description_->setFixedHeight(72);
  column->addWidget(description_);
  caption("kb.document_type.label", "文档类型");
  // The choice is held apart from the combo box, which is empty until the types have loaded and is
  // cleared on each rebuild. refreshDocumentTypes() uses it to find the row to select.
  documentTypeValue_ = edited_ ? edited_->documentType : QString();
  documentType_ = new QComboBox(tab);
  documentType_->setObjectName(QStringLiteral("knowledge_base_form_document_type"));
  // activated is sent for a user's choice only. With currentIndexChanged, clearing and refilling
  // the box would overwrite the stored value.
  connect(documentType_, &QComboBox::activated, this, [this](int index) {
    const QString value = documentType_->itemData(index).toString();
    // Group headers are not types: the choice stays as it was.
    if (value.startsWith(QLatin1String("__divider_"))) {
      // Rebuilding puts the selection back on the stored value. The check is needed because
      // refreshDocumentTypes() dereferences shownTypes_, which a failed load resets.
      if (shownTypes_) refreshDocumentTypes();
      return;
    }
    documentTypeValue_ = value;
  });
  column->addWidget(documentType_);
  documentTypeState_ = ui::label(QString(), TextRole::bodySmall, tab, "secondary");
  documentTypeState_->setObjectName(QStringLiteral("knowledge_base_form_document_type_state"));
  documentTypeState_->setWordWrap(true);
  column->addWidget(documentTypeState_);

  caption("kb.form.labels", "标签");
  auto* labelRow = new QHBoxLayout;
  labelInput_ = new QLineEdit(tab);
  labelInput_->setObjectName(QStringLiteral("knowledge_base_form_label_input"));
  labelRow->addWidget(labelInput_, 1);
  addLabel_ = new QPushButton(tab);
  addLabel_->setObjectName(QStringLiteral("knowledge_base_form_label_add"));
  core::theme::setVariant(addLabel_, "variant", "tonal");
  labelRow->addWidget(addLabel_);
  column->addLayout(labelRow);
  // Shared by the button and the Enter key. The input is cleared whatever withLabel() makes of the
  // text.
  const auto add = [this] {
    labels_ = withLabel(labels_, labelInput_->text());
    labelInput_->clear();
    refreshLabels();
  };
  connect(addLabel_, &QPushButton::clicked, this, add);
  connect(labelInput_, &QLineEdit::returnPressed, this, add);
  labelChips_ = new QWidget(tab);
  // Installs itself on the chip container, where refreshLabels() finds it again through layout().
  new core::widgets::WrapLayout(labelChips_, 6, 6);
  column->addWidget(labelChips_);

  column->addSpacing(6);
  sharingSwitch_ = new QCheckBox(tab);
  sharingSwitch_->setObjectName(QStringLiteral("knowledge_base_form_network_sharing"));
  sharingSwitch_->setChecked(sharing_);
  // Uses clicked because setSharing() changes the box itself; with toggled those changes would
  // call it again and could open a second declaration dialog.
  connect(sharingSwitch_, &QCheckBox::clicked, this, [this](bool on) { setSharing(on); });
  column->addWidget(sharingSwitch_);
  caption("knowledge.network_sharing.desc", "开启后，其他用户可通过沃岚共享网络发现您的知识能力", TextRole::bodySmall);

  column->addSpacing(6);
  caption("kb.analysis.section_title", "内容理解", TextRole::titleSmall);
  analysisMode_ = new QComboBox(tab);
  analysisMode_->setObjectName(QStringLiteral("knowledge_base_form_analysis_mode"));
  column->addWidget(analysisMode_);
  aiModel_ = line("knowledge_base_form_analysis_model", edited_ ? edited_->analysisEngineConfig.aiModelId : QString());
  caption("kb.analysis.conflict_policy", "结果冲突处理");
  conflictPolicy_ = new QComboBox(tab);
  conflictPolicy_->setObjectName(QStringLiteral("knowledge_base_form_conflict_policy"));
  column->addWidget(conflictPolicy_);
  caption("kb.analysis.cost_policy", "成本策略");
  costPolicy_ = new QComboBox(tab);
  costPolicy_->setObjectName(QStringLiteral("knowledge_base_form_cost_policy"));
  column->addWidget(costPolicy_);

  column->addSpacing(6);
  caption("kb.embedding.section_title", "可检索内容（嵌入模型）", TextRole::titleSmall);
  // Only an existing base can be locked. The field then shows its provider but is disabled, and
  // values() leaves the embedding config out of the changes.
  const bool locked = edited_ && edited_->embeddingLocked;
  embeddingLocked_ = ui::label(QString(), TextRole::bodySmall, tab, "secondary");
  embeddingLocked_->setWordWrap(true);
  embeddingLocked_->setVisible(locked);
  column->addWidget(embeddingLocked_);
  embedding_ = line("knowledge_base_form_embedding_provider",
                    edited_ && edited_->embeddingConfig ? edited_->embeddingConfig->providerId : QString());
  embedding_->setEnabled(!locked);

  column->addSpacing(6);
  ocrEnabled_ = new QCheckBox(tab);
  ocrEnabled_->setObjectName(QStringLiteral("knowledge_base_form_ocr_enabled"));
  const auto ocr = edited_ ? edited_->ocrConfig : std::nullopt;
  // A stored config with an unspecified type counts as off, the same as no config.
  ocrEnabled_->setChecked(ocr && ocr->type != OCRType::unspecified);
  column->addWidget(ocrEnabled_);
  ocrType_ = new QComboBox(tab);
  ocrType_->setObjectName(QStringLiteral("knowledge_base_form_ocr_type"));
  column->addWidget(ocrType_);
  vlmProvider_ = line("knowledge_base_form_vlm_provider", ocr && ocr->vlmConfig ? ocr->vlmConfig->providerId : QString());
  // Connected after the fields that refreshSections() touches exist. Filling the combo boxes below
  // already emits currentIndexChanged, so connecting earlier could reach a pointer that is not set
  // yet.
  connect(ocrEnabled_, &QCheckBox::toggled, this, [this] { refreshSections(); });
  connect(ocrType_, &QComboBox::currentIndexChanged, this, [this] { refreshSections(); });
  connect(analysisMode_, &QComboBox::currentIndexChanged, this, [this] { refreshSections(); });
  column->addStretch(1);

  // The choices keep their positions; only their texts follow the language.
  for (int i = 0; i < 3; ++i) analysisMode_->addItem(QString(), i);
  for (int i = 0; i < 3; ++i) conflictPolicy_->addItem(QString(), i);
  for (int i = 0; i < 4; ++i) costPolicy_->addItem(QString(), i);
  ocrType_->addItem(QString(), static_cast<int>(OCRType::local));
  ocrType_->addItem(QString(), static_cast<int>(OCRType::vlm));
  const AnalysisEngineConfig analysis = edited_ ? edited_->analysisEngineConfig : AnalysisEngineConfig{};
  // Enum values serve directly as row positions here, and values() casts the positions back. The
  // rows and their texts in refreshTexts() must therefore stay in the order of the enumerators.
  analysisMode_->setCurrentIndex(static_cast<int>(analysis.mode));
  conflictPolicy_->setCurrentIndex(static_cast<int>(analysis.resultConflictPolicy));
  costPolicy_->setCurrentIndex(static_cast<int>(analysis.costPolicy));
  // OCR types are mapped by hand instead: vlm is row 1, and a missing or unspecified type shows
  // the local engine in row 0.
  ocrType_->setCurrentIndex(ocr && ocr->type == OCRType::vlm ? 1 : 0);
  refreshLabels();
  refreshSections();
}

// Shows only the inputs that matter for the current choices. Hidden fields keep their text, so
// switching away and back loses nothing, and values() checks the same conditions before using
// them.
void KnowledgeBaseFormDialog::refreshSections() {
  aiModel_->setVisible(analysisMode_->currentIndex() == static_cast<int>(AnalysisEngineMode::ai));
  ocrType_->setEnabled(ocrEnabled_->isChecked());
  vlmProvider_->setVisible(ocrEnabled_->isChecked() && ocrType_->currentIndex() == 1);
}

// Rebuilds the chips from labels_, after a label change and also when texts change, since each
// chip carries a translated name for removal.
void KnowledgeBaseFormDialog::refreshLabels() {
  auto* layout = labelChips_->layout();
  while (layout->count() > 0) {
    auto* item = layout->takeAt(0);
    // Deletion is deferred because a chip's own click handler can lead here while that chip is
    // still emitting its signal. It is hidden at once so that it doesn't linger beside the new
    // chips.
    if (auto* w = item->widget()) { w->hide(); w->deleteLater(); }
    // takeAt() hands the layout item over to the caller, and deleting the widget doesn't free it.
    delete item;
  }
  for (const auto& value : labels_) {
    auto* chip = new QToolButton(labelChips_);
    chip->setObjectName(QStringLiteral("knowledge_base_form_label_") + value);
    chip->setText(value + QStringLiteral("  ×"));
    chip->setAccessibleName(ui::tr(texts_, "kb.form.remove_label", "移除标签 {label}", {{QStringLiteral("label"), QVariant(value)}}));
    chip->setToolTip(chip->accessibleName());
    core::theme::onThemeChange(chip, [chip] {
      chip->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: none; border-radius: 10px; padding: 3px 10px; }")
                              .arg(ui::css(ui::withAlpha(ui::primary(chip), 36)), ui::css(ui::primary(chip))));
    });
    // Captures a copy of the label: the loop variable refers to an element of labels_, which
    // removeAll() takes out.
    connect(chip, &QToolButton::clicked, this, [this, value] {
      labels_.removeAll(value);
      refreshLabels();
    });
    layout->addWidget(chip);
  }
  labelChips_->setVisible(!labels_.isEmpty());
}

// Runs with the current texts and document types, and settles the type box in one of three states:
// filled, failed or loading. Both providers are watched before the early return, so the form
// follows changes in either.
void KnowledgeBaseFormDialog::updateView() {
  texts_ = watch(core::i18n::effectiveI18nProvider);
  refreshTexts();
  const auto types = watch(documentTypeGroupsProvider);
  // Falls back to the same language as languageTag() when there are no texts.
  const auto language = texts_ ? texts_->language() : vantrel::common::LANGUAGE_ZH_CN;
  if (types.hasValue() && !types.hasError()) {
    // The language is compared too, because the rows hold translated labels: the same groups in
    // another language still need a rebuild.
    if (shownTypes_ == types.requireValue() && typesLanguage_ == language) return;
    shownTypes_ = types.requireValue();
    typesLanguage_ = language;
    refreshDocumentTypes();
    documentTypeState_->setText(ui::tr(texts_, "kb.document_type.helper", "设置后，该知识库下所有新文档使用此类型优化解析"));
    core::theme::setVariant(documentTypeState_, "tone", "secondary");
  } else if (types.hasError() && !types.isLoading()) {
    // Forgetting the groups makes the next successful load count as new even if it brings the same
    // ones, so the box is filled and enabled again. It also stops the divider handler from
    // rebuilding.
    shownTypes_.reset();
    documentType_->setEnabled(false);
    documentTypeState_->setText(ui::tr(texts_, "kb.load_failed_with_error", "加载失败: {error}",
                                       {{QStringLiteral("error"),
                                         QVariant(core::services::publicErrorMessage(types.error()->exception))}}));
    core::theme::setVariant(documentTypeState_, "tone", "error");
  } else {
    documentType_->setEnabled(false);
    documentTypeState_->setText(ui::tr(texts_, "kb.document_type.loading", "正在读取文档类型…"));
    core::theme::setVariant(documentTypeState_, "tone", "secondary");
  }
}

// Needs shownTypes_ to be set. Refills the box and looks up the stored choice while adding rows,
// since headers and skipped groups make row numbers differ from positions in the catalogue.
void KnowledgeBaseFormDialog::refreshDocumentTypes() {
  const auto language = typesLanguage_.value_or(vantrel::common::LANGUAGE_ZH_CN);
  documentType_->clear();
  int selected = -1;
  bool first = true;
  for (const auto& group : *shownTypes_) {
    if (group.types.isEmpty()) continue;
    // The first group with types gets no header. Groups of two, zero and one types give four rows:
    // two types at 0 and 1, the header of the third group at 2 and its type at 3.
    if (!first) {
      const QString header = QStringLiteral("__divider_") + group.domain;  // visible-text-ok: item value, not shown
      addTypeEntry(documentType_, group.icon, group.title(language), header);
      // A header, not a choice.
      if (auto* model = qobject_cast<QStandardItemModel*>(documentType_->model())) {
        model->item(documentType_->count() - 1)->setEnabled(false);
      }
    }
    first = false;
    for (const auto& type : group.types) {
      addTypeEntry(documentType_, type.icon, type.label(language), type.value);
      const QString description = type.description(language);
      if (!description.isEmpty()) documentType_->setItemData(documentType_->count() - 1, description, Qt::ToolTipRole);
      if (type.value == documentTypeValue_) selected = documentType_->count() - 1;
    }
  }
  // Without a match this is -1, which shows the placeholder. documentTypeValue_ is left alone, so
  // a stored type missing from the catalogue is still sent on saving.
  documentType_->setCurrentIndex(selected);
  documentType_->setEnabled(!saving_);
}

// Changes wording only: item texts are replaced in place, so selections and typed input survive a
// language change. It runs once from the constructor, before texts_ is set, and again on each view
// update.
void KnowledgeBaseFormDialog::refreshTexts() {
  const auto& t = texts_;
  for (const auto& [label, text] : captions_) label->setText(ui::tr(t, text.first, text.second));
  tabs_->setTabText(0, ui::tr(t, "kb.form.tab_basic", "基础配置"));
  tabs_->setTabText(1, ui::tr(t, "kb.form.tab_chunking", "文本切分"));
  // The chunk tab watches no provider itself and depends on being given the texts here.
  chunkTab_->setTexts(t);
  name_->setPlaceholderText(ui::tr(t, "kb.form.name_hint", "例如：产品研发资料"));
  name_->setAccessibleName(ui::tr(t, "kb.form.name", "名称"));
  description_->setAccessibleName(ui::tr(t, "kb.form.description", "描述"));
  documentType_->setPlaceholderText(ui::tr(t, "kb.document_type.none", "未设置"));
  documentType_->setAccessibleName(ui::tr(t, "kb.document_type.label", "文档类型"));
  labelInput_->setPlaceholderText(ui::tr(t, "kb.form.label_hint", "输入标签后按回车添加"));
  labelInput_->setAccessibleName(ui::tr(t, "kb.form.labels", "标签"));
  addLabel_->setText(ui::tr(t, "kb.form.add_label", "添加"));
  sharingSwitch_->setText(ui::tr(t, "knowledge.network_sharing", "参与知识库网络共建"));
  // Row i belongs to item i of the combo box, which is also the enum value that values() reads
  // back. The two tables below follow the same rule.
  const char* modes[][2] = {{"kb.analysis.mode.disabled", "不分析"},
                            {"kb.analysis.local_basic", "本地基础分析（spaCy）"},
                            {"kb.analysis.ai_deep", "AI 深度分析"}};
  for (int i = 0; i < 3; ++i) analysisMode_->setItemText(i, ui::tr(t, modes[i][0], modes[i][1]));
  analysisMode_->setAccessibleName(ui::tr(t, "kb.analysis.section_title", "内容理解"));
  aiModel_->setPlaceholderText(ui::tr(t, "kb.analysis.ai_provider_label", "AI 分析模型"));
  aiModel_->setAccessibleName(aiModel_->placeholderText());
  const char* conflicts[][2] = {{"kb.analysis.conflict.recompute", "拒绝并重新计算"},
                                {"kb.analysis.conflict.newest", "采用最新结果"},
                                {"kb.analysis.conflict.confidence", "采用置信度最高的结果"}};
  for (int i = 0; i < 3; ++i) conflictPolicy_->setItemText(i, ui::tr(t, conflicts[i][0], conflicts[i][1]));
  conflictPolicy_->setAccessibleName(ui::tr(t, "kb.analysis.conflict_policy", "结果冲突处理"));
  const char* costs[][2] = {{"kb.analysis.cost.minimize", "成本最低"},
                            {"kb.analysis.cost.balanced", "平衡"},
                            {"kb.analysis.cost.quality", "质量优先"},
                            {"kb.analysis.cost.local_only", "仅本地"}};
  for (int i = 0; i < 4; ++i) costPolicy_->setItemText(i, ui::tr(t, costs[i][0], costs[i][1]));
  costPolicy_->setAccessibleName(ui::tr(t, "kb.analysis.cost_policy", "成本策略"));
  embeddingLocked_->setText(ui::tr(t, "kb.embedding.locked_hint", "已建立索引，嵌入模型不可更改。"));
  embedding_->setPlaceholderText(ui::tr(t, "kb.embedding.provider_label", "嵌入模型服务"));
  embedding_->setAccessibleName(embedding_->placeholderText());
  ocrEnabled_->setText(ui::tr(t, "kb.form.ocr_enabled", "识别图片和扫描件中的文字"));
  ocrType_->setItemText(0, ui::tr(t, "kb.form.ocr_local", "本地文字识别引擎"));
  ocrType_->setItemText(1, ui::tr(t, "kb.form.ocr_vlm", "视觉语言模型"));
  ocrType_->setAccessibleName(ui::tr(t, "kb.form.ocr_type", "文字识别方式"));
  vlmProvider_->setPlaceholderText(ui::tr(t, "kb.form.vlm_provider", "视觉语言模型服务"));
  vlmProvider_->setAccessibleName(vlmProvider_->placeholderText());
  cancel_->setText(ui::tr(t, "common.cancel", "取消"));
  save_->setLabel(isEdit() ? ui::tr(t, "common.save", "保存") : ui::tr(t, "kb.action.create", "创建"));
  refreshLabels();
}

// Turning sharing off takes effect at once and drops the declaration, so turning it on again asks
// for a new one. Turning it on changes the members only after approval, which arrives later.
void KnowledgeBaseFormDialog::setSharing(bool on) {
  if (!on) {
    sharing_ = false;
    declaration_.reset();
    sharingSwitch_->setChecked(false);
    return;
  }
  // Stays off until the declaration is given.
  sharingSwitch_->setChecked(false);
  QPointer<KnowledgeBaseFormDialog> self(this);
  // The form is passed as a parameter and not captured: a parameter is copied into the coroutine's
  // frame, while captures live in the lambda object, which is gone once setSharing() returns and
  // the dialog is still open.
  auto task = [](QPointer<KnowledgeBaseFormDialog> self) -> QCoro::Task<void> {
    auto declaration = co_await showNetworkSharingDeclarationDialog(self);
    // The form may have been destroyed during the wait, hence the QPointer. Without approval
    // nothing needs undoing, as the box was already switched off above.
    if (!self || !declaration) co_return;
    // Declaration and flag are set together, so approved sharing goes into values() with its
    // declaration.
    self->declaration_ = declaration;
    self->sharing_ = true;
    self->sharingSwitch_->setChecked(true);
  };
  (void)task(self);
}

// Takes a snapshot of the form without checking it; save() validates first. Optional parts stay
// unset when they have nothing to send: a locked or blank embedding provider, OCR switched off, or
// no document type.
KnowledgeBaseChanges KnowledgeBaseFormDialog::values() const {
  KnowledgeBaseChanges v;
  v.name = name_->text().trimmed();
  v.description = description_->toPlainText().trimmed();
  v.labels = labels_;
  v.enableNetworkSharing = sharing_;
  // Tied to the flag, so a declaration is not sent with sharing off.
  v.networkSharingDeclaration = sharing_ ? declaration_ : std::nullopt;
  const bool locked = edited_ && edited_->embeddingLocked;
  if (!locked && !embedding_->text().trimmed().isEmpty()) v.embeddingConfig = EmbeddingConfig{embedding_->text().trimmed(), 0};
  if (ocrEnabled_->isChecked()) {
    OCRConfig ocr;
    ocr.type = ocrType_->currentIndex() == 1 ? OCRType::vlm : OCRType::local;
    // With vlm chosen and a blank provider, the type is still sent as vlm but without a vlmConfig.
    if (ocr.type == OCRType::vlm && !vlmProvider_->text().trimmed().isEmpty()) {
      ocr.vlmConfig = VLMOCRConfig{vlmProvider_->text().trimmed()};
    }
    v.ocrConfig = ocr;
  }
  if (!documentTypeValue_.isEmpty()) v.documentType = documentTypeValue_;
  v.chunkConfig = chunkConfig_;
  // Starts from the stored config so that parts the form doesn't set are carried over and not
  // reset to defaults.
  AnalysisEngineConfig analysis = edited_ ? edited_->analysisEngineConfig : AnalysisEngineConfig{};
  analysis.mode = static_cast<AnalysisEngineMode>(analysisMode_->currentIndex());
  analysis.resultConflictPolicy = static_cast<AnalysisResultConflictPolicy>(conflictPolicy_->currentIndex());
  analysis.costPolicy = static_cast<AnalysisCostPolicy>(costPolicy_->currentIndex());
  // The model id is replaced only in AI mode. A base stored with id "m1" and switched to no
  // analysis keeps "m1", while AI mode with an emptied field sends an empty id.
  if (analysis.mode == AnalysisEngineMode::ai) analysis.aiModelId = aiModel_->text().trimmed();
  v.analysisEngineConfig = analysis;
  return v;
}

// Validates, then awaits the callback with the buttons held back. The form may be destroyed during
// that wait, so what is needed afterwards is put in locals first.
QCoro::Task<void> KnowledgeBaseFormDialog::save() {
  // A second click while a save is pending is dropped, so the callback doesn't run twice at once.
  if (saving_) co_return;
  const auto nameError = knowledgeBaseNameError(name_->text(), texts_);
  showError(nameError_, nameError);
  // Runs before the name error returns, so errors on both tabs are marked in one attempt. If both
  // fail, the name's tab is brought to the front.
  const bool chunksValid = chunkTab_->validate();
  if (nameError) {
    tabs_->setCurrentIndex(0);
    co_return;
  }
  if (!chunksValid) {
    tabs_->setCurrentIndex(1);
    co_return;
  }
  saving_ = true;
  save_->setBusy(true);
  cancel_->setEnabled(false);
  QPointer<KnowledgeBaseFormDialog> self(this);
  // Fetched before the wait because scope() can't be called on a destroyed form. It lets a failure
  // be reported even after the form has gone.
  auto* container = scope();
  const auto values = this->values();
  try {
    co_await onSave_(values);
    // Only asks for closing. The code below still runs afterwards and checks self again, since the
    // signal may have led to the form's end.
    if (self) emit self->closeRequested();
  } catch (...) {
    const auto error = std::current_exception();
    if (container != nullptr) {
      // Read anew and not taken from texts_, which belongs to the form; the message also follows a
      // language change made during the save.
      const auto texts = container->read(core::i18n::effectiveI18nProvider);
      container->read(core::feedback::appFeedbackProvider.notifier())
          .error(ui::tr(texts, "kb.operation_failed", "操作失败：{error}",
                        {{QStringLiteral("error"), QVariant(core::services::publicErrorMessage(error))}}));
    }
  }
  // From here on members are touched, so a destroyed form must stop. Otherwise the buttons come
  // back, and after a failure the user can correct the input and try again.
  if (!self) co_return;
  saving_ = false;
  save_->setBusy(false);
  cancel_->setEnabled(true);
}

// Completes when the dialog has closed, without telling whether anything was saved: cancelling
// also ends as Accepted. Callers learn of a save through onSave.
QCoro::Task<void> showKnowledgeBaseFormDialog(QWidget* context, std::optional<KnowledgeBase> knowledgeBase,
                                              KnowledgeBaseSave onSave) {
  // Read before knowledgeBase is moved into the form, after which the optional's content can't be
  // relied on.
  const bool edit = knowledgeBase.has_value();
  auto* form = new KnowledgeBaseFormDialog(std::move(knowledgeBase), std::move(onSave));
  const QString title = edit ? core::i18n::tr(context, QStringLiteral("knowledge.edit"), QString::fromUtf8("编辑知识库"))
                             : core::i18n::tr(context, QStringLiteral("knowledge.new"), QString::fromUtf8("新建知识库"));
  const int width = static_cast<int>(core::layout::AppLayoutConstraints::dialogWidthForContext(context));
  form->setFixedWidth(width);
  // Takes 72% of the window's height, cut to whole pixels: 801 gives 576. It is computed once on
  // opening and doesn't follow later resizing.
  if (auto* window = context->window()) form->setFixedHeight(static_cast<int>(window->height() * 0.72));
  core::widgets::ResponsiveDialog::Options o;
  o.title = core::widgets::dialogTitleRow(edit ? QStringLiteral("edit") : QStringLiteral("add"), title);
  o.content = form;
  o.actions = {form->cancelButton(), form->saveButton()};
  o.semanticLabel = title;
  o.barrierDismissible = true;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(QStringLiteral("knowledge_base_form_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  // The dialog is the context object, so the connection ends with it and the lambda can't run on a
  // deleted dialog.
  QObject::connect(form, &KnowledgeBaseFormDialog::closeRequested, dialog, [dialog] { dialog->done(QDialog::Accepted); });
  dialog->open();
  // The dialog deletes itself on closing and takes its content along, so neither it nor the form
  // may be used after this point.
  co_await core::widgets::dialogFinished(dialog);
}

}  // namespace features::knowledge_base
