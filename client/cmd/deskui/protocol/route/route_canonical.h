#pragma once

// The canonical encoding over which execution-route seals are computed, and the seal inputs of
// the five sealed kinds. It works from the bytes as they arrived: every field that appeared on
// the wire is held (also with a zero value), fields are written in ascending number, repeated
// scalars unpacked, and a message that holds an unknown field (or a group, or bytes that do not
// decode) has no canonical form. Plain C++, shared by the client and the fake node agent, which
// seals its scripted receipts with it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace google::protobuf {
class Descriptor;
}

namespace protocol::route {

enum class SealKind { candidate, resourceLimits, authority, decision, receipt };

// The fixed ASCII domain tag of a sealed kind (version 1): 45, 45, 45, 44 and 43 bytes.
[[nodiscard]] std::string_view sealDomainTag(SealKind kind);
// The message type and the digest field that a seal of the kind covers and clears.
[[nodiscard]] const google::protobuf::Descriptor& sealedMessage(SealKind kind);
[[nodiscard]] int sealDigestField(SealKind kind);

// The canonical encoding of a message of `type` received as `wire`, leaving out the top-level
// field `clearedField` (0: none). None when there is no canonical form.
[[nodiscard]] std::optional<std::string> canonicalEncoding(const google::protobuf::Descriptor& type,
                                                          std::string_view wire, int clearedField = 0);

// What is hashed for a seal: the domain tag, one 0x00 byte, then the canonical encoding of the
// message with its own digest field cleared. None without a canonical form.
[[nodiscard]] std::optional<std::string> sealPreimage(SealKind kind, std::string_view wire);

// The received bytes of the field `number` of a message: for a singular message field all its
// occurrences concatenated (as a decoder merges them), for a repeated one each element. None
// when the bytes do not decode as a message.
[[nodiscard]] std::optional<std::string> messageFieldBytes(std::string_view wire, int number);
[[nodiscard]] std::optional<std::vector<std::string_view>> repeatedFieldBytes(std::string_view wire, int number);

}  // namespace protocol::route
