#include "features/meeting/domain/models/meeting_models.h"

#include "core/async/clock.h"

#include "vantrel/facade/meeting/meeting_common.pb.h"

namespace features::meeting {

namespace {

namespace mmpb = vantrel::facade::meeting;

QString meetingModelQt(const std::string& text) { return QString::fromStdString(text); }

QString twoDigits(qint64 value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }

}  // namespace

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
  const qulonglong value = (QStringLiteral("FF") + digits).toULongLong(&ok, 16);
  if (!ok) {
    return fallback;
  }
  return static_cast<quint32>(value & 0xFFFFFFFFULL);
}

QString meetingClockText(qint64 t) {
  const qint64 hours = t / 3'600'000;
  const qint64 minutes = t / 60'000 - 60 * hours;
  const qint64 seconds = t / 1'000 - 60 * (t / 60'000);
  if (hours == 0) {
    return twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
  }
  return twoDigits(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':') + twoDigits(seconds);
}

UtteranceItem UtteranceItem::copyWith(std::optional<QString> newText, std::optional<bool> edited,
                                      std::optional<bool> partial) const {
  UtteranceItem copy = *this;
  if (newText) copy.text = *newText;
  if (edited) copy.isEdited = *edited;
  if (partial) copy.isPartial = *partial;
  return copy;
}

UtteranceItem utteranceFromProto(const mmpb::Utterance& u) {
  UtteranceItem item;
  item.utteranceId = meetingModelQt(u.utterance_id());
  item.meetingId = meetingModelQt(u.meeting_id());
  item.sequence = u.sequence();
  item.speakerId = meetingModelQt(u.speaker_id());
  item.speakerName = meetingModelQt(u.speaker_name());
  item.speakerColor = meetingModelQt(u.speaker_color());
  item.text = meetingModelQt(u.text());
  item.startTimeMs = u.start_time_ms();
  item.endTimeMs = u.end_time_ms();
  item.confidence = u.confidence();
  item.detectedLanguage = meetingModelQt(u.detected_language());
  item.isEdited = u.is_edited();
  item.speakerProcessingStatus = speakerProcessingStatusFromValue(u.speaker_processing_status());
  item.speakerConfidence = u.speaker_confidence();
  item.realtimeText = meetingModelQt(u.realtime_text());
  item.refinedText = meetingModelQt(u.refined_text());
  item.transcriptOrigin = transcriptOriginFromValue(u.transcript_origin());
  item.sourceRevision = static_cast<qint64>(u.source_revision());
  item.translatedText = meetingModelQt(u.translated_text());
  item.targetLanguage = meetingModelQt(u.target_language());
  item.translatedSourceRevision = static_cast<qint64>(u.translated_source_revision());
  item.translationRevision = static_cast<qint64>(u.translation_revision());
  item.translationStatus = translationStatusFromValue(u.translation_status());
  item.translationEngineId = meetingModelQt(u.translation_engine_id());
  return item;
}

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

MeetingInfo meetingFromProto(const mmpb::Meeting& m) {
  MeetingInfo info;
  info.id = meetingModelQt(m.meeting_id());
  info.title = meetingModelQt(m.title());
  info.status = meetingStatusFromValue(m.status());
  info.languageCode = meetingModelQt(m.language_code());
  info.durationMs = m.duration_ms();
  info.summary = meetingModelQt(m.summary());
  if (m.has_created_at()) {
    info.createdAt = QDateTime::fromMSecsSinceEpoch(m.created_at().seconds() * 1000 + m.created_at().nanos() / 1'000'000,
                                                    Qt::UTC);
  } else {
    info.createdAt = core::async::now();
  }
  return info;
}

SpeakerInfo speakerFromProto(const mmpb::Speaker& s) {
  return {meetingModelQt(s.speaker_id()),   meetingModelQt(s.display_name()), meetingModelQt(s.color()),
          s.is_registered(),                s.utterance_count(),              s.total_speaking_duration_ms()};
}

}  // namespace features::meeting
