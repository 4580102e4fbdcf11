// The wake listener's port over the app-wide speech input controller.

#include "features/agent/workbench/presentation/voice/global_speech_wake_machine.h"

#include "features/voice/domain/speech_input_controller.h"

namespace features::agent {
namespace {

// Each call is handed straight to the shared controller, so the port holds no speech state of its
// own. Its shared pointer keeps the controller alive for as long as the port exists.
class ControllerWakeSpeechPort final : public WakeSpeechPort {
 public:
  explicit ControllerWakeSpeechPort(std::shared_ptr<voice::SpeechInputController> controller)
      : controller_(std::move(controller)) {}

  QCoro::Task<void> loadSettings() override { co_await controller_->loadSettings(); }
  QCoro::Task<void> initialize() override { co_await controller_->initialize(); }
  QCoro::Task<void> startWakeWordListening(WakeFollow follow, std::function<void()> onWake) override {
    co_await controller_->startWakeWordListening(std::move(follow), std::move(onWake));
  }
  // The controller's first stop argument is fixed to true here; callers choose only whether the
  // transcript is cleared.
  QCoro::Task<void> stop(bool clearTranscript) override { co_await controller_->stop(true, clearTranscript); }
  // Both mode checks are false in any third mode, so "not idle" must not be read as
  // "transcribing".
  [[nodiscard]] bool isIdle() const override { return controller_->mode() == voice::SpeechInputMode::idle; }
  [[nodiscard]] bool isTranscribing() const override {
    return controller_->mode() == voice::SpeechInputMode::transcribing;
  }
  [[nodiscard]] int recognitionActivity() const override { return controller_->recognitionActivity(); }
  QCoro::Task<void> startTranscription(std::function<void(QString)> onFinal, core::services::ProfileIdentityScope profile,
                                       voice::SpeechSessionTarget target) override {
    co_await controller_->startTranscription(std::move(onFinal), profile, target);
  }
  // Without an authority the id is empty. The wake cycle compares it with a non-empty account id,
  // so a missing authority fails that check.
  [[nodiscard]] QString transcriptionUserId() const override {
    const auto& authority = controller_->authority();
    return authority ? authority->userId : QString();
  }
  QCoro::Task<void> deliverWorkbenchCommand(QString text, voice::SpeechSessionTarget target) override {
    co_await controller_->deliverWorkbenchCommand(std::move(text), std::move(target));
  }
  QCoro::Task<void> waitForAssistantOutput() override { co_await controller_->waitForAssistantOutput(); }
  // The connection is tied to context: Qt drops it when that object is destroyed, so a callback
  // that captures the object is not called afterwards.
  void onChanged(QObject* context, std::function<void()> callback) override {
    QObject::connect(controller_.get(), &voice::SpeechInputController::changed, context, std::move(callback));
  }

 private:
  std::shared_ptr<voice::SpeechInputController> controller_;
};

}  // namespace

// Every call builds a new port around the controller read from the container.
std::shared_ptr<WakeSpeechPort> appWakeSpeechPort(core::state::ProviderContainer& container) {
  return std::make_shared<ControllerWakeSpeechPort>(container.read(voice::speechInputControllerProvider));
}

}  // namespace features::agent
