/*
 * Declares the one object through which callers reach projects, chapter lines, roles and
 * synthesis. It implements the gateway interface, so callers can depend on that interface while
 * the three wrappers behind it build the requests and check the answers. The object holds borrowed
 * pointers only and keeps no results between calls. Either use the shared instance or construct
 * one over wrappers of your own, which must then live longer than it does.
 */
#pragma once

// The facade the state holders and pages call: each operation goes unchanged to the wrapper that
// owns it.

#include "features/voice_production/domain/voice_production_gateway.h"

namespace features::voice_production {

// Forward declarations are enough because the class stores only pointers and takes references.
// Code that constructs the wrappers itself must include their headers.
class VoiceProductionEditorService;
class VoiceProductionProjectService;
class VoiceProductionSynthesisService;

class VoiceProductionGrpcService final : public VoiceProductionGateway {
 public:
  // Takes the wrappers by reference so that none can be missing. Ownership stays with the caller.
  VoiceProductionGrpcService(VoiceProductionProjectService& projects, VoiceProductionEditorService& editor,
                             VoiceProductionSynthesisService& synthesis);
  [[nodiscard]] static VoiceProductionGrpcService& instance();

  QCoro::Task<ProjectPage> listProjects() override;
  QCoro::Task<VoiceProductionProject> getProject(QString projectId) override;
  QCoro::Task<VoiceProductionProject> createProject(CreateProjectArgs args) override;
  QCoro::Task<bool> deleteProject(QString projectId) override;
  QCoro::Task<ChapterPage> listChapters(QString projectId) override;
  // An empty optional leaves the project's TTS config out of the request.
  QCoro::Task<VoiceProductionProject> updateProject(QString projectId, QString outputDir,
                                                    std::optional<TTSConfig> defaultTtsConfig) override;
  QCoro::Task<AnnotationTask> processAllChapters(QString projectId, QString llmProviderId, int maxChapters,
                                                 bool pipelineMode, int synthBatchSize) override;
  QCoro::Task<VoiceProductionChapter> createChapter(QString projectId, QString title) override;
  QCoro::Task<LinePage> getChapterLines(QString chapterId) override;
  QCoro::Task<DialogueLine> insertLine(QString projectId, QString chapterId, int afterSequence, QString role,
                                       QString text) override;
  QCoro::Task<DialogueLine> updateLine(QString lineId, LineChanges changes) override;
  QCoro::Task<void> deleteLine(QString lineId) override;
  QCoro::Task<void> deleteLineAudio(QString lineId) override;
  QCoro::Task<ChapterTextImport> importChapterText(QString projectId, QString chapterId, QString text,
                                                   QString defaultRole, QString importMode) override;
  QCoro::Task<QList<RoleInfo>> listRoles(QString projectId) override;
  QCoro::Task<RoleInfo> upsertRole(QString projectId, QString roleName, RoleChanges changes) override;
  QCoro::Task<bool> deleteRole(QString projectId, QString roleName) override;
  QCoro::Task<ImportRolesResult> importRolesFromProject(QString targetProjectId, QString sourceProjectId,
                                                        bool overwriteExisting, QStringList roleNames) override;
  QCoro::Task<int> batchAssignRole(QStringList lineIds, QString projectId, QString role) override;
  QCoro::Task<AutoDetectRolesResult> autoDetectRoles(AutoDetectArgs args) override;
  QCoro::Task<SynthesisTask> synthesizeAll(QString projectId, QString ttsModelId) override;
  QCoro::Task<QStringList> exportProject(QString projectId, QString exportDir) override;
  // Yields a default value when there is no channel, so it can be awaited before the node agent is
  // connected.
  QCoro::Task<TTSCapabilities> getTTSCapabilities() override;
  QCoro::Task<QList<TTSModelInfo>> getTTSModels() override;

 private:
  // Not owned and not changed after construction.
  VoiceProductionProjectService* projects_;
  VoiceProductionEditorService* editor_;
  VoiceProductionSynthesisService* synthesis_;
};

}  // namespace features::voice_production
