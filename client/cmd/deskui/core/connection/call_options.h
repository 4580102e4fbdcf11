#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QObject;

namespace core::connection {

struct CallOptions final {
  // Counted from the moment the call starts; without one the call has no deadline.
  std::optional<std::chrono::milliseconds> timeout;
  // Sent as request headers; keys in lower case, binary values under keys ending in "-bin".
  std::vector<std::pair<std::string, std::string>> metadata;
  // When this object is destroyed the call is cancelled: a stream delivers nothing more, an
  // awaited call resumes with CANCELLED. Must live on the Qt thread.
  QObject* context = nullptr;
};

}  // namespace core::connection
