/*
 * Fills analysis requests from plain card values and sends them as coroutines. An
 * AnalysisDebugService method follows one path: fetch a client through scope_, refuse a null one,
 * build the request, then await the call under a deadline from the constants below. Client and
 * request are settled before the method first waits, so a later change of client or active space
 * does not touch a call already under way. The builders take the space id as a plain argument and
 * read no state, which lets them be checked without a container.
 */
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/providers/debug_providers.h"

#include "core/services/state_error.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/plugins/data/analysis/analysis_chunk_client.h"
#include "features/plugins/data/analysis/analysis_debug_clients.h"
#include "features/plugins/data/analysis/analysis_language_client.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/client_helpers.h"
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_client_providers.h"

namespace features::plugin_manager::analysis {

namespace {

// Turns a null client into a StateError carrying the channel message, so the callers can
// dereference what they get. Client is deduced from the provider's value type, which lets one
// check serve the tokenize, chunk, language and dependency clients. Thrown inside a coroutine, the
// error reaches the caller when it awaits the task, not at the call itself.
template <class Client>
std::shared_ptr<const Client> requireDebugClient(std::shared_ptr<const Client> client) {
  if (!client) {
    throw core::services::StateError(QString::fromLatin1(kAnalysisChannelMissing));
  }
  return client;
}

// One limit for each kind of call, from 10 seconds for detection to 25 for relations. The methods
// convert them to milliseconds without loss, so 15 seconds is passed on as 15000.
constexpr std::chrono::seconds kTokenizeDeadline{15};
constexpr std::chrono::seconds kChunkDeadline{20};
constexpr std::chrono::seconds kDetectDeadline{10};
constexpr std::chrono::seconds kRelationsDeadline{25};
constexpr std::chrono::seconds kDependenciesDeadline{20};

}  // namespace

// The result is filled by position, not by name. A field added or moved in AnalysisTokenizeRequest
// must be matched here, since neighbours of the same type, such as the two length limits or the
// two flags, would swap without a compile error.
AnalysisTokenizeRequest buildTokenizeDebugRequest(const TokenizeDebugOptions& options, const QString& spaceId) {
  return {options.text,           options.language,       options.includePos, options.includeStopwords,
          options.minTokenLength, options.maxTokenLength, options.features,   options.modelId,
          options.enforceLength,  spaceId};
}

// The parameters come in a different order from the request's fields: text is second to last here
// but first in the braces. maxChunkSize and overlapSize are both int, so check their places when
// editing either list.
AnalysisChunkSplitRequest buildChunkSplitDebugRequest(const std::optional<QString>& language, int maxChunkSize,
                                                      AnalysisChunkSplitMode mode, const std::optional<QString>& modelId,
                                                      int overlapSize, const QString& text, const QString& spaceId) {
  return {text, language, maxChunkSize, mode, overlapSize, modelId, spaceId};
}

// Assigns by field name, and fixes the extractor to ruleBased whatever the caller chose for the
// rest.
AnalysisExtractRelationsRequest buildExtractRelationsDebugRequest(bool includeDependencies,
                                                                  const std::optional<QString>& language,
                                                                  const std::optional<QString>& modelId,
                                                                  const QStringList& predicateAllowlist, const QString& text,
                                                                  double minConfidence, const QString& spaceId) {
  AnalysisExtractRelationsRequest request;
  request.text = text;
  request.language = language;
  request.modelId = modelId;
  request.extractorType = AnalysisRelationExtractorType::ruleBased;
  request.includeDependencies = includeDependencies;
  request.minConfidence = static_cast<float>(minConfidence);
  // Entries are trimmed and blank ones dropped, while order and duplicates stay. For example
  // "works_for ", "" and " created" become "works_for" and "created"; a list of blanks leaves the
  // allowlist empty.
  for (const auto& entry : predicateAllowlist) {
    const QString trimmed = entry.trimmed();
    if (!trimmed.isEmpty()) {
      request.predicateAllowlist.append(trimmed);
    }
  }
  request.spaceId = spaceId;
  return request;
}

AnalysisParseDependenciesRequest buildParseDependenciesDebugRequest(const std::optional<QString>& language,
                                                                    const std::optional<QString>& modelId,
                                                                    const QString& text, const QString& spaceId) {
  // The four flags are constants, so a caller cannot vary them; they are matched to the request's
  // fields by position.
  return {text, language, modelId, true, true, false, true, spaceId};
}

// Reads the active space anew on each call, so the service needs no rebuilding when the space
// changes.
QString AnalysisDebugService::spaceId() const {
  return normalizedAnalysisSpaceId(scope_->read(features::identity::activeSpaceIdProvider));
}

// The options are taken by value because the coroutine's frame must own them: a reference could
// dangle once the caller moves on. The local shared_ptr likewise keeps the client alive until the
// answer arrives.
QCoro::Task<AnalysisTokenizeResult> AnalysisDebugService::tokenize(TokenizeDebugOptions options) {
  const auto client = requireDebugClient(scope_->read(analysisTokenizeClientProvider));
  auto request = buildTokenizeDebugRequest(options, spaceId());
  co_return co_await client->tokenize(std::move(request), analysisDeadline(std::chrono::milliseconds(kTokenizeDeadline)));
}

QCoro::Task<AnalysisChunkSplitResult> AnalysisDebugService::chunkSplit(std::optional<QString> language, int maxChunkSize,
                                                                       AnalysisChunkSplitMode mode,
                                                                       std::optional<QString> modelId, int overlapSize,
                                                                       QString text) {
  const auto client = requireDebugClient(scope_->read(analysisChunkClientProvider));
  auto request = buildChunkSplitDebugRequest(language, maxChunkSize, mode, modelId, overlapSize, text, spaceId());
  co_return co_await client->chunkSplit(std::move(request), analysisDeadline(std::chrono::milliseconds(kChunkDeadline)));
}

QCoro::Task<AnalysisLanguageDetection> AnalysisDebugService::detectLanguage(std::optional<QString> modelId,
                                                                            QString text, double confidenceThreshold) {
  const auto client = requireDebugClient(scope_->read(analysisLanguageClientProvider));
  // No space id goes into this request, unlike the other four calls. The cast is explicit because
  // brace initialization rejects a double narrowed to float.
  AnalysisLanguageDetectionRequest request{text, static_cast<float>(confidenceThreshold), modelId};
  co_return co_await client->detectLanguage(std::move(request), analysisDeadline(std::chrono::milliseconds(kDetectDeadline)));
}

QCoro::Task<AnalysisExtractRelationsResult> AnalysisDebugService::extractRelations(
    bool includeDependencies, std::optional<QString> language, std::optional<QString> modelId, QStringList predicateAllowlist,
    QString text, double minConfidence) {
  const auto client = requireDebugClient(scope_->read(analysisDependencyClientProvider));
  auto request = buildExtractRelationsDebugRequest(includeDependencies, language, modelId, predicateAllowlist, text,
                                                   minConfidence, spaceId());
  co_return co_await client->extractRelations(std::move(request),
                                              analysisDeadline(std::chrono::milliseconds(kRelationsDeadline)));
}

QCoro::Task<AnalysisParseDependenciesResult> AnalysisDebugService::parseDependencies(std::optional<QString> language,
                                                                                        std::optional<QString> modelId,
                                                                                        QString text) {
  // Shares its client provider with extractRelations, but has its own, shorter deadline: 20
  // seconds against 25.
  const auto client = requireDebugClient(scope_->read(analysisDependencyClientProvider));
  auto request = buildParseDependenciesDebugRequest(language, modelId, text, spaceId());
  co_return co_await client->parseDependencies(std::move(request),
                                               analysisDeadline(std::chrono::milliseconds(kDependenciesDeadline)));
}

// The service keeps a bare pointer to the container it is made from, so it must not be used after
// that container is gone.
const core::state::Provider<std::shared_ptr<AnalysisDebugService>> analysisDebugServiceProvider(
    [](core::state::Ref& ref) { return std::make_shared<AnalysisDebugService>(ref.container()); },
    {.name = "analysisDebugServiceProvider"});

}  // namespace features::plugin_manager::analysis
