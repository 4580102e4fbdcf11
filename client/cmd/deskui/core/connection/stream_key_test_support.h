#pragma once

// For a test that drives one gateway's stream by itself: the call is opened with the key a watch
// base hands to its open hook, once, now; the base is gone when this returns and opens nothing
// again. Product code opens through its own watch, or an operation through its stub.

#include "core/connection/watch_reopener.h"

#include <optional>
#include <type_traits>
#include <utility>

namespace core::connection::testing {

template <class Open>
auto openedForATest(Open&& open) -> std::invoke_result_t<Open&, const StreamKey&> {
  using Result = std::invoke_result_t<Open&, const StreamKey&>;
  WatchReopener base(QStringLiteral("test"), {});
  if constexpr (std::is_void_v<Result>) {
    base.setHooks({.open = [&open](const StreamKey& key) { open(key); }});
    base.restart();
  } else {
    std::optional<Result> opened;
    base.setHooks({.open = [&open, &opened](const StreamKey& key) { opened.emplace(open(key)); }});
    base.restart();
    return std::move(*opened);
  }
}

}  // namespace core::connection::testing
