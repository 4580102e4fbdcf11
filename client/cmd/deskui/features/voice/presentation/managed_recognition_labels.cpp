/*
 * Turns a recognition phase into display text: the phase's number picks a translation key and its
 * Chinese fallback from a table, and the translation lookup gets both.
 */
#include "features/voice/presentation/managed_recognition_labels.h"

#include "core/i18n/i18n_providers.h"

namespace features::voice {

QString managedRecognitionPhaseLabel(const QWidget* context, ManagedRecognitionPhase phase) {
  struct Label {
    const char* key;
    const char* fallback;
  };
  // The entries must stand in the order of the enumerator values, because the phase itself is the
  // index: value 2 picks "media.recognition.queued". A new phase needs its entry at the same
  // position.
  static constexpr Label labels[] = {
      {"media.recognition.idle", "等待开始"},       {"media.recognition.adopting", "正在准备文件"},
      {"media.recognition.queued", "等待识别"},     {"media.recognition.running", "正在识别"},
      {"media.recognition.cancelling", "正在取消"}, {"media.recognition.completed", "识别完成"},
      {"media.recognition.failed", "识别失败"},     {"media.recognition.cancelled", "已取消"},
  };
  const auto& label = labels[static_cast<int>(phase)];
  return core::i18n::tr(context, QString::fromLatin1(label.key), QString::fromUtf8(label.fallback));
}

}  // namespace features::voice
