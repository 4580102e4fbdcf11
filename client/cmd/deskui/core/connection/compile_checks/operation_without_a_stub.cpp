// Must not build: an operation's one stream opened by code that holds no stub (a page holds a
// gateway: its stream it reaches only through a watch).

#include "core/connection/watch_reopener.h"
#include "core/async/stream.h"

namespace {

struct Gateway {
  core::async::Stream<int> watchPeers(const core::connection::StreamKey&) { return {}; }
};

[[maybe_unused]] core::async::Stream<int> open(Gateway& gateway) {
  return core::connection::WatchReopener::openOnce(
      [&gateway](const core::connection::StreamKey& key) { return gateway.watchPeers(key); });
}

}  // namespace
