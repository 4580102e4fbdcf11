/*
 * Parks every snapshot and recovery request on a completer of its own and gives every watch its
 * own stream, so the test decides when and how a call ends. Arguments and completers are appended
 * in call order to public lists: entry n of getCalls belongs to entry n of pendingGets, and
 * requestCalls pairs with pendingRequests in the same way.
 */
#pragma once

// A recovery gateway for tests: snapshots and failures are handed out when the test says, the
// watch is a stream the test feeds, and every call is recorded.

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "features/recovery/domain/recovery_gateway.h"

#include <QList>

#include <memory>

namespace features::recovery::testing {

class FakeRecoveryGateway final : public RecoveryGateway {
 public:
  struct Watch {
    RecoveryAuthority authority;
    qint64 afterRevision = 0;
    std::shared_ptr<core::async::BroadcastStream<RecoverySnapshot>> events;
  };

  QList<RecoveryAuthority> getCalls;
  QList<std::shared_ptr<core::async::Completer<RecoverySnapshot>>> pendingGets;
  QList<Watch> watches;
  QList<QPair<RecoveryFaultDomain, QString>> requestCalls;
  QList<std::shared_ptr<core::async::Completer<RecoverySnapshot>>> pendingRequests;

  QCoro::Task<RecoverySnapshot> getSnapshot(RecoveryAuthority authority) override {
    getCalls.append(authority);
    // Shared between the list and the waiting coroutine, so it stays alive even if the test
    // empties the list while the call is pending.
    auto answer = std::make_shared<core::async::Completer<RecoverySnapshot>>();
    pendingGets.append(answer);
    co_return co_await answer->future();
  }
  core::async::Stream<RecoverySnapshot> watchSnapshots(RecoveryAuthority authority, qint64 afterRevision) override {
    auto events = std::make_shared<core::async::BroadcastStream<RecoverySnapshot>>(core::async::Delivery::Sync);
    watches.append({authority, afterRevision, events});
    return events->stream();
  }
  QCoro::Task<RecoverySnapshot> requestReadRecovery(RecoveryAuthority authority, RecoveryFaultDomain domain,
                                                    QString requestId) override {
    (void)authority;
    // The authority is not recorded here, unlike in the other two calls, so a test cannot check it
    // through this list.
    requestCalls.append({domain, requestId});
    auto answer = std::make_shared<core::async::Completer<RecoverySnapshot>>();
    pendingRequests.append(answer);
    co_return co_await answer->future();
  }
};

}  // namespace features::recovery::testing
