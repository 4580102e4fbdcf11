/*
 * Fills the SHA-256 digest fields of execution-route replies. findSealer turns a scenario rule's
 * seal name into a function, which the scenario parser runs on a parsed message just before
 * serialising it. For each receipt the digests are made from the innermost part outwards, so the
 * bytes hashed for an outer part already hold the digests of the parts inside it.
 */
#include "message_sealers.h"

#include "protocol/route/route_canonical.h"
#include "vantrel/facade/route/execution_route.pb.h"

#include <openssl/sha.h>

#include <cstdlib>

namespace fake_node_agent {

namespace {

namespace route_pb = ::vantrel::facade::route;
using protocol::route::SealKind;

// The message's seal with its digest field cleared first; empty when it has no canonical form.
std::string sealOf(SealKind kind, const google::protobuf::Message& message) {
  const auto preimage = protocol::route::sealPreimage(kind, message.SerializeAsString());
  if (!preimage) {
    return {};
  }
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(preimage->data()), preimage->size(), digest);
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// A scripted receipt names a candidate's digest, which only sealing makes, as "candidate:<index>".
void resolveCandidateName(std::string* digest, const route_pb::ExecutionRouteDecision& decision) {
  static const std::string prefix = "candidate:";
  if (digest->rfind(prefix, 0) != 0) {
    return;
  }
  const int index = std::atoi(digest->c_str() + prefix.size());
  // An index outside the list leaves the text as written: with two candidates, "candidate:1"
  // becomes the second one's digest and "candidate:2" stays.
  if (index >= 0 && index < decision.candidates_size()) {
    *digest = decision.candidates(index).candidate_sha256();
  }
}

void sealReceipt(route_pb::ExecutionRouteReceipt& receipt) {
  if (receipt.has_decision()) {
    auto* decision = receipt.mutable_decision();
    for (auto& candidate : *decision->mutable_candidates()) {
      candidate.set_candidate_sha256(sealOf(SealKind::candidate, candidate));
    }
    // The names can be resolved only now, because the loop above has just made the digests they
    // copy.
    resolveCandidateName(receipt.mutable_selected_candidate_sha256(), *decision);
    for (auto& attempt : *receipt.mutable_attempts()) {
      resolveCandidateName(attempt.mutable_candidate_sha256(), *decision);
    }
    if (decision->has_authority()) {
      auto* authority = decision->mutable_authority();
      if (authority->has_resource_limits()) {
        auto* limits = authority->mutable_resource_limits();
        // The limits come before the authority that holds them, and the authority before the
        // decision.
        limits->set_limits_sha256(sealOf(SealKind::resourceLimits, *limits));
      }
      authority->set_authority_sha256(sealOf(SealKind::authority, *authority));
    }
    decision->set_decision_sha256(sealOf(SealKind::decision, *decision));
  }
  receipt.set_receipt_sha256(sealOf(SealKind::receipt, receipt));
}

void sealExecutionRoutes(google::protobuf::Message& message) {
  // Messages of another type pass through unchanged.
  if (auto* page = dynamic_cast<route_pb::ListExecutionRoutesForRunResponse*>(&message)) {
    for (auto& receipt : *page->mutable_receipts()) {
      sealReceipt(receipt);
    }
  }
}

}  // namespace

MessageSealer findSealer(const std::string& name) {
  if (name == "executionRoutes") {
    return sealExecutionRoutes;
  }
  // An empty function tests false, which the scenario parser reports as an unknown sealer.
  return {};
}

}  // namespace fake_node_agent
