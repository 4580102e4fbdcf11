/*
 * Builds the editable list of synthesis items as one card per item, for three modes that differ in
 * the fields a card holds. Each mode's factory passes a typed fill function to one shared editor,
 * which sees items just as untyped shared pointers. Typing writes straight into the item's field
 * and then calls `changed`. Adding and removing run the other way: a button calls the owner's
 * action, and the cards follow when the owner passes the new list to `setItems`. Items are told
 * apart by address, so the owner must keep the same shared pointers between calls.
 */
#include "features/plugins/presentation/pages/settings/tts/debug_tab/tts_batch_editors.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

QString ttsEditorKey(const TTSTable& t, const char* key) { return core::i18n::tr(t, QString::fromLatin1(key)); }

// A text area of `lines` lines under its caption, bound to the item's field.
QPlainTextEdit* ttsBoundText(QString& field, int lines, const QString& caption, const QString& hint,
                             const QString& helper, const std::function<void()>& changed, QVBoxLayout* into,
                             QWidget* parent) {
  auto* label = pluginText(caption, core::theme::TextRole::labelMedium, parent, pluginHintColor());
  into->addWidget(label);
  auto* edit = new QPlainTextEdit(field, parent);
  edit->setPlaceholderText(hint);
  edit->setAccessibleName(caption);
  edit->setTabChangesFocus(true);
  edit->setFixedHeight(pluginTextAreaHeight(edit, lines));
  label->setBuddy(edit);
  // The field is captured by reference, so the item has to live as long as the editor is used; the
  // card's shared pointer keeps it. The initial text was set in the constructor above, before this
  // connection, and so does not count as a change.
  QObject::connect(edit, &QPlainTextEdit::textChanged, parent, [&field, edit, changed] {
    field = edit->toPlainText();
    changed();
  });
  into->addWidget(edit);
  if (!helper.isEmpty()) {
    into->addWidget(pluginText(helper, core::theme::TextRole::bodySmall, parent, pluginHintColor(), true));
  }
  return edit;
}

// The address in hexadecimal, such as 1f40, serves as the key: two items with equal text get
// separate cards, and editing an item does not change its key. As a card holds its item, a new
// item cannot get the address of one whose card still exists.
QString ttsItemKey(const std::shared_ptr<void>& item) {
  return QString::number(reinterpret_cast<quintptr>(item.get()), 16);
}

// One item's card: its position badge, its remove button and the mode's fields.
class TTSBatchCard final : public QWidget {
 public:
  // The card hands the fill function a bare pointer and the layout below the header row, so it
  // knows nothing of the item's type. The position and the remove button's visibility are left to
  // `show`, which has to run before the badge says anything.
  TTSBatchCard(std::shared_ptr<void> item, const TTSTable& t, std::function<void(const void*)> remove,
               const TTSBatchEditor::Fill& fill, QWidget* parent)
      : QWidget(parent), item_(std::move(item)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    card_ = new RoundedBox(
        [](const QWidget* w) {
          return BoxColors{
              withAlpha(core::theme::toQColor(core::theme::ThemeContextX::scheme(w).surfaceContainerHighest), 0.5),
              core::theme::toQColor(core::theme::ThemeContextX::scheme(w).outlineVariant)};
        },
        12, this);
    card_->setObjectName(QStringLiteral("tts_batch_item"));
    // Before its children: their arrival makes the card's accessible object.
    core::widgets::setAccessibleRole(card_, QAccessible::ListItem);
    outer->addWidget(card_);
    auto* body = new QVBoxLayout(card_);
    body->setContentsMargins(Spacing::lg, Spacing::mdPlus, Spacing::lg, Spacing::lg);
    auto* top = new QHBoxLayout;
    badge_ = new PluginChip(QString(), primaryContainerChipPalette(), card_, 12, 10);
    top->addWidget(badge_);
    top->addStretch(1);
    remove_ = core::widgets::pageIconButton(QStringLiteral("remove_circle_outline"), ttsEditorKey(t, "common.remove"), card_,
                           [](const QWidget* w) { return core::theme::toQColor(core::theme::ThemeContextX::scheme(w).error); }, 20);
    remove_->setObjectName(QStringLiteral("tts_batch_remove"));
    QObject::connect(remove_, &QToolButton::clicked, this, [this, remove = std::move(remove)] { remove(item_.get()); });
    top->addWidget(remove_);
    body->addLayout(top);
    fill(item_.get(), body, card_);
  }
  // Takes a zero-based index and shows it from one: index 0 gives "#1". It hides `QWidget::show()`
  // for calls made through this class. The badge and the accessible name are set only when the
  // number differs.
  void show(int index, bool removable) {
    const QString position = QStringLiteral("#") + QString::number(index + 1);
    if (badge_->text() != position) {
      badge_->setText(position);
      card_->setAccessibleName(position);
    }
    remove_->setVisible(removable);
  }

 private:
  std::shared_ptr<void> item_;  // the fields its editors are bound to
  RoundedBox* card_ = nullptr;
  PluginChip* badge_ = nullptr;
  QToolButton* remove_ = nullptr;
};

}  // namespace

// Creates the header only; there are no cards until `setItems` is called. The add button just
// calls the owner's action, so `add` must be set.
TTSBatchEditor::TTSBatchEditor(const char* name, const TTSTable& table, TTSBatchEditorActions actions, Fill fill,
                               QWidget* parent)
    : QWidget(parent), table_(table), actions_(std::move(actions)), fill_(std::move(fill)) {
  setObjectName(QString::fromLatin1(name));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  auto* header = new QHBoxLayout;
  header->addWidget(pluginText(ttsEditorKey(table_, "plugin_manager.tts.synthesis_list"),
                               core::theme::TextRole::titleSmall, this),
                    1);
  auto* add = core::widgets::pageButton(ttsEditorKey(table_, "common.add"), "tonal", this, QStringLiteral("add"));
  add->setObjectName(QStringLiteral("tts_batch_add"));
  QObject::connect(add, &QPushButton::clicked, this, [this] { actions_.add(); });
  header->addWidget(add);
  column->addLayout(header);
  cards_ = std::make_unique<core::widgets::KeyedRows>(column);
}

// Defined here because the header only declares `KeyedRows`, and the unique pointer needs the
// complete type to destroy it.
TTSBatchEditor::~TTSBatchEditor() = default;

// Stores the list first, because the card maker below looks items up in `items_` by row index.
// Once the cards match the items, all of them are numbered again.
void TTSBatchEditor::showItems(std::vector<std::shared_ptr<void>> items) {
  items_ = std::move(items);
  QStringList keys;
  for (const auto& item : items_) {
    keys.append(ttsItemKey(item));
  }
  cards_->setKeys(keys, [this](qsizetype i) -> QWidget* {
    // The index is read when pressed: other items may have come or gone by then.
    const auto remove = [this](const void* item) {
      // With items A, B and C, once B is removed the button of C finds its item at index 1 and
      // reports 1. An item no longer in the list reports nothing.
      for (std::size_t k = 0; k < items_.size(); ++k) {
        if (items_[k].get() == item) {
          // The action may come back through `setItems` and replace `items_`, so the loop must not
          // go on after it.
          actions_.remove(static_cast<int>(k));
          return;
        }
      }
    };
    return new TTSBatchCard(items_[static_cast<std::size_t>(i)], table_, remove, fill_, this);
  });
  const bool removable = items_.size() > 1;
  // All cards are updated, not just new ones, because a removal shifts the later positions and can
  // change `removable` for the rest. The cast holds since the maker above returns nothing but
  // `TTSBatchCard`.
  for (qsizetype i = 0; i < cards_->count(); ++i) {
    static_cast<TTSBatchCard*>(cards_->at(i))->show(static_cast<int>(i), removable);
  }
}

namespace {

// Restores the item type for the fill function. `Item` must be the very type the shared pointers
// in `items` point to, since the cast from `void*` is not checked.
template <class Item, class Items, class Fill>
TTSBatchEditor* ttsBatchEditor(const Items& items, const TTSTable& t, TTSBatchEditorActions actions, const char* name,
                               Fill fill, QWidget* parent) {
  auto* editor = new TTSBatchEditor(
      name, t, std::move(actions),
      [fill](void* item, QVBoxLayout* body, QWidget* card) { fill(*static_cast<Item*>(item), body, card); }, parent);
  editor->setItems(items);
  return editor;
}

}  // namespace

// The lists, the table and `changed` are copied into the fill function, as it runs again for each
// card added later. Such cards show the lists as they were when the editor was made, so a list
// that arrives later calls for a new editor.
TTSBatchEditor* customVoiceBatchEditor(const CustomVoiceItems& items, const QList<TTSVoiceInfo>& voices,
                                       const QList<TTSLanguageInfo>& languages, const TTSTable& table,
                                       TTSBatchEditorActions actions, QWidget* parent) {
  const auto changed = actions.changed;
  return ttsBatchEditor<CustomVoiceBatchItemData>(
      items, table, actions, "tts_custom_voice_editor",
      [voices, languages, table, changed](CustomVoiceBatchItemData& item, QVBoxLayout* body, QWidget* card) {
        ttsBoundText(item.text, 3, ttsEditorKey(table, "plugin_manager.tts.text_required"),
                     ttsEditorKey(table, "plugin_manager.tts.text_hint"), QString(), changed, body, card);
        auto* pickers = new PluginPairRow(ttsLanguagePicker(languages, item.language, table, changed, nullptr),
                                          ttsSpeakerPicker(voices, item.speaker, table, changed, nullptr), 360, 12, card);
        body->addWidget(pickers);
        ttsBoundText(item.instruction, 2, ttsEditorKey(table, "plugin_manager.tts.instruction_optional"),
                     ttsEditorKey(table, "plugin_manager.tts.instruction_hint"),
                     ttsEditorKey(table, "plugin_manager.tts.instruction_helper"), changed, body, card);
      },
      parent);
}

TTSBatchEditor* voiceDesignBatchEditor(const VoiceDesignItems& items, const QList<TTSLanguageInfo>& languages,
                                       const TTSTable& table, TTSBatchEditorActions actions, QWidget* parent) {
  const auto changed = actions.changed;
  return ttsBatchEditor<VoiceDesignBatchItemData>(
      items, table, actions, "tts_voice_design_editor",
      [languages, table, changed](VoiceDesignBatchItemData& item, QVBoxLayout* body, QWidget* card) {
        ttsBoundText(item.text, 3, ttsEditorKey(table, "plugin_manager.tts.text_required"),
                     ttsEditorKey(table, "plugin_manager.tts.text_hint"), QString(), changed, body, card);
        body->addWidget(ttsLanguagePicker(languages, item.language, table, changed, card));
        ttsBoundText(item.instruction, 3, ttsEditorKey(table, "plugin_manager.tts.voice_style_instruction"),
                     ttsEditorKey(table, "plugin_manager.tts.voice_style_instruction_hint"),
                     ttsEditorKey(table, "plugin_manager.tts.voice_style_instruction_helper"), changed, body, card);
      },
      parent);
}

// These cards have no instruction field, and the reference audio and text are not edited in a
// card: `ttsVoiceCloneRefSection` binds them to the debug input.
TTSBatchEditor* voiceCloneBatchEditor(const VoiceCloneItems& items, const QList<TTSLanguageInfo>& languages,
                                      const TTSTable& table, TTSBatchEditorActions actions, QWidget* parent) {
  const auto changed = actions.changed;
  return ttsBatchEditor<VoiceCloneBatchItemData>(
      items, table, actions, "tts_voice_clone_editor",
      [languages, table, changed](VoiceCloneBatchItemData& item, QVBoxLayout* body, QWidget* card) {
        ttsBoundText(item.text, 3, ttsEditorKey(table, "plugin_manager.tts.text_required"),
                     ttsEditorKey(table, "plugin_manager.tts.text_hint"),
                     ttsEditorKey(table, "plugin_manager.tts.clone_text_helper"), changed, body, card);
        body->addWidget(ttsLanguagePicker(languages, item.language, table, changed, card));
      },
      parent);
}

}  // namespace features::plugin_manager
