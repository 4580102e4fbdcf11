#pragma once

// A spoken turn as a workbench command for the chat composer, the dispatcher that holds it until
// the composer is there, and the wait for the assistant's spoken answer of that turn.

#include "core/async/completer.h"
#include "core/services/profile_identity_scope.h"
#include "features/voice/domain/voice_realtime_records.h"
#include "features/voice/domain/voice_session_state.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace features::voice {

// The workspace of a voice turn.
struct SpeechSessionTarget {
  QString spaceId;
  QString projectId;
  QString threadId;

  // All three non-empty (no trimming).
  [[nodiscard]] bool isComplete() const { return !spaceId.isEmpty() && !projectId.isEmpty() && !threadId.isEmpty(); }
  friend bool operator==(const SpeechSessionTarget&, const SpeechSessionTarget&) = default;
};

struct SpeechWorkbenchCommand {
  QString text;
  VoiceRunInput runInput;
  SpeechSessionTarget target;
  core::services::ProfileIdentityScope profile;
};

// The composer's handler; identity (the pointer) decides detachment.
using SpeechWorkbenchCommandListener = std::shared_ptr<const std::function<QCoro::Task<void>(SpeechWorkbenchCommand)>>;

class SpeechWorkbenchCommandDispatcher final {
 public:
  // Completes when the listener handled the command; fails with its failure, or when a newer
  // command replaced this one before any listener took it.
  QCoro::Task<void> deliver(SpeechWorkbenchCommand command);
  void attach(SpeechWorkbenchCommandListener listener);
  void detach(const SpeechWorkbenchCommandListener& listener);

 private:
  struct Pending {
    SpeechWorkbenchCommand command;
    std::shared_ptr<core::async::Completer<void>> completer;
  };
  // Always in a later turn, never inside deliver or attach.
  static void dispatch(SpeechWorkbenchCommandListener listener, Pending entry);

  SpeechWorkbenchCommandListener listener_;
  std::optional<Pending> pending_;
};

enum class SpeechOutputFailureKind { cancelled, failed };

class SpeechOutputFailure final : public std::runtime_error {
 public:
  explicit SpeechOutputFailure(SpeechOutputFailureKind kind)
      : std::runtime_error(kind == SpeechOutputFailureKind::cancelled ? "speech output cancelled"
                                                                      : "speech output failed"),
        kind_(kind) {}
  [[nodiscard]] SpeechOutputFailureKind kind() const { return kind_; }

 private:
  SpeechOutputFailureKind kind_;
};

inline constexpr std::chrono::seconds kSpeechOutputStartLimit{5};
inline constexpr std::chrono::seconds kSpeechOutputEndLimit{300};

// Follows the session's output events from the moment a final transcript was accepted: the first
// output that starts after it fixes the output turn; its terminal event ends the wait.
class SpeechOutputWaiter final {
 public:
  void begin(qint64 sequence);
  void accept(const std::exception_ptr& error, const std::optional<VoiceRealtimeOutputEvent>& output, qint64 sequence);
  void cancel(std::exception_ptr error);
  // Fails with a time-out when nothing starts within 5 s or the output does not end within 300 s,
  // and with SpeechOutputFailure for a cancelled or failed output.
  QCoro::Task<void> wait();

 private:
  [[nodiscard]] bool ended() const { return terminalSequence_ > startedSequence_ && startedSequence_ > 0; }

  std::shared_ptr<core::async::Completer<void>> startCompleter_;
  std::shared_ptr<core::async::Completer<void>> terminalCompleter_;
  qint64 baselineSequence_ = 0;
  qint64 startedSequence_ = 0;
  qint64 terminalSequence_ = 0;
  QString outputTurnId_;
  std::optional<SpeechOutputFailureKind> failure_;
};

}  // namespace features::voice
