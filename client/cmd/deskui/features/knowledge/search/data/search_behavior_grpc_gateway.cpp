/*
 * Reads, updates and clears the search behavior settings of a profile and records search clicks,
 * through unary gRPC calls. The calls share one path: build the request with the expected profile
 * generation, await the call, turn a bad status into an exception, then check the reply itself.
 * Settings replies pass through mapSearchBehaviorResponse(), which rejects a reply that belongs to
 * another profile scope. Click requests and replies have their own check functions.
 */
#include "features/knowledge/search/data/search_behavior_grpc_gateway.h"

#include "core/connection/rpc_method.h"
#include "core/services/state_error.h"
#include "vantrel/facade/search/search_behavior.pb.h"

#include <stdexcept>

namespace features::search {

namespace pb = vantrel::facade::search;

namespace {

// The path follows the gRPC form of package, service and method, and the two message types must be
// those of that method, as they decide how the bytes are written and read.
constexpr core::connection::UnaryMethod<pb::GetSearchBehaviorSettingsRequest, pb::SearchBehaviorSettingsResponse> kGet{
    "/vantrel.facade.search.SearchBehaviorService/GetSearchBehaviorSettings"};
constexpr core::connection::UnaryMethod<pb::UpdateSearchBehaviorSettingsRequest, pb::SearchBehaviorSettingsResponse>
    kUpdate{"/vantrel.facade.search.SearchBehaviorService/UpdateSearchBehaviorSettings"};
constexpr core::connection::UnaryMethod<pb::ClearSearchBehaviorRequest, pb::ClearSearchBehaviorResponse> kClear{
    "/vantrel.facade.search.SearchBehaviorService/ClearSearchBehavior"};
constexpr core::connection::UnaryMethod<pb::RecordSearchClickRequest, pb::RecordSearchBehaviorResponse> kRecordClick{
    "/vantrel.facade.search.SearchBehaviorService/RecordSearchClick"};

// Text with outer whitespace is refused rather than trimmed: "abc " fails, "abc" passes.
bool usableAsIs(const QString& text) { return !text.isEmpty() && text == text.trimmed(); }

}  // namespace

// Turns a reply into a snapshot or throws a StateError. Missing success or settings counts as
// incomplete; settings that are present but break a rule count as a protocol violation.
SearchBehaviorSnapshot mapSearchBehaviorResponse(const pb::SearchBehaviorSettingsResponse& response,
                                                 const core::services::ProfileIdentityScope& scope) {
  if (!response.success() || !response.has_settings()) {
    throw core::services::StateError(QStringLiteral("search behavior response is incomplete"));
  }
  const auto& settings = response.settings();
  // A generation too large for qint64 turns negative in the cast and is then caught by the check
  // for values of zero or less. The same holds for the revision.
  const core::services::ProfileIdentityScope authority{QString::fromStdString(settings.authority().profile_id()),
                                                       static_cast<qint64>(settings.authority().generation())};
  // The cap comes before the cast to int: 4294967295 days becomes 100000 instead of -1, and
  // draft.isValid() judges the result.
  const SearchBehaviorDraft draft{settings.collection_enabled(), settings.personalization_enabled(),
                                  static_cast<int>(std::min<std::uint32_t>(settings.retention_days(), 100000))};
  // The comparison with scope keeps settings of another profile or generation from reaching the
  // caller. The digest is checked for its length alone, the 32 raw bytes of a SHA-256; neither it
  // nor the update time goes into the snapshot.
  if (authority != scope || authority.profileId.isEmpty() || authority.generation <= 0 || !draft.isValid() ||
      static_cast<qint64>(settings.revision()) <= 0 || settings.digest_sha256().size() != 32 ||
      !settings.has_updated_at()) {
    throw core::services::StateError(QStringLiteral("search behavior protocol violation"));
  }
  return SearchBehaviorSnapshot{authority, draft, static_cast<qint64>(settings.revision())};
}

SearchBehaviorGrpcGateway::SearchBehaviorGrpcGateway(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("SearchBehaviorGrpcGateway"), connector) {}

QCoro::Task<SearchBehaviorSnapshot> SearchBehaviorGrpcGateway::get(core::services::ProfileIdentityScope scope) {
  const auto stub = client();
  pb::GetSearchBehaviorSettingsRequest request;
  // Only the generation is sent. The profile id is compared later, when the reply is mapped.
  request.set_expected_profile_generation(static_cast<std::uint64_t>(scope.generation));
  const auto options = createCallOptions();
  const auto result = co_await stub.unary(kGet, std::move(request), options);
  if (!result.ok()) {
    throw handleGrpcError(result.status);
  }
  co_return mapSearchBehaviorResponse(result.response, scope);
}

QCoro::Task<SearchBehaviorSnapshot> SearchBehaviorGrpcGateway::update(SearchBehaviorDraft draft, qint64 expectedRevision,
                                                                      QString requestId,
                                                                      core::services::ProfileIdentityScope scope) {
  // Checked before a client is obtained, so an invalid draft sends nothing. As this is a
  // coroutine, the exception reaches the caller when it awaits the task.
  if (!draft.isValid()) {
    throw std::invalid_argument("search behavior draft is invalid");
  }
  const auto stub = client();
  pb::UpdateSearchBehaviorSettingsRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(static_cast<std::uint64_t>(scope.generation));
  // Sent as given, without a check here; the caller has to supply the revision it expects.
  request.set_expected_revision(static_cast<std::uint64_t>(expectedRevision));
  request.set_collection_enabled(draft.collectionEnabled);
  request.set_retention_days(static_cast<std::uint32_t>(draft.retentionDays));
  request.set_personalization_enabled(draft.personalizationEnabled);
  const auto options = createCallOptions();
  const auto result = co_await stub.unary(kUpdate, std::move(request), options);
  if (!result.ok()) {
    throw handleGrpcError(result.status);
  }
  // The snapshot comes from the reply and not from the draft, so the caller gets the revision and
  // values that the service reported.
  co_return mapSearchBehaviorResponse(result.response, scope);
}

// Returns the number of deleted events. Unlike the settings calls, the reply is checked for
// success alone and not against the scope.
QCoro::Task<qint64> SearchBehaviorGrpcGateway::clear(QString requestId, core::services::ProfileIdentityScope scope) {
  const auto stub = client();
  pb::ClearSearchBehaviorRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(static_cast<std::uint64_t>(scope.generation));
  const auto options = createCallOptions();
  const auto result = co_await stub.unary(kClear, std::move(request), options);
  if (!result.ok()) {
    throw handleGrpcError(result.status);
  }
  if (!result.response.success()) {
    throw core::services::StateError(QStringLiteral("search behavior clear failed"));
  }
  co_return static_cast<qint64>(result.response.deleted_events());
}

// Checks the references before anything is sent. The profile id must not be blank, yet it is not
// part of the request, which carries the generation and the two ids.
pb::RecordSearchClickRequest buildRecordSearchClickRequest(const QString& impressionId, const QString& requestId,
                                                           const core::services::ProfileIdentityScope& scope) {
  if (scope.profileId.trimmed().isEmpty() || scope.generation <= 0 || !usableAsIs(requestId) ||
      !usableAsIs(impressionId)) {
    throw std::invalid_argument("invalid search click reference");
  }
  pb::RecordSearchClickRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(static_cast<std::uint64_t>(scope.generation));
  request.set_impression_id(impressionId.toStdString());
  return request;
}

// Success alone is not enough: the reply must also name the click kind and carry an event id that
// is not blank, or a StateError is thrown.
void validateRecordSearchClickResponse(const pb::RecordSearchBehaviorResponse& response) {
  if (!response.success() || response.kind() != pb::SEARCH_BEHAVIOR_EVENT_KIND_CLICK ||
      QString::fromStdString(response.event_id()).trimmed().isEmpty()) {
    throw core::services::StateError(QStringLiteral("search click response is incomplete"));
  }
}

QCoro::Task<void> SearchBehaviorGrpcGateway::recordClick(QString impressionId, QString requestId,
                                                         core::services::ProfileIdentityScope scope) {
  // Built before the client is obtained, so invalid ids end the call without any traffic.
  auto request = buildRecordSearchClickRequest(impressionId, requestId, scope);
  const auto stub = client();
  const auto options = createCallOptions();
  const auto result = co_await stub.unary(kRecordClick, std::move(request), options);
  if (!result.ok()) {
    throw handleGrpcError(result.status);
  }
  validateRecordSearchClickResponse(result.response);
}

}  // namespace features::search
