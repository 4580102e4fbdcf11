#pragma once

// Test and benchmark support: what this process holds open and allocated, for soak checks that
// replaced channels leave nothing behind.

#include <cstddef>

namespace core::connection::testing {

// Open descriptors of this process, and those of them that are sockets.
[[nodiscard]] int openDescriptors();
[[nodiscard]] int openSockets();
// Bytes the C heap has handed out and not taken back.
[[nodiscard]] std::size_t heapInUse();

}  // namespace core::connection::testing
