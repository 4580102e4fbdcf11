/*
 * Calls the node agent's voice production editor over unary gRPC for the lines and roles of a
 * project. Each method first requires a channel, then fills a protobuf request, awaits the base
 * class's call and builds the app's own types from the reply. Results therefore show what the
 * agent answered, not what the caller passed in. Chapter lines are the one read that goes page by
 * page. Nothing is cached here, so a caller that needs the state after a change uses the returned
 * value or reads again.
 */
#include "features/voice_production/data/services/voice_production_editor_service.h"

#include "features/voice_production/data/services/voice_production_wire.h"

#include "core/paging/pager.h"
#include "protocol/common/wire.h"
#include "vantrel/facade/voice_production/voice_production_editor.pb.h"

#include <QSet>

#include <cmath>

namespace features::voice_production {

namespace {

namespace vpe = vantrel::facade::voice_production;
using core::connection::UnaryMethod;
// Adjacent string literals are joined by the compiler, so each constant below holds a full method
// path: this prefix followed by "InsertLine", for example. Each constant also ties the path to its
// request and response types, and a new method needs both to match. The macro is undefined after
// the last one to keep it out of the rest of the code.
#define VP_EDITOR_SERVICE "/vantrel.facade.voice_production.VoiceProductionEditorService/"
constexpr UnaryMethod<vpe::GetChapterLinesRequest, vpe::GetChapterLinesResponse> kGetChapterLines{
    VP_EDITOR_SERVICE "GetChapterLines"};
constexpr UnaryMethod<vpe::InsertLineRequest, vpe::InsertLineResponse> kInsertLine{VP_EDITOR_SERVICE "InsertLine"};
constexpr UnaryMethod<vpe::UpdateLineRequest, vpe::UpdateLineResponse> kUpdateLine{VP_EDITOR_SERVICE "UpdateLine"};
constexpr UnaryMethod<vpe::DeleteLineRequest, vpe::DeleteLineResponse> kDeleteLine{VP_EDITOR_SERVICE "DeleteLine"};
constexpr UnaryMethod<vpe::DeleteLineAudioRequest, vpe::DeleteLineAudioResponse> kDeleteLineAudio{
    VP_EDITOR_SERVICE "DeleteLineAudio"};
constexpr UnaryMethod<vpe::ImportChapterTextRequest, vpe::ImportChapterTextResponse> kImportChapterText{
    VP_EDITOR_SERVICE "ImportChapterText"};
constexpr UnaryMethod<vpe::ListRolesRequest, vpe::ListRolesResponse> kListRoles{VP_EDITOR_SERVICE "ListRoles"};
constexpr UnaryMethod<vpe::UpsertRoleRequest, vpe::UpsertRoleResponse> kUpsertRole{VP_EDITOR_SERVICE "UpsertRole"};
constexpr UnaryMethod<vpe::DeleteRoleRequest, vpe::DeleteRoleResponse> kDeleteRole{VP_EDITOR_SERVICE "DeleteRole"};
constexpr UnaryMethod<vpe::ImportRolesFromProjectRequest, vpe::ImportRolesFromProjectResponse> kImportRoles{
    VP_EDITOR_SERVICE "ImportRolesFromProject"};
constexpr UnaryMethod<vpe::BatchAssignRoleRequest, vpe::BatchAssignRoleResponse> kBatchAssignRole{
    VP_EDITOR_SERVICE "BatchAssignRole"};
constexpr UnaryMethod<vpe::AutoDetectRolesRequest, vpe::AutoDetectRolesResponse> kAutoDetectRoles{
    VP_EDITOR_SERVICE "AutoDetectRoles"};
#undef VP_EDITOR_SERVICE

using protocol::common::toStd;

// A page as large as the node agent takes; a chapter of more lines reads page after page.
constexpr int kLinesPerPage = 500;

}  // namespace

VoiceProductionEditorService::VoiceProductionEditorService(core::connection::NodeAgentConnector& connector)
    : VoiceProductionServiceBase(QStringLiteral("VoiceProductionEditorService"), connector) {}

// Made on the first call and never deleted, so no destructor runs at program exit when the
// connector it uses may already be going away.
VoiceProductionEditorService& VoiceProductionEditorService::instance() {
  static auto* service = new VoiceProductionEditorService(core::connection::NodeAgentConnector::instance());
  return *service;
}

// walkPages gets three functions: one fetches the page for a token, one reads the next token and
// one collects the lines. They may hold references to the parameter and the locals because those
// live in this coroutine's frame until the walk is over. With full pages, a chapter of 1200 lines
// takes three calls: 500, 500 and 200 lines.
QCoro::Task<LinePage> VoiceProductionEditorService::getChapterLines(QString chapterId) {
  requireChannel();
  LinePage page;
  QSet<QString> seen;
  co_await core::paging::walkPages(
      QStringLiteral("getChapterLines"),
      [this, &chapterId](QString token) {
        vpe::GetChapterLinesRequest request;
        request.set_chapter_id(toStd(chapterId));
        request.set_page_size(kLinesPerPage);
        // The first page is asked for without a token; later ones pass on the token of the page
        // before.
        if (!token.isEmpty()) request.set_page_token(toStd(token));
        return call(kGetChapterLines, std::move(request));
      },
      [](const vpe::GetChapterLinesResponse& response) {
        return protocol::common::fromStd(response.next_page_token());
      },
      [&page, &seen](const vpe::GetChapterLinesResponse& response) {
        page.lines.reserve(page.lines.size() + response.lines_size());
        for (const auto& l : response.lines()) {
          DialogueLine line = toLine(l);
          // A line that turns up again on a later page is skipped, so each id appears once, at the
          // place where it was first met.
          if (seen.contains(line.id)) continue;
          seen.insert(line.id);
          page.lines.append(std::move(line));
        }
        // Each page overwrites the total, so the value of the last page stays. It is the agent's
        // count and is not derived from the collected lines.
        page.total = response.total_count();
      });
  co_return page;
}

// The position goes to the agent unchecked, as the sequence number to insert after. Use the
// returned line afterwards, since the values the agent assigned are only there.
QCoro::Task<DialogueLine> VoiceProductionEditorService::insertLine(QString projectId, QString chapterId,
                                                                   int afterSequence, QString role, QString text) {
  requireChannel();
  vpe::InsertLineRequest request;
  request.set_project_id(toStd(projectId));
  request.set_chapter_id(toStd(chapterId));
  request.set_after_sequence(afterSequence);
  request.set_role(toStd(role));
  request.set_text(toStd(text));
  const auto response = co_await call(kInsertLine, std::move(request));
  co_return toLine(response.line());
}

// Only fields that hold a value are written to the request. An absent text is left out, while a
// present but empty text is passed to the setter, so callers must not use an empty string to mean
// "unchanged".
QCoro::Task<DialogueLine> VoiceProductionEditorService::updateLine(QString lineId, LineChanges c) {
  requireChannel();
  vpe::UpdateLineRequest request;
  request.set_line_id(toStd(lineId));
  if (c.role) request.set_role(toStd(*c.role));
  if (c.emotion) request.set_emotion(wireEmotion(*c.emotion));
  if (c.emotionDescription) request.set_emotion_description(toStd(*c.emotionDescription));
  if (c.text) request.set_text(toStd(*c.text));
  // One changed voice setting is enough to send an override. As it replaces the old one, the
  // caller has to pass every setting that should survive: sending only a new speed drops an
  // earlier voice id.
  if (c.ttsVoiceId || c.ttsLanguageCode || c.ttsSpeed || c.ttsVolume || c.ttsPitch) {
    // The override replaces the line's previous one as a whole.
    auto* o = request.mutable_tts_override();
    if (c.ttsVoiceId && !c.ttsVoiceId->isEmpty()) o->set_voice_id(toStd(*c.ttsVoiceId));
    if (c.ttsLanguageCode && !c.ttsLanguageCode->isEmpty()) o->set_language_code(toStd(*c.ttsLanguageCode));
    // Zero or less means "not set" for speed and volume, and NaN fails the comparison as well.
    // Pitch can be zero or negative, so there only NaN stands for "not set".
    if (c.ttsSpeed && *c.ttsSpeed > 0) o->set_speed(static_cast<float>(*c.ttsSpeed));
    if (c.ttsVolume && *c.ttsVolume > 0) o->set_volume(static_cast<float>(*c.ttsVolume));
    if (c.ttsPitch && !std::isnan(*c.ttsPitch)) o->set_pitch(static_cast<float>(*c.ttsPitch));
  }
  const auto response = co_await call(kUpdateLine, std::move(request));
  co_return toLine(response.line());
}

// The reply is dropped; the task finishing is the only result a caller gets.
QCoro::Task<void> VoiceProductionEditorService::deleteLine(QString lineId) {
  requireChannel();
  vpe::DeleteLineRequest request;
  request.set_line_id(toStd(lineId));
  (void)co_await call(kDeleteLine, std::move(request));
}

QCoro::Task<void> VoiceProductionEditorService::deleteLineAudio(QString lineId) {
  requireChannel();
  vpe::DeleteLineAudioRequest request;
  request.set_line_id(toStd(lineId));
  // The flag is fixed to true, so callers have no way to ask for the audio to be removed from the
  // line while its file is kept.
  request.set_delete_file(true);
  (void)co_await call(kDeleteLineAudio, std::move(request));
}

QCoro::Task<ChapterTextImport> VoiceProductionEditorService::importChapterText(QString projectId, QString chapterId,
                                                                               QString text, QString defaultRole,
                                                                               QString importMode) {
  requireChannel();
  vpe::ImportChapterTextRequest request;
  request.set_project_id(toStd(projectId));
  request.set_chapter_id(toStd(chapterId));
  request.set_text(toStd(text));
  request.set_import_mode(toStd(importMode));
  request.set_default_role(toStd(defaultRole));
  // An empty line parts two paragraphs and a single line break does not: "A\nB\n\nC" is meant as
  // the two paragraphs "A\nB" and "C".
  request.set_paragraph_separator("\n\n");
  const auto response = co_await call(kImportChapterText, std::move(request));
  // The values are matched to the struct's fields by position, characters first and lines second.
  // Reordering the fields would swap the two counts.
  co_return ChapterTextImport{response.chars_imported(), response.lines_created()};
}

// Reads the roles in a single call without paging and keeps the order of the reply.
QCoro::Task<QList<RoleInfo>> VoiceProductionEditorService::listRoles(QString projectId) {
  requireChannel();
  vpe::ListRolesRequest request;
  request.set_project_id(toStd(projectId));
  const auto response = co_await call(kListRoles, std::move(request));
  QList<RoleInfo> roles;
  roles.reserve(response.roles_size());
  for (const auto& r : response.roles()) roles.append(toRoleInfo(r));
  co_return roles;
}

// The role is addressed by project and name, not by an id. Absent changes are left out as in
// updateLine, but values that are present are not filtered: an empty voice id or a speed of 0 goes
// into the request here.
QCoro::Task<RoleInfo> VoiceProductionEditorService::upsertRole(QString projectId, QString roleName, RoleChanges c) {
  requireChannel();
  vpe::UpsertRoleRequest request;
  request.set_project_id(toStd(projectId));
  request.set_role_name(toStd(roleName));
  if (c.description) request.set_description(toStd(*c.description));
  if (c.accent) request.set_accent(toStd(*c.accent));
  if (c.voiceId) request.set_voice_id(toStd(*c.voiceId));
  if (c.ttsInstruct) request.set_tts_instruct(toStd(*c.ttsInstruct));
  if (c.ttsSpeed) request.set_tts_speed(static_cast<float>(*c.ttsSpeed));
  if (c.ttsVolume) request.set_tts_volume(static_cast<float>(*c.ttsVolume));
  if (c.ttsPitch) request.set_tts_pitch(static_cast<float>(*c.ttsPitch));
  // The role's emotion first goes through speechEmotionValue, a step that a line's emotion does
  // not need before wireEmotion.
  if (c.defaultEmotion) request.set_default_emotion(wireEmotion(speechEmotionValue(*c.defaultEmotion)));
  const auto response = co_await call(kUpsertRole, std::move(request));
  co_return toRoleInfo(response.role());
}

// A refusal that the agent reports in its reply comes back as false and not as an exception, so
// the caller has to look at the result.
QCoro::Task<bool> VoiceProductionEditorService::deleteRole(QString projectId, QString roleName) {
  requireChannel();
  vpe::DeleteRoleRequest request;
  request.set_project_id(toStd(projectId));
  request.set_role_name(toStd(roleName));
  const auto response = co_await call(kDeleteRole, std::move(request));
  co_return response.success();
}

QCoro::Task<ImportRolesResult> VoiceProductionEditorService::importRolesFromProject(QString targetProjectId,
                                                                                    QString sourceProjectId,
                                                                                    bool overwriteExisting,
                                                                                    QStringList roleNames) {
  requireChannel();
  vpe::ImportRolesFromProjectRequest request;
  request.set_target_project_id(toStd(targetProjectId));
  request.set_source_project_id(toStd(sourceProjectId));
  request.set_overwrite_existing(overwriteExisting);
  // An empty list adds no names to the request, and the choice of roles is then up to the agent.
  for (const auto& name : roleNames) request.add_role_names(toStd(name));
  const auto response = co_await call(kImportRoles, std::move(request));
  ImportRolesResult result;
  // The count is taken from the reply and not from the number of returned roles, so do not assume
  // that the two are equal.
  result.importedCount = response.imported_count();
  for (const auto& r : response.roles()) result.roles.append(toRoleInfo(r));
  co_return result;
}

// Gives one role to many lines in one call. The result is the agent's count of updated lines,
// which need not equal the number of ids passed in.
QCoro::Task<int> VoiceProductionEditorService::batchAssignRole(QStringList lineIds, QString projectId, QString role) {
  requireChannel();
  vpe::BatchAssignRoleRequest request;
  request.set_project_id(toStd(projectId));
  request.set_role(toStd(role));
  for (const auto& id : lineIds) request.add_line_ids(toStd(id));
  const auto response = co_await call(kBatchAssignRole, std::move(request));
  co_return response.updated_count();
}

QCoro::Task<AutoDetectRolesResult> VoiceProductionEditorService::autoDetectRoles(AutoDetectArgs args) {
  requireChannel();
  vpe::AutoDetectRolesRequest request;
  request.set_project_id(toStd(args.projectId));
  request.set_provider_id(toStd(args.providerId));
  request.set_override_existing(args.overrideExisting);
  for (const auto& id : args.lineIds) request.add_line_ids(toStd(id));
  // The chapter is optional: an empty id leaves the field unset, and the request is then narrowed
  // only by the line ids, if there are any.
  if (!args.chapterId.isEmpty()) request.set_chapter_id(toStd(args.chapterId));
  for (const auto& name : args.knownRoles) request.add_known_roles(toStd(name));
  const auto response = co_await call(kAutoDetectRoles, std::move(request));
  AutoDetectRolesResult result;
  // The detected count and the new role names are separate parts of the reply, so an empty list of
  // new names does not mean that nothing was detected.
  result.detectedCount = response.detected_count();
  for (const auto& name : response.new_roles()) result.newRoles.append(QString::fromStdString(name));
  co_return result;
}

}  // namespace features::voice_production
