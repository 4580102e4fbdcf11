/*
 * Checks the ids that tie a turn to its voice session, and zeroes the secrets handed over for a
 * run.
 */
#include "features/agent/domain/models/run_stream.h"

#include "core/utils/text_rules.h"

#include <cstring>

namespace features::agent {

// Over-long or padded ids are refused, not shortened: " a" fails because trimming changes it.
bool RunInputBinding::validId(const QString& id, qsizetype limit) {
  return !id.isEmpty() && core::utils::trimmed(id) == id && id.size() <= limit;
}

bool RunInputBinding::isValid() const {
  if (origin == RunInputOrigin::voice) {
    return validId(mediaSessionId, 128) && validId(mediaSessionGeneration, 64) && validId(inputTurnId, 128);
  }
  return mediaSessionId.isEmpty() && mediaSessionGeneration.isEmpty() && inputTurnId.isEmpty();
}

void wipeCallerSecrets(QList<RunSkillSecretInput>& secrets) {
  for (qsizetype i = 0; i < secrets.size(); ++i) {
    QByteArray& bytes = secrets[i].value;
    // Writing through constData() avoids the detach that data() would make on a shared buffer,
    // which would zero a fresh copy and leave the other holders' bytes intact. isMutable() is
    // false for memory the array only refers to, which may be read-only.
    if (!bytes.isEmpty() && bytes.data_ptr().isMutable()) {
      std::memset(const_cast<char*>(bytes.constData()), 0, static_cast<std::size_t>(bytes.size()));
    }
  }
}

}  // namespace features::agent
