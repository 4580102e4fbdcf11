/*
 * Each coroutine fills a protocol request, awaits the base class's call() with one of the method
 * constants, and copies the reply into client models. Two services are reached this way: synthesis
 * and export go to the voice production service, voices and models to the speech facade. The first
 * pair passes through requireChannel() before building a request, while the second pair asks
 * hasChannel() and answers without a call when there is none.
 */
#include "features/voice_production/data/services/voice_production_synthesis_service.h"

#include "protocol/common/wire.h"
#include "vantrel/facade/speech/speech_tts.pb.h"
#include "vantrel/facade/voice_production/voice_production_synthesis.pb.h"

namespace features::voice_production {

namespace {

namespace vps = vantrel::facade::voice_production;
namespace vpsp = vantrel::facade::speech;
using core::connection::UnaryMethod;
// The template arguments tie request and reply types to a path of the form
// /package.Service/Method. The path is plain text, so the compiler can't notice when it no longer
// matches the service definition.
constexpr UnaryMethod<vps::SynthesizeAllRequest, vps::SynthesizeAllResponse> kSynthesizeAll{
    "/vantrel.facade.voice_production.VoiceProductionSynthesisService/SynthesizeAll"};
constexpr UnaryMethod<vps::ExportProjectRequest, vps::ExportProjectResponse> kExportProject{
    "/vantrel.facade.voice_production.VoiceProductionSynthesisService/ExportProject"};
constexpr UnaryMethod<vpsp::GetTTSCapabilitiesRequest, vpsp::GetTTSCapabilitiesResponse> kCapabilities{
    "/vantrel.facade.speech.TTSFacadeService/GetTTSCapabilities"};
constexpr UnaryMethod<vpsp::GetTTSModelsRequest, vpsp::GetTTSModelsResponse> kModels{
    "/vantrel.facade.speech.TTSFacadeService/GetTTSModels"};

using protocol::common::fromStd;

// Shared by both queries below, so a model looks the same from either. The values are matched to
// TTSModelInfo by position: reordering its text fields would still compile but mix them up.
TTSModelInfo vpsModelInfo(const vpsp::TTSModelInfo& m) {
  return {fromStd(m.model_id()), fromStd(m.display_name()), fromStd(m.description()),
          ttsModelTypeFromValue(m.model_type()), fromStd(m.parameter_size())};
}

}  // namespace

VoiceProductionSynthesisService::VoiceProductionSynthesisService(core::connection::NodeAgentConnector& connector)
    : VoiceProductionServiceBase(QStringLiteral("VoiceProductionSynthesisService"), connector) {}

VoiceProductionSynthesisService& VoiceProductionSynthesisService::instance() {
  // Created on first use and never deleted, so no destructor runs at exit while other static
  // objects are going away.
  static auto* service = new VoiceProductionSynthesisService(core::connection::NodeAgentConnector::instance());
  return *service;
}

QCoro::Task<SynthesisTask> VoiceProductionSynthesisService::synthesizeAll(QString projectId, QString ttsModelId) {
  requireChannel();
  vps::SynthesizeAllRequest request;
  request.set_project_id(projectId.toStdString());
  request.set_merge_chapters(false);
  request.set_force(false);
  // An empty id leaves the field unset, so the request names no model.
  if (!ttsModelId.isEmpty()) request.set_tts_model_id(ttsModelId.toStdString());
  const auto response = co_await call(kSynthesizeAll, std::move(request));
  co_return SynthesisTask{fromStd(response.task_id()), response.pending_chapters(), response.pending_lines()};
}

QCoro::Task<QStringList> VoiceProductionSynthesisService::exportProject(QString projectId, QString exportDir) {
  requireChannel();
  vps::ExportProjectRequest request;
  request.set_project_id(projectId.toStdString());
  request.set_export_dir(exportDir.toStdString());
  request.set_include_excel(true);
  request.set_include_audio(true);
  const auto response = co_await call(kExportProject, std::move(request), kExportDeadline);
  QStringList files;
  for (const auto& path : response.exported_files()) files.append(fromStd(path));
  co_return files;
}

QCoro::Task<TTSCapabilities> VoiceProductionSynthesisService::getTTSCapabilities() {
  // Only the missing channel becomes an empty value; an exception out of call() is not caught here
  // and reaches the awaiting caller.
  if (!connector().hasChannel()) co_return TTSCapabilities{};
  const auto response = co_await call(kCapabilities, vpsp::GetTTSCapabilitiesRequest());
  TTSCapabilities caps;
  caps.available = response.available();
  for (const auto& v : response.voices()) {
    // The empty braces hold the place of the language list, which the next loop fills before the
    // voice is moved into the result.
    TTSVoiceInfo voice{fromStd(v.voice_id()), fromStd(v.name()), fromStd(v.description()), {}, fromStd(v.gender())};
    for (const auto& code : v.supported_languages()) voice.supportedLanguages.append(fromStd(code));
    caps.voices.append(std::move(voice));
  }
  // Has to follow the loop: the languages are gathered from caps.voices, which is empty until
  // then.
  caps.languages = languagesOfVoices(caps.voices);
  caps.modelName = fromStd(response.model_name());
  for (const auto& m : response.models()) caps.models.append(vpsModelInfo(m));
  co_return caps;
}

QCoro::Task<QList<TTSModelInfo>> VoiceProductionSynthesisService::getTTSModels() {
  if (!connector().hasChannel()) co_return QList<TTSModelInfo>{};
  vpsp::GetTTSModelsRequest request;
  request.set_model_type_filter(vpsp::TTS_MODEL_TYPE_UNSPECIFIED);
  const auto response = co_await call(kModels, std::move(request));
  QList<TTSModelInfo> models;
  for (const auto& m : response.models()) models.append(vpsModelInfo(m));
  co_return models;
}

}  // namespace features::voice_production
