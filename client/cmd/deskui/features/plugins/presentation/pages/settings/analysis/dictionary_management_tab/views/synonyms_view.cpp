/*
 * Draws a language's synonym groups from a watched provider and passes the user's changes on to
 * the dictionary operations. updateView sorts the provider's result into failed, waiting or ready
 * and puts the matching page into one slot, while shownKind_ and shown_ remember what that slot
 * holds so that an equal result draws nothing new. Buttons on the drawn page open forms whose
 * callbacks read the input and call the operations object. No method here alters the cards after a
 * change: new content reaches the screen through the provider and updateView.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/synonyms_view.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/wrap_layout.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/operations/dictionary_text_parsing.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_operation_notifier.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/dictionary_view_kit.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Returns a function instead of finished colours, so the scheme is looked up from the widget
// passed in at the time of the call. The last colour is left as an invalid QColor.
PluginChip::Palette synonymMainPalette() {
  return [](const QWidget* w) {
    const auto& s = ThemeContextX::scheme(w);
    return PluginChip::Colors{toQColor(s.onPrimary), toQColor(s.primary), QColor()};
  };
}

}  // namespace

// Creates just the frame with an empty slot; the content arrives with updateView, which needs
// slot_ to exist.
SynonymsView::SynonymsView(QString language, QWidget* parent) : ConsumerWidget(parent), language_(std::move(language)) {
  setObjectName(QStringLiteral("analysis_synonyms_view"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  slot_ = new DictionarySlot(this);
  column->addWidget(slot_);
}

// Switching to the language already set does nothing, so the page and its scroll position stay as
// they are.
void SynonymsView::setLanguage(const QString& language) {
  if (language == language_) {
    return;
  }
  language_ = language;
  // Forgets what is drawn. With -1 no branch of updateView takes its page for already shown, so
  // even a new language whose groups equal the old ones gets fresh cards.
  shownKind_ = -1;
  shown_.reset();
  scheduleUpdate();
}

// shownKind_ is 0 for drawn groups, 1 for the failure page, 2 for the placeholder rows and -1 for
// nothing yet. The slot is filled on entering a state, not on repeated updates within it.
void SynonymsView::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  // The provider is keyed by language_, so the first update after setLanguage watches another
  // member of the family.
  const auto groups = watch(synonymGroupsProvider(language_));
  const AsyncKind kind = asyncKindOf(groups);
  // Failure is tested before the value, so a result classed as an error shows the failure page
  // even if it still carries a value.
  if (kind == AsyncKind::error) {
    if (shownKind_ != 1) {
      slot_->set(dictionaryLoadFailed(this));
    }
    shownKind_ = 1;
    // Drops the copy of the groups that are no longer on screen. The next good result is drawn in
    // full, as shownKind_ has also left 0.
    shown_.reset();
    return;
  }
  // Whatever has neither failed nor brought a value counts as waiting. This test also guards the
  // requireValue calls below.
  if (!groups.hasValue()) {
    if (shownKind_ != 2) {
      slot_->set(dictionaryPlaceholderRows());
    }
    shownKind_ = 2;
    shown_.reset();
    return;
  }
  // A refresh that returns equal groups stops here. Without this test each update would build a
  // new scroll area, and the list would jump back to its top.
  if (shownKind_ == 0 && shown_ == groups.requireValue()) {
    return;
  }
  shownKind_ = 0;
  shown_ = groups.requireValue();
  showGroups(groups.requireValue());
}

// Builds a whole new page for the slot: a centred hint when the list is empty, otherwise a header
// row and a card for each group. Cards are not reused between calls, so nothing may keep pointers
// to them.
void SynonymsView::showGroups(const QList<SynonymGroup>& groups) {
  if (groups.isEmpty()) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    // One part of stretch above and two below place the hint in the upper part of the page: of 300
    // spare pixels, 100 go above it and 200 below.
    column->addStretch(1);
    column->addWidget(core::widgets::pageIcon(QStringLiteral("swap_horiz"), 56,
                             [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }, box),
                      0, Qt::AlignHCenter);
    auto* title = core::widgets::pageLabel(dictText(this, "plugin_manager.dictionary.no_synonyms", "暂无同义词组"), TextRole::titleSmall, box);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* add = core::widgets::pageButton(dictText(this, "plugin_manager.dictionary.add_synonym_group", "添加同义词组"), "filled", box,
                         QStringLiteral("add"));
    add->setObjectName(QStringLiteral("analysis_synonyms_add_empty"));
    auto* import = core::widgets::pageButton(dictText(this, "plugin_manager.dictionary.import_synonyms", "导入同义词"), "outlined", box,
                            QStringLiteral("upload"));
    import->setObjectName(QStringLiteral("analysis_synonyms_import_empty"));
    row->addWidget(add);
    row->addWidget(import);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(2);
    connect(add, &QPushButton::clicked, this, &SynonymsView::showAddDialog);
    connect(import, &QPushButton::clicked, this, &SynonymsView::showImportDialog);
    slot_->set(box);
    return;
  }
  auto scrolled = pmScrolledColumn(nullptr, QMargins(0, 0, 4, 8), 10);
  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::md);
  // The size is narrowed to int for the text arguments. With 12 groups the fallback text reads "共
  // 12 组同义词".
  auto* count = core::widgets::pageLabel(dictText(this, "plugin_manager.dictionary.synonym_total", "共 {count} 组同义词",
                                 {{QStringLiteral("count"), static_cast<int>(groups.size())}}),
                        TextRole::bodySmall, scrolled.holder, "muted");
  count->setObjectName(QStringLiteral("analysis_synonyms_count"));
  header->addWidget(count);
  header->addStretch(1);
  auto* add = core::widgets::pageButton(dictText(this, "plugin_manager.dictionary.add", "添加"), "filled", scrolled.holder,
                       QStringLiteral("add"));
  add->setObjectName(QStringLiteral("analysis_synonyms_add"));
  auto* import = core::widgets::pageButton(dictText(this, "plugin_manager.dictionary.import", "Import"), "tonal", scrolled.holder,
                          QStringLiteral("upload"));
  import->setObjectName(QStringLiteral("analysis_synonyms_import"));
  header->addWidget(add);
  header->addWidget(import);
  connect(add, &QPushButton::clicked, this, &SynonymsView::showAddDialog);
  connect(import, &QPushButton::clicked, this, &SynonymsView::showImportDialog);
  scrolled.column->addLayout(header);
  for (const auto& group : groups) {
    auto* card = new core::widgets::PageCard(scrolled.holder);
    // The names of the card and its two buttons carry the group's id, not its main word, so they
    // do not depend on text the user can edit.
    card->setObjectName(QStringLiteral("analysis_synonym_card_") + group.id);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(Spacing::lgPlus, Spacing::mdPlus, Spacing::mdPlus, Spacing::lg);
    column->setSpacing(Spacing::md);
    auto* top = new QHBoxLayout;
    auto* main = new PluginChip(group.mainWord, synonymMainPalette(), card, 13, 12);
    // QWidget::font gives a const reference, so weight is changed on a copy and set back. Taking
    // the chip's own font as the base keeps its size.
    QFont bold = main->font();
    bold.setBold(true);
    main->setFont(bold);
    top->addWidget(main);
    top->addStretch(1);
    auto* edit = core::widgets::pageIconButton(QStringLiteral("edit"), dictText(this, "plugin_manager.dictionary.edit", "编辑"), card, {}, 18);
    edit->setObjectName(QStringLiteral("analysis_synonym_edit_") + group.id);
    auto* remove = core::widgets::pageIconButton(QStringLiteral("delete"), dictText(this, "plugin_manager.dictionary.delete", "删除"), card,
                                [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }, 18);
    remove->setObjectName(QStringLiteral("analysis_synonym_delete_") + group.id);
    top->addWidget(edit);
    top->addWidget(remove);
    column->addLayout(top);
    auto* chips = new QWidget(card);
    auto* wrap = new core::widgets::WrapLayout(chips, 8, 8);
    wrap->setContentsMargins(Insets::none);
    // A group without synonyms still gets its card, with an empty chip area under the main word.
    for (const auto& synonym : group.synonyms) {
      wrap->addWidget(new PluginChip(synonym, neutralChipPalette(), chips, 12));
    }
    column->addWidget(chips);
    // Both handlers hold their own copy of the group. The loop variable refers into the caller's
    // list, which may be gone by the time of a click.
    connect(edit, &QToolButton::clicked, this, [this, group] { showEditDialog(group); });
    connect(remove, &QToolButton::clicked, this, [this, group] { confirmDelete(group); });
    scrolled.column->addWidget(card);
  }
  scrolled.column->addStretch(1);
  // The holder is handed over after its layout is filled; from here the scroll area owns it.
  scrolled.scroll->setWidget(scrolled.holder);
  slot_->set(scrolled.scroll);
}

// Asks first and deletes in the callback. The callback gets just the id, as the group's reference
// need not outlive this call.
void SynonymsView::confirmDelete(const SynonymGroup& group) {
  // The answer comes later, when this view may already be destroyed. The QPointer then reads as
  // null, where a captured this would dangle.
  QPointer<SynonymsView> self(this);
  core::widgets::AppDialog::confirmDanger(
      this, dictText(this, "plugin_manager.dictionary.delete_synonym_group", "删除同义词组"),
      dictText(this, "plugin_manager.dictionary.delete_synonym_message", "确定要删除 \"{word}\" 吗？",
               {{QStringLiteral("word"), group.mainWord}}),
      {.confirmKey = QStringLiteral("analysis_synonym_delete_confirm")}, [self, id = group.id](std::optional<bool> confirmed) {
        // The answer has three forms: true, false and no value. Comparing the optional with true
        // lets through an explicit yes alone, so a dialog closed without an answer deletes
        // nothing.
        if (!self || confirmed != true) {
          return;
        }
        if (auto* ops = dictionaryOperations(self)) {
          auto task = ops->deleteSynonymGroup(id, self->language_);
          (void)task;
        }
      });
}

// The form works in two steps: the callback reads and checks the fields, then returns a function
// that does the sending. An empty function means there is nothing to send.
void SynonymsView::showAddDialog() {
  const auto [content, column] = dictionaryFormBody();
  auto main = labelledLine(dictText(this, "plugin_manager.dictionary.main_word", "主词"), {},
                           QStringLiteral("analysis_synonym_main_input"));
  auto synonyms = labelledText(dictText(this, "plugin_manager.dictionary.synonyms_separated", "同义词（逗号或空格分隔）"), {},
                               QStringLiteral("analysis_synonym_words_input"), 3);
  column->addWidget(main.box);
  column->addWidget(synonyms.box);
  auto* add = dictionaryPrimaryButton(dictText(this, "plugin_manager.dictionary.add", "添加"),
                                      QStringLiteral("analysis_synonym_add_confirm"));
  openDictionaryForm(this, dictText(this, "plugin_manager.dictionary.add_synonym_group", "添加同义词组"), content, add,
                     QStringLiteral("analysis_synonym_add_dialog"),
                     [this, mainEdit = main.edit, wordsEdit = synonyms.edit]() -> DictionaryFormSend {
                       // The main word is trimmed before the check, so a field holding just spaces
                       // counts as empty.
                       const QString word = mainEdit->text().trimmed();
                       const QStringList words = splitSynonymWords(wordsEdit->toPlainText());
                       // A new group needs both a main word and at least one synonym; with either
                       // missing the user gets a warning and no request is made.
                       if (word.isEmpty() || words.isEmpty()) {
                         core::feedback::showWarning(this, dictText(this, "plugin_manager.dictionary.synonym_required", "请输入主词和同义词"));
                         return {};
                       }
                       // The send step holds copies of the word and the list, so it no longer
                       // reads the input fields.
                       return [this, word, words] {
                         if (auto* ops = dictionaryOperations(this)) {
                           auto task = ops->addSynonymGroup(language_, word, words);
                           (void)task;
                         }
                       };
                     });
}

// Works like the add form but starts from the group's present texts, and it keeps the id so that
// the update addresses the same group after its main word changes.
void SynonymsView::showEditDialog(const SynonymGroup& group) {
  const auto [content, column] = dictionaryFormBody();
  auto main = labelledLine(dictText(this, "plugin_manager.dictionary.main_word", "主词"), group.mainWord,
                           QStringLiteral("analysis_synonym_main_input"));
  // The synonyms are shown as one line of text, so "fast" and "quick" appear as "fast, quick" and
  // are split again on saving.
  auto synonyms = labelledText(dictText(this, "plugin_manager.dictionary.synonyms", "同义词"),
                               group.synonyms.join(QStringLiteral(", ")), QStringLiteral("analysis_synonym_words_input"), 3);
  column->addWidget(main.box);
  column->addWidget(synonyms.box);
  auto* save = dictionaryPrimaryButton(dictText(this, "plugin_manager.dictionary.save", "保存"),
                                       QStringLiteral("analysis_synonym_edit_confirm"));
  openDictionaryForm(this, dictText(this, "plugin_manager.dictionary.edit_synonym_group", "编辑同义词组"), content, save,
                     QStringLiteral("analysis_synonym_edit_dialog"),
                     [this, id = group.id, mainEdit = main.edit, wordsEdit = synonyms.edit]() -> DictionaryFormSend {
                       const QString word = mainEdit->text().trimmed();
                       const QStringList words = splitSynonymWords(wordsEdit->toPlainText());
                       // Unlike the add form, this one does not refuse empty fields. An emptied
                       // field is sent as nullopt instead of an empty value: main word "fast" with
                       // the synonyms cleared passes "fast" and nullopt.
                       return [this, id, word, words] {
                         if (auto* ops = dictionaryOperations(this)) {
                           auto task = ops->updateSynonymGroup(id, language_,
                                                               word.isEmpty() ? std::nullopt : std::optional<QString>(word),
                                                               words.isEmpty() ? std::nullopt : std::optional<QStringList>(words));
                           (void)task;
                         }
                       };
                     });
}

// No parsing happens here: the shared import reader gets the file box and supplies the form's
// callback.
void SynonymsView::showImportDialog() {
  const auto [content, column] = dictionaryFormBody(8);
  auto* file = new DictionaryFileBox(this, content);
  column->addWidget(file);
  auto* note = core::widgets::pageLabel(dictText(this, "plugin_manager.dictionary.synonym_import_note", "格式：txt，每行一组，逗号/空格分隔，首词为主词。"),
                       TextRole::bodySmall, content, nullptr, true);
  colorLabel(note, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).info); });
  column->addWidget(note);
  auto* import = dictionaryPrimaryButton(dictText(this, "plugin_manager.dictionary.import", "Import"),
                                         QStringLiteral("analysis_synonym_import_confirm"));
  // The language is handed over as a function, so it is read when the reader asks for it and not
  // when the dialog opens.
  openDictionaryForm(this, dictText(this, "plugin_manager.dictionary.import_synonyms", "导入同义词"), content, import,
                     QStringLiteral("analysis_synonym_import_dialog"),
                     dictionaryImportReader(this, file, DictionaryType::synonym, [this] { return language_; }));
}

}  // namespace features::plugin_manager::analysis
