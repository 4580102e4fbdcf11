#pragma once

// Records one spoken sample of the owner or of a voice guest and has the node agent store it as
// a voice template: a realtime voice session, an enrolment operation issued for exactly that
// session, and the final transcript of one input turn of it must agree. Consent is asked first;
// only a checked consent lets the run start (the request then says biometric capture was accepted).

#include "core/services/profile_identity_scope.h"
#include "core/state/state.h"
#include "core/widgets/responsive_dialog.h"
#include "features/account/identity/domain/voice_identity_records.h"
#include "features/voice/domain/voice_session_state.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

namespace features::identity {

// What the dialog needs of the realtime voice session.
class VoiceEnrollmentSession {
 public:
  struct Identity {
    QString sessionId;
    QString sessionGeneration;
  };
  virtual ~VoiceEnrollmentSession() = default;
  // A speech-recognition session, continuous listening off, no project and no thread.
  virtual QCoro::Task<void> start() = 0;
  [[nodiscard]] virtual std::optional<Identity> identity() const = 0;
  virtual QCoro::Task<void> startInput(QString operationId) = 0;
  virtual QCoro::Task<void> close(std::exception_ptr reason) = 0;
  [[nodiscard]] virtual int finalTranscriptCount() const = 0;
  // Told of every change of the session: its error (if any) and its final transcripts.
  [[nodiscard]] virtual core::async::Subscription listen(
      std::function<void(std::exception_ptr, const QList<voice::VoiceFinalTranscript>&)> onChange) = 0;
};

using VoiceEnrollmentSessionFactory =
    std::function<std::shared_ptr<VoiceEnrollmentSession>(core::state::ProviderContainer&)>;

// The app's one realtime voice session; tests put their own here.
[[nodiscard]] VoiceEnrollmentSessionFactory appVoiceEnrollmentSession();
extern const core::state::Provider<VoiceEnrollmentSessionFactory> voiceEnrollmentSessionProvider;

class VoiceEnrollmentDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kTranscriptWait{30};

  // Opens modally over context; resolves to true after a stored template, false otherwise.
  static QCoro::Task<bool> show(QWidget* context, core::services::ProfileIdentityScope scope,
                                VoiceIdentitySubjectKind subject, QString guestId = {});
  // Opened but not awaited (render tests, callers that follow finished()).
  static VoiceEnrollmentDialog* open(QWidget* context, core::services::ProfileIdentityScope scope,
                                     VoiceIdentitySubjectKind subject, QString guestId = {});
  ~VoiceEnrollmentDialog() override;

  // "consent", "connecting", "listening", "saving" or "failed".
  [[nodiscard]] const QString& stage() const { return stage_; }
  [[nodiscard]] bool running() const { return running_; }
  [[nodiscard]] const std::optional<QString>& error() const { return error_; }
  void setConsent(bool checked);
  // The start button; does nothing without consent or while a run is in progress.
  QCoro::Task<void> startRun();

 public slots:
  void reject() override;

 public:
  struct Parts;

 private:
  VoiceEnrollmentDialog(QWidget* context, std::unique_ptr<Parts> parts, core::services::ProfileIdentityScope scope,
                        VoiceIdentitySubjectKind subject, QString guestId);
  void refresh();

  std::unique_ptr<Parts> parts_;
  core::services::ProfileIdentityScope scope_;
  VoiceIdentitySubjectKind subject_;
  QString guestId_;
  core::state::ProviderContainer* container_ = nullptr;
  std::shared_ptr<VoiceEnrollmentSession> session_;
  bool consent_ = false;
  bool running_ = false;
  std::optional<QString> error_;
  QString stage_ = QStringLiteral("consent");
};

}  // namespace features::identity
