#pragma once

#include "core/async/clock.h"
#include "core/async/stream.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace core::persistence {
class PreferencesStore;
}

namespace core::startup {

class BlockedCloseWatch;

// Keeps the main window's position and size in the preferences store while the program runs,
// restores the position at start, and turns the close button into hiding the window (the
// process runs on until Quit). Where the desktop offers no way back to a hidden window
// (no tray), closing quits instead.
//
// A close while saves are on their way (a dialog's save, a record's write: held_saves.h) is kept,
// not dropped: the saving dialogs say "正在保存，保存结束后关闭" (else the teller does) and the
// window closes once they ended; a save that was not kept leaves the window open and says so.
// Before the program quits, its widgets hand over what they still hold (leaving.h), and the
// close waits for those writes too. The close button of a window that a modal dialog blocks,
// which Qt would drop, is taken the same way.
class WindowStateService final : public QObject {
  Q_OBJECT

 public:
  enum class CloseBehaviour { hide, quit };
  static constexpr async::Duration kPersistDelay{500};

  // The process-wide instance, created on first use.
  [[nodiscard]] static WindowStateService& instance();

  WindowStateService();
  ~WindowStateService() override;

  // Starts following window: listens to its events, moves it to the saved position (kept
  // reachable on the screens there are) and intercepts its close button. quit is called
  // when closing quits.
  void init(QWidget* window, persistence::PreferencesStore& store, CloseBehaviour close = CloseBehaviour::hide,
            std::function<void()> quit = {});

  [[nodiscard]] bool isPersistPending() const { return timer_.isActive(); }

  // The tray's and the menu's Quit: a close that quits, kept while saves are on their way.
  void quit();
  // Says what a kept close waits for when no saving dialog is there to say it (the app's feedback).
  void setTeller(std::function<void(const QString&)> tell) { tell_ = std::move(tell); }
  [[nodiscard]] bool closeKept() const { return kept_.has_value(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class Ending { hide, quit };

  void restorePosition();
  void schedulePersist();
  void persist();
  // The close button, whether or not a modal dialog blocks the window. Answers whether the window
  // may close at once (a close that quits, with nothing on its way).
  bool closeRequested();
  // Ends now when no save is held (answers true), else keeps the close until they ended.
  bool endWhenSaved(Ending ending);
  void savesEnded(bool anyFailed);
  void finish(Ending ending);
  void say(const char* key, const char* fallback);

  QPointer<QWidget> window_;
  persistence::PreferencesStore* store_ = nullptr;
  CloseBehaviour close_ = CloseBehaviour::hide;
  std::function<void()> quit_;
  async::Timer timer_;
  std::function<void(const QString&)> tell_;
  std::optional<Ending> kept_;
  async::Subscription keptWait_;
  std::unique_ptr<BlockedCloseWatch> blockedClose_;
};

}  // namespace core::startup
