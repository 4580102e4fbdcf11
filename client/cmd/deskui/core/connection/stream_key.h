#pragma once

// What every streaming call of a stub takes, and only the watch base makes: WatchReopener mints
// one for each call it opens and hands it to the hook that opens it, so that a page cannot open,
// reopen or re-read a stream of the node agent by itself; it has to go through a row that follows
// returns, sign-ins and its policy. A key can be neither made, copied, moved nor kept past the
// hook it was handed to, and it opens one call: a second is refused.

#include <stdexcept>

namespace core::connection {

class RpcStub;
class WatchReopener;

class StreamKey final {
 public:
  StreamKey(const StreamKey&) = delete;
  StreamKey& operator=(const StreamKey&) = delete;
  StreamKey(StreamKey&&) = delete;
  StreamKey& operator=(StreamKey&&) = delete;
  // Nor its address kept to open a call once its hook returned.
  void operator&() const = delete;
  ~StreamKey() {}  // NOLINT(modernize-use-equals-default): user-provided, so never trivial

 private:
  StreamKey() {}  // NOLINT(modernize-use-equals-default)
  void spend() const {
    if (spent_) throw std::logic_error("a stream key opens one call");
    spent_ = true;
  }

  mutable bool spent_ = false;
  friend class RpcStub;
  friend class WatchReopener;
};

}  // namespace core::connection
