#pragma once

// The node agent's speech routing policy as the realtime voice session reads it before it creates
// a session: the policy's id, version and digest.

#include <QCoro/QCoroTask>
#include <QString>

namespace features::settings {

struct SpeechRoutingPolicy {
  QString policyId;
  quint64 version = 0;
  QString policyDigestSha256;  // hexadecimal SHA-256
};

class SpeechRoutingGateway {
 public:
  virtual ~SpeechRoutingGateway() = default;
  // The policy in force; throws the common failure of an unsuccessful answer, or the public
  // failure of the transport.
  virtual QCoro::Task<SpeechRoutingPolicy> getPolicy() = 0;
};

// The process-wide wrapper of the speech routing service (SpeechRoutingGrpcService::instance()).
[[nodiscard]] SpeechRoutingGateway& speechRoutingService();

}  // namespace features::settings
