#pragma once

// What every streaming call of a stub takes, and only the watch base makes: WatchReopener hands
// one to its owner's open hook (and to an operation's one call), so that a page cannot open,
// reopen or re-read a stream of the node agent by itself; it has to go through a row that
// follows returns, sign-ins and its policy.

namespace core::connection {

class WatchReopener;

class StreamKey final {
 public:
  StreamKey(const StreamKey&) = default;
  StreamKey& operator=(const StreamKey&) = default;
  ~StreamKey() = default;

 private:
  StreamKey() = default;
  friend class WatchReopener;
};

}  // namespace core::connection
