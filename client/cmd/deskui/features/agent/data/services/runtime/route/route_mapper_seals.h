#pragma once

// The seal check of one sealed part of a receipt, over its received bytes.

#include "protocol/route/route_canonical.h"

#include <QByteArray>

#include <string>
#include <string_view>

namespace features::agent {

[[nodiscard]] QByteArray sha256Of(std::string_view bytes);

// SHA-256 over (tag, 0x00, canonical encoding without the digest field) equals the 32-byte
// digest stored in the message; a part without a canonical form has no valid seal.
[[nodiscard]] bool sealIsValid(protocol::route::SealKind kind, std::string_view receivedBytes,
                               const std::string& storedDigest);

}  // namespace features::agent
