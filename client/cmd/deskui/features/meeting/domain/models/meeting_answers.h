#pragma once

// What the node agent's meeting record and summary services answer, in the client's terms. An
// answer whose error is present failed; its other fields are then empty.

#include "features/meeting/domain/models/meeting_models.h"
#include "features/voice/domain/speech_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace features::meeting {

// Each member's value is the protocol number: settings store and menus carry the numbers.
enum class MeetingTranslationEngine {
  unspecified = 0,
  localPlugin = 1,
  microsoft = 2,
  google = 3,
  nodeBuiltinFree = 4,
  llm = 5,
  youdao = 6,
  baidu = 7,
  alibaba = 8,
  deepl = 9,
};
enum class SummaryStyle { unspecified = 0, brief = 1, detailed = 2, actionOriented = 3 };
enum class MeetingExportFormat { unspecified = 0, txt = 1, markdown = 2, xlsx = 3, srt = 4, json = 5 };

// Any other number gives unspecified.
[[nodiscard]] MeetingTranslationEngine meetingTranslationEngineFromValue(int value);

// An answer that carries nothing but its outcome.
struct MeetingReply final {
  std::optional<voice::NodeError> error;
};

// An empty next token ends the listing.
struct MeetingListPage final {
  std::optional<voice::NodeError> error;
  QList<MeetingInfo> meetings;
  QString nextPageToken;
};

// A missing meeting reads as an empty one.
struct CreatedMeeting final {
  std::optional<voice::NodeError> error;
  MeetingInfo meeting;
};

struct UtterancePage final {
  std::optional<voice::NodeError> error;
  std::vector<UtteranceItem> utterances;
  QString nextPageToken;
};

struct SpeakerList final {
  std::optional<voice::NodeError> error;
  QList<SpeakerInfo> speakers;
};

struct RegisteredSpeaker final {
  std::optional<voice::NodeError> error;
  std::optional<SpeakerInfo> speaker;
};

struct MergedSpeakers final {
  std::optional<voice::NodeError> error;
  qint32 affectedUtterances = 0;
};

struct TranslationEngineAvailability final {
  MeetingTranslationEngine engine = MeetingTranslationEngine::unspecified;
  bool available = false;
  bool operator==(const TranslationEngineAvailability&) const = default;
};

struct MeetingCapabilities final {
  std::optional<voice::NodeError> error;
  // A default language model for summaries is configured.
  bool supportsSummaryGeneration = false;
  std::vector<TranslationEngineAvailability> translationEngines;
};

struct MeetingExportResult final {
  std::optional<voice::NodeError> error;
  QStringList exportedFiles;
};

// One piece of a summary being generated; an event with an error ends the generation.
struct SummaryEvent final {
  std::optional<voice::NodeError> error;
  // Appended to the text received so far.
  QString textDelta;
  bool isLast = false;
};

}  // namespace features::meeting
