#pragma once

#include "features/agent/domain/models/execution_route.h"

#include <QCoro/QCoroTask>
#include <QList>

namespace features::agent {

// The verified execution-route receipts of one run, in the order they first appeared; any
// failed check fails the whole read with ExecutionRouteFailure and nothing partial is returned.
class ExecutionRouteGateway {
 public:
  virtual ~ExecutionRouteGateway() = default;
  virtual QCoro::Task<QList<ExecutionRouteReceiptView>> listForRun(ExecutionRouteAuthority authority) = 0;
};

}  // namespace features::agent
