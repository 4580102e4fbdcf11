/*
 * Enrolls a voice sample for the owner or a guest in a modal dialog that needs the user's consent
 * first. `startRun` is the core: it starts a voice session, begins an enrollment bound to that
 * session, waits for one new final transcript, commits its input turn and closes the session. The
 * dialog talks to the voice feature through a `VoiceEnrollmentSession` obtained from a provider,
 * so the session can be replaced in the container. `running_`, `stage_`, `error_` and `consent_`
 * hold the state, and `refresh` turns them into what the widgets show; call it after changing any
 * of them while the dialog stays open.
 */
#include "features/profile/presentation/voice_enrollment_dialog.h"

#include "core/async/combinators.h"
#include "core/async/completer.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "features/account/identity/domain/voice_identity_page_controller.h"
#include "features/profile/presentation/voice_section_card.h"
#include "features/voice/domain/voice_session_controller.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::identity {

namespace {

// Maps the enrollment's view of a session onto the app's shared voice session provider. It keeps
// no session state, and looks the provider up again on each call. The container is not owned and
// must outlive this object.
class AppVoiceEnrollmentSession final : public VoiceEnrollmentSession {
 public:
  explicit AppVoiceEnrollmentSession(core::state::ProviderContainer& container) : container_(&container) {}

  QCoro::Task<void> start() override {
    auto& controller = container_->read(voice::voiceSessionProvider.notifier());
    co_await controller.start(voice::VoiceRealtimePurpose::asr, false, QString(), QString());
  }
  // Empty until the voice state has a snapshot; `startRun` treats that after `start()` as a failed
  // run.
  std::optional<Identity> identity() const override {
    const auto state = container_->read(voice::voiceSessionProvider);
    if (!state.snapshot) {
      return std::nullopt;
    }
    return Identity{state.snapshot->sessionId, state.snapshot->sessionGeneration};
  }
  QCoro::Task<void> startInput(QString operationId) override {
    co_await container_->read(voice::voiceSessionProvider.notifier()).startIdentityEnrollmentInput(operationId);
  }
  QCoro::Task<void> close(std::exception_ptr reason) override {
    co_await container_->read(voice::voiceSessionProvider.notifier()).close(reason);
  }
  int finalTranscriptCount() const override {
    return static_cast<int>(container_->read(voice::voiceSessionProvider).finalTranscripts.size());
  }
  core::async::Subscription listen(
      std::function<void(std::exception_ptr, const QList<voice::VoiceFinalTranscript>&)> onChange) override {
    // The closing function shares ownership of the provider subscription, so listening lasts as
    // long as that function is kept. `onChange` runs for each state change the provider reports,
    // including ones that add no transcript, so the receiver has to compare counts itself.
    auto sub = std::make_shared<core::state::ProviderSubscription>(container_->listen(
        voice::voiceSessionProvider, [onChange](const voice::VoiceSessionState*, const voice::VoiceSessionState& next) {
          onChange(next.error, next.finalTranscripts);
        }));
    return core::async::Subscription([sub] { sub->close(); });
  }

 private:
  core::state::ProviderContainer* container_;
};

}  // namespace

VoiceEnrollmentSessionFactory appVoiceEnrollmentSession() {
  return [](core::state::ProviderContainer& container) -> std::shared_ptr<VoiceEnrollmentSession> {
    return std::make_shared<AppVoiceEnrollmentSession>(container);
  };
}

// Plain pointers to widgets that are created before the dialog exists, because the base class
// needs them in its constructor. Destroying this struct deletes none of them; they belong to their
// Qt parents.
struct VoiceEnrollmentDialog::Parts {
  QWidget* title = nullptr;
  QWidget* content = nullptr;
  QLabel* notice = nullptr;
  QCheckBox* consent = nullptr;
  QProgressBar* progress = nullptr;
  QLabel* status = nullptr;
  QLabel* failed = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* start = nullptr;
};

namespace {

std::unique_ptr<VoiceEnrollmentDialog::Parts> makeParts(QWidget* context, VoiceIdentitySubjectKind subject);

}  // namespace

// Returns at once with the dialog showing. The dialog deletes itself when closed, so a caller must
// not keep the pointer past that. `QDialog::open` is named in full because this static function
// hides it.
VoiceEnrollmentDialog* VoiceEnrollmentDialog::open(QWidget* context, core::services::ProfileIdentityScope scope,
                                                   VoiceIdentitySubjectKind subject, QString guestId) {
  auto* dialog = new VoiceEnrollmentDialog(context, makeParts(context, subject), std::move(scope), subject,
                                           std::move(guestId));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->QDialog::open();
  return dialog;
}

// Gives true only when a run was committed and the dialog accepted; cancelling gives false. The
// dialog is not touched after the wait, since it may already be on its way to deletion.
QCoro::Task<bool> VoiceEnrollmentDialog::show(QWidget* context, core::services::ProfileIdentityScope scope,
                                              VoiceIdentitySubjectKind subject, QString guestId) {
  auto* dialog = open(context, std::move(scope), subject, std::move(guestId));
  const int code = co_await core::widgets::dialogFinished(dialog);
  co_return code == QDialog::Accepted;
}

namespace {

std::unique_ptr<VoiceEnrollmentDialog::Parts> makeParts(QWidget* context, VoiceIdentitySubjectKind subject) {
  auto t = [context](const QString& key) { return core::i18n::tr(context, key); };
  auto parts = std::make_unique<VoiceEnrollmentDialog::Parts>();
  const QString title = t(subject == VoiceIdentitySubjectKind::guest ? QStringLiteral("settings.voice_guest.enroll.guest")
                                                                      : QStringLiteral("settings.voice_guest.enroll.owner"));
  parts->title = core::widgets::dialogTitleRow(QStringLiteral("mic"), title);
  parts->title->setObjectName(QStringLiteral("voice_enroll_title"));
  // Only labels with text become headings, so a label without any is not announced as one.
  for (auto* label : parts->title->findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) {
      core::widgets::setAccessibleRole(label, QAccessible::Heading);
    }
  }
  parts->content = new QWidget();
  auto* column = new QVBoxLayout(parts->content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  parts->notice = voiceBodyText(parts->content, t(QStringLiteral("settings.voice_guest.enroll.notice")));
  column->addWidget(parts->notice);
  parts->consent = new QCheckBox(t(QStringLiteral("settings.voice_guest.enroll.consent")), parts->content);
  parts->consent->setObjectName(QStringLiteral("voice_enroll_consent"));
  column->addWidget(parts->consent);
  parts->progress = new QProgressBar(parts->content);
  // An equal minimum and maximum of 0 makes Qt show a busy bar, as the run has no measurable
  // progress.
  parts->progress->setRange(0, 0);
  parts->progress->setTextVisible(false);
  parts->progress->setMaximumHeight(4);
  parts->progress->setAccessibleName(title);
  column->addWidget(parts->progress);
  parts->status = new QLabel(parts->content);
  parts->status->setObjectName(QStringLiteral("voice_enroll_status"));
  core::widgets::setAccessibleRole(parts->status, QAccessible::AlertMessage);
  column->addWidget(parts->status);
  parts->failed = new QLabel(t(QStringLiteral("settings.voice_guest.enroll.failed")), parts->content);
  parts->failed->setObjectName(QStringLiteral("voice_enroll_failed"));
  parts->failed->setWordWrap(true);
  parts->failed->setProperty("tone", QStringLiteral("error"));
  parts->failed->setAccessibleName(parts->failed->text());
  core::widgets::setAccessibleRole(parts->failed, QAccessible::AlertMessage);
  column->addWidget(parts->failed);
  // The two buttons, like the title, are made without a parent and reach the dialog through its
  // options.
  parts->cancel = new QPushButton(t(QStringLiteral("common.cancel")));
  parts->cancel->setObjectName(QStringLiteral("voice_enroll_cancel"));
  parts->cancel->setProperty("variant", QStringLiteral("text"));
  parts->start = new QPushButton(t(QStringLiteral("settings.voice_guest.enroll.start")));
  parts->start->setObjectName(QStringLiteral("voice_enroll_start"));
  parts->start->setProperty("variant", QStringLiteral("filled"));
  return parts;
}

core::widgets::ResponsiveDialog::Options optionsOf(const VoiceEnrollmentDialog::Parts& parts) {
  core::widgets::ResponsiveDialog::Options options;
  options.title = parts.title;
  options.content = parts.content;
  options.actions = {parts.cancel, parts.start};
  options.scrollable = true;
  options.barrierDismissible = false;
  return options;
}

}  // namespace

// The base class is initialised before any member, so `optionsOf` reads the parts before they are
// moved into `parts_`. The widgets must therefore all exist by then.
VoiceEnrollmentDialog::VoiceEnrollmentDialog(QWidget* context, std::unique_ptr<Parts> parts,
                                             core::services::ProfileIdentityScope scope,
                                             VoiceIdentitySubjectKind subject, QString guestId)
    : ResponsiveDialog(context, optionsOf(*parts)),
      parts_(std::move(parts)),
      scope_(std::move(scope)),
      subject_(subject),
      guestId_(std::move(guestId)) {
  setObjectName(QStringLiteral("voice_enrollment_dialog"));
  core::widgets::shareScope(this, context);
  container_ = core::state::findScope(context);
  // Without a container there is no session; `refresh` then keeps the start button disabled and
  // `startRun` returns at once.
  if (container_ != nullptr) {
    session_ = container_->read(voiceEnrollmentSessionProvider)(*container_);
  }
  connect(parts_->consent, &QCheckBox::toggled, this, [this](bool checked) { setConsent(checked); });
  connect(parts_->cancel, &QPushButton::clicked, this, [this] {
    if (!running_) {
      done(QDialog::Rejected);
    }
  });
  connect(parts_->start, &QPushButton::clicked, this, [this] { startRun(); });
  refresh();
}

VoiceEnrollmentDialog::~VoiceEnrollmentDialog() {
  // A run still in progress loses its session with the dialog.
  if (running_ && session_) {
    auto session = session_;
    // The session is passed as a parameter, which lives in the coroutine's own frame; a lambda
    // capture would be gone once this statement ends. Nobody waits for the result, so an error
    // from closing is dropped.
    [](std::shared_ptr<VoiceEnrollmentSession> s) -> QCoro::Task<void> {
      try {
        co_await s->close(nullptr);
      } catch (...) {
      }
    }(session);
  }
}

// Qt sends both Escape and the window's close request here, so neither ends the dialog during a
// run.
void VoiceEnrollmentDialog::reject() {
  if (!running_) {
    ResponsiveDialog::reject();
  }
}

void VoiceEnrollmentDialog::setConsent(bool checked) {
  consent_ = checked;
  // Keeps the box in step when consent is set from code. `setChecked` emits `toggled` and enters
  // this method again, but by then the box matches, so the inner call only refreshes and the
  // recursion stops.
  if (parts_->consent->isChecked() != checked) {
    parts_->consent->setChecked(checked);
  }
  refresh();
}

void VoiceEnrollmentDialog::refresh() {
  parts_->consent->setEnabled(!running_);
  parts_->progress->setVisible(running_);
  parts_->status->setVisible(running_);
  // The stage name completes the text key: "listening" gives
  // "settings.voice_guest.enroll.listening". The text is set only during a run, so the stage
  // "failed" is not looked up here; the separate failure label shows that case.
  if (running_) {
    const QString text = core::i18n::tr(this, QStringLiteral("settings.voice_guest.enroll.") + stage_);
    parts_->status->setText(text);
    parts_->status->setAccessibleName(text);
  }
  parts_->failed->setVisible(error_.has_value() && !running_);
  parts_->cancel->setEnabled(!running_);
  parts_->start->setEnabled(consent_ && !running_ && session_ != nullptr);
}

// Runs one enrollment from start to end. It returns without effect when consent, a session or the
// container is missing, or when a run is already going, so a second click cannot start a parallel
// one. Failures from any step end in the single cleanup at the bottom, which leaves the dialog
// open for another try.
QCoro::Task<void> VoiceEnrollmentDialog::startRun() {
  if (!consent_ || running_ || !session_ || container_ == nullptr) {
    co_return;
  }
  // The dialog can be destroyed while any `co_await` below is pending. Members may be used after
  // one only when `self` is still set; the copies made next serve the steps that must work without
  // the dialog.
  QPointer<VoiceEnrollmentDialog> self(this);
  running_ = true;
  error_.reset();
  stage_ = QStringLiteral("connecting");
  refresh();

  const auto session = session_;
  auto* container = container_;
  const auto scope = scope_;
  const auto subject = subject_;
  const QString guestId = guestId_;
  // Shared with the listener, which may be called after the wait has ended.
  auto completion = std::make_shared<core::async::Completer<voice::VoiceFinalTranscript>>();
  core::async::Subscription listener;
  std::exception_ptr failure;
  try {
    co_await session->start();
    const auto identity = session->identity();
    if (!identity) {
      throw core::services::StateError(QStringLiteral("Node 未创建声纹采集会话"));  // visible-text-ok: diagnostic text; the page shows the public message
    }
    auto& controller = container->read(voiceIdentityPageProvider(scope).notifier());
    const auto operation =
        co_await controller.beginEnrollment(guestId, identity->sessionGeneration, identity->sessionId, subject);
    // The dialog went away during the request. Its destructor saw `running_` and has already asked
    // the session to close, so nothing is left to do here.
    if (!self) {
      co_return;
    }
    stage_ = QStringLiteral("listening");
    refresh();
    // Only a transcript added from now on is this run's sample.
    auto seen = std::make_shared<int>(session->finalTranscriptCount());
    // Listening starts before the input does, so a transcript that arrives quickly is not missed.
    listener = session->listen(
        [completion, seen](std::exception_ptr error, const QList<voice::VoiceFinalTranscript>& finals) {
          // Completing resumes the run, which may end the listening and with it this function: its
          // captures are read before and the completion is held on the stack.
          const auto pending = completion;
          const int before = *seen;
          *seen = static_cast<int>(finals.size());
          // With 2 transcripts at the start, a change that leaves 2 does nothing and a third
          // completes the wait with the last entry. The count follows the list down too: if it is
          // emptied, the next single transcript counts as new. An error takes precedence, and a
          // change after completion is ignored.
          if (error && !pending->isCompleted()) {
            pending->completeError(error);
          } else if (finals.size() > before && !pending->isCompleted()) {
            pending->complete(finals.back());
          }
        });
    co_await session->startInput(operation.operationId);
    voice::VoiceFinalTranscript transcript;
    try {
      transcript = co_await core::async::withTimeout(completion->future(), kTranscriptWait);
    } catch (const core::async::TimeoutError&) {
      throw core::services::StateError(QStringLiteral("等待声纹录入超时"));  // visible-text-ok: diagnostic text; the page shows the public message
    }
    // The sample must come from the very session and generation the enrollment was opened for;
    // otherwise speech from another session could be stored under this operation.
    if (transcript.sessionId != operation.mediaSessionId ||
        transcript.sessionGeneration != operation.mediaSessionGeneration) {
      throw core::services::StateError(QStringLiteral("声纹 input turn 与录入 operation 不一致"));  // visible-text-ok: diagnostic text; the page shows the public message
    }
    if (self) {
      stage_ = QStringLiteral("saving");
      refresh();
    }
    co_await container->read(voiceIdentityPageProvider(scope).notifier())
        .commitEnrollment(transcript.inputTurnId, operation);
    co_await session->close(nullptr);
    if (self) {
      // Cleared before the dialog ends, so that the destructor does not close the session a second
      // time.
      running_ = false;
      done(QDialog::Accepted);
    }
    co_return;
  } catch (...) {
    // C++ does not allow `co_await` inside a catch handler, so the error is kept and the session
    // is closed after the block.
    failure = std::current_exception();
  }
  try {
    // An error from this close is dropped so that the one that ended the run is the one shown.
    co_await session->close(failure);
  } catch (...) {
  }
  if (self) {
    // With `running_` cleared and consent still given, `refresh` enables the start button again;
    // the next run clears `error_` first.
    running_ = false;
    error_ = core::services::publicErrorMessage(failure);
    stage_ = QStringLiteral("failed");
    refresh();
  }
}

}  // namespace features::identity

namespace features::identity {

// Holds the factory rather than a session, so each dialog makes its own session object for its own
// container.
const core::state::Provider<VoiceEnrollmentSessionFactory> voiceEnrollmentSessionProvider(
    [](core::state::Ref&) { return appVoiceEnrollmentSession(); }, {.name = "voiceEnrollmentSessionProvider"});

}  // namespace features::identity
