/*
 * Turns protocol numbers into the client's enums for the meeting, live session and postprocess
 * records, and derives the display texts and colours of those records. Numbers are range-checked
 * on the way in, so the enum texts can index their name tables by value. The utterance and speaker
 * records share one colour parser through their inline accessors, and the utterance's time text
 * comes from the clock function here. Nothing here keeps state between calls.
 */
#include "features/meeting/domain/models/meeting_models.h"

#include "features/meeting/domain/models/meeting_answers.h"
#include "features/meeting/domain/models/meeting_live_models.h"
#include "features/meeting/domain/models/meeting_postprocess_models.h"

namespace features::meeting {

namespace {

// Pads to at least two digits and cuts nothing off: 7 gives "07" and 100 stays "100".
QString twoDigits(qint64 value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }

}  // namespace

// The upper bound here and in the converters below is the enum's highest member. A member added in
// the header needs its bound raised too, or its number keeps reading as unspecified.
SpeakerProcessingStatus speakerProcessingStatusFromValue(int value) {
  return value >= 0 && value <= 7 ? static_cast<SpeakerProcessingStatus>(value) : SpeakerProcessingStatus::unspecified;
}
TranscriptOrigin transcriptOriginFromValue(int value) {
  return value >= 0 && value <= 4 ? static_cast<TranscriptOrigin>(value) : TranscriptOrigin::unspecified;
}
TranslationStatus translationStatusFromValue(int value) {
  return value >= 0 && value <= 6 ? static_cast<TranslationStatus>(value) : TranslationStatus::unspecified;
}
MeetingStatus meetingStatusFromValue(int value) {
  return value >= 0 && value <= 7 ? static_cast<MeetingStatus>(value) : MeetingStatus::unspecified;
}
MeetingTranslationEngine meetingTranslationEngineFromValue(int value) {
  return value >= 0 && value <= 9 ? static_cast<MeetingTranslationEngine>(value) : MeetingTranslationEngine::unspecified;
}
MeetingLiveSessionState meetingLiveSessionStateFromValue(int value) {
  return value >= 0 && value <= 7 ? static_cast<MeetingLiveSessionState>(value) : MeetingLiveSessionState::unspecified;
}
MeetingInterpretationState meetingInterpretationStateFromValue(int value) {
  return value >= 0 && value <= 5 ? static_cast<MeetingInterpretationState>(value)
                                  : MeetingInterpretationState::unspecified;
}
MeetingPostprocessStage meetingPostprocessStageFromValue(int value) {
  return value >= 0 && value <= 6 ? static_cast<MeetingPostprocessStage>(value) : MeetingPostprocessStage::unspecified;
}
MeetingPostprocessState meetingPostprocessStateFromValue(int value) {
  return value >= 0 && value <= 7 ? static_cast<MeetingPostprocessState>(value) : MeetingPostprocessState::unspecified;
}

// The table is indexed by the member's number, so its order and length must match the enum. A
// value cast from an unchecked number could read past its end.
QString meetingEnumText(SpeakerProcessingStatus value) {
  static const char* const names[] = {"unspecified", "notRequested",    "pending",       "processing",
                                      "completed",   "retryableFailed", "lowConfidence", "finalFailed"};
  return QStringLiteral("SpeakerProcessingStatus.") + QLatin1String(names[static_cast<int>(value)]);
}
QString meetingEnumText(TranscriptOrigin value) {
  static const char* const names[] = {"unspecified", "sherpaRealtime", "qwenRefined", "llmCorrected", "userEdited"};
  return QStringLiteral("TranscriptOrigin.") + QLatin1String(names[static_cast<int>(value)]);
}
QString meetingEnumText(TranslationStatus value) {
  static const char* const names[] = {"unspecified", "notRequested",    "pending",    "translating",
                                      "completed",   "retryableFailed", "finalFailed"};
  return QStringLiteral("TranslationStatus.") + QLatin1String(names[static_cast<int>(value)]);
}

// The first '#' is dropped wherever it stands, so "1E88E5" and "#1E88E5" give the same colour.
quint32 speakerColorValue(const QString& text, quint32 fallback) {
  QString digits = text;
  const auto hash = digits.indexOf(QLatin1Char('#'));
  if (hash >= 0) {
    digits.remove(hash, 1);
  }
  // An empty colour would read as "FF" alone, a fully transparent speaker: grey instead.
  if (digits.isEmpty()) {
    return fallback;
  }
  bool ok = false;
  // The "FF" prefix supplies the alpha for six digits: "1E88E5" becomes 0xFF1E88E5. Eight digits
  // push it above the low 32 bits, and the mask below removes it: "801E88E5" parses as
  // 0xFF801E88E5 and ends as 0x801E88E5. Text too long for 64 bits clears ok.
  const qulonglong value = (QStringLiteral("FF") + digits).toULongLong(&ok, 16);
  if (!ok) {
    return fallback;
  }
  return static_cast<quint32>(value & 0xFFFFFFFFULL);
}

// Whole units are subtracted at each step and milliseconds are dropped. For 3'723'000: 1 hour, 62
// - 60 = 2 minutes, 3723 - 60 * 62 = 3 seconds, so "01:02:03".
QString meetingClockText(qint64 t) {
  const qint64 hours = t / 3'600'000;
  const qint64 minutes = t / 60'000 - 60 * hours;
  const qint64 seconds = t / 1'000 - 60 * (t / 60'000);
  if (hours == 0) {
    return twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
  }
  return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
}

// An absent argument keeps the field, while a present but empty text does replace it.
UtteranceItem UtteranceItem::copyWith(std::optional<QString> newText, std::optional<bool> edited,
                                      std::optional<bool> partial) const {
  UtteranceItem copy = *this;
  if (newText) copy.text = *newText;
  if (edited) copy.isEdited = *edited;
  if (partial) copy.isPartial = *partial;
  return copy;
}

// Seconds disappear from one hour on: 3'723'000 ms gives "1h2m", while 125'000 ms gives "2m5s".
QString MeetingInfo::formattedDuration() const {
  const qint64 totalSeconds = durationMs / 1000;
  const qint64 h = totalSeconds / 3600;
  const qint64 m = (totalSeconds % 3600) / 60;
  const qint64 s = totalSeconds % 60;
  if (h > 0) {
    return QString::number(h) + QLatin1Char('h') + QString::number(m) + QLatin1Char('m');
  }
  if (m == 0) {
    return QString::number(s) + QLatin1Char('s');
  }
  return QString::number(m) + QLatin1Char('m') + QString::number(s) + QLatin1Char('s');
}

}  // namespace features::meeting
