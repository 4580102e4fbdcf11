/*
 * Turns a ReceiptSpec into sealed receipt bytes. WireMessage collects fields that are already
 * encoded, and receiptBytes nests them from the inside out: limits before authority, candidates
 * and authority before the decision, the decision before the receipt. That order matters because
 * an outer seal covers the digests inside it. The candidate digests are also kept aside, since the
 * selection and the attempts name a candidate by its digest.
 */
#pragma once

// Execution-route receipts written out byte by byte for the tests and the benchmark: fields in
// ascending number, seals computed over the bytes as written (without the digest field), never
// through the encoder under test.

#include "features/agent/domain/models/execution_route.h"
#include "protocol/route/route_canonical.h"

#include <QCryptographicHash>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace features::agent::testing {

// Calls may come in any order of field numbers, but repeated calls with one number add further
// occurrences in call order and replace nothing.
class WireMessage {
 public:
  // Writes zero as well, so leaving out a default value is up to the caller. For example,
  // varint(2, 3) gives the bytes 0x10 0x03.
  WireMessage& varint(int number, std::uint64_t value) {
    std::string out = tag(number, 0);
    putVarint(out, value);
    fields_[number].push_back(out);
    return *this;
  }
  WireMessage& bytes(int number, const std::string& value) {
    std::string out = tag(number, 2);
    putVarint(out, value.size());
    out += value;
    fields_[number].push_back(out);
    return *this;
  }
  WireMessage& message(int number, const WireMessage& value) { return bytes(number, value.encoded()); }
  // Zero seconds gives a timestamp that is present but empty, which differs from an absent one;
  // for absence the caller skips the call.
  WireMessage& timestamp(int number, std::int64_t seconds) {
    WireMessage t;
    if (seconds != 0) {
      t.varint(1, static_cast<std::uint64_t>(seconds));
    }
    return message(number, t);
  }
  // Raw bytes of a field that the message does not declare.
  WireMessage& raw(int number, const std::string& encodedField) {
    // The number only decides the position here. The bytes must already contain their own tag.
    fields_[number].push_back(encodedField);
    return *this;
  }
  // Adds the digest field: SHA-256 of tag, 0x00 and the bytes written so far.
  WireMessage& seal(protocol::route::SealKind kind) {
    // The digest field is not yet in encoded() at this point. Sealing must be the last call on a
    // message, because a field added later would not be covered.
    const std::string preimage = std::string(protocol::route::sealDomainTag(kind)) + std::string(1, '\0') + encoded();
    return bytes(protocol::route::sealDigestField(kind), digestOf(preimage));
  }

  [[nodiscard]] std::string encoded() const {
    std::string out;
    for (const auto& [number, values] : fields_) {
      for (const auto& v : values) {
        out += v;
      }
    }
    return out;
  }

  // Returns the 32 raw bytes, the form the digest fields carry, not hex.
  static std::string digestOf(const std::string& bytes) {
    const auto d = QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                            QCryptographicHash::Sha256);
    return std::string(d.constData(), static_cast<std::size_t>(d.size()));
  }

 private:
  // Seven bits per byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC
  // 0x02, and 0 becomes one zero byte.
  static void putVarint(std::string& out, std::uint64_t v) {
    while (v >= 0x80) {
      out.push_back(static_cast<char>((v & 0x7F) | 0x80));
      v >>= 7;
    }
    out.push_back(static_cast<char>(v));
  }
  static std::string tag(int number, int wireType) {
    std::string out;
    putVarint(out, (static_cast<std::uint64_t>(number) << 3) | static_cast<std::uint64_t>(wireType));
    return out;
  }

  // Sorted by field number, which is what makes encoded() ascending. Each string is a complete
  // field, tag included.
  std::map<int, std::vector<std::string>> fields_;
};

// The tests also fill this by position, as in CandidateSpec{3, 2}, so the order of the members
// matters. The disposition is written for kind 3 only.
struct CandidateSpec {
  int kind = 1;  // 1 local, 2 LAN, 3 DHT
  int chargeDisposition = 0;
  bool sealWithDigestSet = false;
  bool unknownFieldInTarget = false;
};

// The candidate is an index into ReceiptSpec::candidates. A charge, disposition or reason of 0 is
// not written.
struct AttemptSpec {
  int candidate = 0;
  std::uint64_t charged = 0;
  int chargeDisposition = 0;
  std::int64_t started = 1'700'000'000;
  std::int64_t finished = 1'700'000'010;  // 0: absent
  int stage = 7;
  int reason = 0;
  bool explicitMayTryNextFalse = false;
};

// A succeeded standard receipt on one local candidate, unless changed.
struct ReceiptSpec {
  std::string operationId = "op-1";
  std::string runId = "run-1";
  std::uint64_t revision = 2;
  bool explicitDht = false;
  std::uint64_t dhtMaxCreditUnits = 0;
  std::vector<CandidateSpec> candidates{CandidateSpec{}};
  // Element i becomes wire field i + 1, and a zero element is left out.
  std::vector<std::uint64_t> limits{1024, 2048, 60'000, 1'000, 1'000, 0};
  int state = 4;  // succeeded
  int failureReason = 0;
  int cleanup = 2;  // completed
  bool responseDigest = true;
  int selected = 0;  // -1: none
  std::vector<AttemptSpec> attempts{AttemptSpec{}};
  std::int64_t updatedAt = 1'700'000'020;
};

inline std::string digest32(char fill) { return std::string(32, fill); }

// The read authority that the receipts built here are sealed for.
inline ExecutionRouteAuthority receiptAuthority() {
  ExecutionRouteAuthority a;
  // These values repeat what receiptBytes writes into the authority (fields 1, 2, 3 and 10) and
  // the default runId. Change both sides together, or valid receipts will be refused.
  a.scope = {QStringLiteral("p"), 3};
  a.spaceId = QStringLiteral("s");
  a.spaceRevision = 7;
  a.runId = QStringLiteral("run-1");
  return a;
}

struct SealedCandidate {
  WireMessage message;
  std::string digest;
};

// The index must change the content: attempts and the selection refer to digests, so two equal
// candidates could not be told apart.
inline SealedCandidate candidateMessage(const CandidateSpec& spec, int pool, int index) {
  // capabilityRevision (3 of a local target, 4 of a LAN or DHT one), distinct per candidate.
  WireMessage target;
  if (spec.kind != 1) {
    target.bytes(1, "peer-" + std::to_string(index));
  }
  target.varint(spec.kind == 1 ? 3 : 4, 10 + static_cast<std::uint64_t>(index));
  if (spec.kind == 3) {
    target.varint(8, static_cast<std::uint64_t>(spec.chargeDisposition));
  }
  if (spec.unknownFieldInTarget) {
    // 0x98 0x06 is the tag of field 99 as a varint (99 * 8 = 792), and 0x01 is its value.
    target.raw(99, std::string("\x98\x06\x01", 3));
  }
  WireMessage candidate;
  // The target's field number depends on the kind: 2 for local, 3 for LAN, 4 for DHT.
  candidate.varint(1, static_cast<std::uint64_t>(spec.kind))
      .message(spec.kind + 1, target)
      .varint(6, static_cast<std::uint64_t>(pool));
  // A copy, so that the extra digest goes into the hash but not into the candidate that is sent.
  WireMessage sealedOver = candidate;
  if (spec.sealWithDigestSet) {
    // Sealed with a digest field still in place: the seal cannot hold.
    sealedOver.bytes(5, digest32('x'));
  }
  const std::string digest = WireMessage::digestOf(
      std::string(protocol::route::sealDomainTag(protocol::route::SealKind::candidate)) + std::string(1, '\0') +
      sealedOver.encoded());
  candidate.bytes(5, digest);
  return {candidate, digest};
}

inline std::string receiptBytes(const ReceiptSpec& spec) {
  using protocol::route::SealKind;
  // The same pool number goes into each candidate and into the decision.
  const int pool = spec.explicitDht ? 2 : 1;
  WireMessage limits;
  for (std::size_t i = 0; i < spec.limits.size(); ++i) {
    if (spec.limits[i] != 0) {
      limits.varint(static_cast<int>(i) + 1, spec.limits[i]);
    }
  }
  // message() encodes its argument at once, so the limits must be sealed before they are put into
  // the authority; a later seal would not reach it.
  limits.seal(SealKind::resourceLimits);
  WireMessage policy;
  policy.bytes(1, "policy-1").varint(2, 1).bytes(3, digest32('p'));
  WireMessage authority;
  authority.bytes(1, "p").varint(2, 3).bytes(3, "s").message(4, policy).varint(5, spec.explicitDht ? 3 : 2).varint(6, 1);
  if (spec.dhtMaxCreditUnits != 0) {
    authority.varint(8, spec.dhtMaxCreditUnits);
  }
  authority.message(9, limits).varint(10, 7).seal(SealKind::authority);
  WireMessage operation;
  operation.bytes(1, spec.operationId).varint(2, 1).varint(3, 1).bytes(6, digest32('r')).bytes(8, spec.runId).bytes(9, digest32('n'));
  WireMessage decision;
  decision.bytes(1, "decision-1").message(2, operation).message(3, authority).varint(4, spec.explicitDht ? 2 : 1);
  std::vector<std::string> digests;
  for (std::size_t i = 0; i < spec.candidates.size(); ++i) {
    const auto sealed = candidateMessage(spec.candidates[i], pool, static_cast<int>(i));
    digests.push_back(sealed.digest);
    decision.message(5, sealed.message);
  }
  decision.timestamp(7, 1'800'000'000).varint(8, static_cast<std::uint64_t>(pool)).seal(SealKind::decision);
  // The index is not checked. A spec without candidates must therefore have selected at -1 and no
  // attempts.
  const auto candidateDigest = [&](int i) { return digests[static_cast<std::size_t>(i)]; };
  WireMessage receipt;
  receipt.message(1, decision).varint(2, spec.revision).varint(3, static_cast<std::uint64_t>(spec.state));
  if (spec.selected >= 0) {
    receipt.bytes(4, candidateDigest(spec.selected));
  }
  for (const auto& a : spec.attempts) {
    WireMessage attempt;
    attempt.bytes(1, candidateDigest(a.candidate)).varint(2, static_cast<std::uint64_t>(a.stage));
    if (a.reason != 0) {
      attempt.varint(3, static_cast<std::uint64_t>(a.reason));
    }
    // Zero is the default and is normally left out; writing it on request gives a receipt whose
    // bytes change when it is re-encoded.
    if (a.explicitMayTryNextFalse) {
      attempt.varint(4, 0);
    }
    attempt.timestamp(7, a.started);
    if (a.finished != 0) {
      attempt.timestamp(8, a.finished);
    }
    attempt.bytes(11, digest32('r'));
    if (a.charged != 0) {
      attempt.varint(12, a.charged);
    }
    if (a.chargeDisposition != 0) {
      attempt.varint(15, static_cast<std::uint64_t>(a.chargeDisposition));
    }
    receipt.message(5, attempt);
  }
  if (spec.responseDigest) {
    receipt.bytes(6, digest32('o'));
  }
  if (spec.failureReason != 0) {
    receipt.varint(7, static_cast<std::uint64_t>(spec.failureReason));
  }
  receipt.timestamp(8, spec.updatedAt);
  if (spec.cleanup != 0) {
    receipt.varint(10, static_cast<std::uint64_t>(spec.cleanup));
  }
  // Sealed last, so the digest covers the decision, the attempts and the receipt's other fields.
  return receipt.seal(SealKind::receipt).encoded();
}

}  // namespace features::agent::testing
