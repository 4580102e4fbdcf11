/*
 * Carries out the model operations of the analysis plugin by building a protobuf request, sending
 * it through the shared plugin client with a deadline and converting the reply to domain models.
 * Calls with a single answer go through unary(), which throws on a bad call status or a failure
 * reported in the body, so the methods convert good answers only. Downloads go through
 * downloadStream(), which turns each progress message into an event and puts a reported failure
 * into that event instead of throwing. The provider at the end builds the client for the current
 * channel, or yields null without one.
 */
#include "features/plugins/data/analysis_model_service_client.h"

#include "core/connection/plugin_channel_manager.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"
#include "features/plugins/data/plugin_rpc_stream.h"
#include "protocol/common/wire.h"

#include "vantrel/client/plugins/analysis/model.pb.h"

namespace features::plugin_manager {

namespace pa = vantrel::client::plugins::analysis;

namespace {

using core::connection::ServerStreamMethod;
using core::connection::UnaryMethod;
using protocol::common::fromStd;
using protocol::common::toStd;

// The path must match the service and method names the worker serves, since the compiler cannot
// check it. The template arguments tie each path to its request and response types, from which
// unary() deduces its own.
constexpr UnaryMethod<pa::ListModelsRequest, pa::ListModelsResponse> kListModels{
    "/vantrel.client.plugins.analysis.AnalysisModelService/ListModels"};
constexpr UnaryMethod<pa::ListFastTextModelsRequest, pa::ListFastTextModelsResponse> kListFastTextModels{
    "/vantrel.client.plugins.analysis.AnalysisModelService/ListFastTextModels"};
// Downloads are server streams: one request, then a series of progress messages.
constexpr ServerStreamMethod<pa::DownloadModelRequest, pa::DownloadModelProgress> kDownloadModel{
    "/vantrel.client.plugins.analysis.AnalysisModelService/DownloadModel"};
constexpr ServerStreamMethod<pa::DownloadFastTextModelRequest, pa::DownloadFastTextModelProgress>
    kDownloadFastTextModel{"/vantrel.client.plugins.analysis.AnalysisModelService/DownloadFastTextModel"};
constexpr UnaryMethod<pa::ImportModelRequest, pa::ImportModelResponse> kImportModel{
    "/vantrel.client.plugins.analysis.AnalysisModelService/ImportModel"};
constexpr UnaryMethod<pa::DeleteModelRequest, pa::DeleteModelResponse> kDeleteModel{
    "/vantrel.client.plugins.analysis.AnalysisModelService/DeleteModel"};
constexpr UnaryMethod<pa::DeleteFastTextModelRequest, pa::DeleteFastTextModelResponse> kDeleteFastTextModel{
    "/vantrel.client.plugins.analysis.AnalysisModelService/DeleteFastTextModel"};
constexpr UnaryMethod<pa::SetActiveModelRequest, pa::SetActiveModelResponse> kSetActiveModel{
    "/vantrel.client.plugins.analysis.AnalysisModelService/SetActiveModel"};

core::connection::CallOptions deadline(std::chrono::seconds seconds) {
  core::connection::CallOptions options;
  options.timeout = seconds;
  return options;
}

// Answers with an error above ERROR_CODE_SUCCESS fail with its public failure.
template <class Response>
void throwReportedAnalysisModelFailure(const Response& response) {
  // A response without a failure passes through untouched, so callers can go on to read it.
  if (core::services::hasFailure(response)) {
    throw core::services::commonPublicFailureFromError(response.error());
  }
}

// Parameters are taken by value because they live in the coroutine frame: the client and the
// request must last across the suspension, after the caller's own variables may be gone. Errors
// thrown here surface where the task is awaited.
template <class Req, class Resp>
QCoro::Task<Resp> unary(std::shared_ptr<const core::connection::LocalPluginClient> client,
                        UnaryMethod<Req, Resp> method, Req request, std::chrono::seconds limit) {
  auto result = co_await client->unary(method, std::move(request), deadline(limit));
  // The call status comes first, because the response body is only worth reading once the call
  // itself succeeded.
  if (!result.ok()) {
    throw core::services::GrpcStatusError(result.status);
  }
  // A call can succeed and still carry an error in its body; this turns that into an exception
  // too.
  throwReportedAnalysisModelFailure(result.response);
  co_return std::move(result.response);
}

// Takes a plain int, so a status number this build does not know lands in the default branch and
// reads as unspecified.
AnalysisModelStatus statusFromPb(int number) {
  switch (number) {
    case pa::MODEL_STATUS_NOT_DOWNLOADED:
      return AnalysisModelStatus::notDownloaded;
    case pa::MODEL_STATUS_DOWNLOADING:
      return AnalysisModelStatus::downloading;
    case pa::MODEL_STATUS_DOWNLOADED:
      return AnalysisModelStatus::downloaded;
    case pa::MODEL_STATUS_LOADED:
      return AnalysisModelStatus::loaded;
    case pa::MODEL_STATUS_ACTIVE:
      return AnalysisModelStatus::active;
    case pa::MODEL_STATUS_ERROR:
      return AnalysisModelStatus::error;
    default:
      return AnalysisModelStatus::unspecified;
  }
}

pa::ModelType typeToPb(AnalysisModelType type) {
  switch (type) {
    case AnalysisModelType::spacy:
      return pa::MODEL_TYPE_SPACY;
    case AnalysisModelType::tokenizer:
      return pa::MODEL_TYPE_TOKENIZER;
    case AnalysisModelType::languageDetector:
      return pa::MODEL_TYPE_LANGUAGE_DETECTOR;
  }
  // Reached only by a value outside the listed types. The switch has no default, which lets
  // compilers warn when a new type is added without a mapping.
  return pa::MODEL_TYPE_UNSPECIFIED;
}

AnalysisModel analysisModelFromPb(const pa::AnalysisModel& m) {
  AnalysisModel model;
  model.modelId = fromStd(m.model_id());
  model.name = fromStd(m.name());
  // An empty display name falls back to the name, so model.name has to be assigned before this
  // line: name "m" with no display name shows as "m".
  model.displayName = m.display_name().empty() ? model.name : fromStd(m.display_name());
  model.description = fromStd(m.description());
  model.language = fromStd(m.language());
  model.languageName = fromStd(m.language_name());
  model.status = statusFromPb(m.status());
  model.version = fromStd(m.version());
  model.sizeBytes = m.size_bytes();
  model.sizeMb = m.size_mb();
  model.isDefault = m.is_default();
  model.isActive = m.is_active();
  model.hasVectors = m.has_vectors();
  model.hasNer = m.has_ner();
  model.isTransformer = m.is_transformer();
  model.isInstalled = m.is_installed();
  model.sortOrder = m.sort_order();
  return model;
}

FastTextModel fastTextModelFromPb(const pa::FastTextModel& m) {
  FastTextModel model;
  model.modelId = fromStd(m.model_id());
  // This message is read without a separate name, so the fallback is the model id, which must
  // already be assigned.
  model.displayName = m.display_name().empty() ? model.modelId : fromStd(m.display_name());
  model.description = fromStd(m.description());
  model.sizeBytes = m.size_bytes();
  model.languagesCount = m.languages_count();
  model.isDefault = m.is_default();
  model.isInstalled = m.is_installed();
  model.isActive = m.is_active();
  return model;
}

// One template serves both download kinds, whose progress messages share these field names.
template <class Progress>
AnalysisDownloadEvent downloadEventFromPb(const Progress& p) {
  AnalysisDownloadEvent event;
  event.progress = p.progress();
  event.downloadedBytes = p.downloaded_bytes();
  event.totalBytes = p.total_bytes();
  event.speed = p.speed();
  event.message = fromStd(p.message());
  event.completed = p.completed();
  event.streamId = fromStd(p.stream_id());
  // A failure travels as data in the event, beside the progress figures of the same message.
  // Without one, failureMessage stays as default-constructed, so consumers have to look at it as
  // well as at completed.
  if (core::services::hasFailure(p)) {
    event.failureMessage = core::services::safePublicMessage(p.error());
  }
  return event;
}

// The lambda captures the client and the request by value, so both stay alive as long as the
// stream holds the lambda. It is not mutable, so the request is copied into the call and the
// captured one is left intact.
template <class Req, class Resp>
core::async::Stream<AnalysisDownloadEvent> downloadStream(std::shared_ptr<const core::connection::LocalPluginClient> client,
                                                          ServerStreamMethod<Req, Resp> method, Req request,
                                                          std::chrono::seconds limit) {
  return operationCallStream<Resp>(client, [client, method, request, limit](const core::connection::StreamKey& key,
                                                                    core::connection::StreamHandlers<Resp> rpc) {
           return std::shared_ptr<core::connection::ServerStream>(
               client->serverStream(key, method, request, std::move(rpc), deadline(limit)));
         })
      .map([](const Resp& progress) { return downloadEventFromPb(progress); });
}

}  // namespace

QCoro::Task<QList<AnalysisModel>> AnalysisModelServiceClient::listModels(std::optional<AnalysisModelType> type) {
  pa::ListModelsRequest request;
  // Asks for remote entries as well as downloaded ones, so the list can include models that are
  // not installed yet.
  request.set_include_remote(true);
  request.set_only_downloaded(false);
  // Without a type the field stays unset, which leaves the request unfiltered by type.
  if (type) {
    request.set_model_type(typeToPb(*type));
  }
  const auto response = co_await unary(client_, kListModels, std::move(request), kListDeadline);
  QList<AnalysisModel> models;
  for (const auto& m : response.models()) {
    models.append(analysisModelFromPb(m));
  }
  co_return models;
}

QCoro::Task<QList<FastTextModel>> AnalysisModelServiceClient::listFastTextModels() {
  const auto response = co_await unary(client_, kListFastTextModels, pa::ListFastTextModelsRequest(), kListDeadline);
  QList<FastTextModel> models;
  for (const auto& m : response.models()) {
    models.append(fastTextModelFromPb(m));
  }
  co_return models;
}

core::async::Stream<AnalysisDownloadEvent> AnalysisModelServiceClient::downloadModel(
    const QString& modelId, const std::optional<QString>& customUrl) {
  pa::DownloadModelRequest request;
  request.set_model_id(toStd(modelId));
  // The request does not ask for activation; that is a separate step through setActiveModel().
  request.set_set_active(false);
  // An absent address and an empty one are treated alike: the field is left unset in both cases.
  if (customUrl && !customUrl->isEmpty()) {
    request.set_custom_url(toStd(*customUrl));
  }
  return downloadStream(client_, kDownloadModel, std::move(request), kDownloadDeadline);
}

core::async::Stream<AnalysisDownloadEvent> AnalysisModelServiceClient::downloadFastTextModel(const QString& modelId) {
  pa::DownloadFastTextModelRequest request;
  request.set_model_id(toStd(modelId));
  // Unlike downloadModel(), this asks the worker to make the model active as part of the download.
  request.set_set_active(true);
  return downloadStream(client_, kDownloadFastTextModel, std::move(request), kFastTextDownloadDeadline);
}

QCoro::Task<QString> AnalysisModelServiceClient::importModel(const QString& filePath, const QString& language,
                                                             const QString& modelId, AnalysisModelType type,
                                                             bool setActive) {
  pa::ImportModelRequest request;
  request.set_model_id(toStd(modelId));
  request.set_language(toStd(language));
  request.set_model_type(typeToPb(type));
  // Only the path is sent, not the file's contents, so it has to be one the worker can open.
  request.set_file_path(toStd(filePath));
  request.set_set_active(setActive);
  const auto response = co_await unary(client_, kImportModel, std::move(request), kImportDeadline);
  // The returned text is the worker's own message; a reported failure has already been thrown by
  // unary().
  co_return fromStd(response.message());
}

QCoro::Task<QString> AnalysisModelServiceClient::deleteModel(const QString& modelId) {
  pa::DeleteModelRequest request;
  request.set_model_id(toStd(modelId));
  const auto response = co_await unary(client_, kDeleteModel, std::move(request), kChangeDeadline);
  co_return fromStd(response.message());
}

QCoro::Task<QString> AnalysisModelServiceClient::deleteFastTextModel(const QString& modelId) {
  pa::DeleteFastTextModelRequest request;
  request.set_model_id(toStd(modelId));
  const auto response = co_await unary(client_, kDeleteFastTextModel, std::move(request), kChangeDeadline);
  co_return fromStd(response.message());
}

// The model type is fixed to spaCy here, so this method does not suit language detectors; those go
// through setActiveFastTextModel().
QCoro::Task<QString> AnalysisModelServiceClient::setActiveModel(const QString& modelId, const QString& language) {
  pa::SetActiveModelRequest request;
  request.set_model_id(toStd(modelId));
  request.set_language(toStd(language));
  request.set_model_type(pa::MODEL_TYPE_SPACY);
  request.set_preload(true);
  const auto response = co_await unary(client_, kSetActiveModel, std::move(request), kChangeDeadline);
  co_return fromStd(response.message());
}

// Shares the SetActiveModel call with setActiveModel(); the language detector type is what tells
// the two apart. The caller gives no language, so a fixed one is sent.
QCoro::Task<QString> AnalysisModelServiceClient::setActiveFastTextModel(const QString& modelId) {
  pa::SetActiveModelRequest request;
  request.set_model_id(toStd(modelId));
  request.set_language("xx");
  request.set_model_type(pa::MODEL_TYPE_LANGUAGE_DETECTOR);
  request.set_preload(true);
  const auto response = co_await unary(client_, kSetActiveModel, std::move(request), kChangeDeadline);
  co_return fromStd(response.message());
}

const core::state::Provider<std::shared_ptr<AnalysisModelGateway>> analysisModelClientProvider(
    [](core::state::Ref& ref) -> std::shared_ptr<AnalysisModelGateway> {
      static const core::log::TaggedLogger logger(QStringLiteral("AnalysisChannel"));
      const auto channel = ref.watch(core::connection::analysisChannelProvider);
      auto client = core::connection::localPluginClientFor(channel, vantrel::client::common::WORKER_TYPE_ANALYSIS);
      // Null is a regular value of this provider and means the plugin cannot be reached. Handing
      // it on here keeps AnalysisModelServiceClient from being built around a null client, which
      // its methods would dereference.
      if (!client) {
        logger.d(QStringLiteral("[AnalysisChannel] channel unavailable"));
        return nullptr;
      }
      logger.d(QStringLiteral("[AnalysisChannel] channel available"));
      return std::make_shared<AnalysisModelServiceClient>(std::move(client));
    },
    {.name = "analysisModelClientProvider"});

}  // namespace features::plugin_manager
