#pragma once

#include "core/async/clock.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace core::persistence {
class PreferencesStore;
}

namespace core::startup {

// Keeps the main window's position and size in the preferences store while the program runs,
// restores the position at start, and turns the close button into hiding the window (the
// process runs on until Quit). Where the desktop offers no way back to a hidden window
// (no tray), closing quits instead.
class WindowStateService final : public QObject {
  Q_OBJECT

 public:
  enum class CloseBehaviour { hide, quit };
  static constexpr async::Duration kPersistDelay{500};

  // The process-wide instance, created on first use.
  [[nodiscard]] static WindowStateService& instance();

  WindowStateService() = default;
  ~WindowStateService() override;

  // Starts following window: listens to its events, moves it to the saved position (kept
  // reachable on the screens there are) and intercepts its close button. quit is called
  // when closing quits.
  void init(QWidget* window, persistence::PreferencesStore& store, CloseBehaviour close = CloseBehaviour::hide,
            std::function<void()> quit = {});

  [[nodiscard]] bool isPersistPending() const { return timer_.isActive(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void restorePosition();
  void schedulePersist();
  void persist();

  QPointer<QWidget> window_;
  persistence::PreferencesStore* store_ = nullptr;
  CloseBehaviour close_ = CloseBehaviour::hide;
  std::function<void()> quit_;
  async::Timer timer_;
};

}  // namespace core::startup
