#pragma once

// The node agent's VoiceProductionProjectService: projects, chapters and the annotation of all
// chapters. Every call takes a stub on the connector's current channel and has a 30 s deadline.

#include "features/voice_production/data/services/voice_production_service_base.h"
#include "features/voice_production/domain/voice_production_gateway.h"

namespace features::voice_production {

class VoiceProductionProjectService final : public VoiceProductionServiceBase {
 public:
  explicit VoiceProductionProjectService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static VoiceProductionProjectService& instance();

  // The first page of 50, and the node agent's total.
  QCoro::Task<ProjectPage> listProjects();
  QCoro::Task<VoiceProductionProject> getProject(QString projectId);
  QCoro::Task<VoiceProductionProject> createProject(CreateProjectArgs args);
  QCoro::Task<bool> deleteProject(QString projectId);
  // The first page of 100.
  QCoro::Task<ChapterPage> listChapters(QString projectId);
  QCoro::Task<VoiceProductionProject> updateProject(QString projectId, QString outputDir,
                                                    std::optional<TTSConfig> defaultTtsConfig);
  QCoro::Task<AnnotationTask> processAllChapters(QString projectId, QString llmProviderId, int maxChapters,
                                                 bool pipelineMode, int synthBatchSize);
  QCoro::Task<VoiceProductionChapter> createChapter(QString projectId, QString title);
};

}  // namespace features::voice_production
