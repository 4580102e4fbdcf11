/*
 * Implements the voice production gateway by handing each call to one of three wrappers: projects,
 * the chapter editor or synthesis. A method here is a coroutine that takes its arguments by value,
 * moves them into the wrapper's call and awaits the answer, so the strings do not depend on the
 * caller's variables while a request is pending. Nothing is caught on the way: a failure the
 * wrapper throws reaches whoever awaits the task. The only state is the three wrapper pointers,
 * set once in the constructor.
 */
#include "features/voice_production/data/services/voice_production_grpc_service.h"

#include "features/voice_production/data/services/voice_production_editor_service.h"
#include "features/voice_production/data/services/voice_production_project_service.h"
#include "features/voice_production/data/services/voice_production_synthesis_service.h"

namespace features::voice_production {

// Keeps the addresses of the wrappers without owning them. They must outlive the facade and any
// call still pending on it.
VoiceProductionGrpcService::VoiceProductionGrpcService(VoiceProductionProjectService& projects,
                                                       VoiceProductionEditorService& editor,
                                                       VoiceProductionSynthesisService& synthesis)
    : projects_(&projects), editor_(&editor), synthesis_(&synthesis) {}

VoiceProductionGrpcService& VoiceProductionGrpcService::instance() {
  // The local static is set up once, on the first call, and the wrappers' own singletons are
  // created before it because they are its arguments. The object is never deleted, so the
  // reference stays valid until the process ends.
  static auto* service = new VoiceProductionGrpcService(VoiceProductionProjectService::instance(),
                                                        VoiceProductionEditorService::instance(),
                                                        VoiceProductionSynthesisService::instance());
  return *service;
}

// The pointer is never null and belongs to the singleton, so a caller must not delete it.
VoiceProductionGateway* defaultVoiceProductionGateway() { return &VoiceProductionGrpcService::instance(); }

QCoro::Task<ProjectPage> VoiceProductionGrpcService::listProjects() {
  co_return co_await projects_->listProjects();
}

QCoro::Task<VoiceProductionProject> VoiceProductionGrpcService::getProject(QString projectId) {
  co_return co_await projects_->getProject(std::move(projectId));
}

QCoro::Task<VoiceProductionProject> VoiceProductionGrpcService::createProject(CreateProjectArgs args) {
  co_return co_await projects_->createProject(std::move(args));
}

// False is the answer's success flag and not a failure. An answer that carries an error message or
// a failure code throws instead.
QCoro::Task<bool> VoiceProductionGrpcService::deleteProject(QString projectId) {
  co_return co_await projects_->deleteProject(std::move(projectId));
}

QCoro::Task<ChapterPage> VoiceProductionGrpcService::listChapters(QString projectId) {
  co_return co_await projects_->listChapters(std::move(projectId));
}

// The two settings differ when empty: an empty outputDir is still written into the request, while
// an absent defaultTtsConfig leaves the config out of it.
QCoro::Task<VoiceProductionProject> VoiceProductionGrpcService::updateProject(QString projectId, QString outputDir, std::optional<TTSConfig> defaultTtsConfig) {
  co_return co_await projects_->updateProject(std::move(projectId), std::move(outputDir), std::move(defaultTtsConfig));
}

// Zero or less for maxChapters or synthBatchSize means no value given, and the wrapper then leaves
// that field out of the request.
QCoro::Task<AnnotationTask> VoiceProductionGrpcService::processAllChapters(QString projectId, QString llmProviderId, int maxChapters, bool pipelineMode, int synthBatchSize) {
  co_return co_await projects_->processAllChapters(std::move(projectId), std::move(llmProviderId), maxChapters, pipelineMode, synthBatchSize);
}

QCoro::Task<VoiceProductionChapter> VoiceProductionGrpcService::createChapter(QString projectId, QString title) {
  co_return co_await projects_->createChapter(std::move(projectId), std::move(title));
}

// One call may send several requests, one for each page of 500 lines, before the task completes.
QCoro::Task<LinePage> VoiceProductionGrpcService::getChapterLines(QString chapterId) {
  co_return co_await editor_->getChapterLines(std::move(chapterId));
}

QCoro::Task<DialogueLine> VoiceProductionGrpcService::insertLine(QString projectId, QString chapterId, int afterSequence, QString role, QString text) {
  co_return co_await editor_->insertLine(std::move(projectId), std::move(chapterId), afterSequence, std::move(role), std::move(text));
}

QCoro::Task<DialogueLine> VoiceProductionGrpcService::updateLine(QString lineId, LineChanges changes) {
  co_return co_await editor_->updateLine(std::move(lineId), std::move(changes));
}

// There is no result to look at, so a refused deletion shows only as an exception from the awaited
// task.
QCoro::Task<void> VoiceProductionGrpcService::deleteLine(QString lineId) {
  co_await editor_->deleteLine(std::move(lineId));
}

QCoro::Task<void> VoiceProductionGrpcService::deleteLineAudio(QString lineId) {
  co_await editor_->deleteLineAudio(std::move(lineId));
}

QCoro::Task<ChapterTextImport> VoiceProductionGrpcService::importChapterText(QString projectId, QString chapterId, QString text, QString defaultRole, QString importMode) {
  co_return co_await editor_->importChapterText(std::move(projectId), std::move(chapterId), std::move(text), std::move(defaultRole), std::move(importMode));
}

QCoro::Task<QList<RoleInfo>> VoiceProductionGrpcService::listRoles(QString projectId) {
  co_return co_await editor_->listRoles(std::move(projectId));
}

QCoro::Task<RoleInfo> VoiceProductionGrpcService::upsertRole(QString projectId, QString roleName, RoleChanges changes) {
  co_return co_await editor_->upsertRole(std::move(projectId), std::move(roleName), std::move(changes));
}

QCoro::Task<bool> VoiceProductionGrpcService::deleteRole(QString projectId, QString roleName) {
  co_return co_await editor_->deleteRole(std::move(projectId), std::move(roleName));
}

QCoro::Task<ImportRolesResult> VoiceProductionGrpcService::importRolesFromProject(QString targetProjectId, QString sourceProjectId, bool overwriteExisting, QStringList roleNames) {
  co_return co_await editor_->importRolesFromProject(std::move(targetProjectId), std::move(sourceProjectId), overwriteExisting, std::move(roleNames));
}

QCoro::Task<int> VoiceProductionGrpcService::batchAssignRole(QStringList lineIds, QString projectId, QString role) {
  co_return co_await editor_->batchAssignRole(std::move(lineIds), std::move(projectId), std::move(role));
}

QCoro::Task<AutoDetectRolesResult> VoiceProductionGrpcService::autoDetectRoles(AutoDetectArgs args) {
  co_return co_await editor_->autoDetectRoles(std::move(args));
}

QCoro::Task<SynthesisTask> VoiceProductionGrpcService::synthesizeAll(QString projectId, QString ttsModelId) {
  co_return co_await synthesis_->synthesizeAll(std::move(projectId), std::move(ttsModelId));
}

// The export runs under a deadline of ten minutes instead of the usual 30 s, so the task can stay
// pending that long.
QCoro::Task<QStringList> VoiceProductionGrpcService::exportProject(QString projectId, QString exportDir) {
  co_return co_await synthesis_->exportProject(std::move(projectId), std::move(exportDir));
}

// Without a channel this yields default capabilities instead of throwing, unlike the project and
// editor calls. A failed answer still throws.
QCoro::Task<TTSCapabilities> VoiceProductionGrpcService::getTTSCapabilities() {
  co_return co_await synthesis_->getTTSCapabilities();
}

// Without a channel the list is empty, so an empty list does not prove that the node agent has no
// models.
QCoro::Task<QList<TTSModelInfo>> VoiceProductionGrpcService::getTTSModels() {
  co_return co_await synthesis_->getTTSModels();
}

}  // namespace features::voice_production
