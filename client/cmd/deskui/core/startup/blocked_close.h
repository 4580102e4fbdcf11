#pragma once

// The close button of a window that a modal dialog blocks. Qt drops the window system's close of a
// blocked window without a word (the window gets no close event), so with any dialog open the main
// window's close button would do nothing. This watch sees the close before Qt drops it (on X11, the
// window manager's WM_DELETE_WINDOW) and hands it to onClose; an unblocked window's close goes on
// to Qt as before.

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace core::startup {

// Whether a visible modal window blocks window's input, as Qt decides it: an application-modal one,
// or a window-modal one whose transient parents lead to window.
[[nodiscard]] bool blockedByModalWindow(const QWidget* window);

class BlockedCloseWatch final : public QAbstractNativeEventFilter {
 public:
  BlockedCloseWatch(QWidget* window, std::function<void()> onClose);
  ~BlockedCloseWatch() override;
  BlockedCloseWatch(const BlockedCloseWatch&) = delete;
  BlockedCloseWatch& operator=(const BlockedCloseWatch&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  QPointer<QWidget> window_;
  std::function<void()> onClose_;
  std::uint32_t protocols_ = 0;
  std::uint32_t deleteWindow_ = 0;
};

}  // namespace core::startup
