/*
 * Shows the user's dictionaries of one language as cards, and the entries of an opened one as a
 * paged, searchable table. Clicks and setters change a few state fields (opened id, keyword, page
 * index) and call scheduleUpdate; updateView then watches the providers with that state, picks the
 * page of the stack and fills its slots. The shown... fields remember what a slot holds, so an
 * update that brings nothing new leaves the widgets alone; resetting them forces a rebuild.
 * Changes go the other way: a dialog or control calls dictionaryOperations, and the view redraws
 * when a watched provider brings new data.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/custom_dictionary_view.h"

#include <QBoxLayout>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTableWidget>
#include <QToolButton>
#include <cmath>

#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/store_bound_switch.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_operation_notifier.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/import_template.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/dictionary_view_kit.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/import_template_view.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Looks the colour up in the theme of the given widget at the moment of the call, so nothing here
// holds on to a colour after a theme change.
QColor customPrimary(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }
QColor customError(const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }

// Takes the font that pageLabel chose for the role and changes only its weight, so size and family
// still follow the role. The font has to be read after pageLabel returns.
QLabel* customBold(const QString& text, TextRole role, QWidget* parent) {
  auto* label = core::widgets::pageLabel(text, role, parent);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

// One decimal for the table column, so close weights can look alike there: 1.04 and 1.0 both read
// "1.0". The edit dialog uses customWeightField instead, since a rounded prefill would be saved
// back as the new weight.
QString customWeightText(double weight) { return QString::number(weight, 'f', 1); }

// The weight as the edit dialog prefills it: 1 reads "1.0", 1.25 reads "1.25".
QString customWeightField(double weight) {
  // Fifteen significant digits keep what a person would type and hide binary noise: 0.1 + 0.2
  // gives "0.3".
  QString text = QString::number(weight, 'g', 15);
  // A whole number comes out of the 'g' format without a point, so ".0" is added to show that
  // decimals are allowed. Exponent forms such as "1e+20" are left as they are, because "1e+20.0"
  // would not parse again in dictionaryWeightOf.
  if (!text.contains(u'.') && !text.contains(u'e')) {
    text += QStringLiteral(".0");
  }
  return text;
}

}  // namespace

// Works out the footer of the entry table from the total number of matches and the zero-based page
// index. It reads no view state, so the limits can be checked on their own.
DictionaryEntryPager dictionaryEntryPager(int totalCount, int pageIndex) {
  DictionaryEntryPager pager;
  // Rounds up, so a partly filled last page counts. With a page size of P, P entries give (2P - 1)
  // / P = 1 page and P + 1 entries give 2P / P = 2. Zero or a negative total gives 0 pages.
  pager.pageCount = totalCount <= 0 ? 0 : (totalCount + kDictionaryEntryPageSize - 1) / kDictionaryEntryPageSize;
  pager.previousEnabled = pageIndex >= 1;
  // The product is the number of entries up to the end of this page; a next page exists only if
  // the total goes beyond it. On page index 0 with page size P, a total of P disables the button
  // and P + 1 enables it.
  pager.nextEnabled = (pageIndex + 1) * kDictionaryEntryPageSize < totalCount;
  return pager;
}

// Turns the weight field into a number without ever refusing the form: what cannot be used becomes
// 1.0, the same value the add dialog prefills. " 1.5 " gives 1.5, while an empty field or "abc"
// gives 1.0. Zero and negative numbers pass through unchanged.
double dictionaryWeightOf(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  // The finite check is separate from ok because a parsed infinity or NaN must not reach the
  // stored weight either.
  return ok && std::isfinite(value) ? value : 1.0;
}

// Builds the fixed frame only: the list slot and the editor page with its header slot, search
// field and entry slot. The slots stay empty until updateView has provider data to put in them.
CustomDictionaryView::CustomDictionaryView(QString language, QWidget* parent)
    : ConsumerWidget(parent), language_(std::move(language)) {
  setObjectName(QStringLiteral("analysis_custom_dictionary_view"));
  pages_ = new QStackedLayout(this);
  listSlot_ = new DictionarySlot(this);
  pages_->addWidget(listSlot_);

  editor_ = new QWidget(this);
  auto* column = new QVBoxLayout(editor_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  editorHeader_ = new DictionarySlot(editor_);
  column->addWidget(editorHeader_);
  // The search field belongs to the fixed frame and not to the rebuilt header or entry page, so
  // typed text and focus survive when those are replaced.
  search_ = new QLineEdit(editor_);
  search_->setObjectName(QStringLiteral("analysis_dictionary_entry_search"));
  search_->setClearButtonEnabled(false);
  // The decoration needs the translated hint, which showEditor looks up, so it is put off to the
  // first showEditor call. The flag makes sure it happens once.
  searchIconPending_ = true;
  column->addWidget(search_);
  entrySlot_ = new DictionarySlot(editor_);
  column->addWidget(entrySlot_, 1);
  pages_->addWidget(editor_);
  // Only Enter searches; typing alone changes nothing.
  connect(search_, &QLineEdit::returnPressed, this, [this] {
    // keyword_ is the keyword that was last searched, while the field may already hold newer text.
    // The page index goes back to 0 because the old offset belonged to another result and could
    // lie beyond the end of the new one.
    keyword_ = search_->text();
    pageIndex_ = 0;
    shownEntries_.reset();
    scheduleUpdate();
  });
}

// Switches to the dictionaries of another language. The early return keeps the current widgets
// when the language is the same; otherwise the remembered contents are dropped, so both slots are
// filled again even if the new data happens to equal the old.
void CustomDictionaryView::setLanguage(const QString& language) {
  if (language == language_) {
    return;
  }
  language_ = language;
  shownList_.reset();
  shownListKind_ = -1;
  shownEntries_.reset();
  shownEntriesKind_ = -1;
  scheduleUpdate();
}

// Only records the id and resets the search and paging state; the editor appears in the next
// updateView, once the list has data. Clearing both keyword_ and the field keeps them in step, so
// a new dictionary does not open filtered by the last one's keyword.
void CustomDictionaryView::openDictionary(const QString& id) {
  openedId_ = id;
  pageIndex_ = 0;
  keyword_.clear();
  search_->clear();
  // An empty shownHeader_ differs from any dictionary, so showEditor builds the header anew even
  // when the same dictionary is opened twice in a row.
  shownHeader_.reset();
  shownEntries_.reset();
  shownEntriesKind_ = -1;
  scheduleUpdate();
}

// Leaves the editor by forgetting the opened id. The list is marked as not shown, so the cards are
// built again from the current data. Keyword and page index stay as they are here; openDictionary
// resets them.
void CustomDictionaryView::closeDictionary() {
  openedId_.reset();
  shownList_.reset();
  shownListKind_ = -1;
  scheduleUpdate();
}

// Chooses between editor and list, then between placeholders, failure and cards. The order of the
// checks matters: the editor needs settled data, and an error is tested before a held value, so a
// failed load shows the failure and not older cards.
void CustomDictionaryView::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto list = watch(dictionariesProvider(language_));
  const AsyncKind kind = asyncKindOf(list);
  // An empty list never opens the editor, even with an id set: there would be no dictionary to
  // show, and first() below needs at least one element.
  if (kind == AsyncKind::data && openedId_.has_value() && !list.requireValue().isEmpty()) {
    const auto& dictionaries = list.requireValue();
    auto it = std::find_if(dictionaries.begin(), dictionaries.end(),
                           [this](const DictionaryInfo& d) { return d.id == *openedId_; });
    // If the opened id is not in the list, the first dictionary is shown in its place; openedId_
    // itself is not changed.
    showEditor(it != dictionaries.end() ? *it : dictionaries.first());
    pages_->setCurrentWidget(editor_);
    return;
  }
  pages_->setCurrentWidget(listSlot_);
  // Placeholders are for a load with nothing to show yet. A reload that still holds a value falls
  // through to showList, so the cards stay in place meanwhile.
  if (kind == AsyncKind::loading && !list.hasValue()) {
    // updateView may run several times during one load; the placeholders are built only on the
    // change into this state.
    if (shownListKind_ != static_cast<int>(kind)) {
      listSlot_->set(dictionaryPlaceholderRows());
    }
    shownListKind_ = static_cast<int>(kind);
    shownList_.reset();
    return;
  }
  if (kind == AsyncKind::error) {
    if (shownListKind_ != static_cast<int>(kind)) {
      listSlot_->set(dictionaryLoadFailed(this));
    }
    shownListKind_ = static_cast<int>(kind);
    // Forgetting the list makes the next successful load rebuild the cards, even if it brings the
    // same dictionaries as before the failure.
    shownList_.reset();
    return;
  }
  if (list.hasValue()) {
    showList(list.requireValue());
  }
}

// Fills the list slot with either the empty state or a toolbar over one card per dictionary. The
// whole content is built anew on each change; there is no update of single cards.
void CustomDictionaryView::showList(const QList<DictionaryInfo>& dictionaries) {
  // Both parts are needed: the list may be equal while the slot holds something else. Without this
  // check, any update would replace the scroll area and send the user back to its top.
  if (shownList_ == dictionaries && shownListKind_ == static_cast<int>(AsyncKind::data)) {
    return;
  }
  shownList_ = dictionaries;
  shownListKind_ = static_cast<int>(AsyncKind::data);
  if (dictionaries.isEmpty()) {
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Spacing::md);
    auto* create = core::widgets::pageButton(dictText(this, "plugin_manager.dictionary.create_dictionary", "创建词典"), "filled", actions,
                            QStringLiteral("add"));
    create->setObjectName(QStringLiteral("analysis_dictionary_create_empty"));
    auto* import = core::widgets::pageButton(dictText(this, "plugin_manager.dictionary.import_dictionary", "导入词典"), "outlined",
                            actions, QStringLiteral("upload"));
    import->setObjectName(QStringLiteral("analysis_dictionary_import_empty"));
    row->addWidget(create);
    row->addWidget(import);
    connect(create, &QPushButton::clicked, this, [this] { showCreateDialog(); });
    connect(import, &QPushButton::clicked, this, [this] { showImportDialog(); });
    listSlot_->set(new core::widgets::EmptyState(
        QStringLiteral("menu_book"), dictText(this, "plugin_manager.dictionary.empty_title", "暂无自定义词典"),
        dictText(this, "plugin_manager.dictionary.empty_hint", "创建词典后可添加自定义词条"), actions));
    return;
  }
  auto scrolled = pmScrolledColumn(nullptr, QMargins(0, 0, 4, 8), 12);
  auto* toolbar = new core::widgets::PageCard(scrolled.holder);
  auto* toolbarRow = new QHBoxLayout(toolbar);
  toolbarRow->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  toolbarRow->setSpacing(Spacing::md);
  auto* create = core::widgets::pageButton(dictText(this, "plugin_manager.dictionary.new_dictionary", "新建词典"), "filled", toolbar,
                          QStringLiteral("add"));
  create->setObjectName(QStringLiteral("analysis_dictionary_create"));
  auto* import =
      core::widgets::pageButton(dictText(this, "plugin_manager.dictionary.import", "Import"), "tonal", toolbar, QStringLiteral("upload"));
  import->setObjectName(QStringLiteral("analysis_dictionary_import"));
  auto* templ = core::widgets::pageButton(dictText(this, "plugin_manager.dictionary.template", "模板"), "outlined", toolbar,
                         QStringLiteral("description"));
  templ->setObjectName(QStringLiteral("analysis_dictionary_template"));
  toolbarRow->addWidget(create);
  toolbarRow->addWidget(import);
  toolbarRow->addWidget(templ);
  toolbarRow->addStretch(1);
  connect(create, &QPushButton::clicked, this, [this] { showCreateDialog(); });
  connect(import, &QPushButton::clicked, this, [this] { showImportDialog(); });
  connect(templ, &QPushButton::clicked, this, [this] { showTemplateDialog(); });
  scrolled.column->addWidget(toolbar);

  for (const auto& dictionary : dictionaries) {
    auto* card = new DictionaryCard(scrolled.holder);
    card->setObjectName(QStringLiteral("analysis_dictionary_card_") + dictionary.id);
    card->setAccessibleName(dictionary.name);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::lg, Spacing::lg);
    row->setSpacing(Spacing::lg);
    auto* badge = new RoundedBox(
        [](const QWidget* w) { return BoxColors{toQColor(ThemeContextX::scheme(w).primaryContainer), QColor()}; }, 10,
        card);
    badge->setFixedSize(44, 44);
    auto* badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(Insets::none);
    badgeLayout->addWidget(core::widgets::pageIcon(QStringLiteral("menu_book"), 22,
                                  [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onPrimaryContainer); },
                                  badge),
                           0, Qt::AlignCenter);
    row->addWidget(badge);
    auto* text = new QVBoxLayout;
    text->setSpacing(Spacing::xxs);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(Spacing::md);
    nameRow->addWidget(customBold(dictionary.name, TextRole::titleSmall, card));
    // Only a disabled dictionary gets a badge; an enabled one is told by its switch alone.
    if (!dictionary.enabled) {
      nameRow->addWidget(
          new PluginChip(dictText(this, "plugin_manager.dictionary.disabled_badge", "已禁用"), statusChipPalette(StatusTone::neutral), card));
    }
    nameRow->addStretch(1);
    text->addLayout(nameRow);
    // A missing and an empty description are treated alike: no line is added, so the card is
    // shorter instead of showing a gap.
    if (dictionary.description && !dictionary.description->isEmpty()) {
      auto* description = new core::widgets::ElidedText(*dictionary.description, card);
      description->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); });
      text->addWidget(description);
    }
    text->addWidget(core::widgets::pageLabel(dictText(this, "plugin_manager.dictionary.entry_count", "{count} 个词条",
                                     {{QStringLiteral("count"), dictionary.entryCount}}),
                            TextRole::bodySmall, card, "muted"));
    row->addLayout(text, 1);
    auto* toggle = new PluginSwitch(card);
    toggle->setObjectName(QStringLiteral("analysis_dictionary_enabled_") + dictionary.id);
    toggle->setAccessibleName(dictText(this, "plugin_manager.dictionary.enabled_switch", "启用 {name}",
                                       {{QStringLiteral("name"), dictionary.name}}));
    row->addWidget(toggle);
    const QString id = dictionary.id;
    // Written on toggled, whatever toggled it (a screen reader's Toggle too); the list read again
    // after the answer shows what the node agent holds.
    auto* bound = new core::widgets::StoreBoundSwitch(toggle);
    // The stored value is shown before setWrite installs the writer, so drawing the card cannot
    // send an update to the store.
    bound->show(dictionary.enabled);
    bound->setWrite([this, id, bound](bool checked) {
      // Without operations nothing is sent. The task is not awaited, so this handler does not
      // learn whether the update succeeded; the switch shows the requested value until a newly
      // read list says otherwise.
      if (auto* ops = dictionaryOperations(this)) {
        auto task = ops->updateDictionaryEnabled(id, checked, language_);
        (void)task;
        bound->show(checked);
      }
    });
    auto* more = core::widgets::pageIconButton(QStringLiteral("more_vert"), dictText(this, "plugin_manager.dictionary.more", "更多"), card, {}, 20);
    more->setObjectName(QStringLiteral("analysis_dictionary_menu_") + dictionary.id);
    auto* menu = new QMenu(more);
    auto* exportAction = menu->addAction(
        core::theme::MaterialIcons::icon(QStringLiteral("download"), customPrimary(this), 18),
        dictText(this, "plugin_manager.dictionary.export", "Export"));
    exportAction->setData(QStringLiteral("export"));
    auto* deleteAction =
        menu->addAction(core::theme::MaterialIcons::icon(QStringLiteral("delete"), customError(this), 18),
                        dictText(this, "plugin_manager.dictionary.delete", "删除"));
    deleteAction->setData(QStringLiteral("delete"));
    // Opens the menu at the lower left corner of the button: (0, height) in button coordinates,
    // mapped to the screen. popup() returns at once, unlike exec(), so no nested event loop runs
    // while the menu is open. The button is the context object, so the connection ends with it.
    connect(more, &QToolButton::clicked, more, [more, menu] { menu->popup(more->mapToGlobal(QPoint(0, more->height()))); });
    // The lambda copies the dictionary, although the loop variable is a reference. The list may be
    // replaced while the card is still on screen, and a captured reference would then dangle.
    connect(exportAction, &QAction::triggered, this, [this, dictionary] { showExportDialog(dictionary); });
    connect(deleteAction, &QAction::triggered, this, [this, dictionary] { confirmDelete(dictionary); });
    row->addWidget(more);
    row->addWidget(core::widgets::pageIcon(QStringLiteral("chevron_right"), 20,
                          [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); }, card));
    connect(card, &DictionaryCard::clicked, this, [this, id] { openDictionary(id); });
    scrolled.column->addWidget(card);
  }
  // The stretch takes the spare height, so a few cards stay at the top and are not spread over the
  // page.
  scrolled.column->addStretch(1);
  // QScrollArea expects the widget's layout to be in place when the widget is set, so this comes
  // after the column is filled.
  scrolled.scroll->setWidget(scrolled.holder);
  listSlot_->set(scrolled.scroll);
}

// Brings the editor page up to date for one dictionary in two independent parts: the header,
// rebuilt when the dictionary's data changes, and the entries, which depend on dictionary, keyword
// and page. Each part has its own remembered state, so turning a page does not touch the header.
void CustomDictionaryView::showEditor(const DictionaryInfo& dictionary) {
  // The whole record is compared, not just the id, because the header shows the name and count,
  // and its buttons hold a copy of the dictionary. A new entry count after an addition is thus
  // enough to rebuild it.
  if (shownHeader_ != dictionary) {
    shownHeader_ = dictionary;
    auto* header = new core::widgets::PageCard;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(Spacing::md, Spacing::mdPlus, Spacing::xl, Spacing::mdPlus);
    row->setSpacing(Spacing::md);
    auto* back = core::widgets::pageIconButton(QStringLiteral("arrow_back"), dictText(this, "plugin_manager.dictionary.back", "返回"), header, {}, 20);
    back->setObjectName(QStringLiteral("analysis_dictionary_back"));
    connect(back, &QToolButton::clicked, this, [this] { closeDictionary(); });
    row->addWidget(back);
    auto* text = new QVBoxLayout;
    text->setSpacing(Spacing::xxs);
    text->addWidget(customBold(dictionary.name, TextRole::titleSmall, header));
    text->addWidget(core::widgets::pageLabel(dictText(this, "plugin_manager.dictionary.entry_count", "{count} 个词条",
                                     {{QStringLiteral("count"), dictionary.entryCount}}),
                            TextRole::bodySmall, header, "muted"));
    row->addLayout(text, 1);
    auto* add = core::widgets::pageButton(dictText(this, "plugin_manager.dictionary.add_entry", "添加词条"), "tonal", header,
                         QStringLiteral("add"));
    add->setObjectName(QStringLiteral("analysis_dictionary_add_entry"));
    auto* batch = core::widgets::pageButton(dictText(this, "plugin_manager.dictionary.batch_add", "批量添加"), "outlined", header,
                           QStringLiteral("playlist_add"));
    batch->setObjectName(QStringLiteral("analysis_dictionary_batch_add"));
    connect(add, &QPushButton::clicked, this, [this, dictionary] { showAddEntryDialog(dictionary); });
    connect(batch, &QPushButton::clicked, this, [this, dictionary] { showBatchAddDialog(dictionary); });
    row->addWidget(add);
    row->addWidget(batch);
    editorHeader_->set(header);
  }
  // Set on every call and outside the header check, so the hint follows the current translation
  // even when the dictionary has not changed.
  const QString hint = dictText(this, "plugin_manager.dictionary.search_entries", "搜索词条...");
  search_->setPlaceholderText(hint);
  search_->setAccessibleName(hint);
  if (searchIconPending_) {
    searchIconPending_ = false;
    core::widgets::decorateSearchField(search_, hint);
  }

  // The provider takes a limit and an offset, not a page number: page index 2 with page size P
  // asks for P entries starting at 2 * P.
  const DictionaryEntriesKey key{dictionary.id, keyword_, kDictionaryEntryPageSize, pageIndex_ * kDictionaryEntryPageSize};
  const auto entries = watch(dictionaryEntriesProvider(key));
  const AsyncKind kind = asyncKindOf(entries);
  // The control character keeps the parts apart. Without it, id "d1" with keyword "x" and id "d1x"
  // with no keyword would both give "d1x0" for the first page, and a change between them would go
  // unnoticed.
  const QString keyText = dictionary.id + u'\x1f' + keyword_ + u'\x1f' + QString::number(pageIndex_);
  // Another page, keyword or dictionary is a new request: placeholders first.
  if (keyText != shownEntriesKey_) {
    shownEntries_.reset();
    shownEntriesKind_ = -1;
    shownEntriesKey_ = keyText;
  }
  // As with the list, placeholders appear only when there is no value at all; a page that is read
  // again keeps its table until the answer comes.
  if (kind == AsyncKind::loading && !entries.hasValue()) {
    if (shownEntriesKind_ != static_cast<int>(kind)) {
      entrySlot_->set(dictionaryPlaceholderRows());
    }
    shownEntriesKind_ = static_cast<int>(kind);
    return;
  }
  if (kind == AsyncKind::error) {
    if (shownEntriesKind_ != static_cast<int>(kind)) {
      entrySlot_->set(dictionaryLoadFailed(this));
    }
    shownEntriesKind_ = static_cast<int>(kind);
    // Dropping the remembered page lets an identical result replace the failure message after a
    // later success.
    shownEntries_.reset();
    return;
  }
  // Leaves the table alone when the same page is already up, which keeps its scroll position. The
  // kind 0 tested here is the one set below once a page has been placed; the two have to stay the
  // same value.
  if (!entries.hasValue() || (shownEntries_ == entries.requireValue() && shownEntriesKind_ == 0)) {
    return;
  }
  shownEntries_ = entries.requireValue();
  shownEntriesKind_ = 0;
  entrySlot_->set(buildEntryPage(dictionary, entries.requireValue()));
}

// Returns a new widget without a parent, which showEditor hands to the entry slot. The result
// holds one page of entries, while its totalCount covers all matches and drives the footer.
QWidget* CustomDictionaryView::buildEntryPage(const DictionaryInfo& dictionary, const DictionaryEntriesResult& result) {
  // Returns before any table or footer is made. The title depends on keyword_: without a keyword
  // the dictionary has no entries yet, with one the search found nothing.
  if (result.entries.isEmpty()) {
    const QString title =
        keyword_.isEmpty()
            ? dictText(this, "plugin_manager.dictionary.no_entries_click_add", "暂无词条，点击\"添加词条\"开始")
            : dictText(this, "plugin_manager.dictionary.no_matching_entries", "未找到匹配的词条");
    return new core::widgets::EmptyState(QStringLiteral("search_off"), title,
                                         dictText(this, "plugin_manager.dictionary.try_other_keywords", "请尝试其他关键词"));
  }
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  auto* table = new QTableWidget(static_cast<int>(result.entries.size()), 4, page);
  table->setObjectName(QStringLiteral("analysis_dictionary_entries"));
  table->setAccessibleName(dictText(this, "plugin_manager.dictionary.entries_table", "词条列表"));
  const QStringList captions{dictText(this, "plugin_manager.dictionary.column_word", "词条"),
                             dictText(this, "plugin_manager.dictionary.column_pos", "词性"),
                             dictText(this, "plugin_manager.dictionary.column_weight", "权重"),
                             dictText(this, "plugin_manager.dictionary.column_actions", "操作")};
  table->verticalHeader()->setVisible(false);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->setShowGrid(false);
  styleDictionaryTable(table);
  table->verticalHeader()->setDefaultSectionSize(40);
  for (int row = 0; row < result.entries.size(); ++row) {
    const auto& entry = result.entries[row];
    table->setItem(row, 0, new QTableWidgetItem(entry.word));
    // A missing part of speech and an empty one both show as "-", so the cell does not look
    // unfinished.
    table->setItem(row, 1, new QTableWidgetItem(entry.pos && !entry.pos->isEmpty() ? *entry.pos : QStringLiteral("-")));
    table->setItem(row, 2, new QTableWidgetItem(customWeightText(entry.weight)));
    auto* actions = new QWidget(table);
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(Insets::symmetric(Spacing::xs, Spacing::none));
    actionRow->setSpacing(Spacing::xxs);
    auto* edit = core::widgets::pageIconButton(QStringLiteral("edit"), dictText(this, "plugin_manager.dictionary.edit", "编辑"), actions,
                              {}, 18);
    edit->setObjectName(QStringLiteral("analysis_dictionary_entry_edit_") + QString::number(row));
    auto* remove = core::widgets::pageIconButton(QStringLiteral("delete"), dictText(this, "plugin_manager.dictionary.delete", "删除"),
                                actions, customError, 18);
    remove->setObjectName(QStringLiteral("analysis_dictionary_entry_delete_") + QString::number(row));
    actionRow->addWidget(edit);
    actionRow->addWidget(remove);
    actionRow->addStretch(1);
    // The action column holds a real widget instead of a table item, because it needs two
    // clickable buttons; the table takes ownership of it.
    table->setCellWidget(row, 3, actions);
    // Dictionary and entry are copied into the handler, so the dialog edits the row as it was
    // drawn, whatever the provider holds by then.
    connect(edit, &QToolButton::clicked, this, [this, dictionary, entry] { showEditEntryDialog(dictionary, entry); });
    const QString id = dictionary.id;
    const QString word = entry.word;
    // Removes the entry at once, with no question first, unlike the deletion of a whole
    // dictionary. The entry is named by its word, not its row, so the row order plays no part in
    // what is removed.
    connect(remove, &QToolButton::clicked, this, [this, id, word] {
      if (auto* ops = dictionaryOperations(this)) {
        auto task = ops->removeDictionaryEntry(id, language_, word);
        (void)task;
      }
    });
  }
  column->addWidget(tableWithCaptions(table, captions, {0, 120, 90, 96}), 1);

  const auto pager = dictionaryEntryPager(result.totalCount, pageIndex_);
  auto* footer = new QHBoxLayout;
  footer->setSpacing(Spacing::xs);
  auto* summary = core::widgets::pageLabel(dictText(this, "plugin_manager.dictionary.entries_footer", "共 {total} 条，第 {page} 页",
                                   {{QStringLiteral("total"), result.totalCount}, {QStringLiteral("page"), pageIndex_ + 1}}),
                          TextRole::bodySmall, page, "secondary");
  summary->setObjectName(QStringLiteral("analysis_dictionary_entries_summary"));
  footer->addWidget(summary);
  footer->addStretch(1);
  auto* previous =
      core::widgets::pageIconButton(QStringLiteral("chevron_left"), dictText(this, "plugin_manager.dictionary.previous_page", "上一页"), page, {}, 20);
  previous->setObjectName(QStringLiteral("analysis_dictionary_previous_page"));
  previous->setEnabled(pager.previousEnabled);
  // The index is zero-based inside and counted from 1 for the reader: index 0 of 3 pages reads "1
  // / 3".
  auto* position = core::widgets::pageLabel(QStringLiteral("%1 / %2").arg(pageIndex_ + 1).arg(pager.pageCount), TextRole::bodySmall, page);
  position->setObjectName(QStringLiteral("analysis_dictionary_page_position"));
  auto* next = core::widgets::pageIconButton(QStringLiteral("chevron_right"), dictText(this, "plugin_manager.dictionary.next_page", "下一页"), page, {}, 20);
  next->setObjectName(QStringLiteral("analysis_dictionary_next_page"));
  next->setEnabled(pager.nextEnabled);
  connect(previous, &QToolButton::clicked, this, [this] {
    // The lower limit is kept here as well as by the disabled button, since a negative index would
    // give a negative offset in the entries key.
    pageIndex_ = std::max(0, pageIndex_ - 1);
    scheduleUpdate();
  });
  connect(next, &QToolButton::clicked, this, [this] {
    // There is no upper limit in the handler itself; it comes from nextEnabled, which disables the
    // button on the last page.
    ++pageIndex_;
    scheduleUpdate();
  });
  footer->addWidget(previous);
  footer->addWidget(position);
  footer->addWidget(next);
  column->addLayout(footer);
  return page;
}

// Creation in two stages, a pattern the other forms share. The button runs the outer lambda, which
// checks the fields and returns an empty send to refuse, or an inner lambda that does the sending.
// The inner one carries copies of the typed texts, so it does not need the fields of the dialog
// any more.
void CustomDictionaryView::showCreateDialog() {
  auto body = dictionaryFormBody();
  auto name = labelledLine(dictText(this, "plugin_manager.dictionary.dictionary_name", "词典名称"), {},
                           QStringLiteral("analysis_dictionary_name_input"));
  auto description = labelledText(dictText(this, "plugin_manager.dictionary.description_optional", "描述（可选）"), {},
                                  QStringLiteral("analysis_dictionary_description_input"), 2);
  body.column->addWidget(name.box);
  body.column->addWidget(description.box);
  auto* create = dictionaryPrimaryButton(dictText(this, "plugin_manager.dictionary.create", "创建"),
                                         QStringLiteral("analysis_dictionary_create_confirm"));
  openDictionaryForm(this, dictText(this, "plugin_manager.dictionary.create_dictionary", "创建词典"), body.widget, create,
                     QStringLiteral("analysis_dictionary_create_dialog"),
                     [this, nameEdit = name.edit, descriptionEdit = description.edit]() -> DictionaryFormSend {
                       if (nameEdit->text().isEmpty()) {
                         core::feedback::showWarning(this, dictText(this, "plugin_manager.dictionary.name_required", "请输入词典名称"));
                         return {};
                       }
                       return [this, typed = nameEdit->text(), text = descriptionEdit->toPlainText()] {
                         if (auto* ops = dictionaryOperations(this)) {
                           // An empty description is passed on as no description, not as an empty
                           // text.
                           auto task = ops->createDictionary(typed, language_,
                                                             text.isEmpty() ? std::nullopt : std::optional<QString>(text));
                           (void)task;
                         }
                       };
                     });
}

// Asks before deleting. The answer arrives in a callback, possibly after the view has gone, hence
// the QPointer; the id is copied because the reference to the dictionary does not last that long.
void CustomDictionaryView::confirmDelete(const DictionaryInfo& dictionary) {
  QPointer<CustomDictionaryView> self(this);
  core::widgets::AppDialog::confirmDanger(
      this, dictText(this, "plugin_manager.dictionary.delete_dictionary", "删除词典"),
      dictText(this, "plugin_manager.dictionary.delete_dictionary_message", "确定要删除词典 \"{name}\" 吗？此操作不可恢复。",
               {{QStringLiteral("name"), dictionary.name}}),
      {.confirmKey = QStringLiteral("analysis_dictionary_delete_confirm")},
      [self, id = dictionary.id](std::optional<bool> confirmed) {
        // Compares with true on purpose: the answer is optional, and both false and no answer at
        // all differ from true, so only an explicit confirmation deletes.
        if (!self || confirmed != true) {
          return;
        }
        if (auto* ops = dictionaryOperations(self)) {
          auto task = ops->deleteDictionary(id, self->language_);
          (void)task;
        }
      });
}

namespace {

// The word over its part of speech and weight, side by side.
struct EntryFields {
  // Each LabelledLine pairs the box that goes into the layout with the edit that is read later.
  // The struct is copied into the send handlers, which copies the pointers and not the widgets.
  LabelledLine word;
  LabelledLine pos;
  LabelledLine weight;
};

// Equal stretch factors give part of speech and weight the same share of the row's width.
void placeEntryFields(QVBoxLayout* column, const EntryFields& fields) {
  column->addWidget(fields.word.box);
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::lg);
  row->addWidget(fields.pos.box, 1);
  row->addWidget(fields.weight.box, 1);
  column->addLayout(row);
}

// Maps an empty field to no value. Together with value_or in the edit dialog this makes a round
// trip: a missing part of speech is shown as an empty field and saved as missing again. Spaces
// count as text and are kept.
std::optional<QString> optionalText(const QString& text) {
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

void CustomDictionaryView::showAddEntryDialog(const DictionaryInfo& dictionary) {
  auto body = dictionaryFormBody();
  const EntryFields fields{
      labelledLine(dictText(this, "plugin_manager.dictionary.word_required_label", "词条 *"), {},
                   QStringLiteral("analysis_dictionary_word_input")),
      labelledLine(dictText(this, "plugin_manager.dictionary.pos", "词性"), {}, QStringLiteral("analysis_dictionary_pos_input"),
                   QStringLiteral("n, v, adj...")),
      labelledLine(dictText(this, "plugin_manager.dictionary.weight", "权重"), QStringLiteral("1.0"),
                   QStringLiteral("analysis_dictionary_weight_input"))};
  // Only a hint to input methods, such as on-screen keyboards; it does not stop other text from
  // being typed. dictionaryWeightOf deals with whatever arrives.
  fields.weight.edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  placeEntryFields(body.column, fields);
  auto* add = dictionaryPrimaryButton(dictText(this, "plugin_manager.dictionary.add", "添加"),
                                      QStringLiteral("analysis_dictionary_add_entry_confirm"));
  openDictionaryForm(this, dictText(this, "plugin_manager.dictionary.add_entry", "添加词条"), body.widget, add,
                     QStringLiteral("analysis_dictionary_add_entry_dialog"),
                     [this, id = dictionary.id, fields]() -> DictionaryFormSend {
                       // The word is the only required field. Part of speech may stay empty, and a
                       // weight that cannot be read falls back to 1.0 without a warning.
                       if (fields.word.edit->text().isEmpty()) {
                         core::feedback::showWarning(this, dictText(this, "plugin_manager.dictionary.entry_required", "请输入词条"));
                         return {};
                       }
                       return [this, id, typed = fields.word.edit->text(), pos = optionalText(fields.pos.edit->text()),
                               value = dictionaryWeightOf(fields.weight.edit->text())] {
                         if (auto* ops = dictionaryOperations(this)) {
                           auto task = ops->addDictionaryEntry(id, language_, typed, pos, value);
                           (void)task;
                         }
                       };
                     });
  // Asked for after the form has been handed to the dialog, so typing can start in the word field
  // right away.
  fields.word.edit->setFocus();
}

// Uses the same fields as the add dialog, prefilled from the entry. There is no check and no
// refusal, since the word cannot be changed and the other two fields accept anything. Clearing the
// weight saves 1.0, not the earlier weight.
void CustomDictionaryView::showEditEntryDialog(const DictionaryInfo& dictionary, const DictionaryEntry& entry) {
  auto body = dictionaryFormBody();
  const EntryFields fields{
      labelledLine(dictText(this, "plugin_manager.dictionary.word", "词条"), entry.word, QStringLiteral("analysis_dictionary_word_input")),
      labelledLine(dictText(this, "plugin_manager.dictionary.pos", "词性"), entry.pos.value_or(QString()),
                   QStringLiteral("analysis_dictionary_pos_input")),
      labelledLine(dictText(this, "plugin_manager.dictionary.weight", "权重"), customWeightField(entry.weight),
                   QStringLiteral("analysis_dictionary_weight_input"))};
  // The word identifies the entry in the update call, so it is shown but locked; the handler sends
  // entry.word and does not read this field. Renaming takes a removal and an addition.
  fields.word.edit->setEnabled(false);
  placeEntryFields(body.column, fields);
  auto* save = dictionaryPrimaryButton(dictText(this, "plugin_manager.dictionary.save", "保存"),
                                       QStringLiteral("analysis_dictionary_edit_entry_confirm"));
  openDictionaryForm(this, dictText(this, "plugin_manager.dictionary.edit_entry", "编辑词条"), body.widget, save,
                     QStringLiteral("analysis_dictionary_edit_entry_dialog"),
                     [this, id = dictionary.id, word = entry.word, fields]() -> DictionaryFormSend {
                       return [this, id, word, pos = optionalText(fields.pos.edit->text()),
                               value = dictionaryWeightOf(fields.weight.edit->text())] {
                         if (auto* ops = dictionaryOperations(this)) {
                           auto task = ops->updateDictionaryEntry(id, word, pos, value);
                           (void)task;
                         }
                       };
                     });
}

void CustomDictionaryView::showBatchAddDialog(const DictionaryInfo& dictionary) {
  const auto [content, column] = dictionaryFormBody(8);
  column->addWidget(core::widgets::pageLabel(dictText(this, "plugin_manager.dictionary.batch_note", "每行一个词条，空行和 # 开头的注释会被忽略"),
                            TextRole::bodySmall, content, "secondary", true));
  auto* field = new QPlainTextEdit(content);
  field->setObjectName(QStringLiteral("analysis_dictionary_batch_input"));
  field->setAccessibleName(dictText(this, "plugin_manager.dictionary.batch_add_entries", "批量添加词条"));
  field->setPlaceholderText(dictText(this, "plugin_manager.dictionary.batch_hint", "# 机器学习相关术语\n机器学习\n深度学习\n人工智能"));
  // By default a text edit takes Tab as a character, which would trap keyboard users in the field;
  // here Tab moves on to the next control.
  field->setTabChangesFocus(true);
  // Room for ten lines of the current font plus 18 pixels: at a line spacing of 16 that is 178.
  // The height is fixed, so longer input scrolls inside the field.
  field->setFixedHeight(field->fontMetrics().lineSpacing() * 10 + 18);
  column->addWidget(field);
  auto* add = dictionaryPrimaryButton(dictText(this, "plugin_manager.dictionary.add", "添加"),
                                      QStringLiteral("analysis_dictionary_batch_confirm"));
  openDictionaryForm(this, dictText(this, "plugin_manager.dictionary.batch_add_entries", "批量添加词条"), content, add,
                     QStringLiteral("analysis_dictionary_batch_dialog"), [this, field, id = dictionary.id]() -> DictionaryFormSend {
                       const QString text = field->toPlainText();
                       // Only a wholly empty text is refused. The text is sent on in one piece
                       // without being split or filtered here, so input made of nothing but #
                       // lines passes this check.
                       if (text.isEmpty()) {
                         core::feedback::showWarning(this, dictText(this, "plugin_manager.dictionary.content_required", "请输入词条内容"));
                         return {};
                       }
                       return [this, text, id] {
                         if (auto* ops = dictionaryOperations(this)) {
                           auto task = ops->batchAddDictionaryEntries(text, id, language_);
                           (void)task;
                         }
                       };
                     });
}

// Imports a text file, either into a new dictionary or, with the name left empty, into an existing
// one as the label says. The name is therefore not checked; the file is the only thing required.
void CustomDictionaryView::showImportDialog() {
  const auto [content, column] = dictionaryFormBody();
  auto name = labelledLine(dictText(this, "plugin_manager.dictionary.import_new_name", "新词典名称（留空则导入到现有词典）"), {},
                           QStringLiteral("analysis_dictionary_import_name"));
  column->addWidget(name.box);
  auto* file = new DictionaryFileBox(this, content);
  column->addWidget(file);
  auto* info = new RoundedBox(
      [](const QWidget* w) {
        // The colours are looked up inside the function passed to the box, from the widget's own
        // theme, and are not fixed when the dialog is built.
        const auto& s = ThemeContextX::statusVisual(w);
        return BoxColors{toQColor(s.infoBackground), toQColor(s.infoBorder)};
      },
      8, content);
  auto* infoColumn = new QVBoxLayout(info);
  infoColumn->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  infoColumn->setSpacing(Spacing::xxs);
  infoColumn->addWidget(core::widgets::pageLabel(dictText(this, "plugin_manager.dictionary.import_format_line1", "格式要求：纯文本文件，每行一个单词。"),
                                TextRole::bodySmall, info, nullptr, true));
  infoColumn->addWidget(core::widgets::pageLabel(dictText(this, "plugin_manager.dictionary.import_format_line2", "空行和 # 开头的注释行会被忽略。"),
                                TextRole::bodySmall, info, nullptr, true));
  column->addWidget(info);
  auto* import = dictionaryPrimaryButton(dictText(this, "plugin_manager.dictionary.import", "Import"),
                                         QStringLiteral("analysis_dictionary_import_confirm"));
  openDictionaryForm(this, dictText(this, "plugin_manager.dictionary.import_dictionary", "导入词典"), content, import,
                     QStringLiteral("analysis_dictionary_import_dialog"), [this, file, nameEdit = name.edit]() -> DictionaryFormSend {
                       if (file->path().isEmpty()) {
                         core::feedback::showWarning(this, dictText(this, "plugin_manager.dictionary.import_file_required", "请选择要导入的文件"));
                         return {};
                       }
                       // Path and name are copied at the time of the click. An empty name becomes
                       // no value, which is how the operation tells the two kinds of import apart.
                       return [this, path = file->path(), typed = optionalText(nameEdit->text())] {
                         if (auto* ops = dictionaryOperations(this)) {
                           auto task = ops->importDictionary(path, language_, DictionaryType::user, typed);
                           (void)task;
                         }
                       };
                     });
}

// Confirms what will be exported, then asks for the target file. The name and count shown are
// those of the dictionary as the card was built; the copy in the handler also supplies the
// suggested file name, so "terms" suggests "terms.txt".
void CustomDictionaryView::showExportDialog(const DictionaryInfo& dictionary) {
  const auto [content, column] = dictionaryFormBody(8);
  column->addWidget(core::widgets::pageLabel(dictText(this, "plugin_manager.dictionary.export_message", "将词典 \"{name}\" 导出为纯文本格式（每行一个词）。",
                                     {{QStringLiteral("name"), dictionary.name}}),
                            TextRole::bodyMedium, content, nullptr, true));
  column->addWidget(core::widgets::pageLabel(dictText(this, "plugin_manager.dictionary.export_count", "词条数：{count}",
                                     {{QStringLiteral("count"), dictionary.entryCount}}),
                            TextRole::bodySmall, content, "muted"));
  auto* exportButton = dictionaryPrimaryButton(dictText(this, "plugin_manager.dictionary.export", "Export"),
                                               QStringLiteral("analysis_dictionary_export_confirm"));
  openDictionaryForm(this, dictText(this, "plugin_manager.dictionary.export_dictionary", "导出词典"), content, exportButton,
                     QStringLiteral("analysis_dictionary_export_dialog"), [this, dictionary]() -> DictionaryFormSend {
                       // The save picker opens once the dialog is closed; the view may go while it is open.
                       return [self = QPointer<CustomDictionaryView>(this), dictionary] {
                         auto* scope = core::state::findScope(self);
                         // The pickers come from the state scope when there is one, so a provider
                         // can supply others there; without a scope the native ones are used.
                         const auto pickers = scope != nullptr ? scope->read(dictionaryPickersProvider) : nativeDictionaryPickers();
                         // pickSaveFile may be unset; that counts as no path chosen, and the
                         // export ends quietly below.
                         const auto path = pickers.pickSaveFile
                                               ? pickers.pickSaveFile(self->window(),
                                                                      dictText(self, "plugin_manager.dictionary.export_save_title",
                                                                               "导出词典 - 选择保存位置"),
                                                                      dictionary.name + QStringLiteral(".txt"), {QStringLiteral("txt")})
                                               : std::nullopt;
                         // The view is checked again after the picker returns, because it may have
                         // been destroyed while the picker was open. No path or a blank one means
                         // there is nothing to write to, so the export stops without a message.
                         if (!self || !path || path->trimmed().isEmpty()) {
                           return;
                         }
                         if (auto* ops = dictionaryOperations(self)) {
                           auto task = ops->exportDictionary(dictionary.id, self->language_, *path);
                           (void)task;
                         }
                       };
                     });
}

// Shows the import format help. It has no form to send, so it bypasses openDictionaryForm and
// opens a plain page dialog with a single close button.
void CustomDictionaryView::showTemplateDialog() {
  auto* content = new ImportTemplateView(this);
  auto* close = pmDialogButton(dictText(this, "plugin_manager.dictionary.close", "关闭"), "filled",
                               QStringLiteral("analysis_dictionary_template_close"));
  // The handler passes the button itself to closeDictionaryDialog, so no pointer to the dialog is
  // needed; the dialog does not exist yet at this point.
  connect(close, &QPushButton::clicked, close, [close] { closeDictionaryDialog(close); });
  core::widgets::openPageDialog(this, dictText(this, "plugin_manager.dictionary.template_title", "导入格式说明"),
                                new FittedScroll(content, this, 560), {close},
                                QStringLiteral("analysis_dictionary_template_dialog"), true);
}

}  // namespace features::plugin_manager::analysis
