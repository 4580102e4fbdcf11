#pragma once

// The client's forms of the meeting records: one transcript utterance, one meeting of the list and
// one speaker, with the display values they derive (clock texts, colours, durations).

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace features::meeting {

// Distinct from the protocol enums of the same names; each member's value is the protocol number.
enum class SpeakerProcessingStatus {
  unspecified = 0,
  notRequested = 1,
  pending = 2,
  processing = 3,
  completed = 4,
  retryableFailed = 5,
  lowConfidence = 6,
  finalFailed = 7,
};
enum class TranscriptOrigin { unspecified = 0, sherpaRealtime = 1, qwenRefined = 2, llmCorrected = 3, userEdited = 4 };
enum class TranslationStatus {
  unspecified = 0,
  notRequested = 1,
  pending = 2,
  translating = 3,
  completed = 4,
  retryableFailed = 5,
  finalFailed = 6,
};
enum class MeetingStatus {
  unspecified = 0,
  created = 1,
  recording = 2,
  paused = 3,
  completed = 4,
  processing = 5,
  finalized = 6,
  error = 7,
};

// Any other number gives unspecified.
[[nodiscard]] SpeakerProcessingStatus speakerProcessingStatusFromValue(int value);
[[nodiscard]] TranscriptOrigin transcriptOriginFromValue(int value);
[[nodiscard]] TranslationStatus translationStatusFromValue(int value);
[[nodiscard]] MeetingStatus meetingStatusFromValue(int value);
// "SpeakerProcessingStatus.pending" and so on.
[[nodiscard]] QString meetingEnumText(SpeakerProcessingStatus value);
[[nodiscard]] QString meetingEnumText(TranscriptOrigin value);
[[nodiscard]] QString meetingEnumText(TranslationStatus value);

// The neutral grey of a speaker whose colour is missing or unreadable.
inline constexpr quint32 kNeutralSpeakerColor = 0xFF9E9E9E;

// "#RRGGBB" as 0xFFRRGGBB, "#AARRGGBB" with its own alpha; anything that does not parse, and an
// empty text (which would read as a transparent colour), gives the fallback.
[[nodiscard]] quint32 speakerColorValue(const QString& text, quint32 fallback = kNeutralSpeakerColor);

// The start offset as "mm:ss", from one hour on "hh:mm:ss"; each part at least two digits.
[[nodiscard]] QString meetingClockText(qint64 offsetMs);

struct UtteranceItem final {
  QString utteranceId;
  QString meetingId;
  qint32 sequence = 0;
  QString speakerId;
  QString speakerName;
  QString speakerColor;
  QString text;
  qint64 startTimeMs = 0;
  qint64 endTimeMs = 0;
  double confidence = 0;
  QString detectedLanguage;
  bool isEdited = false;
  SpeakerProcessingStatus speakerProcessingStatus = SpeakerProcessingStatus::unspecified;
  double speakerConfidence = 0;
  QString realtimeText;
  QString refinedText;
  TranscriptOrigin transcriptOrigin = TranscriptOrigin::unspecified;
  qint64 sourceRevision = 0;
  QString translatedText;
  QString targetLanguage;
  qint64 translatedSourceRevision = 0;
  qint64 translationRevision = 0;
  TranslationStatus translationStatus = TranslationStatus::unspecified;
  QString translationEngineId;
  bool isPartial = false;

  [[nodiscard]] UtteranceItem copyWith(std::optional<QString> newText, std::optional<bool> edited,
                                       std::optional<bool> partial) const;
  [[nodiscard]] QString formattedTime() const { return meetingClockText(startTimeMs); }
  [[nodiscard]] quint32 color() const { return speakerColorValue(speakerColor); }
  bool operator==(const UtteranceItem&) const = default;
};

struct MeetingInfo final {
  QString id;
  QString title;
  MeetingStatus status = MeetingStatus::unspecified;
  QString languageCode;
  qint64 durationMs = 0;
  QString summary;
  QDateTime createdAt;

  // "1h2m", "2m5s", "9s".
  [[nodiscard]] QString formattedDuration() const;
  // Completed, processing, finalized or failed: the recording is over.
  [[nodiscard]] bool isFinished() const { return static_cast<int>(status) >= 4; }
  bool operator==(const MeetingInfo&) const = default;
};

struct SpeakerInfo final {
  QString speakerId;
  QString displayName;
  QString color;
  bool isRegistered = false;
  qint32 utteranceCount = 0;
  qint64 totalSpeakingDurationMs = 0;

  [[nodiscard]] quint32 colorValue() const { return speakerColorValue(color); }
  bool operator==(const SpeakerInfo&) const = default;
};

}  // namespace features::meeting
