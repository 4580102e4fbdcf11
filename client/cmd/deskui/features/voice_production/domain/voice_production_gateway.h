#pragma once

// Everything the voice production pages ask of the node agent, as one interface: the project,
// editor and synthesis services behind one facade. Failures are thrown: a state error
// "gRPC service unavailable" without a channel, a GrpcPublicFailure for a transport failure and a
// CommonPublicFailure for an answer whose error carries a message or a code other than 0 and 1.

#include "core/state/state.h"
#include "features/voice_production/domain/models/voice_production_models.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace features::voice_production {

struct ProjectPage final {
  QList<VoiceProductionProject> projects;
  int total = 0;
};
struct ChapterPage final {
  QList<VoiceProductionChapter> chapters;
  int total = 0;
};
struct LinePage final {
  QList<DialogueLine> lines;
  int total = 0;
};

struct CreateProjectArgs final {
  QString filePath;
  QString projectName;
  QString outputDir;
  bool autoSplit = true;
  QString splitterType;
  QString llmProviderId;
};

// Only what is given is sent.
struct LineChanges final {
  std::optional<QString> role;
  std::optional<int> emotion;  // protocol number; one without a protocol value sends neutral
  std::optional<QString> emotionDescription;
  std::optional<QString> text;
  std::optional<QString> ttsVoiceId;
  std::optional<QString> ttsLanguageCode;
  std::optional<double> ttsSpeed;
  std::optional<double> ttsVolume;
  std::optional<double> ttsPitch;
};

struct RoleChanges final {
  std::optional<QString> description;
  std::optional<QString> accent;
  std::optional<QString> voiceId;
  std::optional<QString> ttsInstruct;
  std::optional<double> ttsSpeed;
  std::optional<double> ttsVolume;
  std::optional<double> ttsPitch;
  std::optional<SpeechEmotion> defaultEmotion;
};

struct AutoDetectArgs final {
  QString projectId;
  QString providerId;
  bool overrideExisting = false;
  QStringList lineIds;
  QString chapterId;
  QStringList knownRoles;
};

class VoiceProductionGateway {
 public:
  virtual ~VoiceProductionGateway() = default;

  // Projects and chapters.
  virtual QCoro::Task<ProjectPage> listProjects() = 0;
  virtual QCoro::Task<VoiceProductionProject> getProject(QString projectId) = 0;
  virtual QCoro::Task<VoiceProductionProject> createProject(CreateProjectArgs args) = 0;
  // The answer's success flag.
  virtual QCoro::Task<bool> deleteProject(QString projectId) = 0;
  virtual QCoro::Task<ChapterPage> listChapters(QString projectId) = 0;
  // outputDir is sent also when empty; defaultTtsConfig only when given.
  virtual QCoro::Task<VoiceProductionProject> updateProject(QString projectId, QString outputDir,
                                                            std::optional<TTSConfig> defaultTtsConfig) = 0;
  virtual QCoro::Task<AnnotationTask> processAllChapters(QString projectId, QString llmProviderId, int maxChapters,
                                                         bool pipelineMode, int synthBatchSize) = 0;
  virtual QCoro::Task<VoiceProductionChapter> createChapter(QString projectId, QString title) = 0;

  // Lines and roles. Every line of the chapter in the node agent's order, and the number it counts.
  virtual QCoro::Task<LinePage> getChapterLines(QString chapterId) = 0;
  virtual QCoro::Task<DialogueLine> insertLine(QString projectId, QString chapterId, int afterSequence, QString role,
                                               QString text) = 0;
  virtual QCoro::Task<DialogueLine> updateLine(QString lineId, LineChanges changes) = 0;
  virtual QCoro::Task<void> deleteLine(QString lineId) = 0;
  virtual QCoro::Task<void> deleteLineAudio(QString lineId) = 0;
  virtual QCoro::Task<ChapterTextImport> importChapterText(QString projectId, QString chapterId, QString text,
                                                           QString defaultRole, QString importMode) = 0;
  virtual QCoro::Task<QList<RoleInfo>> listRoles(QString projectId) = 0;
  virtual QCoro::Task<RoleInfo> upsertRole(QString projectId, QString roleName, RoleChanges changes) = 0;
  // The answer's success flag.
  virtual QCoro::Task<bool> deleteRole(QString projectId, QString roleName) = 0;
  virtual QCoro::Task<ImportRolesResult> importRolesFromProject(QString targetProjectId, QString sourceProjectId,
                                                                bool overwriteExisting, QStringList roleNames) = 0;
  virtual QCoro::Task<int> batchAssignRole(QStringList lineIds, QString projectId, QString role) = 0;
  virtual QCoro::Task<AutoDetectRolesResult> autoDetectRoles(AutoDetectArgs args) = 0;

  // Synthesis, export and what the speech synthesis offers (empty without a channel).
  virtual QCoro::Task<SynthesisTask> synthesizeAll(QString projectId, QString ttsModelId) = 0;
  virtual QCoro::Task<QStringList> exportProject(QString projectId, QString exportDir) = 0;
  virtual QCoro::Task<TTSCapabilities> getTTSCapabilities() = 0;
  virtual QCoro::Task<QList<TTSModelInfo>> getTTSModels() = 0;
};

// The process-wide facade unless a scope or a test overrides it.
[[nodiscard]] VoiceProductionGateway* defaultVoiceProductionGateway();

extern const core::state::Provider<VoiceProductionGateway*> voiceProductionGatewayProvider;

}  // namespace features::voice_production
