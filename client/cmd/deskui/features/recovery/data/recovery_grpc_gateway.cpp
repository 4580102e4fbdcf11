/*
 * Asks the node agent for recovery snapshots over gRPC and turns its answers into domain values or
 * a RecoveryFailure. The two unary calls and the watch share one path: the authority goes out as
 * expected values in the request, and the snapshot that comes back passes mapRecoverySnapshot,
 * which gives its records to domainOf and its times to utcOf. A rule broken on that path throws
 * through violation(). The watch has no awaiting caller, so it hands exceptions to the listener's
 * error handler, and its callbacks share an ended flag that lets at most one end through.
 */
#include "features/recovery/data/recovery_grpc_gateway.h"
#include "core/connection/watch_reopener.h"

#include "core/async/event_loop.h"
#include "core/connection/connection_providers.h"
#include "core/connection/node_agent_connector.h"
#include "core/connection/rpc_method.h"
#include "features/recovery/domain/recovery_controller.h"
#include "vantrel/facade/recovery/recovery.pb.h"

#include <memory>

namespace features::recovery {

namespace rpb = vantrel::facade::recovery;

namespace {

constexpr core::connection::UnaryMethod<rpb::GetRecoverySnapshotRequest, rpb::RecoverySnapshotResponse>
    kGetRecoverySnapshot{"/vantrel.facade.recovery.RecoveryService/GetRecoverySnapshot"};
constexpr core::connection::UnaryMethod<rpb::RequestReadRecoveryRequest, rpb::RequestReadRecoveryResponse>
    kRequestReadRecovery{"/vantrel.facade.recovery.RecoveryService/RequestReadRecovery"};
constexpr core::connection::ServerStreamMethod<rpb::WatchRecoverySnapshotRequest, rpb::RecoveryWatchEvent>
    kWatchRecoverySnapshot{"/vantrel.facade.recovery.RecoveryService/WatchRecoverySnapshot"};

// The range a protocol timestamp may hold: years 1 to 9999.
constexpr std::int64_t kMinSeconds = -62135596800LL;
constexpr std::int64_t kMaxSeconds = 253402300799LL;

[[noreturn]] void violation() { throw RecoveryFailure(RecoveryFailureReasonCode::protocolViolation); }

// Throws instead of returning an invalid date, so a caller can store the result unchecked. The
// range test has to come before the multiplication below: within it, seconds times 1000 stays near
// 2.5e14 at most and cannot overflow 64 bits.
QDateTime utcOf(const google::protobuf::Timestamp& t) {
  if (t.seconds() < kMinSeconds || t.seconds() > kMaxSeconds || t.nanos() < 0 || t.nanos() > 999999999) {
    violation();
  }
  // Nanos count forward even before 1970: -1 seconds with 500000000 nanos gives -1000 + 500 = -500
  // ms. Digits below a millisecond are cut off.
  auto at = QDateTime::fromMSecsSinceEpoch(t.seconds() * 1000 + t.nanos() / 1000000, Qt::UTC);
  if (!at.isValid()) {
    violation();
  }
  return at;
}

// Checks one wire record and shifts its numbers to the domain enums. The raw numbers are tested
// before any cast, since a proto3 enum field can hold a number that has no enumerator.
RecoveryDomainSnapshot domainOf(const rpb::RecoveryDomainSnapshot& wire) {
  const int domain = wire.domain();
  const int state = wire.state();
  const int reason = wire.failure_reason();
  const int policy = wire.replay_policy();
  const int applicability = wire.applicability();
  if (domain < 2 || domain > 6 || state < 1 || state > 4 || reason < 0 || reason > 7 || policy < 1 || policy > 3 ||
      applicability < 1 || applicability > 2 || wire.revision() == 0 || !wire.has_changed_at()) {
    violation();
  }
  RecoveryDomainSnapshot record;
  // The offsets differ by field: the domain drops by 2, state, policy and applicability by 1, and
  // the failure reason keeps its number, because 0 is a legal reason. Wire domain 5 thus becomes
  // 3, the DHT. Reordering either enum breaks these casts without a compile error.
  record.domain = static_cast<RecoveryFaultDomain>(domain - 2);
  record.state = static_cast<RecoveryConnectivityState>(state - 1);
  record.failureReason = static_cast<RecoveryFailureReason>(reason);
  record.replayPolicy = static_cast<RecoveryReplayPolicy>(policy - 1);
  record.applicability = static_cast<RecoveryDomainApplicability>(applicability - 1);
  // Tested before the cast, as a revision of 2^63 or more would turn negative and upset the
  // ordering that the controller builds on.
  if (wire.revision() > static_cast<std::uint64_t>(INT64_MAX)) {
    violation();
  }
  record.revision = static_cast<qint64>(wire.revision());
  // Compares two truths: online must come without a reason, and the other three states must come
  // with one. Either half alone is a violation.
  if ((record.state == RecoveryConnectivityState::online) != (record.failureReason == RecoveryFailureReason::none)) {
    violation();
  }
  // The rule runs one way. The DHT must have this policy, but another domain may have it too.
  if (record.domain == RecoveryFaultDomain::dht && record.replayPolicy != RecoveryReplayPolicy::explicitDhtOnly) {
    violation();
  }
  record.changedAt = utcOf(wire.changed_at());
  if (wire.has_next_retry_at()) {
    record.nextRetryAt = utcOf(wire.next_retry_at());
  }
  return record;
}

// Undoes the shift in domainOf for requests: the DHT, 3 here, is 5 on the wire. The two offsets
// must change together.
int wireDomain(RecoveryFaultDomain domain) { return static_cast<int>(domain) + 2; }

}  // namespace

RecoveryFailureReasonCode mapRecoveryFailureCode(int wireCode) {
  // Wire codes start at 1 and the enum at 0, so code 5 becomes 4, replayForbidden. Codes 0 and 8
  // fall through to the violation below.
  if (wireCode >= 1 && wireCode <= 7) {
    return static_cast<RecoveryFailureReasonCode>(wireCode - 1);
  }
  return RecoveryFailureReasonCode::protocolViolation;
}

RecoverySnapshot mapRecoverySnapshot(const rpb::RecoverySnapshot& wire, const RecoveryAuthority& authority) {
  // The requests carry the profile's generation but not its id, so a snapshot of another profile
  // is first noticed here. Everything is compared for equality: generation 4 is refused when 3 was
  // asked for, though it is newer.
  if (!wire.has_authority() || QString::fromStdString(wire.authority().profile_id()) != authority.scope.profileId ||
      wire.authority().generation() != static_cast<std::uint64_t>(authority.scope.generation) ||
      QString::fromStdString(wire.space_id()) != authority.spaceId ||
      wire.space_revision() != static_cast<std::uint64_t>(authority.spaceRevision) || wire.revision() == 0 ||
      wire.revision() > static_cast<std::uint64_t>(INT64_MAX) || !wire.has_updated_at()) {
    violation();
  }
  RecoverySnapshot snapshot;
  snapshot.authority = authority;
  snapshot.revision = static_cast<qint64>(wire.revision());
  snapshot.updatedAt = utcOf(wire.updated_at());
  // Starting at 1 makes 2 the lowest number that passes. Numbers must rise strictly, domainOf
  // keeps them within 2 to 6, and the count below must be 5, so 2, 3, 4, 5, 6 is the one list
  // accepted. A repeated 2 fails here, as 2 <= 2.
  int last = 1;
  for (const auto& record : wire.domains()) {
    if (record.domain() <= last) {
      violation();
    }
    snapshot.domains.append(domainOf(record));
    last = record.domain();
  }
  if (snapshot.domains.size() != 5) {
    violation();
  }
  return snapshot;
}

RecoveryGrpcGateway::RecoveryGrpcGateway(core::connection::NodeAgentConnector& connector)
    : BaseGrpcService(QStringLiteral("RecoveryGrpcGateway"), connector) {}

// The authority is taken by value because the coroutine still needs it after the await, when a
// caller's reference might be gone.
QCoro::Task<RecoverySnapshot> RecoveryGrpcGateway::getSnapshot(RecoveryAuthority authority) {
  const auto stub = client();
  rpb::GetRecoverySnapshotRequest request;
  request.set_expected_profile_generation(static_cast<std::uint64_t>(authority.scope.generation));
  request.set_expected_space_id(authority.spaceId.toStdString());
  request.set_expected_space_revision(static_cast<std::uint64_t>(authority.spaceRevision));
  const auto options = createCallOptions();
  const auto result = co_await stub.unary(kGetRecoverySnapshot, std::move(request), options);
  if (!result.ok()) {
    throw handleGrpcError(result.status);
  }
  // A success without a snapshot takes the refusal path as well. Its failure code is normally
  // still 0, which maps to protocolViolation.
  if (!result.response.success() || !result.response.has_snapshot()) {
    throw RecoveryFailure(mapRecoveryFailureCode(result.response.failure_code()));
  }
  co_return mapRecoverySnapshot(result.response.snapshot(), authority);
}

QCoro::Task<RecoverySnapshot> RecoveryGrpcGateway::requestReadRecovery(RecoveryAuthority authority,
                                                                       RecoveryFaultDomain domain, QString requestId) {
  // Thrown inside the coroutine, so the caller meets it on awaiting the task, like the failures
  // further down.
  if (domain == RecoveryFaultDomain::dht) {
    throw RecoveryFailure(RecoveryFailureReasonCode::replayForbidden);
  }
  const auto stub = client();
  rpb::RequestReadRecoveryRequest request;
  request.set_request_id(requestId.toStdString());
  request.set_expected_profile_generation(static_cast<std::uint64_t>(authority.scope.generation));
  request.set_expected_space_revision(static_cast<std::uint64_t>(authority.spaceRevision));
  request.set_domain(static_cast<rpb::RecoveryFaultDomain>(wireDomain(domain)));
  request.set_expected_space_id(authority.spaceId.toStdString());
  const auto options = createCallOptions();
  const auto result = co_await stub.unary(kRequestReadRecovery, std::move(request), options);
  if (!result.ok()) {
    throw handleGrpcError(result.status);
  }
  if (!result.response.success() || !result.response.has_snapshot()) {
    throw RecoveryFailure(mapRecoveryFailureCode(result.response.failure_code()));
  }
  co_return mapRecoverySnapshot(result.response.snapshot(), authority);
}

core::async::Stream<RecoverySnapshot> RecoveryGrpcGateway::watchSnapshots(RecoveryAuthority authority,
                                                                          qint64 afterRevision) {
  rpb::WatchRecoverySnapshotRequest request;
  request.set_expected_profile_generation(static_cast<std::uint64_t>(authority.scope.generation));
  // A negative revision becomes 0. Cast directly, -1 would turn into the largest unsigned number
  // and ask for changes after a revision that never comes.
  request.set_after_revision(static_cast<std::uint64_t>(std::max<qint64>(afterRevision, 0)));
  request.set_expected_space_id(authority.spaceId.toStdString());
  request.set_expected_space_revision(static_cast<std::uint64_t>(authority.spaceRevision));
  // The callbacks hold the gateway by bare pointer, so it has to outlive the streams listened to.
  // Request and authority are copied into the closure instead.
  auto* self = this;
  return core::async::Stream<RecoverySnapshot>([self, request, authority](
                                                   core::async::StreamHandlers<RecoverySnapshot> handlers) {
    // Ended once: by the first failure, the server's end or the listener's cancel.
    auto ended = std::make_shared<bool>(false);
    // Filled in once the stream exists, because fail is built before it. The pointer is weak so
    // that the copies of fail inside the stream's handlers do not own the stream; while it is
    // empty, the lock in fail finds nothing to cancel.
    auto holder = std::make_shared<std::weak_ptr<core::connection::ServerStream>>();
    auto fail = [ended, holder, onError = handlers.onError](std::exception_ptr error) {
      // The exchange sets the flag and tells whether it was already set, so a second failure, or
      // one after a cancel, ends here.
      if (std::exchange(*ended, true)) {
        return;
      }
      // Nothing after a failure is used: end the call outside its own handler.
      core::async::post([holder] {
        if (auto live = holder->lock()) {
          live->cancel();
        }
      });
      if (onError) {
        onError(std::move(error));
      }
    };
    std::unique_ptr<core::connection::ServerStream> stream;
    try {
      const auto stub = self->client();
      stream = core::connection::WatchReopener::openOnce(stub, [&](const core::connection::StreamKey& key) {
        return stub.serverStream(
            key, kWatchRecoverySnapshot, request,
            core::connection::StreamHandlers<rpb::RecoveryWatchEvent>{
                [ended, fail, authority, onData = handlers.onData](rpb::RecoveryWatchEvent event) {
                  if (*ended) {
                    return;
                  }
                  // Covers the listener's onData too: an exception it throws ends the watch like a
                  // bad snapshot does.
                  try {
                    if (event.has_snapshot()) {
                      auto snapshot = mapRecoverySnapshot(event.snapshot(), authority);
                      if (onData) {
                        onData(snapshot);
                      }
                    } else if (event.has_failure()) {
                      throw RecoveryFailure(mapRecoveryFailureCode(event.failure().code()));
                    } else {
                      violation();
                    }
                  } catch (...) {
                    fail(std::current_exception());
                  }
                },
                [self, ended, fail, onDone = handlers.onDone](const core::connection::RpcStatus& status) {
                  if (*ended) {
                    return;
                  }
                  // The success branch sets the flag itself, since it does not pass through fail.
                  if (!status.ok()) {
                    fail(std::make_exception_ptr(self->handleGrpcError(status.status)));
                  } else if (!std::exchange(*ended, true) && onDone) {
                    onDone();
                  }
                }},
            self->createCallOptions(std::chrono::duration_cast<std::chrono::milliseconds>(kRecoveryWatchDeadline)));
      });
    } catch (...) {
      // No channel: reported once, after the listener holds its subscription.
      core::async::post([fail, error = std::current_exception()] { fail(error); });
      // A cancel before the posted turn sets the flag, and fail then reports nothing.
      return core::async::Subscription([ended] { *ended = true; });
    }
    // Shared so that the holder can observe it, while the returned subscription keeps it alive.
    auto held = std::shared_ptr<core::connection::ServerStream>(std::move(stream));
    *holder = held;
    return core::async::Subscription([held, ended] {
      *ended = true;
      held->cancel();
    });
  });
}

// Declared beside the controller that reads it, defined here so that the domain never sees the
// gRPC wrapper.
const core::state::Provider<std::shared_ptr<RecoveryGateway>> recoveryGatewayProvider(
    [](core::state::Ref& ref) -> std::shared_ptr<RecoveryGateway> {
      return std::make_shared<RecoveryGrpcGateway>(*ref.watch(core::connection::nodeAgentConnectorProvider));
    },
    {.name = "recoveryGatewayProvider"});

}  // namespace features::recovery
