#pragma once

// The batch editors of the three synthesis modes: a header with the add button and one card per
// item (its position, a remove button while the batch has more than one item, the text and the
// mode's own fields). The tab owns the items and does the adding and removing; a card is made
// once per item and kept while the item stays, so that what is typed in it and its focus survive.

#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "features/plugins/presentation/pages/settings/tts/debug_tab/tts_debug_components.h"

class QVBoxLayout;

namespace core::widgets {
class KeyedRows;
}

namespace features::plugin_manager {

struct TTSBatchEditorActions final {
  std::function<void()> add;
  std::function<void(int)> remove;
  std::function<void()> changed;
};

class TTSBatchEditor final : public QWidget {
  Q_OBJECT

 public:
  // Fills a new item's card below its header row, bound to the item's fields.
  using Fill = std::function<void(void* item, QVBoxLayout* body, QWidget* card)>;
  TTSBatchEditor(const char* name, const TTSTable& table, TTSBatchEditorActions actions, Fill fill,
                 QWidget* parent = nullptr);
  ~TTSBatchEditor() override;

  // Brings the cards to the items, found by identity, in their order.
  template <class Items>
  void setItems(const Items& items) {
    showItems(std::vector<std::shared_ptr<void>>(items.begin(), items.end()));
  }

 private:
  void showItems(std::vector<std::shared_ptr<void>> items);

  TTSTable table_;
  TTSBatchEditorActions actions_;
  Fill fill_;
  std::vector<std::shared_ptr<void>> items_;
  std::unique_ptr<core::widgets::KeyedRows> cards_;
};

[[nodiscard]] TTSBatchEditor* customVoiceBatchEditor(const CustomVoiceItems& items, const QList<TTSVoiceInfo>& voices,
                                                     const QList<TTSLanguageInfo>& languages,
                                                     const TTSTable& table, TTSBatchEditorActions actions,
                                                     QWidget* parent);
[[nodiscard]] TTSBatchEditor* voiceDesignBatchEditor(const VoiceDesignItems& items,
                                                     const QList<TTSLanguageInfo>& languages,
                                                     const TTSTable& table, TTSBatchEditorActions actions,
                                                     QWidget* parent);
[[nodiscard]] TTSBatchEditor* voiceCloneBatchEditor(const VoiceCloneItems& items,
                                                    const QList<TTSLanguageInfo>& languages,
                                                    const TTSTable& table, TTSBatchEditorActions actions,
                                                    QWidget* parent);

}  // namespace features::plugin_manager
