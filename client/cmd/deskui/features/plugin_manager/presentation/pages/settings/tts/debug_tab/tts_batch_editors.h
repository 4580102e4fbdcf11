#pragma once

// The batch editors of the three synthesis modes: a header with the add button and one card per
// item (its position, a remove button while the batch has more than one item, the text and the
// mode's own fields). The tab owns the items and does the adding and removing.

#include <QList>
#include <QWidget>
#include <functional>

#include "features/plugin_manager/presentation/pages/settings/tts/debug_tab/tts_debug_components.h"

namespace features::plugin_manager {

struct TTSBatchEditorActions final {
  std::function<void()> add;
  std::function<void(int)> remove;
  std::function<void()> changed;
};

[[nodiscard]] QWidget* customVoiceBatchEditor(const CustomVoiceItems& items, const QList<tts_pb::VoiceInfo>& voices,
                                              const QList<tts_pb::TTSLanguageInfo>& languages, const TTSTable& table,
                                              TTSBatchEditorActions actions, QWidget* parent);
[[nodiscard]] QWidget* voiceDesignBatchEditor(const VoiceDesignItems& items,
                                              const QList<tts_pb::TTSLanguageInfo>& languages, const TTSTable& table,
                                              TTSBatchEditorActions actions, QWidget* parent);
[[nodiscard]] QWidget* voiceCloneBatchEditor(const VoiceCloneItems& items,
                                             const QList<tts_pb::TTSLanguageInfo>& languages, const TTSTable& table,
                                             TTSBatchEditorActions actions, QWidget* parent);

}  // namespace features::plugin_manager
