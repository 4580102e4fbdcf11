#pragma once

// One import from the dialog: a fresh operation id, the node agent's processing consent (the user
// is asked only while it is pending), and only then the submission, after which the batch's
// progress is followed. No path leaves the client before the consent holds.

#include "core/state/state.h"
#include "features/knowledge/bases/domain/import_upload_service.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace features::knowledge_base {

enum class ImportConsentOutcome {
  authorised,
  // The node agent or the user said no; a refusal by the user was sent back as REJECT.
  refused,
  // A consent call failed: nothing was imported, the user is told to try again.
  failed,
};

// Asks the user about the targets; true approves.
using ImportConsentAsker = std::function<QCoro::Task<bool>(QList<ImportDataProcessingTarget>)>;

QCoro::Task<ImportConsentOutcome> requestImportDataProcessingConsent(KBIngestGateway& gateway, QString knowledgeBaseId,
                                                                     QString operationId, ImportConsentAsker ask);

struct ImportRequest final {
  QString knowledgeBaseId;
  // Either the listed files (the selected ones are sent) or folders and loose files to scan.
  QList<PendingFile> files;
  QStringList directoryPaths;
};

struct ImportRun final {
  ImportConsentOutcome consent = ImportConsentOutcome::refused;
  // Set once the consent held and the submission ran.
  std::optional<UploadResult> result;
};

// Runs one import in the container's scope: consent, submission, then the batch id for the
// progress watch and a reload of the file list. ask is awaited only while consent is pending.
QCoro::Task<ImportRun> runImport(core::state::ProviderContainer& container, ImportRequest request,
                                 ImportConsentAsker ask);

}  // namespace features::knowledge_base
