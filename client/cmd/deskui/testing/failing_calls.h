#pragma once

// The ways a node-agent call ends without what a page asked for: the node agent unreachable, the
// call past its deadline, an answer the client refuses, and an answer without the value. A page
// that acts on the outcome shows each as a failure and offers no step that changes what is stored.

#include "core/services/public_failure.h"

#include <QJsonObject>

#include <exception>
#include <utility>
#include <vector>

namespace deskui_testing {

struct CallFailure {
  const char* name;
  std::exception_ptr error;
};

// The two transport failures, as every wrapper raises them; a site adds its own bad answer and its
// answer without the value.
inline std::vector<CallFailure> transportFailures() {
  using core::services::GrpcStatusError;
  using core::services::grpcPublicFailureFromError;
  return {
      {"unavailable", std::make_exception_ptr(grpcPublicFailureFromError(GrpcStatusError(14, "connection refused")))},
      {"past its deadline", std::make_exception_ptr(grpcPublicFailureFromError(GrpcStatusError(4, "deadline")))},
  };
}

struct FailingRule {
  const char* name;
  QJsonObject rule;
};

// The four ways as rules of one method in a fake node agent's scenario.
inline std::vector<FailingRule> failingRules(QJsonObject badAnswer, QJsonObject answerWithoutValue) {
  return {
      {"unavailable", {{"error", QJsonObject{{"code", "UNAVAILABLE"}, {"message", "connection refused"}}}}},
      {"past its deadline", {{"error", QJsonObject{{"code", "DEADLINE_EXCEEDED"}, {"message", "deadline"}}}}},
      {"a bad answer", {{"response", std::move(badAnswer)}}},
      {"an answer without the value", {{"response", std::move(answerWithoutValue)}}},
  };
}

}  // namespace deskui_testing
