#pragma once

// The app-wide voice assistant around all routed content: it listens for the wake word while it
// may, runs one voice command per wake phrase (GlobalSpeechWakeMachine) and shows its phase on
// a small status card over the top end corner with the actions that fit the phase.

#include "core/async/clock.h"
#include "core/state/consumer.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>

class QFrame;
class QLabel;
class QPushButton;

namespace core::router {
class Router;
}

namespace features::agent {

class GlobalSpeechWakeMachine;

inline constexpr char kGlobalSpeechWakeListenerKey[] = "global_speech_wake_listener";

// Bounds of one voice command cycle, in this order.
struct SpeechWakeTimeouts final {
  core::async::Duration commandTimeout{std::chrono::seconds(5)};
  core::async::Duration speechStartTimeout{std::chrono::seconds(5)};  // the spoken answer begins
  core::async::Duration speechEndTimeout{std::chrono::seconds(300)};  // the spoken answer ends
  bool operator==(const SpeechWakeTimeouts&) const = default;
};

// Shows its child filling itself, the status card above it.
class GlobalSpeechWakeListener final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  GlobalSpeechWakeListener(bool enabled, core::router::Router* router, QWidget* child,
                           SpeechWakeTimeouts timeouts = {}, QWidget* parent = nullptr);
  ~GlobalSpeechWakeListener() override;

  // Enabled once storage set-up is complete and an account is signed in.
  void setListening(bool enabled);
  [[nodiscard]] bool isListening() const { return listening_; }
  [[nodiscard]] core::router::Router* router() const;
  [[nodiscard]] QWidget* child() const { return child_; }
  [[nodiscard]] const SpeechWakeTimeouts& timeouts() const { return timeouts_; }
  // Null until the widget is inside a provider scope.
  [[nodiscard]] GlobalSpeechWakeMachine* machine() const { return machine_.get(); }
  [[nodiscard]] QFrame* statusCard() const { return card_; }

 protected:
  void attachedToScope() override;
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeCard();
  void runControl(bool stopPlayback);

  bool listening_;
  QPointer<QObject> router_;
  QPointer<QWidget> child_;
  SpeechWakeTimeouts timeouts_;
  std::unique_ptr<GlobalSpeechWakeMachine> machine_;
  QFrame* card_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* action_ = nullptr;
  QPushButton* secondary_ = nullptr;
  bool controlPending_ = false;
  QPointer<QWidget> focusBeforeWake_;
};

}  // namespace features::agent
