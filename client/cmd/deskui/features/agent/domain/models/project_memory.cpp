/*
 * Decides whether a memory has expired, in whole Unix seconds: with expiresAt 100, 99 is valid,
 * 100 expired.
 */
#include "features/agent/domain/models/project_memory.h"

#include "core/async/clock.h"

namespace features::agent {

bool ProjectMemory::isExpiredAt(const QDateTime& now) const {
  return expiresAt > 0 && now.toSecsSinceEpoch() >= expiresAt;
}

bool ProjectMemory::isExpired() const { return isExpiredAt(core::async::now()); }

}  // namespace features::agent
