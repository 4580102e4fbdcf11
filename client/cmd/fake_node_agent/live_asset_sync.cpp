/*
 * Plays a node's side of asset synchronisation with one peer, on two lists of manifests and
 * without moving asset content. Requests are answered from the remote list, and pulled manifests
 * are written into the local list, where later diffs see them. planOf decides for both the single
 * pull and the streamed sync what to fetch and what the conflict policy holds back. The stream
 * works out its plan at once and then plays it through the timer queue, one event per step.
 */
#include "live_asset_sync.h"

#include "proto_json.h"
#include "vantrel/facade/lan_share/analysis_asset_sync.pb.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace fake_node_agent {

namespace assetsync = vantrel::facade::lan_share;
using SyncManifest = vantrel::client::node_agent::sync::AnalysisAssetManifest;

// The methods do not lock; their callers hold mutex. A shared_ptr owns the state, so scheduled
// events can still write to it after the LiveAssetSync is gone.
struct LiveAssetSync::State {
  std::mutex mutex;
  bool seeded = false;
  std::vector<SyncManifest> local;
  std::vector<SyncManifest> remote;
  std::string peerName = "peer";
  int stepMs = 600;

  // The first request with a JSON object as options fills the lists, and later options change
  // nothing, so pulled assets stay. Options of another kind leave seeded false, and a later
  // request can still seed.
  void seed(const nlohmann::json& options) {
    if (seeded || !options.is_object()) return;
    seeded = true;
    for (const auto& m : options.value("local", nlohmann::json::array())) local.push_back(messageFromJson<SyncManifest>(m));
    for (const auto& m : options.value("remote", nlohmann::json::array())) remote.push_back(messageFromJson<SyncManifest>(m));
    peerName = options.value("peerName", peerName);
    // A negative step becomes 0, so due times in a stream cannot run backwards.
    stepMs = std::max(0, options.value("stepMs", stepMs));
  }

  // Type and id together identify an asset. The pointer leads into local and holds until that
  // vector grows.
  SyncManifest* localOf(const SyncManifest& m) {
    const auto found = std::find_if(local.begin(), local.end(), [&m](const SyncManifest& l) {
      return l.key().type() == m.key().type() && l.key().asset_id() == m.key().asset_id();
    });
    return found == local.end() ? nullptr : &*found;
  }

  void write(const SyncManifest& m) {
    if (auto* held = localOf(m)) {
      *held = m;
    } else {
      local.push_back(m);
    }
  }
};

namespace {

constexpr const char* kSyncService = "/vantrel.facade.lan_share.LANAnalysisAssetSyncFacadeService/";

std::string syncMethod(const std::string& path) {
  const std::string prefix = kSyncService;
  // rfind from position 0 tests the start of the path alone. Another service's path gives an empty
  // name, which matches no method and ends in UNIMPLEMENTED.
  return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : std::string();
}

// A filter without types lets everything through.
bool inFilter(const assetsync::AnalysisAssetFilter& filter, const SyncManifest& m) {
  return filter.types_size() == 0 ||
         std::find(filter.types().begin(), filter.types().end(), m.key().type()) != filter.types().end();
}

std::string nameOf(const SyncManifest& m) { return m.display_name().empty() ? m.key().asset_id() : m.display_name(); }

// What the peer has that this node lacks or holds otherwise; false: the policy leaves it.
struct Step {
  SyncManifest asset;
  bool applies = true;
};

// The caller holds the state's mutex. Steps carry copies of the manifests, so they stay valid
// after the unlock and while local is written.
std::vector<Step> planOf(LiveAssetSync::State& s, const assetsync::AnalysisAssetFilter& filter,
                         assetsync::AnalysisSyncConflictPolicy policy) {
  std::vector<Step> steps;
  for (const auto& r : s.remote) {
    if (!inFilter(filter, r)) continue;
    const auto* held = s.localOf(r);
    // An equal hash means there is nothing to fetch, whatever the versions say.
    if (held != nullptr && held->sha256() == r.sha256()) continue;
    // Equal versions count as older: with differing hashes, remote 3 against held 3 is left under
    // the reject policy, while remote 4 applies. An asset not held at all applies under any
    // policy.
    const bool older = held != nullptr && r.version() <= held->version();
    steps.push_back({r, !(older && policy == assetsync::ANALYSIS_SYNC_CONFLICT_POLICY_REJECT_IF_REMOTE_OLDER)});
  }
  return steps;
}

}  // namespace

LiveAssetSync::LiveAssetSync(TimerQueue& timers) : timers_(timers), state_(std::make_shared<State>()) {}

LiveAssetSync::~LiveAssetSync() = default;

grpc::Status LiveAssetSync::unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                                  std::string* reply) {
  const auto method = syncMethod(path);
  std::lock_guard lock(state_->mutex);
  state_->seed(options);
  if (method == "DiffAnalysisAssetsWithPeer") {
    assetsync::DiffAnalysisAssetsWithPeerRequest in;
    in.ParseFromString(request);
    assetsync::DiffAnalysisAssetsWithPeerResponse out;
    for (const auto& r : state_->remote) {
      if (!inFilter(in.filter(), r)) continue;
      const auto* held = state_->localOf(r);
      // modified carries the peer's manifest, not the held one, and goes by the hash alone.
      if (held == nullptr) {
        *out.add_remote_only() = r;
      } else if (held->sha256() != r.sha256()) {
        *out.add_modified() = r;
      }
    }
    for (const auto& l : state_->local) {
      if (!inFilter(in.filter(), l)) continue;
      const bool onPeer = std::any_of(state_->remote.begin(), state_->remote.end(), [&l](const SyncManifest& r) {
        return r.key().type() == l.key().type() && r.key().asset_id() == l.key().asset_id();
      });
      // local_only takes the asset if the peer lacks it; local_assets gets it in either case.
      if (!onPeer) *out.add_local_only() = l;
      *out.add_local_assets() = l;
    }
    out.SerializeToString(reply);
    return grpc::Status::OK;
  }
  if (method == "PullAnalysisAssetFromPeer") {
    assetsync::PullAnalysisAssetFromPeerRequest in;
    in.ParseFromString(request);
    assetsync::ApplyAnalysisAssetResponse out;
    // planOf filters by type and not by id, so the loop below picks out the asset asked for.
    assetsync::AnalysisAssetFilter only;
    only.add_types(in.key().type());
    for (const auto& step : planOf(*state_, only, in.conflict_policy())) {
      if (step.asset.key().asset_id() != in.key().asset_id()) continue;
      out.set_success(step.applies);
      if (step.applies) {
        state_->write(step.asset);
        *out.mutable_asset() = step.asset;
        // The figure is the size stated in the manifest.
        out.set_transferred_bytes(step.asset.size_bytes());
      }
    }
    out.SerializeToString(reply);
    return grpc::Status::OK;
  }
  return {grpc::UNIMPLEMENTED, "fake node agent: the asset sync does not answer " + path};
}

void LiveAssetSync::stream(const std::string& path, const std::string& request, const nlohmann::json& options,
                           std::shared_ptr<LiveStreamSink> sink) {
  if (syncMethod(path) != "SyncAnalysisAssetsWithPeers") {
    sink->finish(grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: the asset sync does not stream " + path));
    return;
  }
  assetsync::SyncAnalysisAssetsWithPeersRequest in;
  in.ParseFromString(request);
  std::vector<Step> steps;
  std::string peerName;
  int stepMs = 0;
  {
    // Seeding, planning and copying the settings share one lock. It ends before the events are
    // scheduled, as their timers take the same mutex.
    std::lock_guard lock(state_->mutex);
    state_->seed(options);
    steps = planOf(*state_, in.filter(), in.conflict_policy());
    peerName = state_->peerName;
    stepMs = state_->stepMs;
  }
  // The first peer id merely labels the events; the plan comes from the one remote list.
  const std::string peerId = in.peer_ids_size() > 0 ? in.peer_ids(0) : std::string();
  const int total = static_cast<int>(steps.size());
  const auto event = [&](assetsync::AnalysisSyncEventType type, int done, int peersDone, const std::string& message) {
    assetsync::SyncAnalysisAssetsWithPeersEvent e;
    e.set_type(type);
    e.set_peer_id(peerId);
    e.set_message(message);
    e.set_completed_peers(peersDone);
    e.set_total_peers(1);
    e.set_completed_assets(done);
    e.set_total_assets(total);
    return e;
  };
  // Each event on its own step; an asset is written here when its event goes.
  std::vector<std::pair<assetsync::SyncAnalysisAssetsWithPeersEvent, std::optional<SyncManifest>>> events;
  events.emplace_back(event(assetsync::ANALYSIS_SYNC_EVENT_TYPE_STARTED, 0, 0, "开始同步"), std::nullopt);
  events.emplace_back(event(assetsync::ANALYSIS_SYNC_EVENT_TYPE_PEER_STARTED, 0, 0, "连接" + peerName), std::nullopt);
  int done = 0;
  for (const auto& step : steps) {
    // Skipped assets count as done too, so the count reaches total at the end.
    ++done;
    auto e = event(step.applies ? assetsync::ANALYSIS_SYNC_EVENT_TYPE_ASSET_APPLIED : assetsync::ANALYSIS_SYNC_EVENT_TYPE_ASSET_SKIPPED,
                   done, 0, step.applies ? "已写入" + nameOf(step.asset) : std::string());
    *e.mutable_asset() = step.asset;
    e.set_transferred_bytes(step.applies ? step.asset.size_bytes() : 0);
    // A skipped asset travels without a manifest to write, so its timer just sends the event.
    events.emplace_back(std::move(e), step.applies ? std::optional<SyncManifest>(step.asset) : std::nullopt);
  }
  events.emplace_back(event(assetsync::ANALYSIS_SYNC_EVENT_TYPE_PEER_FINISHED, done, 1, peerName + "同步完成"), std::nullopt);
  events.emplace_back(event(assetsync::ANALYSIS_SYNC_EVENT_TYPE_FINISHED, done, 1, total == 0 ? "没有需要拉取的资产" : "同步完成"),
                      std::nullopt);
  auto state = state_;
  long long due = 0;
  for (auto& [e, written] : events) {
    // Due times add up from now: at 600 ms a step and one asset, the events go at 600, 1200, 1800,
    // 2400 and 3000 ms.
    due += stepMs;
    timers_.schedule(std::chrono::milliseconds(due), [state, sink, bytes = e.SerializeAsString(), written] {
      // The write comes before the send, so a client that asks for a diff on receiving the event
      // finds the asset held. The lock is released before sending.
      if (written) {
        std::lock_guard lock(state->mutex);
        state->write(*written);
      }
      sink->send(bytes);
    });
  }
  // The close has the same due time as the last event and is scheduled after it, so it relies on
  // the queue keeping that order.
  timers_.schedule(std::chrono::milliseconds(due), [sink] { sink->finish(grpc::Status::OK); });
}

}  // namespace fake_node_agent
