/*
 * Carries an import from the chosen paths to a running batch. One operation id links the consent
 * calls to the submission, so the node agent sees them as parts of the same import. Each early
 * return hands back the run as filled so far: result stays empty unless the submission ran. Shared
 * state is touched only after that, first the batch id and first-task progress, then the two
 * invalidated providers.
 */
#include "features/knowledge/bases/domain/import_flow.h"

#include "features/first_task/domain/first_task_providers.h"
#include "features/knowledge/bases/domain/knowledge_base_providers.h"

#include <QUuid>

namespace features::knowledge_base {

// The try block also covers ask, so a dialog that throws ends as failed, just like a gateway call
// that throws.
QCoro::Task<ImportConsentOutcome> requestImportDataProcessingConsent(KBIngestGateway& gateway, QString knowledgeBaseId,
                                                                     QString operationId, ImportConsentAsker ask) {
  using S = ImportDataProcessingConsentState;
  try {
    const auto requirement = co_await gateway.prepareImportDataProcessing(knowledgeBaseId, operationId);
    if (requirement.state == S::notRequired || requirement.state == S::approved) co_return ImportConsentOutcome::authorised;
    // Only pending may reach the user; invalidated or unspecified refuses without a question.
    if (requirement.state != S::pending) co_return ImportConsentOutcome::refused;
    const bool approved = co_await ask(requirement.targets);
    const auto decided = co_await gateway.decideImportDataProcessing(approved, knowledgeBaseId, operationId);
    // Both answers must agree: a user's no stays refused even if the gateway reports approved.
    co_return approved && decided.state == S::approved ? ImportConsentOutcome::authorised : ImportConsentOutcome::refused;
  } catch (...) {
    co_return ImportConsentOutcome::failed;
  }
}

QCoro::Task<ImportRun> runImport(core::state::ProviderContainer& container, ImportRequest request,
                                 ImportConsentAsker ask) {
  ImportRun run;
  QList<PendingFile> selected;
  for (const auto& f : request.files) {
    if (f.selected) selected.append(f);
  }
  // An empty choice returns the defaults, refused with no result, before any id is made.
  if (request.directoryPaths.isEmpty() && selected.isEmpty()) co_return run;
  const auto gateway = container.read(kbIngestGatewayProvider);
  // Every import gets its own id, also after a refusal; a retry of the same submission repeats it.
  const QString operationId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  run.consent = co_await requestImportDataProcessingConsent(*gateway, request.knowledgeBaseId, operationId, std::move(ask));
  if (run.consent != ImportConsentOutcome::authorised) co_return run;

  ImportUploadService uploads(gateway);
  run.result = request.directoryPaths.isEmpty()
                   ? co_await uploads.submitFiles(selected, request.knowledgeBaseId, operationId)
                   : co_await uploads.streamSubmitDirectory(request.directoryPaths, request.knowledgeBaseId, operationId);
  // The id is missing when no attempt was answered.
  if (run.result->batchTaskId && !run.result->batchTaskId->isEmpty()) {
    container.read(activeIngestBatchIdProvider(request.knowledgeBaseId).notifier()).setState(run.result->batchTaskId);
    (void)container.read(first_task::firstTaskProgressControllerProvider.notifier()).markImportSubmitted();
  }
  container.invalidate(kbFileListProvider(request.knowledgeBaseId));
  container.invalidate(ingestProgressProvider(request.knowledgeBaseId));
  co_return run;
}

}  // namespace features::knowledge_base
