/*
 * Maps the translation feature's Qt types to the node agent's protobuf messages and back. The text
 * calls are coroutines: each builds a request, takes a stub from client(), awaits one answer,
 * throws GrpcStatusError when the RPC status is not ok, and then converts the message. The file
 * calls return a Stream whose closure opens a server-streaming RPC and turns every message into a
 * FileTranslationEvent. Failure therefore reaches a caller in two ways: a failed RPC as an
 * exception or onError, an error inside an answer as errorMessage on the value. The language list
 * is the exception, as it falls back to a default list.
 */
#include "features/translation/data/services/translation_facade_grpc_service.h"
#include "core/connection/watch_reopener.h"

#include "features/translation/data/services/translation_facade_gateway_factory.h"
#include "core/async/clock.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/services/public_failure_wire.h"

#include "protocol/common/wire.h"
#include "vantrel/facade/translation/translation_facade.pb.h"

#include <memory>

namespace features::translation {

namespace {

namespace trcn = core::connection;
namespace trpb = vantrel::facade::translation;
// Adjacent string literals are joined at compile time, so the macro followed by "TranslateBatch"
// yields the full "/package.Service/Method" path gRPC expects. The trailing slash belongs to the
// prefix, and the macro is undefined after the last constant so that it does not leak further.
#define TRANSLATION_SERVICE "/vantrel.facade.translation.TranslationFacadeService/"

constexpr trcn::UnaryMethod<trpb::TranslateBatchRequest, trpb::TranslateBatchResponse> kTranslateBatch{
    TRANSLATION_SERVICE "TranslateBatch"};
constexpr trcn::UnaryMethod<trpb::TranslateWithLLMRequest, trpb::TranslateWithLLMResponse> kTranslateWithLlm{
    TRANSLATION_SERVICE "TranslateWithLLM"};
constexpr trcn::ServerStreamMethod<trpb::TranslateFileRequest, trpb::TranslateFileStreamResponse> kTranslateFile{
    TRANSLATION_SERVICE "TranslateFileStream"};
// Streams although its method name does not say so. It shares TranslateFileStreamResponse with
// kTranslateFile, which is what lets one event mapper and one stream template serve both routes.
constexpr trcn::ServerStreamMethod<trpb::TranslateFileWithLLMRequest, trpb::TranslateFileStreamResponse>
    kTranslateFileWithLlm{TRANSLATION_SERVICE "TranslateFileWithLLM"};
constexpr trcn::UnaryMethod<trpb::DetectLanguageRequest, trpb::DetectLanguageResponse> kDetectLanguage{
    TRANSLATION_SERVICE "DetectLanguage"};
constexpr trcn::UnaryMethod<trpb::GetSupportedLanguagesRequest, trpb::GetSupportedLanguagesResponse> kSupportedLanguages{
    TRANSLATION_SERVICE "GetSupportedLanguages"};

#undef TRANSLATION_SERVICE

// A function-local static is built on first use, so logging does not depend on the initialisation
// order of other static objects.
const core::log::TaggedLogger& translationFacadeLog() {
  static const core::log::TaggedLogger log(QStringLiteral("TranslationFacadeGrpc"));
  return log;
}

using protocol::common::toStd;
using protocol::common::fromStd;

// This facade's answers carry an error only when they failed.
template <class Response>
std::optional<QString> translationErrorOf(const Response& response) {
  // The presence of the error field decides, not its code: even an error holding
  // ERROR_CODE_SUCCESS counts as a refusal. The mappers below copy the payload in either case, so
  // a caller has to look at errorMessage before it uses any results.
  if (!core::services::refusedByPresence(response)) return std::nullopt;
  return core::services::safePublicMessage(response.error());
}

trpb::TranslateFileOutputFormat translationWireFormat(FileOutputFormat format) {
  // There is no default label, so a compiler can warn when a new FileOutputFormat is not mapped
  // here. The return after the switch catches a value outside the enumerators.
  switch (format) {
    case FileOutputFormat::same:
      return trpb::TRANSLATE_FILE_OUTPUT_FORMAT_SAME;
    case FileOutputFormat::markdown:
      return trpb::TRANSLATE_FILE_OUTPUT_FORMAT_MD;
    case FileOutputFormat::txt:
      return trpb::TRANSLATE_FILE_OUTPUT_FORMAT_TXT;
    case FileOutputFormat::html:
      return trpb::TRANSLATE_FILE_OUTPUT_FORMAT_HTML;
    case FileOutputFormat::docx:
      return trpb::TRANSLATE_FILE_OUTPUT_FORMAT_DOCX;
    case FileOutputFormat::pdf:
      return trpb::TRANSLATE_FILE_OUTPUT_FORMAT_PDF;
  }
  return trpb::TRANSLATE_FILE_OUTPUT_FORMAT_SAME;
}

// Expects a non-null submessage; the callers pass mutable_llm_options(), which creates it when
// absent. The zeros equal the protobuf defaults, so they do not appear on the wire: the file test
// finds nothing but providerId in llmOptions.
void fillTranslationOptions(trpb::LLMTranslateOptions* options, const QString& providerId) {
  options->set_provider_id(toStd(providerId));
  options->set_temperature(0.0F);
  options->set_max_tokens(0);
  options->set_system_prompt_template("");
}

// A template because the two file requests are distinct generated types with the same setters.
// Only fields common to both belong here; the LLM route adds its options to the returned message.
template <class Request>
Request fileTranslationWire(const FileTranslationRequest& r) {
  Request wire;
  wire.set_request_id(toStd(r.requestId));
  wire.set_file_path(toStd(r.filePath));
  wire.set_file_name(toStd(r.fileName));
  wire.set_source_language(toStd(r.sourceLanguage));
  wire.set_target_language(toStd(r.targetLanguage));
  wire.set_chunk_size(0);
  auto* output = wire.mutable_output();
  // With no folder chosen, the field is set to an empty string, which the wire does not tell apart
  // from a field never set.
  output->set_output_dir(toStd(r.outputDir.value_or(QString())));
  output->set_format(translationWireFormat(r.format));
  output->set_preserve_layout(r.preserveLayout);
  output->set_translate_code_blocks(r.translateCodeBlocks);
  return wire;
}

// Error and payload are carried side by side. A message with both an error and is_done gives an
// event with both set, so a consumer must test errorMessage before it takes isDone as success.
FileTranslationEvent fileTranslationEventOf(const trpb::TranslateFileStreamResponse& m) {
  FileTranslationEvent event;
  event.errorMessage = translationErrorOf(m);
  event.totalParagraphs = m.total_paragraphs();
  event.translatedParagraphs = m.translated_paragraphs();
  event.paragraphText = fromStd(m.paragraph_text());
  event.paragraphIndex = m.paragraph_index();
  event.isDone = m.is_done();
  event.outputPath = fromStd(m.output_path());
  return event;
}

template <class Request>
core::async::Stream<FileTranslationEvent> fileTranslationStream(
    const trcn::RpcStub& stub, trcn::ServerStreamMethod<Request, trpb::TranslateFileStreamResponse> method,
    Request request) {
  return core::async::Stream<FileTranslationEvent>(
      [stub, method, request](core::async::StreamHandlers<FileTranslationEvent> h) {
        // Both RPC callbacks need the handlers and run after this closure has returned, hence the
        // shared ownership.
        auto shared = std::make_shared<core::async::StreamHandlers<FileTranslationEvent>>(std::move(h));
        trcn::StreamHandlers<trpb::TranslateFileStreamResponse> rpc;
        rpc.onMessage = [shared](trpb::TranslateFileStreamResponse message) {
          if (shared->onData) shared->onData(fileTranslationEventOf(message));
        };
        rpc.onFinished = [shared](const trcn::RpcStatus& status) {
          // A failed status reports onError and then onDone as well; an ok status reports onDone
          // alone. So onDone means only that the stream is over. Whether the translation is
          // complete shows in an event with isDone set.
          if (!status.ok() && shared->onError) {
            shared->onError(std::make_exception_ptr(core::services::GrpcStatusError(status.status)));
          }
          if (shared->onDone) shared->onDone();
        };
        // The opener captures locals by reference and moves rpc out, so it has to run before this
        // closure returns and at most once. A second run would hand over handlers that were
        // already moved away.
        std::shared_ptr<trcn::ServerStream> call =
            core::connection::WatchReopener::openOnce(stub, [&](const core::connection::StreamKey& key) {
              return stub.serverStream(key, method, request, std::move(rpc));
            });
        // The subscription's closure shares ownership of the call, so the call is still there to
        // cancel.
        return core::async::Subscription([call] { call->cancel(); });
      });
}

}  // namespace

QString translationRequestId() {
  return QStringLiteral("tr_") + QString::number(core::async::now().toMSecsSinceEpoch());
}

TranslationFacadeGrpcService::TranslationFacadeGrpcService(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("TranslationFacadeGrpcService"), connector) {}

TranslationFacadeGrpcService& TranslationFacadeGrpcService::instance() {
  // Allocated once and never deleted, so no destructor runs at exit while other static objects are
  // being torn down. The language makes the first initialisation thread-safe.
  static auto* service = new TranslationFacadeGrpcService(core::connection::NodeAgentConnector::instance());
  return *service;
}

std::shared_ptr<TranslationFacadeGateway> makeTranslationFacadeGateway() {
  // The aliasing constructor over an empty shared_ptr gives a usable pointer without a control
  // block: use_count() is 0 and no deleter runs. A weak_ptr made from it counts as expired from
  // the start, so holders must keep the shared_ptr itself.
  return std::shared_ptr<TranslationFacadeGateway>(std::shared_ptr<void>(), &TranslationFacadeGrpcService::instance());
}

// The parameters are taken by value because they live in the coroutine frame; a reference could
// dangle once the call is suspended.
QCoro::Task<BatchTranslation> TranslationFacadeGrpcService::translateBatch(QString sourceLanguage,
                                                                           QString targetLanguage, QStringList texts,
                                                                           std::optional<QString> requestId) {
  translationFacadeLog().d(QStringLiteral("translateBatch: ") + sourceLanguage + QStringLiteral(" → ") +
                           targetLanguage + QStringLiteral(", count=") + QString::number(texts.size()));
  trpb::TranslateBatchRequest request;
  request.set_request_id(toStd(requestId.value_or(translationRequestId())));
  // Texts go out in order and untrimmed: " World " keeps both spaces. Results are appended in the
  // order of the answer, so position is the only link between a text and its translation.
  for (const auto& text : texts) request.add_texts(toStd(text));
  request.set_source_language(toStd(sourceLanguage));
  request.set_target_language(toStd(targetLanguage));
  const auto stub = client();
  auto result = co_await stub.unary(kTranslateBatch, std::move(request), createCallOptions(kTextTranslationDeadline));
  if (!result.ok()) throw core::services::GrpcStatusError(result.status);
  BatchTranslation answer;
  answer.errorMessage = translationErrorOf(result.response);
  answer.requestId = fromStd(result.response.request_id());
  answer.results.reserve(result.response.results_size());
  for (const auto& r : result.response.results()) {
    answer.results.append({fromStd(r.translated_text()), fromStd(r.detected_source_language())});
  }
  answer.processingTimeMs = result.response.processing_time_ms();
  co_return answer;
}

// The caller must supply the request id here; unlike translateBatch, nothing is generated in its
// place.
QCoro::Task<LLMTranslation> TranslationFacadeGrpcService::translateWithLLM(QString providerId, QString requestId,
                                                                           QString sourceLanguage,
                                                                           QString targetLanguage, QString text) {
  translationFacadeLog().d(QStringLiteral("translateWithLLM: provider=") + providerId + u' ' + sourceLanguage +
                           QStringLiteral("→") + targetLanguage);
  trpb::TranslateWithLLMRequest request;
  request.set_request_id(toStd(requestId));
  request.set_text(toStd(text));
  request.set_source_language(toStd(sourceLanguage));
  request.set_target_language(toStd(targetLanguage));
  fillTranslationOptions(request.mutable_llm_options(), providerId);
  const auto stub = client();
  auto result = co_await stub.unary(kTranslateWithLlm, std::move(request), createCallOptions(kTextTranslationDeadline));
  if (!result.ok()) throw core::services::GrpcStatusError(result.status);
  LLMTranslation answer;
  answer.errorMessage = translationErrorOf(result.response);
  answer.requestId = fromStd(result.response.request_id());
  answer.translatedText = fromStd(result.response.translated_text());
  answer.providerId = fromStd(result.response.provider_id());
  answer.processingTimeMs = result.response.processing_time_ms();
  co_return answer;
}

core::async::Stream<FileTranslationEvent> TranslationFacadeGrpcService::translateFileStream(
    FileTranslationRequest request) {
  translationFacadeLog().d(QStringLiteral("translateFileStream: ") + request.fileName + u' ' + request.sourceLanguage +
                           QStringLiteral("→") + request.targetLanguage);
  // This method is no coroutine, so when client() throws for want of a channel, the exception
  // leaves the call itself, before any Stream exists.
  const auto stub = client();
  return fileTranslationStream(stub, kTranslateFile, fileTranslationWire<trpb::TranslateFileRequest>(request));
}

core::async::Stream<FileTranslationEvent> TranslationFacadeGrpcService::translateFileWithLLM(
    FileTranslationRequest request, QString providerId) {
  translationFacadeLog().d(QStringLiteral("translateFileWithLLM: ") + request.fileName + QStringLiteral(" provider=") +
                           providerId);
  const auto stub = client();
  auto wire = fileTranslationWire<trpb::TranslateFileWithLLMRequest>(request);
  fillTranslationOptions(wire.mutable_llm_options(), providerId);
  return fileTranslationStream(stub, kTranslateFileWithLlm, std::move(wire));
}

QCoro::Task<LanguageDetection> TranslationFacadeGrpcService::detectLanguage(QString text) {
  trpb::DetectLanguageRequest request;
  request.set_text(toStd(text));
  const auto stub = client();
  auto result = co_await stub.unary(kDetectLanguage, std::move(request), createCallOptions(kLanguageQueryDeadline));
  if (!result.ok()) throw core::services::GrpcStatusError(result.status);
  LanguageDetection answer;
  answer.errorMessage = translationErrorOf(result.response);
  for (const auto& d : result.response.detected_languages()) {
    const QString code = fromStd(d.language_code());
    const QString name = fromStd(d.name());
    // A language without a name shows its code: "ja" with confidence 0.75 becomes {ja, ja, 0.75}.
    // Widening float to double keeps the float's rounding, so 0.9F arrives as about 0.89999998,
    // and exact comparisons should allow for that.
    answer.languages.append({code, name.isEmpty() ? code : name, static_cast<double>(d.confidence())});
  }
  co_return answer;
}

QCoro::Task<QList<LanguageInfo>> TranslationFacadeGrpcService::getSupportedLanguages() {
  // The stub is taken inside the try, so a missing channel ends in the default list just as a
  // failed RPC does.
  try {
    const auto stub = client();
    auto result = co_await stub.unary(kSupportedLanguages, trpb::GetSupportedLanguagesRequest(),
                                      createCallOptions(kLanguageQueryDeadline));
    if (!result.ok()) throw core::services::GrpcStatusError(result.status);
    // "auto" is put in front here and is not expected from the agent. An answer without languages
    // still gives a list with this one entry.
    QList<LanguageInfo> languages{{QStringLiteral("auto"), QStringLiteral("Auto detect")}};
    for (const auto& l : result.response.languages()) {
      const QString code = fromStd(l.language_code());
      const QString name = fromStd(l.name());
      languages.append({code, name.isEmpty() ? code : name});
    }
    co_return languages;
  } catch (const std::exception& e) {
    translationFacadeLog().w(QStringLiteral("getSupportedLanguages 失败，使用默认列表: ") + QString::fromUtf8(e.what()));
  }
  // Reached only through the catch, as the try block otherwise ends in co_return.
  co_return defaultTranslationLanguages();
}

}  // namespace features::translation
