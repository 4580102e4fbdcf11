/*
 * Builds the editing cards for the batches of the three synthesis modes. Each public function
 * hands ttsBatchEditor a fill callback with its mode's fields; ttsBatchEditor makes the frame,
 * walks the items and calls it once per card. Edits go straight into the caller's items through
 * references, followed by the changed callback, so the items have to outlive the widgets. The add
 * and remove buttons only call back: the cards are built once, and a batch of another length needs
 * a new editor.
 */
#include "features/plugin_manager/presentation/pages/settings/tts/debug_tab/tts_batch_editors.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/widgets/accessible_role.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/theme_context.h"
#include "features/plugin_manager/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugin_manager/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugin_manager/presentation/plugin_style.h"

namespace features::plugin_manager {

namespace {

QString ttsEditorKey(const TTSTable& t, const char* key) { return core::i18n::tr(t, QString::fromLatin1(key)); }

// A text area of `lines` lines under its caption, bound to the item's field.
QPlainTextEdit* ttsBoundText(QString& field, int lines, const QString& caption, const QString& hint,
                             const QString& helper, const std::function<void()>& changed, QVBoxLayout* into,
                             QWidget* parent) {
  auto* label = pluginText(caption, core::theme::TextRole::labelMedium, parent, pluginHintColor());
  into->addWidget(label);
  // The initial text goes in through the constructor, before textChanged is connected, so building
  // the editor does not report a change.
  auto* edit = new QPlainTextEdit(field, parent);
  edit->setPlaceholderText(hint);
  edit->setAccessibleName(caption);
  edit->setTabChangesFocus(true);
  edit->setFixedHeight(pluginTextAreaHeight(edit, lines));
  label->setBuddy(edit);
  // The field is held by reference and written before changed runs, so the callback already sees
  // the new text. With parent as the context, the connection ends when the card is destroyed.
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

// The editor's frame: the header with Add, then one card per item with its badge and remove button.
template <class Items, class Fill>
QWidget* ttsBatchEditor(const Items& items, const TTSTable& t, const TTSBatchEditorActions& actions, const char* name,
                        Fill fill, QWidget* parent) {
  auto* editor = new QWidget(parent);
  editor->setObjectName(QString::fromLatin1(name));
  auto* column = new QVBoxLayout(editor);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* header = new QHBoxLayout;
  header->addWidget(pluginText(ttsEditorKey(t, "plugin_manager.tts.synthesis_list"), core::theme::TextRole::titleSmall,
                               editor),
                    1);
  auto* add = pmButton(ttsEditorKey(t, "common.add"), "tonal", editor, QStringLiteral("add"));
  add->setObjectName(QStringLiteral("tts_batch_add"));
  // The lambda copies the actions, since the reference passed in is no longer valid by the time of
  // a click. An empty add would throw std::bad_function_call here.
  QObject::connect(add, &QPushButton::clicked, editor, [actions] { actions.add(); });
  header->addWidget(add);
  column->addLayout(header);
  // Decided once, at build time: one item gets no remove button, two items get one each. With no
  // items just the header is built.
  const bool removable = items.size() > 1;
  for (int index = 0; index < static_cast<int>(items.size()); ++index) {
    auto* card = new RoundedBox(
        [](const QWidget* w) {
          return BoxColors{withAlpha(core::theme::toQColor(core::theme::ThemeContextX::scheme(w).surfaceContainerHighest), 0.5),
                           core::theme::toQColor(core::theme::ThemeContextX::scheme(w).outlineVariant)};
        },
        12, editor);
    card->setObjectName(QStringLiteral("tts_batch_item"));
    // Before its children: their arrival makes the card's accessible object.
    core::widgets::setAccessibleRole(card, QAccessible::ListItem);
    auto* body = new QVBoxLayout(card);
    body->setContentsMargins(12, 10, 12, 12);
    auto* top = new QHBoxLayout;
    top->addWidget(ttsIndexBadge(index, card));
    top->addStretch(1);
    if (removable) {
      auto* remove = pmIconButton(QStringLiteral("remove_circle_outline"), ttsEditorKey(t, "common.remove"), card,
                                  [](const QWidget* w) { return core::theme::toQColor(core::theme::ThemeContextX::scheme(w).error); });
      remove->setObjectName(QStringLiteral("tts_batch_remove"));
      // The index is fixed when the card is built. With three items, removing index 1 moves the
      // last item to index 1 while its card would still send 2, so the cards have to be rebuilt
      // after a removal.
      QObject::connect(remove, &QToolButton::clicked, card, [actions, index] { actions.remove(index); });
      top->addWidget(remove);
    }
    body->addLayout(top);
    // The items are reached by dereferencing the container's elements, so the references kept by
    // the text fields point at the item itself and not at a slot of the container.
    fill(*items[static_cast<std::size_t>(index)], body, card);
    // The name counts from 1 while remove gets an index from 0: the first card is called #1 and
    // sends 0.
    card->setAccessibleName(QStringLiteral("#") + QString::number(index + 1));
    column->addWidget(card);
  }
  return editor;
}

}  // namespace

QWidget* customVoiceBatchEditor(const CustomVoiceItems& items, const QList<tts_pb::VoiceInfo>& voices,
                                const QList<tts_pb::TTSLanguageInfo>& languages, const TTSTable& table,
                                TTSBatchEditorActions actions, QWidget* parent) {
  const auto changed = actions.changed;
  // Capturing by reference is enough because ttsBatchEditor calls the lambda before it returns.
  // What is needed later, such as changed in the text handlers, is copied there.
  return ttsBatchEditor(
      items, table, actions, "tts_custom_voice_editor",
      [&](CustomVoiceBatchItemData& item, QVBoxLayout* body, QWidget* card) {
        ttsBoundText(item.text, 3, ttsEditorKey(table, "plugin_manager.tts.text_required"),
                     ttsEditorKey(table, "plugin_manager.tts.text_hint"), QString(), changed, body, card);
        // The pickers are made without a parent and handed to the row, which is the child of the
        // card. The other two modes have just the language picker and parent it to the card
        // directly.
        auto* pickers = new PluginPairRow(ttsLanguagePicker(languages, item.language, table, changed, nullptr),
                                          ttsSpeakerPicker(voices, item.speaker, table, changed, nullptr), 360, 12, card);
        body->addWidget(pickers);
        ttsBoundText(item.instruction, 2, ttsEditorKey(table, "plugin_manager.tts.instruction_optional"),
                     ttsEditorKey(table, "plugin_manager.tts.instruction_hint"),
                     ttsEditorKey(table, "plugin_manager.tts.instruction_helper"), changed, body, card);
      },
      parent);
}

QWidget* voiceDesignBatchEditor(const VoiceDesignItems& items, const QList<tts_pb::TTSLanguageInfo>& languages,
                                const TTSTable& table, TTSBatchEditorActions actions, QWidget* parent) {
  // Unlike the custom voice editor, this one offers no speaker to pick; the instruction describes
  // the voice style and gets three lines instead of two.
  const auto changed = actions.changed;
  return ttsBatchEditor(
      items, table, actions, "tts_voice_design_editor",
      [&](VoiceDesignBatchItemData& item, QVBoxLayout* body, QWidget* card) {
        ttsBoundText(item.text, 3, ttsEditorKey(table, "plugin_manager.tts.text_required"),
                     ttsEditorKey(table, "plugin_manager.tts.text_hint"), QString(), changed, body, card);
        body->addWidget(ttsLanguagePicker(languages, item.language, table, changed, card));
        ttsBoundText(item.instruction, 3, ttsEditorKey(table, "plugin_manager.tts.voice_style_instruction"),
                     ttsEditorKey(table, "plugin_manager.tts.voice_style_instruction_hint"),
                     ttsEditorKey(table, "plugin_manager.tts.voice_style_instruction_helper"), changed, body, card);
      },
      parent);
}

QWidget* voiceCloneBatchEditor(const VoiceCloneItems& items, const QList<tts_pb::TTSLanguageInfo>& languages,
                               const TTSTable& table, TTSBatchEditorActions actions, QWidget* parent) {
  // Only the text and the language of an item are edited here; anything else it holds is left
  // untouched.
  const auto changed = actions.changed;
  return ttsBatchEditor(
      items, table, actions, "tts_voice_clone_editor",
      [&](VoiceCloneBatchItemData& item, QVBoxLayout* body, QWidget* card) {
        ttsBoundText(item.text, 3, ttsEditorKey(table, "plugin_manager.tts.text_required"),
                     ttsEditorKey(table, "plugin_manager.tts.text_hint"),
                     ttsEditorKey(table, "plugin_manager.tts.clone_text_helper"), changed, body, card);
        body->addWidget(ttsLanguagePicker(languages, item.language, table, changed, card));
      },
      parent);
}

}  // namespace features::plugin_manager
