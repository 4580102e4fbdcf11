#pragma once

// The node agent's recovery service as the recovery controller sees it. Every operation fails with
// a RecoveryFailure (a refusal or a protocol violation), the public failure of a transport error,
// or the connector's state error without a channel.

#include "core/async/stream.h"
#include "features/recovery/domain/recovery_models.h"

#include <QCoro/QCoroTask>

namespace features::recovery {

class RecoveryGateway {
 public:
  virtual ~RecoveryGateway() = default;

  virtual QCoro::Task<RecoverySnapshot> getSnapshot(RecoveryAuthority authority) = 0;
  // The call starts when a listener subscribes and ends when it cancels or an error ends it.
  [[nodiscard]] virtual core::async::Stream<RecoverySnapshot> watchSnapshots(RecoveryAuthority authority,
                                                                             qint64 afterRevision) = 0;
  virtual QCoro::Task<RecoverySnapshot> requestReadRecovery(RecoveryAuthority authority, RecoveryFaultDomain domain,
                                                            QString requestId) = 0;
};

}  // namespace features::recovery
