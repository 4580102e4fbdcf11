/*
 * Checks a run event's type first, then its run, payload and field values, and yields an
 * invalidation, nothing, or a thrown state error.
 */
#include "features/agent/data/services/runtime/llm_run_route_invalidation.h"

#include "core/services/state_error.h"

#include <QUuid>

namespace features::agent {

namespace {

namespace pb = ::vantrel::facade::llm;

// The length test drops the braced form that QUuid also parses; isNull drops unparsable text and
// the all-zero id.
bool isCanonicalLowerUuid(const QString& id) {
  return id.size() == 36 && id == id.toLower() && !QUuid::fromString(id).isNull();
}

[[noreturn]] void fail(const char* message) { throw core::services::StateError(QString::fromUtf8(message)); }

}  // namespace

// signalOf calls this for each in-sequence event of watchRun, where a throw ends the watch.
std::optional<RunRouteInvalidation> mapRunRouteInvalidation(const pb::RunEvent& event, const QString& watchedRunId) {
  if (event.type() == pb::RUN_EVENT_TYPE_EXECUTION_ROUTES_CHANGED) {
    if (QString::fromStdString(event.run_id()) != watchedRunId) {
      fail("Execution route invalidation authority mismatch");
    }
    if (!event.has_execution_routes_changed()) {
      fail("Invalid execution route invalidation");
    }
    const auto& change = event.execution_routes_changed();
    const QString operationId = QString::fromStdString(change.operation_id());
    const auto revision = static_cast<qint64>(change.receipt_revision());
    // Zero, which protobuf also returns for an unset number, is refused, so the lowest revision
    // passed on is 1.
    if (!isCanonicalLowerUuid(operationId) || revision <= 0) {
      fail("Invalid execution route invalidation");
    }
    return RunRouteInvalidation{operationId, revision};
  }
  if (event.has_execution_routes_changed()) {
    fail("Unexpected execution route invalidation payload");
  }
  return std::nullopt;
}

}  // namespace features::agent
