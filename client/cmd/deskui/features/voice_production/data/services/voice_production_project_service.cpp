/*
 * Turns project and chapter operations into unary calls to the node agent and maps the answers to
 * domain types. The methods share one order: check the channel, fill the request, await the base
 * class's call, convert the response. That call throws on a transport failure or a failed answer,
 * so the code after it sees only accepted responses. The rule for a failed answer is defined here
 * too, and the base class template applies it for the other wrappers as well. No method keeps
 * anything between calls.
 */
#include "features/voice_production/data/services/voice_production_project_service.h"

#include "features/voice_production/data/services/voice_production_wire.h"

#include "protocol/common/wire.h"
#include "vantrel/facade/voice_production/voice_production_project.pb.h"

namespace features::voice_production {

namespace {

namespace vpp = vantrel::facade::voice_production;
using core::connection::UnaryMethod;
// Adjacent string literals are joined at compile time, so each constant holds the full method
// path, such as the prefix followed by ListProjects. The request and response types are tied to
// the path and checked by the compiler.
#define VP_PROJECT_SERVICE "/vantrel.facade.voice_production.VoiceProductionProjectService/"
constexpr UnaryMethod<vpp::ListProjectsRequest, vpp::ListProjectsResponse> kListProjects{VP_PROJECT_SERVICE "ListProjects"};
constexpr UnaryMethod<vpp::GetProjectRequest, vpp::GetProjectResponse> kGetProject{VP_PROJECT_SERVICE "GetProject"};
constexpr UnaryMethod<vpp::CreateProjectRequest, vpp::CreateProjectResponse> kCreateProject{
    VP_PROJECT_SERVICE "CreateProject"};
constexpr UnaryMethod<vpp::DeleteProjectRequest, vpp::DeleteProjectResponse> kDeleteProject{
    VP_PROJECT_SERVICE "DeleteProject"};
constexpr UnaryMethod<vpp::ListChaptersRequest, vpp::ListChaptersResponse> kListChapters{VP_PROJECT_SERVICE "ListChapters"};
constexpr UnaryMethod<vpp::UpdateProjectRequest, vpp::UpdateProjectResponse> kUpdateProject{
    VP_PROJECT_SERVICE "UpdateProject"};
constexpr UnaryMethod<vpp::ProcessAllChaptersRequest, vpp::ProcessAllChaptersResponse> kProcessAllChapters{
    VP_PROJECT_SERVICE "ProcessAllChapters"};
constexpr UnaryMethod<vpp::CreateChapterRequest, vpp::CreateChapterResponse> kCreateChapter{
    VP_PROJECT_SERVICE "CreateChapter"};
#undef VP_PROJECT_SERVICE

using protocol::common::toStd;

}  // namespace

// An answer without an error passes, since its message is empty and its code unspecified. The
// message is tested first, so a success code with the message "refused" still counts as failed.
bool voiceProductionAnswerFailed(const vantrel::client::common::Error& error) {
  return !error.message().empty() || protocol::common::isFailureCode(error);
}

VoiceProductionProjectService::VoiceProductionProjectService(core::connection::NodeAgentConnector& connector)
    : VoiceProductionServiceBase(QStringLiteral("VoiceProductionProjectService"), connector) {}

VoiceProductionProjectService& VoiceProductionProjectService::instance() {
  // Created on first use and never deleted, so references and pending calls stay valid until the
  // process ends.
  static auto* service = new VoiceProductionProjectService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<ProjectPage> VoiceProductionProjectService::listProjects() {
  // Must come first: without a channel it throws StateError before a request is built. Being
  // inside a coroutine, the exception surfaces when the task is awaited.
  requireChannel();
  vpp::ListProjectsRequest request;
  // Only this page is fetched and the next page token is not read. With 120 projects the list
  // holds at most 50 while total says 120.
  request.set_page_size(50);
  const auto response = co_await call(kListProjects, std::move(request));
  ProjectPage page;
  page.projects.reserve(response.projects_size());
  for (const auto& p : response.projects()) page.projects.append(toProject(p));
  page.total = response.total_count();
  co_return page;
}

QCoro::Task<VoiceProductionProject> VoiceProductionProjectService::getProject(QString projectId) {
  requireChannel();
  vpp::GetProjectRequest request;
  request.set_project_id(toStd(projectId));
  const auto response = co_await call(kGetProject, std::move(request));
  co_return toProject(response.project());
}

QCoro::Task<VoiceProductionProject> VoiceProductionProjectService::createProject(CreateProjectArgs args) {
  requireChannel();
  vpp::CreateProjectRequest request;
  request.set_file_path(toStd(args.filePath));
  request.set_auto_split(args.autoSplit);
  // Empty optional inputs stay unset, so the request does not carry them. The file path above is
  // set in any case.
  if (!args.projectName.isEmpty()) request.set_project_name(toStd(args.projectName));
  if (!args.outputDir.isEmpty()) request.set_output_dir(toStd(args.outputDir));
  // Asking for the mutable message makes it present, so the config is sent with every new project.
  // Of these values only the format, speed 1 and volume 1 appear in the request; the empty strings
  // and zeros equal the protobuf defaults.
  auto* tts = request.mutable_default_tts_config();
  tts->set_voice_id("");
  tts->set_language_code("");
  tts->set_format(vantrel::facade::speech::SPEECH_AUDIO_FORMAT_WAV);
  tts->set_sample_rate_hz(0);
  tts->set_speed(1.0F);
  tts->set_volume(1.0F);
  tts->set_pitch(0.0F);
  // Also sent when autoSplit is false, so the splitter type reaches the node agent either way.
  auto* split = request.mutable_split_options();
  split->set_splitter_type(toStd(args.splitterType));
  if (!args.llmProviderId.isEmpty()) split->set_llm_provider_id(toStd(args.llmProviderId));
  const auto response = co_await call(kCreateProject, std::move(request));
  co_return toProject(response.project());
}

QCoro::Task<bool> VoiceProductionProjectService::deleteProject(QString projectId) {
  requireChannel();
  vpp::DeleteProjectRequest request;
  request.set_project_id(toStd(projectId));
  // Fixed here: deleting a project always asks for its audio files to be deleted too, and callers
  // cannot choose otherwise.
  request.set_delete_audio_files(true);
  const auto response = co_await call(kDeleteProject, std::move(request));
  co_return response.success();
}

QCoro::Task<ChapterPage> VoiceProductionProjectService::listChapters(QString projectId) {
  requireChannel();
  vpp::ListChaptersRequest request;
  request.set_project_id(toStd(projectId));
  // Chapters past the first 100 are not in the result, so compare the list's size with total
  // before treating it as complete.
  request.set_page_size(100);
  const auto response = co_await call(kListChapters, std::move(request));
  ChapterPage page;
  page.chapters.reserve(response.chapters_size());
  for (const auto& c : response.chapters()) page.chapters.append(toChapter(c));
  page.total = response.total_count();
  co_return page;
}

QCoro::Task<VoiceProductionProject> VoiceProductionProjectService::updateProject(
    QString projectId, QString outputDir, std::optional<TTSConfig> defaultTtsConfig) {
  requireChannel();
  vpp::UpdateProjectRequest request;
  request.set_project_id(toStd(projectId));
  // Set without a check for empty, unlike in createProject, so a caller who changes only the TTS
  // config should pass the current directory as well.
  request.set_output_dir(toStd(outputDir));
  if (defaultTtsConfig) fillTtsConfig(*defaultTtsConfig, request.mutable_default_tts_config());
  const auto response = co_await call(kUpdateProject, std::move(request));
  co_return toProject(response.project());
}

QCoro::Task<AnnotationTask> VoiceProductionProjectService::processAllChapters(QString projectId, QString llmProviderId,
                                                                              int maxChapters, bool pipelineMode,
                                                                              int synthBatchSize) {
  requireChannel();
  vpp::ProcessAllChaptersRequest request;
  request.set_project_id(toStd(projectId));
  request.set_force(false);
  request.set_pipeline_mode(pipelineMode);
  if (!llmProviderId.isEmpty()) request.set_llm_provider_id(toStd(llmProviderId));
  // Zero and negative numbers are not sent. With maxChapters 0 and synthBatchSize 0 the request
  // names neither field.
  if (maxChapters > 0) request.set_max_chapters(maxChapters);
  if (synthBatchSize > 0) request.set_synth_batch_size(synthBatchSize);
  const auto response = co_await call(kProcessAllChapters, std::move(request));
  co_return AnnotationTask{QString::fromStdString(response.task_id()), response.pending_count()};
}

QCoro::Task<VoiceProductionChapter> VoiceProductionProjectService::createChapter(QString projectId, QString title) {
  requireChannel();
  vpp::CreateChapterRequest request;
  request.set_project_id(toStd(projectId));
  // A chapter without a title is requested by leaving the field unset.
  if (!title.isEmpty()) request.set_title(toStd(title));
  const auto response = co_await call(kCreateChapter, std::move(request));
  co_return toChapter(response.chapter());
}

}  // namespace features::voice_production
