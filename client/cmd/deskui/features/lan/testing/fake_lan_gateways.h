/*
 * Lets a test play the LAN backend: a gateway call is noted in a counter or list where the fake
 * keeps one, then answered from a scripted helper. One-shot calls go through Pending, which
 * answers at once, fails at once or parks the caller until the test completes it. Watch calls go
 * through ScriptedStreams, whose newest source the test feeds. Set ready, fail or failOpens before
 * the call they are meant for, since they are read when the call is made.
 */
#pragma once

// Scripted stand-ins for the LAN gateways: each records its calls and answers from what the test
// put in; streams are broadcast sources the test drives.

#include "core/async/completer.h"
#include "core/async/stream.h"
#include "core/services/state_error.h"
#include "features/lan/domain/lan_gateways.h"

#include <deque>
#include <functional>
#include <memory>

namespace features::lan_sharing::testing {

// A stream source per open: each watch call takes a new one; throwing opens count too.
template <class T>
class ScriptedStreams {
 public:
  // Counts the attempt before it may throw, so opens covers failed ones too. With failOpens at 2,
  // the first two calls throw and the third gets a source.
  core::async::Stream<T> open() {
    ++opens;
    if (failOpens > 0) {
      --failOpens;
      throw core::services::StateError(QStringLiteral("NodeAgentConnector 未初始化，请先调用 initialize()"));
    }
    sources.push_back(std::make_shared<core::async::BroadcastStream<T>>(core::async::Delivery::Sync));
    auto source = sources.back();
    // The lambda holds its own shared pointer, so the source lives as long as the stream even if
    // sources is cleared.
    return core::async::Stream<T>([source](core::async::StreamHandlers<T> h) { return source->listen(std::move(h)); });
  }
  // Needs at least one successful open; a failed one adds no source.
  [[nodiscard]] core::async::BroadcastStream<T>& last() { return *sources.back(); }

  int opens = 0;
  int failOpens = 0;
  std::vector<std::shared_ptr<core::async::BroadcastStream<T>>> sources;
};

// An answer the test completes later, or at once when ready.
template <class T>
class Pending {
 public:
  // A QCoro task runs at once up to its first suspension, so the caller is already in waiting when
  // this returns. A set ready wins over fail, and neither is used up: later calls get the same
  // answer until the test changes it.
  QCoro::Task<T> next() {
    auto c = std::make_shared<core::async::Completer<T>>();
    if (ready) {
      auto value = *ready;
      c->complete(std::move(value));
    } else if (fail) {
      c->completeError(std::make_exception_ptr(std::runtime_error("scripted failure")));
    } else {
      waiting.push_back(c);
    }
    co_return co_await c->wait();
  }
  // Answers the oldest waiting call, so overlapping calls finish in the order they were made. At
  // least one must be waiting. The entry leaves the queue before it completes, so a resumed caller
  // may call next() again.
  void complete(T value) {
    auto c = waiting.front();
    waiting.pop_front();
    c->complete(std::move(value));
  }
  void failNext() {
    auto c = waiting.front();
    waiting.pop_front();
    c->completeError(std::make_exception_ptr(std::runtime_error("scripted failure")));
  }
  std::deque<std::shared_ptr<core::async::Completer<T>>> waiting;
  std::optional<T> ready;
  bool fail = false;
};

class FakeLanNodesGateway final : public LanNodesGateway {
 public:
  QCoro::Task<QList<LanPeerInfo>> listPeers() override {
    ++listCalls;
    return listing.next();
  }
  core::async::Stream<LanPeerEvent> watchPeers(const core::connection::StreamKey&) override { return streams.open(); }
  QCoro::Task<LanPeerQueryResult> queryPeers(QString spaceId, LanPeerView view, QString query, QString pageToken) override {
    queries.push_back({spaceId, view, query, true, kLanPeerPageSize, pageToken});
    // The reference points into queries and holds only until a later query makes the vector grow.
    return queryAnswer(queries.back());
  }
  QCoro::Task<PeerSearchResult> searchPeers(PeerSearchMode mode, QString address, QString nodeId) override {
    searches.push_back({mode, address, nodeId});
    return search.next();
  }

  struct Search {
    PeerSearchMode mode;
    QString address;
    QString nodeId;
  };
  ScriptedStreams<LanPeerEvent> streams;
  Pending<QList<LanPeerInfo>> listing;
  Pending<PeerSearchResult> search;
  std::function<QCoro::Task<LanPeerQueryResult>(const LanPeerQuery&)> queryAnswer = [](const LanPeerQuery&) {
    // The coroutine lambda captures nothing, so its task does not depend on the temporary it was
    // called on.
    return []() -> QCoro::Task<LanPeerQueryResult> { co_return LanPeerQueryResult{}; }();
  };
  std::vector<LanPeerQuery> queries;
  std::vector<Search> searches;
  int listCalls = 0;
};

class FakeLanComputeGateway final : public LanComputeGateway {
 public:
  QCoro::Task<ComputeStatus> getComputeStatus() override {
    ++statusReads;
    return status.next();
  }
  core::async::Stream<ComputeStatusEvent> watchComputeStatus(const core::connection::StreamKey&) override {
    return streams.open();
  }
  QCoro::Task<ComputeScheduleExplanation> explainComputeSchedule(int, QString modelId, int) override {
    explained.append(modelId);
    return explanation.next();
  }
  QCoro::Task<LanComputeReceiptAuditPage> listLanComputeReceipts(ComputeReceiptPageRequest request) override {
    pageRequests.push_back(request);
    return pages.next();
  }

  ScriptedStreams<ComputeStatusEvent> streams;
  Pending<ComputeStatus> status;
  Pending<ComputeScheduleExplanation> explanation;
  Pending<LanComputeReceiptAuditPage> pages;
  QStringList explained;
  std::vector<ComputeReceiptPageRequest> pageRequests;
  int statusReads = 0;
};

class FakeP2PMonitorGateway final : public P2PMonitorGateway {
 public:
  core::async::Stream<P2PStatus> watchP2PStatus(const core::connection::StreamKey&) override { return streams.open(); }
  ScriptedStreams<P2PStatus> streams;
};

template <class G>
std::shared_ptr<G> shared(G& gateway) {
  // Aliases an empty owner: the pointer reaches the gateway but never deletes it. The test keeps
  // ownership, and the gateway must outlive every user of the pointer.
  return std::shared_ptr<G>(std::shared_ptr<void>(), &gateway);
}

inline LanPeerInfo testPeer(const QString& id, const QString& name = {}, bool online = true) {
  LanPeerInfo p;
  p.peerId = id;
  p.displayName = name.isEmpty() ? id : name;
  p.online = online;
  return p;
}

}  // namespace features::lan_sharing::testing
