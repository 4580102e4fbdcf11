#pragma once

// The LAN analysis asset sync of the demo: this node's assets and one peer's, so that a pull or a
// sync changes what the next comparison finds (a pulled asset is then on both sides) and a second
// sync finds nothing left to pull.
//
// Scenario rules name it per method of LANAnalysisAssetSyncFacadeService:
// {"live": "analysis_asset_sync", "options": {...}}. Options (taken by the first request; every
// rule carries the same):
//   "local"    this node's assets (proto JSON of AnalysisAssetManifest)
//   "remote"   the peer's assets, the same way
//   "peerName" the peer as the sync's messages name it
//   "stepMs"   the time between two events of a sync (default 600)
// An asset is the same on both sides when type and asset id match, modified when the SHA-256
// differs. A pull or a sync writes the peer's manifest here; "reject if remote older" leaves a
// modified asset whose remote version is not newer (the pull is not accepted, the sync skips it).

#include "generic_service.h"
#include "timer_queue.h"

#include <memory>

namespace fake_node_agent {

class LiveAssetSync final : public LiveMethods {
 public:
  static constexpr const char* kName = "analysis_asset_sync";

  explicit LiveAssetSync(TimerQueue& timers);
  ~LiveAssetSync() override;

  grpc::Status unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                     std::string* reply) override;
  void stream(const std::string& path, const std::string& request, const nlohmann::json& options,
              std::shared_ptr<LiveStreamSink> sink) override;

  struct State;

 private:
  TimerQueue& timers_;
  std::shared_ptr<State> state_;
};

}  // namespace fake_node_agent
