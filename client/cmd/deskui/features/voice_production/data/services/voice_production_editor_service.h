#pragma once

// The node agent's VoiceProductionEditorService: a chapter's lines and a project's roles. Every
// call takes a stub on the connector's current channel and has a 30 s deadline.

#include "features/voice_production/data/services/voice_production_service_base.h"
#include "features/voice_production/domain/voice_production_gateway.h"

namespace features::voice_production {

class VoiceProductionEditorService final : public VoiceProductionServiceBase {
 public:
  explicit VoiceProductionEditorService(core::connection::NodeAgentConnector& connector);
  [[nodiscard]] static VoiceProductionEditorService& instance();

  // Every page of 500, through the pager; a line listed twice (the chapter changed between two
  // pages) is kept once, where it came first. The total is the last page's count.
  QCoro::Task<LinePage> getChapterLines(QString chapterId);
  QCoro::Task<DialogueLine> insertLine(QString projectId, QString chapterId, int afterSequence, QString role,
                                       QString text);
  QCoro::Task<DialogueLine> updateLine(QString lineId, LineChanges changes);
  QCoro::Task<void> deleteLine(QString lineId);
  QCoro::Task<void> deleteLineAudio(QString lineId);
  // Paragraphs are separated by two line feeds.
  QCoro::Task<ChapterTextImport> importChapterText(QString projectId, QString chapterId, QString text,
                                                   QString defaultRole, QString importMode);
  QCoro::Task<QList<RoleInfo>> listRoles(QString projectId);
  QCoro::Task<RoleInfo> upsertRole(QString projectId, QString roleName, RoleChanges changes);
  QCoro::Task<bool> deleteRole(QString projectId, QString roleName);
  QCoro::Task<ImportRolesResult> importRolesFromProject(QString targetProjectId, QString sourceProjectId,
                                                        bool overwriteExisting, QStringList roleNames);
  QCoro::Task<int> batchAssignRole(QStringList lineIds, QString projectId, QString role);
  QCoro::Task<AutoDetectRolesResult> autoDetectRoles(AutoDetectArgs args);
};

}  // namespace features::voice_production
