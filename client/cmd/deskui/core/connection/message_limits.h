#pragma once

// The largest answer the client takes from the node agent. gRPC's default of 4 MiB is below what
// a diagnostic bundle or a long batch answers; a larger answer still fails, with a message that
// says so (core/services/public_failure.h).

namespace core::connection {

inline constexpr int kMaxReceiveMessageBytes = 128 * 1024 * 1024;

}  // namespace core::connection
