#pragma once

// What the knowledge base screens decide from their data, apart from drawing it: the health chips
// of a file listing, the state a file row shows, the rules of the form's fields, the capacity line
// and the outcome messages of an import.

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_service.h"
#include "features/knowledge/bases/domain/import_upload_service.h"
#include "features/knowledge/bases/domain/kb_file_models.h"
#include "features/knowledge/bases/domain/kb_ingest_models.h"
#include "features/knowledge/bases/domain/knowledge_base_config.h"

#include <QList>
#include <QString>

#include <optional>

namespace features::knowledge_base {

using Texts = std::optional<core::i18n::I18nService>;

// The colour roles a chip or badge can take; the view maps them onto the theme.
enum class ChipTone { none, secondary, info, success, statusError, schemeError, tertiary, primary, warning };

struct HealthChip final {
  QString key;
  QString label;
  QString value;
  ChipTone tone = ChipTone::none;
  QString tooltip;

  bool operator==(const HealthChip&) const = default;
};

// Tracked + untracked − not required, never below 0.
[[nodiscard]] int vectorRequiredCount(const KnowledgeBaseIndexHealth& health);
[[nodiscard]] QList<HealthChip> healthChipsFor(const FileListStats& stats, const Texts& texts);

// 1 when completed, 0 when pending, else text recognition weighs 30 % and embedding 70 %.
[[nodiscard]] double overallProgress(const KBFile& file);

// What a file row shows: the live state of the running batch wins over the stored one.
struct FileRowState final {
  FileProcessingStatus status = FileProcessingStatus::pending;
  double progress = 0;
  // The name behind "kb.ingest.status.<name>".
  QString statusName;

  bool operator==(const FileRowState&) const = default;
};
[[nodiscard]] FileRowState fileRowState(const KBFile& file, const ActiveFileStatus* live);
[[nodiscard]] QString ingestStatusName(IngestStatus status);
[[nodiscard]] QString statusLabel(const QString& name, const Texts& texts);

// Form rules; each answers the text of the first rule broken, or none.
[[nodiscard]] std::optional<QString> knowledgeBaseNameError(const QString& name, const Texts& texts);
[[nodiscard]] std::optional<QString> chunkSizeError(const QString& sizeText, const Texts& texts);
[[nodiscard]] std::optional<QString> chunkOverlapError(const QString& overlapText, const QString& sizeText,
                                                       const Texts& texts);
// Both fields as integers, else none (the stored configuration then stays as it was).
[[nodiscard]] std::optional<ChunkConfig> chunkConfigFromFields(const ChunkConfig& config, const QString& sizeText,
                                                               const QString& overlapText);
// Trimmed, not empty and not yet in the list.
[[nodiscard]] QStringList withLabel(const QStringList& labels, const QString& typed);

// The node agent's limits in whole MiB and GiB.
[[nodiscard]] QString importCapacitySummary(const KnowledgeImportLimits& limits, const Texts& texts);

enum class ImportSource { selectedFiles, folder };
struct ImportMessage final {
  core::feedback::AppFeedbackSeverity severity = core::feedback::AppFeedbackSeverity::info;
  QString text;

  bool operator==(const ImportMessage&) const = default;
};
// What the user is told once a submission ended; never "failed" for paths that were sent.
[[nodiscard]] ImportMessage importOutcomeMessage(ImportSource source, const UploadResult& result, const Texts& texts);

// Three-state selection of a list: 0 none, 1 some, 2 all.
[[nodiscard]] int selectionState(const QList<PendingFile>& files);
// The files of a pick or drop added to the list: importable, new paths only, sorted by name.
[[nodiscard]] QList<PendingFile> mergePendingFiles(const QList<PendingFile>& listed, const QList<PendingFile>& found);
[[nodiscard]] PendingFile pendingFileFor(const QString& path, qint64 size);
// A material icon for the media type: the drawn stand-in of the file's emoji, which not every
// desktop has a font for.
[[nodiscard]] QString fileIconName(const KBFile& file);
// What the file is, in words ("PDF 文档"), for a media type: the type itself is not for the screen.
[[nodiscard]] QString fileKindText(const QString& mimeType, const Texts& texts);
// A material icon name for the extension.
[[nodiscard]] QString pendingFileIcon(const QString& extension);

}  // namespace features::knowledge_base
