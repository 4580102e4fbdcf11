/*
 * Backs the gateway's call helpers with three stateless pieces: the failure log line, the clean-up
 * of id lists, and the choice between reconnecting and failing that finishWatchCall makes.
 */
#include "features/agent/data/services/runtime/llm_rpc_support.h"

#include "core/connection/rpc_status.h"

#include <QSet>

namespace features::agent::rpc {

void logTransportFailure(const core::log::TaggedLogger& logger, const QString& name, const grpc::Status& status) {
  logger.e(name + QStringLiteral(" 失败: code=") +
               QString::fromUtf8(core::connection::statusCodeName(static_cast<int>(status.error_code())).data()),
           core::log::LogError::named(QStringLiteral("GrpcError")));
}

QStringList normalizedIds(const QStringList& ids) {
  QStringList out;
  QSet<QString> seen;
  for (const auto& id : ids) {
    const QString trimmed = trim(id);
    // Compared in trimmed form, so " a", "a" and "" give just "a".
    if (trimmed.isEmpty() || seen.contains(trimmed)) {
      continue;
    }
    seen.insert(trimmed);
    out.append(trimmed);
  }
  return out;
}

bool isReconnectableWatchCode(int code) {
  switch (code) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 13:
    case 14:
    case 16:
      return true;
    // finishWatchCall returns on OK before asking, so 0 needs no case.
    default:
      return false;
  }
}

}  // namespace features::agent::rpc
