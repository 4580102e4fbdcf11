#pragma once

// What a chat turn gives to a run and gets back from it: the input binding of a typed or spoken
// turn, the secret inputs of skills, the session of a streamed run and the signals of a watched
// one.

#include "core/async/stream.h"
#include "features/agent/domain/models/stream_event.h"

#include <exception>
#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace features::agent {

enum class RunInputOrigin { text, voice };

// For a voice turn all three ids are valid (non-empty, untrimmed-free, within 128, 64 and 128
// characters); for a typed turn all three are empty.
struct RunInputBinding final {
  RunInputOrigin origin = RunInputOrigin::text;
  QString mediaSessionId;
  QString mediaSessionGeneration;
  QString inputTurnId;

  bool operator==(const RunInputBinding&) const = default;

  [[nodiscard]] bool isValid() const;
  [[nodiscard]] static bool validId(const QString& id, qsizetype limit);
  [[nodiscard]] static RunInputBinding typed() { return {}; }
};

// One secret a skill needs for a run. value is the caller's buffer: the run operations overwrite
// it with zeros after the call, whatever its outcome; it must not be used again.
struct RunSkillSecretInput final {
  QString skillId;
  QString dependencyId;
  QByteArray consumerSha256;
  QByteArray value;
};

// Overwrites every secret value where it is, so that every holder of the (implicitly shared)
// buffer sees zeros; a buffer the array does not own cannot be written.
void wipeCallerSecrets(QList<RunSkillSecretInput>& secrets);

struct RunStreamSession final {
  QString runId;
  // One listener; nothing is asked of the node agent before it listens; cancelling stops every
  // call behind it (the run itself goes on).
  core::async::Stream<StreamEvent> events;
};

struct RunRouteInvalidation final {
  QString operationId;  // lower-case canonical UUID
  qint64 receiptRevision = 0;

  bool operator==(const RunRouteInvalidation&) const = default;
};

struct RunWatchSignal final {
  qint64 sequence = 0;
  bool toolActivityChanged = false;
  bool runCompleted = false;
  bool planRevisionCreated = false;
  bool awaitingUser = false;
  bool guidanceChanged = false;
  bool terminal = false;
  // A gap was found and the snapshot validated; every other flag is false then.
  bool resynced = false;
  std::optional<RunRouteInvalidation> routeInvalidation;

  bool operator==(const RunWatchSignal&) const = default;
};

// The signal watch found a sequence gap after `last`: its call ended, and the snapshot is to be
// validated before the watch follows again.
class RunWatchGap final : public std::exception {
 public:
  explicit RunWatchGap(qint64 last) : last_(last) {}
  [[nodiscard]] qint64 last() const { return last_; }
  [[nodiscard]] const char* what() const noexcept override { return "run watch sequence gap"; }

 private:
  qint64 last_;
};

enum class MessageSendOutcome { notStarted, completed, cancelled, failed, interrupted, superseded };

}  // namespace features::agent
