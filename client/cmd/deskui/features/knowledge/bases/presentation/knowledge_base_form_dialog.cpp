/*
 * Builds the dialog that creates or edits a knowledge base, and the declaration dialog a user must
 * approve before network sharing is switched on. Choices live in plain members of the form: a
 * handler changes the member and, where other widgets depend on it, calls refreshSections, which
 * repaints from those members and may queue an automatic provider choice. Provider lists and texts
 * arrive through updateView, and the constructor must have built all widgets before the first
 * refreshTexts. On save the input is validated, values copies the members into a change set, and
 * the opener's action runs with that copy. A base whose engine or embedding is locked gets
 * read-only boxes in place of the selectors, so code that touches a selector first checks for the
 * lock.
 */
#include "features/knowledge/bases/presentation/knowledge_base_form_dialog.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/field_enter.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/wrap_layout.h"
#include "features/agent/domain/capabilities/provider_lists.h"
#include "features/knowledge/bases/presentation/kb_ui.h"
#include "features/knowledge/bases/presentation/kb_view_rules.h"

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
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Gives the locale tag stored with a sharing declaration. Missing texts and any language other
// than en-US and zh-TW give zh-CN, which matches the Chinese fallback strings the dialog passes to
// ui::tr.
QString languageTag(const Texts& texts) {
  if (!texts) return QStringLiteral("zh-CN");
  switch (texts->language()) {
    case core::i18n::LANGUAGE_EN_US: return QStringLiteral("en-US");
    case core::i18n::LANGUAGE_ZH_TW: return QStringLiteral("zh-TW");
    default: break;
  }
  return QStringLiteral("zh-CN");
}

// The label starts empty and hidden. showError later fills it and controls its visibility, so a
// field without an error takes no room in the layout.
QLabel* errorLabel(QWidget* parent, const char* name) {
  auto* l = ui::label(QString(), TextRole::bodySmall, parent, "error");
  l->setObjectName(QString::fromLatin1(name));
  l->setWordWrap(true);
  l->hide();
  return l;
}

// The catalogue's icons are icon names or short texts: drawn when the icon font knows them.
void addTypeEntry(QComboBox* box, const QString& icon, const QString& label, const QString& value) {
  if (!icon.isEmpty() && core::theme::MaterialIcons::has(icon)) {
    box->addItem(core::theme::MaterialIcons::icon(icon, ui::primary(box), 18), label, value);
  } else {
    // An icon the font does not know is put in front of the label as text, two spaces apart; an
    // empty icon leaves the label alone. The value travels as item data in both branches, so
    // lookups never depend on the shown text.
    box->addItem(icon.isEmpty() ? label : icon + QStringLiteral("  ") + label, value);
  }
}

// One button of a choice row: filled when on, outlined when off.
void styleSegment(QPushButton* b) {
  b->setCursor(Qt::PointingHandCursor);
  // The sheet is set from the theme callback because its colours are written into the string as
  // literals and would stay as they were after a theme switch. The five colours go through one arg
  // call, which also fills both places of %4, the background and the border of a checked button.
  core::theme::onThemeChange(b, [b] {
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 16px;"
                                    " padding: 6px 14px; min-height: 20px; }"
                                    "QPushButton:hover { background: %3; }"
                                    "QPushButton:checked { background: %4; color: %5; border-color: %4; }")
                         .arg(ui::css(ui::onSurface(b)), ui::css(ui::outline(b)), ui::css(ui::withAlpha(ui::primary(b), 20)),
                              ui::css(ui::primary(b)), ui::css(ui::onPrimary(b))));
  });
}

// Sets text and visibility together, so calling it with nullopt both clears and hides an earlier
// message. Validators can therefore call it on every attempt without resetting the label first.
void showError(QLabel* label, const std::optional<QString>& error) {
  core::widgets::setPlainText(label, error.value_or(QString()));
  label->setVisible(error.has_value());
}

}  // namespace

QCoro::Task<std::optional<NetworkSharingDeclaration>> showNetworkSharingDeclarationDialog(QWidget* context) {
  // A context without a scope leaves texts empty, and the dialog still opens with the fallback
  // strings. The value is a local of the coroutine, so it remains usable after the dialog is gone.
  const Texts texts = core::state::findScope(context) != nullptr
                          ? core::state::findScope(context)->read(core::i18n::effectiveI18nProvider)
                          : std::nullopt;
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("knowledge_sharing_declaration"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  auto* intro = ui::label(ui::tr(texts, "knowledge.network_sharing_declaration.introduction",
                                 "开启后，其他用户可能发现你的知识能力并请求高亮片段或原文件。请逐项确认。"),
                          TextRole::bodyMedium, content, "secondary");
  intro->setWordWrap(true);
  column->addWidget(intro);
  struct Row {
    const char* key;
    const char* fallback;
    const char* automation;
  };
  // One entry per statement to confirm. The third string becomes the checkbox's object name. The
  // four entries correspond to the four flags set together at the end, so a statement added here
  // needs a flag there as well.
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
  QList<QCheckBox*> checks;
  for (const auto& row : rows) {
    auto* check = new QCheckBox(core::widgets::escapeMnemonics(ui::tr(texts, row.key, row.fallback)), content);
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
  core::widgets::setDialogActionRole(approve, core::widgets::DialogActionRole::approve);
  // Nothing is ticked at the start, so approval starts disabled; the handlers below run only when
  // a box changes.
  approve->setEnabled(false);
  for (auto* check : checks) {
    // Each box re-evaluates the whole list instead of counting, so ticking and unticking in any
    // order stays correct: with three of four ticked the button is off, the fourth turns it on,
    // and clearing any one turns it off again. The lambda holds its own copy of the pointer list,
    // and the connection ends with the approve button.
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
  // The dialog deletes itself once done is called, so the code after the await works only with the
  // result code and the coroutine's own locals.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(QDialog::Rejected); });
  QObject::connect(approve, &QPushButton::clicked, dialog, [dialog] { dialog->done(QDialog::Accepted); });
  dialog->open();
  const int code = co_await core::widgets::dialogFinished(dialog);
  // Cancel and every other way of closing the dialog without Accepted give nullopt, which the
  // caller takes as no declaration.
  if (code != QDialog::Accepted) co_return std::nullopt;
  NetworkSharingDeclaration d;
  d.schemaVersion = 1;
  d.statementId = QStringLiteral("knowledge-network-sharing-rights");
  d.statementVersion = 1;
  d.statementLocale = languageTag(texts);
  // The boxes need not be read one by one: the approve button ends the dialog with Accepted and is
  // enabled only while all four are ticked.
  d.sharingRightsConfirmed = d.noThirdPartyInfringementConfirmed = d.auditRecordUnderstood = d.takedownPolicyUnderstood =
      true;
  d.declaredAt = QDateTime::currentDateTime();
  co_return d;
}

// Builds the splitting page around its own copy of the config. Each valid change is written to
// config_ first and then reported through onChanged, so the owner's copy follows without having to
// ask for it. The order in which captions are created here fixes the indices setTexts uses: 0 mode
// title, 1 recommended defaults, 2 size, 3 overlap, 4 help.
KnowledgeBaseChunkConfigTab::KnowledgeBaseChunkConfigTab(ChunkConfig config, std::function<void(ChunkConfig)> onChanged,
                                                         QWidget* parent)
    : QWidget(parent), config_(config), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("knowledge_base_chunk_tab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::xs, Spacing::lg, Spacing::xs, Spacing::xs);
  column->setSpacing(Spacing::mdPlus);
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
  segments->setSpacing(Spacing::xs);
  auto* group = new QButtonGroup(this);
  group->setExclusive(true);
  // The position in this array is also the index into modes_, and selectMode and setTexts rely on
  // it: 0 paragraph, 1 sentence, 2 fixed size. Reordering it means changing the keys, the captions
  // and selectMode too.
  const ChunkSplitMode order[] = {ChunkSplitMode::paragraph, ChunkSplitMode::sentence, ChunkSplitMode::fixedSize};
  const char* keys[] = {"knowledge_base_chunk_mode_paragraph", "knowledge_base_chunk_mode_sentence",
                        "knowledge_base_chunk_mode_fixed_size"};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QPushButton(this);
    b->setObjectName(QString::fromLatin1(keys[i]));
    b->setCheckable(true);
    styleSegment(b);
    group->addButton(b);
    const ChunkSplitMode mode = order[i];
    connect(b, &QPushButton::clicked, this, [this, mode] {
      // Only the mode is replaced; the sizes stay at the last values accepted from the fields,
      // even if a field currently holds text that could not be used.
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
  // Runs after the loop because it indexes modes_. Setting a button checked from code does not
  // emit clicked, so this does not report a change to the owner.
  selectMode(config_.mode);

  fields_ = new QBoxLayout(QBoxLayout::TopToBottom);
  auto* fields = fields_;
  fields->setSpacing(Spacing::xl);
  // Creates a caption, an input and a hidden error label as one column and returns the last two
  // through the reference parameters, which are members. It also appends to captions_, so the size
  // field must be created before the overlap field, and both before the help caption.
  const auto field = [&](QLineEdit*& edit, QLabel*& error, const char* name, const char* errorName, int value) {
    auto* box = new QVBoxLayout;
    box->setSpacing(Spacing::xs);
    auto* l = ui::label(QString(), TextRole::labelLarge, this);
    captions_.append(l);
    box->addWidget(l);
    edit = new QLineEdit(QString::number(value), this);
    edit->setObjectName(QString::fromLatin1(name));
    // This is only a hint for on-screen keyboards; other text can still be typed or pasted, which
    // is why edited and validate both have to cope with it.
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
  const auto edited = [this] {
    // When the two texts do not make a config, config_ keeps its last good value and nothing is
    // reported; no message appears while typing. The bad text is caught by validate when the form
    // is saved. Both fields share this handler because the pair is read together.
    if (auto next = chunkConfigFromFields(config_, size_->text(), overlap_->text())) {
      config_ = *next;
      if (onChanged_) onChanged_(*next);
    }
  };
  connect(size_, &QLineEdit::textEdited, this, edited);
  connect(overlap_, &QLineEdit::textEdited, this, edited);
  // Fills the captions with fallback strings until the owner passes real texts. It reads captions_
  // up to index 4 as well as both fields, so it has to stay last.
  setTexts(std::nullopt);
}

void KnowledgeBaseChunkConfigTab::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Side by side only from the medium width on.
  fields_->setDirection(core::layout::AppBoxConstraintsX::isMediumOrWider(width()) ? QBoxLayout::LeftToRight
                                                                                  : QBoxLayout::TopToBottom);
}

void KnowledgeBaseChunkConfigTab::selectMode(ChunkSplitMode mode) {
  // Paragraph is the fallback for any mode that is neither sentence nor fixed size. The exclusive
  // button group clears the previous button by itself.
  const int index = mode == ChunkSplitMode::sentence ? 1 : mode == ChunkSplitMode::fixedSize ? 2 : 0;
  modes_[index]->setChecked(true);
}

void KnowledgeBaseChunkConfigTab::setConfig(const ChunkConfig& config) {
  // A field is rewritten only if the number differs from the held config and from the text on
  // show. This spares what the user is typing: a field reading "0500" stays untouched when both
  // the held and the new value are 500. setText does not emit textEdited, so the rewrite does not
  // come back as an edit.
  if (config.chunkSize != config_.chunkSize && size_->text() != QString::number(config.chunkSize)) {
    size_->setText(QString::number(config.chunkSize));
  }
  if (config.chunkOverlap != config_.chunkOverlap && overlap_->text() != QString::number(config.chunkOverlap)) {
    overlap_->setText(QString::number(config.chunkOverlap));
  }
  config_ = config;
  selectMode(config.mode);
}

void KnowledgeBaseChunkConfigTab::setTexts(const Texts& texts) {
  // Kept because validate builds its messages later and needs the language shown at that time.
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
  size_->setAccessibleName(captions_[2]->text());
  overlap_->setAccessibleName(captions_[3]->text());
}

bool KnowledgeBaseChunkConfigTab::validate() {
  // Both checks run before either result is shown, so two bad fields get two messages at once. The
  // overlap is judged against the text of the size field, not against config_, since config_ may
  // still hold an older size.
  const auto sizeError = chunkSizeError(size_->text(), texts_);
  const auto overlapError = chunkOverlapError(overlap_->text(), size_->text(), texts_);
  showError(sizeError_, sizeError);
  showError(overlapError_, overlapError);
  return !sizeError && !overlapError;
}

// Copies the base's settings into members, builds both tabs, then creates the buttons. edited_
// itself is kept unchanged: the locked boxes and analysisConfig still read from it. Without a base
// the members keep their declared defaults.
KnowledgeBaseFormDialog::KnowledgeBaseFormDialog(std::optional<KnowledgeBase> knowledgeBase, KnowledgeBaseSave onSave,
                                                 QWidget* parent)
    : ConsumerWidget(parent), edited_(std::move(knowledgeBase)), onSave_(std::move(onSave)) {
  setObjectName(QStringLiteral("knowledge_base_form"));
  if (edited_) {
    labels_ = edited_->labels;
    sharing_ = edited_->enableNetworkSharing;
    declaration_ = edited_->networkSharingDeclaration;
    chunkConfig_ = edited_->chunkConfig.value_or(ChunkConfig{});
    if (edited_->embeddingConfig) embeddingProviderId_ = edited_->embeddingConfig->providerId;
    if (const auto& ocr = edited_->ocrConfig) {
      // A stored config with an unspecified type counts as switched off. The type is copied
      // anyway, and the service only when the config carries one.
      ocrEnabled_ = ocr->type != OCRType::unspecified;
      ocrType_ = ocr->type;
      if (ocr->vlmConfig) vlmProviderId_ = ocr->vlmConfig->providerId;
    }
    const auto& analysis = edited_->analysisEngineConfig;
    analysisMode_ = analysis.mode;
    aiProviderId_ = analysis.aiProviderId;
    aiModelId_ = analysis.aiModelId;
    aiModelName_ = analysis.aiModelName;
    aiModelSizeBytes_ = analysis.aiModelSizeBytes;
    conflictPolicy_ = analysis.resultConflictPolicy;
    costPolicy_ = analysis.costPolicy;
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("knowledge_base_form_tabs"));
  tabs_->setDocumentMode(true);
  tabs_->tabBar()->setDrawBase(false);
  core::widgets::setAccessibleRole(tabs_, QAccessible::PageTabList);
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
  // Comes after the members are filled from edited_, since the widgets built here, such as the
  // sharing box, take their first state from them.
  buildBasic(basic);
  basicScroll->setWidget(basic);
  tabs_->addTab(basicScroll, QString());
  // The callback keeps chunkConfig_ in step with the page, and values reads that member instead of
  // the page.
  chunkTab_ = new KnowledgeBaseChunkConfigTab(chunkConfig_, [this](ChunkConfig c) { chunkConfig_ = c; });
  tabs_->addTab(chunkTab_, QString());
  column->addWidget(tabs_);

  // Both buttons are created without a parent and are not added to the form's layout:
  // showKnowledgeBaseFormDialog hands them to the surrounding dialog as its actions.
  cancel_ = new QPushButton;
  cancel_->setObjectName(QStringLiteral("knowledge_base_form_cancel"));
  core::theme::setVariant(cancel_, "variant", "text");
  // The form does not close itself. Cancel and a finished save both emit closeRequested, and the
  // opener decides what closing means.
  connect(cancel_, &QPushButton::clicked, this, [this] { emit closeRequested(); });
  save_ = new core::widgets::BusyButton;
  save_->setObjectName(QStringLiteral("knowledge_base_form_save"));
  save_->setProperty("variant", QStringLiteral("filled"));
  // The task is started and its handle dropped. A second click while it runs is stopped by the
  // saving_ check at the start of save.
  connect(save_, &QPushButton::clicked, this, [this] { (void)save(); });
  // Gives every caption its fallback text before the providers are first read. It touches both
  // tabs and both buttons, so it cannot move above any of them.
  refreshTexts();
  // Each opening reads the provider lists afresh.
  QTimer::singleShot(0, this, [this] {
    // Deferred by one turn of the event loop because the opener creates the form without a parent
    // and shares the scope only afterwards. If there is still no scope, nothing is invalidated.
    if (auto* container = scope()) {
      container->invalidate(features::agent::embeddingProviderListProvider);
      container->invalidate(features::agent::llmProviderListProvider);
      container->invalidate(features::agent::vlmProviderListProvider);
    }
  });
}

KnowledgeBaseFormDialog::~KnowledgeBaseFormDialog() = default;

namespace {

using Captions = QList<std::pair<QLabel*, std::pair<const char*, const char*>>>;

// Creates an empty label and records its key and fallback, and refreshTexts writes the text on
// every language change. The two pointers are stored, not the characters, so callers must pass
// string literals or other storage that outlives the form.
QLabel* addCaption(QWidget* parent, QVBoxLayout* column, Captions& captions, const char* key, const char* fallback,
                   TextRole role = TextRole::labelLarge, const char* tone = nullptr) {
  auto* l = ui::label(QString(), role, parent, tone);
  l->setWordWrap(true);
  captions.append({l, {key, fallback}});
  column->addWidget(l);
  return l;
}

// A row of checkable buttons of which at most one is on.
QList<QPushButton*> segmentRow(QWidget* parent, QVBoxLayout* column, const QString& name, int count) {
  // The position of a button serves as its id in the group and as the suffix of its object name: a
  // row of three called x holds x_0, x_1 and x_2. Callers cast the same position to an enum, so
  // button order and enum values have to agree.
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::xs);
  auto* group = new QButtonGroup(parent);
  group->setExclusive(true);
  QList<QPushButton*> buttons;
  for (int i = 0; i < count; ++i) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name + QLatin1Char('_') + QString::number(i));
    b->setCheckable(true);
    styleSegment(b);
    group->addButton(b, i);
    row->addWidget(b);
    buttons.append(b);
  }
  row->addStretch(1);
  column->addLayout(row);
  return buttons;
}

// index -1 leaves every button off.
void checkSegment(const QList<QPushButton*>& buttons, int index) {
  auto* group = buttons.isEmpty() ? nullptr : buttons.first()->group();
  // An exclusive group does not let its checked button be switched off, so exclusivity is lifted
  // while the states are written; otherwise -1 could not clear the row. With index 1 of 4 the loop
  // writes off, on, off, off. The choice handlers listen to clicked, which setChecked does not
  // emit, so a refresh does not trigger them.
  if (group != nullptr) group->setExclusive(false);
  for (int i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(i == index);
  if (group != nullptr) group->setExclusive(true);
}

std::optional<features::agent::ProviderDetail> providerWithId(const ProviderList& list, const QString& id) {
  // A list that carries an error counts as unknown even if it still holds an older value, the same
  // rule as in listLoaded.
  if (!list.hasValue() || list.hasError()) return std::nullopt;
  for (const auto& p : list.requireValue()) {
    if (p.providerId == id) return p;
  }
  return std::nullopt;
}

// Together with listFailed this splits a list into three states: loaded, failed, or neither, which
// the form shows as still loading. A retry after an error is neither, because the error is present
// but loading is under way.
bool listLoaded(const ProviderList& list) { return list.hasValue() && !list.hasError(); }
bool listFailed(const ProviderList& list) { return !listLoaded(list) && list.hasError() && !list.isLoading(); }

}  // namespace

QString formatModelSize(qint64 bytes, const Texts& texts) {
  // Zero and negative sizes mean the size is not known. chooseAnalysisProvider relies on this when
  // it sets the size to 0.
  if (bytes < 1) return ui::tr(texts, "kb.not_reported", "未上报");
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  // Units are steps of 1024 with one decimal: 512 gives "512 B", 1536 gives "1.5 KB", 1048576
  // gives "1.0 MB" and 5368709120 gives "5.0 GB". The GB test comes before the final return, which
  // takes everything left between 1048576 and 1073741823.
  if (bytes < 1048576) return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
  if (bytes >= 1073741824) {
    return QString::number(static_cast<double>(bytes) / 1073741824.0, 'f', 1) + QStringLiteral(" GB");
  }
  return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString analysisModeDisplayName(AnalysisEngineMode mode) {
  // Fixed names of the engines, the same in every language.
  switch (mode) {
    case AnalysisEngineMode::ai: return QString::fromUtf8("AI 模型抽取");  // visible-text-ok: a fixed engine name
    case AnalysisEngineMode::spacy: return QString::fromUtf8("spaCy 规则分析");  // visible-text-ok: a fixed engine name
    case AnalysisEngineMode::disabled: break;
  }
  return QString::fromUtf8("关闭增强分析");  // visible-text-ok: a fixed engine name
}

// Builds the scrolling first tab from top to bottom. Most texts are left empty here and recorded
// in captions_ or titles_ for refreshTexts, so a language change never rebuilds widgets.
void KnowledgeBaseFormDialog::buildBasic(QWidget* tab) {
  auto* column = new QVBoxLayout(tab);
  column->setContentsMargins(Spacing::xs, Spacing::lg, Spacing::lg, Spacing::md);
  column->setSpacing(Spacing::md);
  addCaption(tab, column, captions_, "knowledge.base_name", "知识库名称");
  name_ = new QLineEdit(edited_ ? edited_->name : QString(), tab);
  name_->setObjectName(QStringLiteral("knowledge_base_form_name"));
  column->addWidget(name_);
  nameError_ = errorLabel(tab, "knowledge_base_form_name_error");
  column->addWidget(nameError_);
  addCaption(tab, column, captions_, "knowledge.description", "描述 (可选)");
  description_ = new QPlainTextEdit(edited_ ? edited_->description : QString(), tab);
  description_->setObjectName(QStringLiteral("knowledge_base_form_description"));
  // Room for two lines plus 18 pixels: a line spacing of 20 gives a height of 58.
  description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 2 + 18);
  column->addWidget(description_);
  addCaption(tab, column, captions_, "kb.document_type.label", "文档类型");
  // The chosen type is held apart from the combo box because the list of types arrives later and
  // may not contain it. values reads this member, so an unlisted type survives a save unchanged.
  documentTypeValue_ = edited_ ? edited_->documentType : QString();
  documentType_ = new QComboBox(tab);
  documentType_->setObjectName(QStringLiteral("knowledge_base_form_document_type"));
  // activated fires only for a choice made by the user. Refilling the box from code therefore
  // cannot overwrite documentTypeValue_.
  connect(documentType_, &QComboBox::activated, this, [this](int index) {
    const QString value = documentType_->itemData(index).toString();
    // Group headers are not types: the choice stays as it was.
    if (value.startsWith(QLatin1String("__divider_"))) {
      // Refilling puts the selection back to documentTypeValue_. The check is needed because
      // refreshDocumentTypes dereferences shownTypes_.
      if (shownTypes_) refreshDocumentTypes();
      return;
    }
    documentTypeValue_ = value;
  });
  // With nothing chosen the selector shows its placeholder, which its own interface does not read.
  connect(documentType_, &QComboBox::currentIndexChanged, this, [this] { describeDocumentType(); });
  column->addWidget(documentType_);
  documentTypeState_ = ui::label(QString(), TextRole::bodySmall, tab, "secondary");
  documentTypeState_->setObjectName(QStringLiteral("knowledge_base_form_document_type_state"));
  documentTypeState_->setWordWrap(true);
  column->addWidget(documentTypeState_);

  addCaption(tab, column, captions_, "knowledge.labels", "标签 (可选)");
  labelChips_ = new QWidget(tab);
  auto* chips = new core::widgets::WrapLayout(labelChips_, 6, 6);
  // The chips come before the input, which stays last.
  labelRows_ = std::make_unique<core::widgets::KeyedRowList<QToolButton>>(chips);
  labelInput_ = new QLineEdit(labelChips_);
  labelInput_->setObjectName(QStringLiteral("knowledge_base_form_label_input"));
  labelInput_->setFixedWidth(160);
  // Enter adds the tag typed; it never saves the form.
  core::widgets::keepEnterInField(labelInput_);
  connect(labelInput_, &QLineEdit::returnPressed, this, [this] {
    // Labels are trimmed and kept unique, since refreshLabels uses the text itself as the key of
    // its chip. The comparison is case-sensitive, so "Tax" and "tax" are two labels.
    const QString label = labelInput_->text().trimmed();
    // A repeated label leaves the text where it is.
    if (label.isEmpty() || labels_.contains(label)) return;
    labels_.append(label);
    labelInput_->clear();
    refreshLabels();
  });
  chips->addWidget(labelInput_);
  column->addWidget(labelChips_);

  column->addSpacing(6);
  sharingSwitch_ = new QCheckBox(tab);
  sharingSwitch_->setObjectName(QStringLiteral("knowledge_base_form_network_sharing"));
  sharingSwitch_->setChecked(sharing_);
  // Uses clicked and not toggled, because setSharing calls setChecked on this same box and toggled
  // would call it again.
  connect(sharingSwitch_, &QCheckBox::clicked, this, [this](bool on) { setSharing(on); });
  column->addWidget(sharingSwitch_);
  addCaption(tab, column, captions_, "knowledge.network_sharing.desc",
             "开启后，其他用户可通过沃岚共享网络发现您的知识能力", TextRole::bodySmall, "secondary");

  buildAnalysis(tab, column);
  buildEmbedding(tab, column);
  buildOcr(tab, column);
  column->addStretch(1);
  refreshLabels();
}

namespace {

// Returns the title without text; the caller records it in titles_ with its key so that
// refreshTexts can fill it. The title takes the rest of the row and elides when space is short.
core::widgets::ElidedText* sectionTitle(QWidget* parent, QVBoxLayout* column, const QString& icon) {
  column->addSpacing(10);
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::md);
  row->addWidget(core::widgets::pageIcon(
      icon, 20, [](const QWidget* w) { return ui::primary(w); }, parent));
  auto* title = new core::widgets::ElidedText(QString(), parent);
  title->setTextRole(TextRole::titleSmall);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  row->addWidget(title, 1);
  column->addLayout(row);
  return title;
}

}  // namespace

void KnowledgeBaseFormDialog::buildAnalysis(QWidget* tab, QVBoxLayout* column) {
  titles_.append({sectionTitle(tab, column, QStringLiteral("psychology")), {"kb.analysis.section_title", "分析引擎"}});
  // Decides once which widgets exist. In the locked case the mode buttons, the selector and the
  // model chips are not created. refreshTexts detects that by the empty analysisModes_,
  // refreshSections by calling analysisLocked, so the answer must not change during the life of
  // the form.
  if (analysisLocked()) {
    QVBoxLayout* inner = nullptr;
    auto* box = kbFramedBox(QStringLiteral("lock"), tab, &inner);
    box->setObjectName(QStringLiteral("knowledge_base_form_analysis_locked"));
    analysisLockedTitle_ = ui::label(QString(), TextRole::labelLarge, box);
    analysisLockedModel_ = ui::label(QString(), TextRole::bodySmall, box, "secondary");
    analysisLockedModel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    analysisLockedHint_ = ui::label(QString(), TextRole::bodySmall, box, "secondary");
    for (auto* l : {analysisLockedTitle_, analysisLockedModel_, analysisLockedHint_}) {
      l->setWordWrap(true);
      inner->addWidget(l);
    }
    column->addWidget(box);
  } else {
    analysisOpen_ = new QWidget(tab);
    auto* open = new QVBoxLayout(analysisOpen_);
    open->setContentsMargins(Insets::none);
    open->setSpacing(Spacing::md);
    analysisModes_ = segmentRow(analysisOpen_, open, QStringLiteral("knowledge_base_form_analysis_mode"), 3);
    for (int i = 0; i < 3; ++i) {
      // The button position is cast directly to the mode. The enum values must therefore run from
      // 0 to 2 in the order of the captions in refreshTexts: off, local basic, AI.
      connect(analysisModes_[i], &QPushButton::clicked, this,
              [this, i] { chooseAnalysisMode(static_cast<AnalysisEngineMode>(i)); });
    }
    aiBlock_ = new QWidget(analysisOpen_);
    auto* ai = new QVBoxLayout(aiBlock_);
    ai->setContentsMargins(Insets::none);
    ai->setSpacing(Spacing::sm);
    analysisSelector_ = new KBProviderSelector(QStringLiteral("knowledge_base_form_analysis_provider"), aiBlock_);
    connect(analysisSelector_, &KBProviderSelector::chosen, this,
            [this](const features::agent::ProviderDetail& p) { chooseAnalysisProvider(p); });
    ai->addWidget(analysisSelector_);
    aiChips_ = new QWidget(aiBlock_);
    aiChips_->setObjectName(QStringLiteral("knowledge_base_form_analysis_model_details"));
    auto* details = new core::widgets::WrapLayout(aiChips_, 6, 6);
    // The order here must equal the order of the rows in refreshSections, which fills the chips by
    // position.
    for (const char* name : {"provider", "model_id", "model_name", "model_size"}) {
      auto* chip = ui::chip(QString(), aiChips_);
      chip->setObjectName(QStringLiteral("knowledge_base_form_model_") + QString::fromLatin1(name));
      details->addWidget(chip);
      aiChipLabels_.append(chip);
    }
    ai->addWidget(aiChips_);
    open->addWidget(aiBlock_);
    column->addWidget(analysisOpen_);
  }
  addCaption(tab, column, captions_, "kb.analysis.cost_policy", "成本策略");
  // Unlike the engine, the cost and conflict policies are built in both cases and stay editable on
  // a locked base; analysisConfig writes them over the kept engine settings.
  costPolicies_ = segmentRow(tab, column, QStringLiteral("knowledge_base_form_cost_policy"), 4);
  for (int i = 0; i < 4; ++i) {
    connect(costPolicies_[i], &QPushButton::clicked, this, [this, i] {
      // The position is the enum value: 0 minimize, 1 balanced, 2 quality, 3 local only. The
      // refresh is needed to change the description under the row.
      costPolicy_ = static_cast<AnalysisCostPolicy>(i);
      refreshSections();
    });
  }
  costDescription_ = ui::label(QString(), TextRole::bodySmall, tab, "secondary");
  costDescription_->setObjectName(QStringLiteral("knowledge_base_form_cost_description"));
  costDescription_->setWordWrap(true);
  column->addWidget(costDescription_);
  addCaption(tab, column, captions_, "kb.analysis.conflict_policy", "远端结果冲突策略");
  conflictPolicyField_ = new QComboBox(tab);
  conflictPolicyField_->setObjectName(QStringLiteral("knowledge_base_form_conflict_policy"));
  // The items are added empty and named by refreshTexts. Their index doubles as the policy value,
  // so no item may be inserted or sorted.
  for (int i = 0; i < 3; ++i) conflictPolicyField_->addItem(QString(), i);
  connect(conflictPolicyField_, &QComboBox::activated, this,
          [this](int index) { conflictPolicy_ = static_cast<AnalysisResultConflictPolicy>(index); });
  column->addWidget(conflictPolicyField_);
}

void KnowledgeBaseFormDialog::buildEmbedding(QWidget* tab, QVBoxLayout* column) {
  titles_.append({sectionTitle(tab, column, QStringLiteral("travel_explore")), {"kb.embedding.section_title", "搜索理解方式"}});
  // The locked branch returns early and creates no embeddingSelector_. refreshTexts tests that
  // pointer for null, while refreshSections and schedulePreselection ask embeddingLocked before
  // using it.
  if (embeddingLocked()) {
    QVBoxLayout* inner = nullptr;
    auto* box = kbFramedBox(QStringLiteral("lock"), tab, &inner);
    box->setObjectName(QStringLiteral("knowledge_base_form_embedding_locked"));
    embeddingLockedCount_ = ui::label(QString(), TextRole::labelLarge, box);
    embeddingLockedService_ = ui::label(QString(), TextRole::bodySmall, box, "secondary");
    embeddingLockedService_->setObjectName(QStringLiteral("knowledge_base_form_embedding_locked_service"));
    embeddingLockedService_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // edited_ is dereferenced without a test, so embeddingLocked may hold only for an existing
    // base. Without an embedding config the line is hidden, as refreshSections then has nothing to
    // write into it.
    embeddingLockedService_->setVisible(edited_->embeddingConfig.has_value());
    embeddingLockedHint_ = ui::label(QString(), TextRole::bodySmall, box, "secondary");
    for (auto* l : {embeddingLockedCount_, embeddingLockedService_, embeddingLockedHint_}) {
      l->setWordWrap(true);
      inner->addWidget(l);
    }
    column->addWidget(box);
    return;
  }
  embeddingSelector_ = new KBProviderSelector(QStringLiteral("knowledge_base_form_embedding_provider"), tab);
  connect(embeddingSelector_, &KBProviderSelector::chosen, this,
          [this](const features::agent::ProviderDetail& p) { chooseEmbeddingProvider(p); });
  column->addWidget(embeddingSelector_);
}

void KnowledgeBaseFormDialog::buildOcr(QWidget* tab, QVBoxLayout* column) {
  titles_.append({sectionTitle(tab, column, QStringLiteral("document_scanner")), {"kb.section.ocr", "图片文字识别"}});
  ocrSwitch_ = new QCheckBox(tab);
  ocrSwitch_->setObjectName(QStringLiteral("knowledge_base_form_ocr_enabled"));
  connect(ocrSwitch_, &QCheckBox::clicked, this, [this](bool on) { chooseOcr(on); });
  column->addWidget(ocrSwitch_);
  addCaption(tab, column, captions_, "kb.ocr.enable_desc", "对图片和扫描 PDF 进行文字识别", TextRole::bodySmall,
             "secondary");
  ocrChoices_ = new QWidget(tab);
  auto* choices = new QVBoxLayout(ocrChoices_);
  choices->setContentsMargins(Insets::none);
  choices->setSpacing(Spacing::md);
  ocrTypes_ = segmentRow(ocrChoices_, choices, QStringLiteral("knowledge_base_form_ocr_type"), 2);
  // Both type buttons pass on as true: they sit inside ocrChoices_, which is visible only while
  // recognition is on. The switch itself passes no type, so the one chosen last returns when it is
  // turned on again.
  connect(ocrTypes_[0], &QPushButton::clicked, this, [this] { chooseOcr(true, OCRType::local); });
  connect(ocrTypes_[1], &QPushButton::clicked, this, [this] { chooseOcr(true, OCRType::vlm); });
  QVBoxLayout* inner = nullptr;
  ocrLocalHint_ = kbFramedBox(QStringLiteral("info"), ocrChoices_, &inner);
  ocrLocalHint_->setObjectName(QStringLiteral("knowledge_base_form_ocr_local_hint"));
  ocrLocalHintText_ = ui::label(QString(), TextRole::bodySmall, ocrLocalHint_, "secondary");
  ocrLocalHintText_->setWordWrap(true);
  inner->addWidget(ocrLocalHintText_);
  choices->addWidget(ocrLocalHint_);
  vlmSelector_ = new KBProviderSelector(QStringLiteral("knowledge_base_form_vlm_provider"), ocrChoices_);
  connect(vlmSelector_, &KBProviderSelector::chosen, this,
          [this](const features::agent::ProviderDetail& p) { chooseVlmProvider(p); });
  choices->addWidget(vlmSelector_);
  column->addWidget(ocrChoices_);
}

void KnowledgeBaseFormDialog::chooseAnalysisMode(AnalysisEngineMode mode) {
  if (analysisLocked()) return;
  // The AI values stay for a later switch back; only ai sends them.
  analysisMode_ = mode;
  refreshSections();
}

void KnowledgeBaseFormDialog::chooseOcr(bool on, std::optional<OCRType> type) {
  // Off keeps the type and the service for when it is turned on again.
  ocrEnabled_ = on;
  // An absent type means keep the current one; it does not mean unspecified.
  if (type) ocrType_ = *type;
  refreshSections();
}

void KnowledgeBaseFormDialog::chooseEmbeddingProvider(const features::agent::ProviderDetail& provider) {
  if (embeddingLocked()) return;
  embeddingProviderId_ = provider.providerId;
  refreshSections();
}

void KnowledgeBaseFormDialog::chooseAnalysisProvider(const features::agent::ProviderDetail& provider) {
  if (analysisLocked()) return;
  // All four model values are replaced together, so nothing of the previous model stays beside the
  // new provider. The model name serves as the id too, and the size becomes 0, which the chip
  // shows as not reported.
  aiProviderId_ = provider.providerId;
  aiModelId_ = provider.modelName;
  aiModelName_ = provider.modelName;
  aiModelSizeBytes_ = 0;
  refreshSections();
}

void KnowledgeBaseFormDialog::chooseVlmProvider(const features::agent::ProviderDetail& provider) {
  vlmProviderId_ = provider.providerId;
  refreshSections();
}

// Repaints everything that depends on a choice, a list or the language from the members alone, so
// it can run any number of times. Each chooser ends here, as does refreshTexts. All sections must
// have been built, and the lock checks must match those used while building.
void KnowledgeBaseFormDialog::refreshSections() {
  const auto& t = texts_;
  if (!analysisLocked()) {
    // The mode is used directly as a button position, the reverse of the cast in the click handler
    // of buildAnalysis.
    checkSegment(analysisModes_, static_cast<int>(analysisMode_));
    const bool ai = analysisMode_ == AnalysisEngineMode::ai;
    aiBlock_->setVisible(ai);
    analysisSelector_->show(llmList_, aiProviderId_);
    // Hidden while the list loads: the chips would show values about to change.
    const bool details = listLoaded(llmList_) || listFailed(llmList_);
    if (details) {
      QString provider = aiProviderId_;
      QString modelId = aiModelId_;
      QString modelName = aiModelName_;
      // If the loaded list knows the provider, its entry supplies the names shown. After a failed
      // load, or when the provider is not listed, the stored values are shown, so the chips still
      // say what is configured. The size comes from the stored value either way.
      if (const auto found = providerWithId(llmList_, aiProviderId_)) {
        provider = found->providerId;
        modelId = modelName = found->modelName;
      }
      const QString unset = ui::tr(t, "kb.not_specified", "未指定");
      const std::pair<const char*, QString> rows[] = {
          {"provider", provider},
          {"model_id", modelId.isEmpty() ? unset : modelId},
          {"model_name", modelName.isEmpty() ? unset : modelName},
          {"model_size", formatModelSize(aiModelSizeBytes_, t)},
      };
      for (int i = 0; i < aiChipLabels_.size(); ++i) {
        const QString text = QString::fromLatin1(rows[i].first) + QStringLiteral(": ") + rows[i].second;
        if (aiChipLabels_[i]->text() != text) aiChipLabels_[i]->setText(text);
      }
    }
    aiChips_->setVisible(details);
  } else {
    const auto& config = edited_->analysisEngineConfig;
    analysisLockedTitle_->setText(ui::tr(t, "kb.analysis.locked_title", "{name} 已锁定",
                                         {{QStringLiteral("name"), QVariant(analysisModeDisplayName(config.mode))}}));
    // An AI engine shows provider and model, using the model name when the id is empty: provider
    // "p1", no id and name "m1" give "p1 · m1". Other modes show the profile id.
    analysisLockedModel_->setText(config.mode == AnalysisEngineMode::ai
                                      ? config.aiProviderId + QStringLiteral(" · ") +
                                            (config.aiModelId.isEmpty() ? config.aiModelName : config.aiModelId)
                                      : config.analysisProfileId);
    analysisLockedHint_->setText(ui::tr(t, "kb.analysis.locked_hint", "知识库已有 {count} 个文档，修改需重新分析或创建新版本",
                                        {{QStringLiteral("count"), QVariant(edited_->documentCount)}}));
  }
  checkSegment(costPolicies_, static_cast<int>(costPolicy_));
  const char* descriptions[][2] = {
      {"kb.analysis.cost.minimize_desc", "优先复用本机已有结果，尽量减少远端 AI 处理。"},
      {"kb.analysis.cost.balanced_desc", "默认策略，综合可信度、网络成本和抽取质量选择路径。"},
      {"kb.analysis.cost.quality_desc", "更积极使用高质量远端结果或 AI 抽取，适合关键文档。"},
      {"kb.analysis.cost.local_only_desc", "不复用远端分析结果，不升级到云端 AI 抽取。"},
  };
  // The policy indexes the table above directly, so its value has to lie between 0 and 3 and the
  // rows must follow the order of the cost buttons.
  const int cost = static_cast<int>(costPolicy_);
  costDescription_->setText(ui::tr(t, descriptions[cost][0], descriptions[cost][1]));
  // Setting the index from code does not emit activated, so conflictPolicy_ is not written back.
  conflictPolicyField_->setCurrentIndex(static_cast<int>(conflictPolicy_));

  if (embeddingLocked()) {
    embeddingLockedCount_->setText(ui::tr(t, "kb.embedding.locked", "知识库已有 {count} 个文档，搜索理解方式已锁定",
                                          {{QStringLiteral("count"), QVariant(edited_->documentCount)}}));
    embeddingLockedHint_->setText(ui::tr(t, "kb.embedding.locked_hint", "修改向量模型需先删除全部文档"));
    if (const auto& config = edited_->embeddingConfig) {
      QString service;
      if (listLoaded(embeddingList_)) {
        const auto found = providerWithId(embeddingList_, config->providerId);
        // A provider that is no longer listed is shown by its id. With name "A", model "m" and
        // dimension 1024 the Chinese text becomes "A  ·  m (1024维)"; a dimension below 1 is left
        // out.
        service = found ? found->name + QStringLiteral("  ·  ") + found->modelName : config->providerId;
        if (config->dimension >= 1) {
          service += QStringLiteral(" (") +
                     ui::tr(t, "kb.dimensions", "{count}维", {{QStringLiteral("count"), QVariant(config->dimension)}}) +
                     QStringLiteral(")");
        }
      } else if (listFailed(embeddingList_)) {
        service = config->providerId;
      } else {
        service = ui::tr(t, "kb.loading_provider_info", "加载提供商信息...");
      }
      embeddingLockedService_->setText(service);
    }
  } else {
    embeddingSelector_->show(embeddingList_, embeddingProviderId_);
  }

  ocrSwitch_->setChecked(ocrEnabled_);
  ocrChoices_->setVisible(ocrEnabled_);
  // An unspecified type leaves both buttons off, and then neither the local hint nor the service
  // selector is visible.
  checkSegment(ocrTypes_, ocrType_ == OCRType::local ? 0 : ocrType_ == OCRType::vlm ? 1 : -1);
  ocrLocalHint_->setVisible(ocrType_ == OCRType::local);
  vlmSelector_->setVisible(ocrType_ == OCRType::vlm);
  vlmSelector_->show(vlmList_, vlmProviderId_);
  sharingSwitch_->setEnabled(!saving_);
  // Comes last, after the selectors were given their current lists, because it asks them for a
  // preselection. A preselection that is applied calls a chooser, which returns here; the cycle
  // ends when no selector on offer has one any more.
  schedulePreselection();
}

void KnowledgeBaseFormDialog::schedulePreselection() {
  // Collects the selectors that may choose right now. It is a lambda because it runs twice: once
  // to see whether queueing is worthwhile, and again when the timer fires, since by then the user
  // may have changed the mode or turned recognition off.
  const auto pending = [this] {
    struct Pick {
      KBProviderSelector* selector;
      std::function<void(const features::agent::ProviderDetail&)> choose;
    };
    QList<Pick> picks;
    // Only a selector that is on screen chooses for the user.
    if (!embeddingLocked()) {
      picks.append({embeddingSelector_, [this](const auto& p) { chooseEmbeddingProvider(p); }});
    }
    if (!analysisLocked() && analysisMode_ == AnalysisEngineMode::ai) {
      picks.append({analysisSelector_, [this](const auto& p) { chooseAnalysisProvider(p); }});
    }
    if (ocrEnabled_ && ocrType_ == OCRType::vlm) {
      picks.append({vlmSelector_, [this](const auto& p) { chooseVlmProvider(p); }});
    }
    return picks;
  };
  // At most one pass is queued, however many refreshes happen before it runs.
  if (preselectionQueued_) return;
  const auto picks = pending();
  if (std::none_of(picks.begin(), picks.end(), [](const auto& p) { return p.selector->preselection().has_value(); })) {
    return;
  }
  preselectionQueued_ = true;
  // After the frame that showed the list, and only while the dialog is still open.
  QTimer::singleShot(0, this, [this, pending] {
    // Cleared before choosing, because each choice refreshes the sections and may have to queue a
    // further pass. A pass dropped because the form is not visible is not repeated by itself; the
    // next refreshSections queues it again.
    preselectionQueued_ = false;
    if (!isVisible()) return;
    for (const auto& pick : pending()) {
      if (const auto provider = pick.selector->preselection()) pick.choose(*provider);
    }
  });
}

void KnowledgeBaseFormDialog::refreshLabels() {
  // Rows are matched by label text, so chips can be kept while others come and go. The second
  // function builds a chip, and the third updates what depends on the language. The remove handler
  // captures the label by value, so it stays correct when positions shift.
  labelRows_->sync(
      labels_, [](const QString& value) { return value; },
      [this](const QString& value) {
        auto* chip = new QToolButton(labelChips_);
        chip->setObjectName(QStringLiteral("knowledge_base_form_label_") + value);
        chip->setText(core::widgets::escapeMnemonics(value));
        // The remove mark is a picture after the label: drawn as text it would be read as part of the name.
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // Text beside icon normally puts the icon first; right-to-left layout moves the close mark
        // behind the label.
        chip->setLayoutDirection(Qt::RightToLeft);
        chip->setIconSize(QSize(14, 14));
        core::theme::onThemeChange(chip, [chip] {
          chip->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: none; border-radius: 10px; padding: 3px 10px; }")
                                  .arg(ui::css(ui::withAlpha(ui::primary(chip), 36)), ui::css(ui::primary(chip))));
          chip->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), ui::primary(chip), 14));
        });
        connect(chip, &QToolButton::clicked, this, [this, value] {
          labels_.removeAll(value);
          refreshLabels();
        });
        return chip;
      },
      [this](QToolButton& chip, const QString& value) {
        const QString name = ui::tr(texts_, "kb.form.remove_label", "移除标签 {label}", {{QStringLiteral("label"), QVariant(value)}});
        // The accessible name depends only on label and language, so an equal name means the
        // tooltip is current as well.
        if (chip.accessibleName() == name) return;
        chip.setAccessibleName(name);
        core::widgets::setPlainToolTip(&chip, name);
      });
}

void KnowledgeBaseFormDialog::showEvent(QShowEvent* event) {
  ConsumerWidget::showEvent(event);
  // Built before it had a window, some parts took their colours from no theme at all.
  if (!themed_) {
    // The flag limits this to the first showing; later show events skip the extra pass over the
    // theme callbacks.
    themed_ = true;
    core::theme::notifyThemeChanged(this);
  }
}

void KnowledgeBaseFormDialog::updateView() {
  // The texts and the three lists go into members first, because refreshTexts ends in
  // refreshSections, which reads them. Watching them here is what brings the form back to this
  // method when one of them changes.
  texts_ = watch(core::i18n::effectiveI18nProvider);
  embeddingList_ = watch(features::agent::embeddingProviderListProvider);
  llmList_ = watch(features::agent::llmProviderListProvider);
  vlmList_ = watch(features::agent::vlmProviderListProvider);
  refreshTexts();
  const auto types = watch(documentTypeGroupsProvider);
  const auto language = texts_ ? texts_->language() : core::i18n::LANGUAGE_ZH_CN;
  if (types.hasValue() && !types.hasError()) {
    // The box is refilled only for a different list or language, so an unrelated update does not
    // rebuild it. This return is why refreshTexts has to run earlier in the method.
    if (shownTypes_ == types.requireValue() && typesLanguage_ == language) return;
    shownTypes_ = types.requireValue();
    typesLanguage_ = language;
    refreshDocumentTypes();
    documentTypeState_->setText(ui::tr(texts_, "kb.document_type.helper", "设置后，该知识库下所有新文档使用此类型优化解析"));
    core::theme::setVariant(documentTypeState_, "tone", "secondary");
  } else if (types.hasError() && !types.isLoading()) {
    // Forgetting the shown list makes the next good one count as new, even if it is equal to the
    // old, so the box is filled and enabled again.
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

void KnowledgeBaseFormDialog::describeDocumentType() {
  // With no type selected the placeholder is offered as the description. It has to be set again
  // whenever the index or the placeholder text changes, so refreshTexts calls this too.
  documentType_->setAccessibleDescription(documentType_->currentIndex() < 0 ? documentType_->placeholderText() : QString());
}

void KnowledgeBaseFormDialog::refreshDocumentTypes() {
  // shownTypes_ must hold a value here; both callers make sure of it. clear removes the selection
  // too, so the index to restore is found again while filling.
  const auto language = typesLanguage_.value_or(core::i18n::LANGUAGE_ZH_CN);
  documentType_->clear();
  int selected = -1;
  bool first = true;
  for (const auto& group : *shownTypes_) {
    // Empty groups are skipped before the first flag changes, so they neither get a header nor
    // cause one. Groups A with two types, B with none and C with one give the items A1, A2, header
    // C, C1.
    if (group.types.isEmpty()) continue;
    if (!first) {
      const QString header = QStringLiteral("__divider_") + group.domain;  // visible-text-ok: item value, not shown
      addTypeEntry(documentType_, group.icon, group.title(language), header);
      // A header, not a choice.
      if (auto* model = qobject_cast<QStandardItemModel*>(documentType_->model())) {
        // Disabling the item keeps it from being picked in the list. The prefixed value is a
        // second barrier, checked in the activated handler.
        model->item(documentType_->count() - 1)->setEnabled(false);
      }
    }
    first = false;
    for (const auto& type : group.types) {
      addTypeEntry(documentType_, type.icon, type.label(language), type.value);
      const QString description = type.description(language);
      if (!description.isEmpty()) documentType_->setItemData(documentType_->count() - 1, core::widgets::plainToolTip(description), Qt::ToolTipRole);
      if (type.value == documentTypeValue_) selected = documentType_->count() - 1;
    }
  }
  // A stored type that is not in the list leaves the index at -1 and the placeholder visible,
  // while documentTypeValue_ keeps it. If a value occurs twice, its last entry is selected.
  documentType_->setCurrentIndex(selected);
  documentType_->setEnabled(!saving_);
}

// Applies the language to every widget without rebuilding any. It runs from the constructor with
// empty texts and from each updateView, so a widget with visible text must be covered here or in
// one of the two refreshes at the end.
void KnowledgeBaseFormDialog::refreshTexts() {
  const auto& t = texts_;
  for (const auto& [label, text] : captions_) core::widgets::setPlainText(label, ui::tr(t, text.first, text.second));
  for (const auto& [title, text] : titles_) {
    title->setText(ui::tr(t, text.first, text.second));
    title->setAccessibleName(title->text());
  }
  tabs_->setTabText(0, ui::tr(t, "kb.form.tab_basic", "基础配置"));
  tabs_->setTabText(1, ui::tr(t, "kb.form.tab_chunking", "文本切分"));
  tabs_->setAccessibleName(isEdit() ? ui::tr(t, "knowledge.edit", "编辑知识库") : ui::tr(t, "knowledge.new", "新建知识库"));
  chunkTab_->setTexts(t);
  name_->setPlaceholderText(ui::tr(t, "knowledge.base_name.hint", "输入知识库名称"));
  name_->setAccessibleName(ui::tr(t, "knowledge.base_name", "知识库名称"));
  description_->setPlaceholderText(ui::tr(t, "knowledge.description.hint", "输入知识库描述"));
  description_->setAccessibleName(ui::tr(t, "knowledge.description", "描述 (可选)"));
  documentType_->setPlaceholderText(ui::tr(t, "kb.document_type.none", "未设置"));
  core::widgets::setComboBoxTitle(documentType_, ui::tr(t, "kb.document_type.label", "文档类型"));
  describeDocumentType();
  labelInput_->setPlaceholderText(ui::tr(t, "knowledge.add_label", "添加标签"));
  labelInput_->setAccessibleName(labelInput_->placeholderText());
  sharingSwitch_->setText(ui::tr(t, "knowledge.network_sharing", "参与知识库网络共建"));
  // An empty list means the locked variant was built, and then analysisSelector_ was not created
  // either.
  if (!analysisModes_.isEmpty()) {
    const char* modes[][2] = {{"common.close", "关闭"}, {"kb.analysis.local_basic", "本地基础分析"}, {"kb.analysis.ai_deep", "AI 深度分析"}};
    for (int i = 0; i < 3; ++i) {
      analysisModes_[i]->setText(ui::tr(t, modes[i][0], modes[i][1]));
      analysisModes_[i]->setAccessibleName(analysisModes_[i]->text());
    }
    analysisSelector_->setTexts(ui::tr(t, "kb.analysis.ai_provider_label", "AI 内容理解服务"),
                                ui::tr(t, "kb.analysis.no_llm_provider", "暂无可用的 AI 服务，请先在设置中添加"), t);
  }
  const char* costs[][2] = {{"kb.analysis.cost.minimize", "省钱"},
                            {"kb.analysis.cost.balanced", "平衡"},
                            {"kb.analysis.cost.quality", "质量"},
                            {"kb.analysis.cost.local_only", "仅本机"}};
  for (int i = 0; i < 4; ++i) {
    costPolicies_[i]->setText(ui::tr(t, costs[i][0], costs[i][1]));
    costPolicies_[i]->setAccessibleName(costPolicies_[i]->text());
  }
  const char* conflicts[][2] = {{"kb.analysis.conflict.recompute", "冲突时本机重新计算"},
                                {"kb.analysis.conflict.newest", "冲突时使用最新结果"},
                                {"kb.analysis.conflict.confidence", "冲突时使用最高置信度"}};
  // Renaming items in place keeps the current index; clearing and refilling would lose the
  // selected policy.
  for (int i = 0; i < 3; ++i) conflictPolicyField_->setItemText(i, ui::tr(t, conflicts[i][0], conflicts[i][1]));
  core::widgets::setComboBoxTitle(conflictPolicyField_, ui::tr(t, "kb.analysis.conflict_policy", "远端结果冲突策略"));
  if (embeddingSelector_ != nullptr) {
    embeddingSelector_->setTexts(ui::tr(t, "kb.embedding.provider_label", "搜索理解服务"),
                                 ui::tr(t, "kb.embedding.no_provider", "暂无可用的搜索理解服务，请先在设置中添加"), t);
  }
  ocrSwitch_->setText(ui::tr(t, "kb.ocr.enable", "识别图片中的文字"));
  ocrTypes_[0]->setText(ui::tr(t, "kb.ocr.local", "在本机识别"));
  ocrTypes_[1]->setText(ui::tr(t, "kb.ocr.ai", "使用 AI 识别"));
  for (auto* b : ocrTypes_) b->setAccessibleName(b->text());
  ocrLocalHintText_->setText(ui::tr(t, "kb.ocr.local_hint", "文件内容留在本机，无需选择远端服务"));
  vlmSelector_->setTexts(ui::tr(t, "kb.ocr.vlm_provider_label", "AI 图片理解服务"),
                         ui::tr(t, "kb.ocr.no_vlm_provider", "暂无可用的 AI 图片理解服务，请先在设置 > AI 模型中添加"), t);
  cancel_->setText(ui::tr(t, "common.cancel", "取消"));
  save_->setLabel(isEdit() ? ui::tr(t, "common.save", "保存") : ui::tr(t, "common.create", "创建"));
  refreshLabels();
  refreshSections();
}

void KnowledgeBaseFormDialog::setSharing(bool on) {
  if (!on) {
    // The flag and the declaration are dropped together. Turning sharing on again therefore always
    // asks for a new declaration.
    sharing_ = false;
    declaration_.reset();
    sharingSwitch_->setChecked(false);
    return;
  }
  // Stays off until the declaration is given.
  sharingSwitch_->setChecked(false);
  QPointer<KnowledgeBaseFormDialog> self(this);
  // The form is passed as a parameter and not captured, because the lambda object ends with
  // setSharing while the coroutine is still waiting, and only parameters are copied into its
  // frame.
  auto task = [](QPointer<KnowledgeBaseFormDialog> self) -> QCoro::Task<void> {
    auto declaration = co_await showNetworkSharingDeclarationDialog(self);
    // The form may have been destroyed while the declaration dialog was open, so the pointer is
    // tested before any use. A declined declaration changes nothing, as the box was already reset
    // to off.
    if (!self || !declaration) co_return;
    self->declaration_ = declaration;
    self->sharing_ = true;
    self->sharingSwitch_->setChecked(true);
  };
  (void)task(self);
}

AnalysisEngineConfig KnowledgeBaseFormDialog::analysisConfig() const {
  AnalysisEngineConfig config;
  if (analysisLocked()) {
    // A base with documents keeps its engine and model; only the policies can change.
    config = edited_->analysisEngineConfig;
  } else {
    config.mode = analysisMode_;
    // The AI fields are cleared first and filled only in the ai case. A provider remembered from
    // an earlier switch to AI is therefore not sent with the other two modes.
    config.aiProviderId.clear();
    config.aiModelId.clear();
    config.aiModelName.clear();
    config.aiModelSizeBytes = 0;
    switch (analysisMode_) {
      case AnalysisEngineMode::ai:
        config.analysisProfileId = QStringLiteral("spacy:default");
        config.aiProviderId = aiProviderId_;
        // An id that was never stored is replaced by the model name, the same preference the
        // locked box uses for display.
        config.aiModelId = aiModelId_.isEmpty() ? aiModelName_ : aiModelId_;
        config.aiModelName = aiModelName_;
        config.aiModelSizeBytes = aiModelSizeBytes_;
        break;
      case AnalysisEngineMode::spacy: config.analysisProfileId = QStringLiteral("spacy:default"); break;
      case AnalysisEngineMode::disabled: config.analysisProfileId = QStringLiteral("analysis:disabled"); break;
    }
  }
  // Written after both branches, so the current policies also replace those copied from a locked
  // base.
  config.resultConflictPolicy = conflictPolicy_;
  config.costPolicy = costPolicy_;
  return config;
}

// Takes a snapshot of the form. Name and description come from their widgets and the rest from
// members. Embedding, recognition and document type are set only when there is something to send:
// a locked embedding, recognition switched off or an empty type leaves its field unset.
KnowledgeBaseChanges KnowledgeBaseFormDialog::values() const {
  KnowledgeBaseChanges v;
  v.name = name_->text().trimmed();
  v.description = description_->toPlainText().trimmed();
  v.labels = labels_;
  v.enableNetworkSharing = sharing_;
  // A declaration goes along only while sharing is on, so the two values cannot contradict each
  // other in the result.
  v.networkSharingDeclaration = sharing_ ? declaration_ : std::nullopt;
  if (!embeddingLocked() && !embeddingProviderId_.isEmpty()) v.embeddingConfig = EmbeddingConfig{embeddingProviderId_, 0};
  if (ocrEnabled_) {
    OCRConfig ocr;
    ocr.type = ocrType_;
    if (ocr.type == OCRType::vlm && !vlmProviderId_.isEmpty()) ocr.vlmConfig = VLMOCRConfig{vlmProviderId_};
    v.ocrConfig = ocr;
  }
  if (!documentTypeValue_.isEmpty()) v.documentType = documentTypeValue_;
  v.chunkConfig = chunkConfig_;
  v.analysisEngineConfig = analysisConfig();
  return v;
}

QCoro::Task<void> KnowledgeBaseFormDialog::save() {
  if (saving_) co_return;
  // Name and splitting are both checked before either return, so errors on both tabs are marked in
  // one attempt. If both are bad, the first tab opens, and the second keeps its messages until the
  // user gets there.
  const auto nameError = knowledgeBaseNameError(name_->text(), texts_);
  showError(nameError_, nameError);
  const bool chunksValid = chunkTab_->validate();
  if (nameError) {
    tabs_->setCurrentIndex(0);
    co_return;
  }
  if (!chunksValid) {
    tabs_->setCurrentIndex(1);
    co_return;
  }
  // Set before the first suspension, so a further click finds saving_ already true.
  setSaving(true);
  // The dialog frame holds itself open while the save runs and continues only while it lives; the
  // opener's action is copied into the save's own frame, so nothing of the form is read after it.
  QPointer<KnowledgeBaseFormDialog> self(this);
  // values is evaluated here, before the action starts, so text typed during the save does not
  // change what is sent. Success ends the busy state and asks the opener to close. Failure only
  // ends the busy state, so the form stays open with its input and can be saved again.
  co_await core::widgets::runDialogSave<void>(
      this,
      core::async::bindFrame(
          [](KnowledgeBaseSave onSave, KnowledgeBaseChanges values) -> QCoro::Task<void> { co_await onSave(values); },
          onSave_, values()),
      [self] {
        self->setSaving(false);
        emit self->closeRequested();
      },
      [self](std::exception_ptr error) {
        self->setSaving(false);
        if (auto* container = self->scope(); container != nullptr) {
          // The texts are read at the moment of failure, so the message uses the language in
          // effect then. Without a scope no message can be shown.
          const auto texts = container->read(core::i18n::effectiveI18nProvider);
          container->read(core::feedback::appFeedbackProvider.notifier())
              .error(core::feedback::AppFeedbackMessageForm::explainsItself,
                     ui::tr(texts, "kb.operation_failed", "操作失败：{error}",
                            {{QStringLiteral("error"), QVariant(core::services::publicErrorMessage(error))}}));
        }
      });
}

void KnowledgeBaseFormDialog::setSaving(bool saving) {
  // The flag is stored as well as applied, because refreshSections can run during a save and would
  // otherwise enable the sharing box again.
  saving_ = saving;
  save_->setBusy(saving);
  cancel_->setEnabled(!saving);
  sharingSwitch_->setEnabled(!saving);
}

QCoro::Task<void> showKnowledgeBaseFormDialog(QWidget* context, std::optional<KnowledgeBase> knowledgeBase,
                                              KnowledgeBaseSave onSave) {
  // Read before the base is moved into the form; afterwards the optional may no longer be relied
  // on to tell edit from create.
  const bool edit = knowledgeBase.has_value();
  auto* form = new KnowledgeBaseFormDialog(std::move(knowledgeBase), std::move(onSave));
  const QString title = edit ? core::i18n::tr(context, QStringLiteral("knowledge.edit"), QString::fromUtf8("编辑知识库"))
                             : core::i18n::tr(context, QStringLiteral("knowledge.new"), QString::fromUtf8("新建知识库"));
  const int width = static_cast<int>(core::layout::AppLayoutConstraints::dialogWidthForContext(context));
  form->setFixedWidth(width);
  // Fixes the height at 72 percent of the window, so 1000 pixels give 720. The dialog then keeps
  // its size when the user changes tabs, and longer content scrolls inside the first tab.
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
  // Has to happen before control returns to the event loop: the refresh of the provider lists
  // queued by the form's constructor looks for a scope then and does nothing without one.
  core::widgets::shareScope(dialog, context);
  // Cancel and a finished save both arrive here and give Accepted, so the result code does not
  // tell whether anything was saved, and it is not read below.
  QObject::connect(form, &KnowledgeBaseFormDialog::closeRequested, dialog, [dialog] { dialog->done(QDialog::Accepted); });
  dialog->open();
  // Keeps the caller waiting until the dialog has closed. The outcome of the save reaches the
  // caller only through the action it passed in.
  co_await core::widgets::dialogFinished(dialog);
}

}  // namespace features::knowledge_base
