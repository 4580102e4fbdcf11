#pragma once

// Listens for the voice wake word while enabled and opens the AI workbench with the spoken
// command. Until voice commands are built it only carries its child and its settings.

#include "core/async/clock.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

namespace core::router {
class Router;
}

namespace features::llm {

inline constexpr char kGlobalSpeechWakeListenerKey[] = "global_speech_wake_listener";

// Bounds of one voice command cycle, in this order.
struct SpeechWakeTimeouts final {
  core::async::Duration commandTimeout{std::chrono::seconds(5)};
  core::async::Duration speechStartTimeout{std::chrono::seconds(5)};  // the spoken answer begins
  core::async::Duration speechEndTimeout{std::chrono::seconds(300)};  // the spoken answer ends
  bool operator==(const SpeechWakeTimeouts&) const = default;
};

// Shows its child unchanged, filling itself; the child becomes its child widget.
class GlobalSpeechWakeListener final : public QWidget {
  Q_OBJECT

 public:
  GlobalSpeechWakeListener(bool enabled, core::router::Router* router, QWidget* child,
                           SpeechWakeTimeouts timeouts = {}, QWidget* parent = nullptr);

  // Enabled once storage set-up is complete and an account is signed in.
  void setListening(bool enabled) { listening_ = enabled; }
  [[nodiscard]] bool isListening() const { return listening_; }
  [[nodiscard]] core::router::Router* router() const;
  [[nodiscard]] QWidget* child() const { return child_; }
  [[nodiscard]] const SpeechWakeTimeouts& timeouts() const { return timeouts_; }

 private:
  bool listening_;
  QPointer<QObject> router_;
  QPointer<QWidget> child_;
  SpeechWakeTimeouts timeouts_;
};

}  // namespace features::llm
