/*
 * Catches the window manager's close request for a window that a modal one blocks and runs
 * onClose_ in place of Qt's handling. The constructor looks up two atoms and installs the filter;
 * each native event then passes the cheap checks first and the walk over the top-level windows
 * last. Without an X11 connection at construction deleteWindow_ stays XCB_ATOM_NONE, and the
 * filter lets every event through for the watch's whole life.
 */
#include "core/startup/blocked_close.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace core::startup {

namespace {

// xcb hands out replies allocated with malloc, so they must be released with free and not delete.
struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};

xcb_connection_t* x11Connection() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 != nullptr ? x11->connection() : nullptr;
}

// Waits for the server's answer, which is why the atoms are looked up once and kept. The 0 makes
// the server create a missing atom, so XCB_ATOM_NONE means that the request failed.
std::uint32_t atomNamed(xcb_connection_t* connection, const char* name) {
  const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(qstrlen(name)), name), nullptr));
  return reply ? reply->atom : XCB_ATOM_NONE;
}

bool leadsTo(const QWindow* from, const QWindow* target) {
  for (const QWindow* at = from; at != nullptr; at = at->transientParent()) {
    if (at == target) return true;
  }
  return false;
}

}  // namespace

bool blockedByModalWindow(const QWidget* window) {
  const QWindow* handle = window != nullptr ? window->windowHandle() : nullptr;
  // A widget has no window handle until its native window is created, and until then it counts as
  // not blocked.
  if (handle == nullptr) return false;
  for (const QWindow* other : QGuiApplication::topLevelWindows()) {
    if (other == handle || !other->isVisible()) continue;
    if (other->modality() == Qt::ApplicationModal) return true;
    // Follows the whole chain: a window-modal dialog opened over another dialog of the main window
    // blocks the main window too.
    if (other->modality() == Qt::WindowModal && leadsTo(other->transientParent(), handle)) return true;
  }
  return false;
}

BlockedCloseWatch::BlockedCloseWatch(QWidget* window, std::function<void()> onClose)
    : window_(window), onClose_(std::move(onClose)) {
  if (auto* connection = x11Connection(); connection != nullptr) {
    protocols_ = atomNamed(connection, "WM_PROTOCOLS");
    deleteWindow_ = atomNamed(connection, "WM_DELETE_WINDOW");
  }
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installNativeEventFilter(this);
}

BlockedCloseWatch::~BlockedCloseWatch() {
  // The application keeps a plain pointer to the filter, so it must be taken out before this
  // object goes.
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool BlockedCloseWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || deleteWindow_ == XCB_ATOM_NONE || !window_ || !onClose_) return false;
  // The cast relies on the eventType comparison above, since message points to other types on
  // other platforms.
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The window manager's message comes as a sent event: its high bit set.
  if ((event->response_type & ~0x80) != XCB_CLIENT_MESSAGE) return false;
  const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
  // The format is tested first because data32 is only meaningful in a message of 32-bit items.
  if (client->format != 32 || client->type != protocols_ || client->data.data32[0] != deleteWindow_) return false;
  if (client->window != static_cast<xcb_window_t>(window_->effectiveWinId()) || !blockedByModalWindow(window_)) return false;
  onClose_();
  return true;
}

}  // namespace core::startup
