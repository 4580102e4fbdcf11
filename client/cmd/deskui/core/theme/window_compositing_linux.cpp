#include "core/theme/window_compositing.h"

#include <QByteArray>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace core::theme {

namespace {

struct FreeReply {
  void operator()(void* reply) const { std::free(reply); }
};

// The X screen App's display connection uses: DISPLAY's ".N" part, 0 when it has none.
int displayScreen() {
  const QByteArray display = qgetenv("DISPLAY");
  const int colon = display.lastIndexOf(':');
  const int dot = display.indexOf('.', colon < 0 ? 0 : colon);
  bool ok = false;
  const int screen = dot < 0 ? 0 : display.mid(dot + 1).toInt(&ok);
  return dot < 0 || !ok ? 0 : screen;
}

}  // namespace

bool x11CompositingManagerRuns() {
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
  if (connection == nullptr) {
    return false;
  }
  // A compositing manager owns this selection for as long as it runs (EWMH).
  const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(displayScreen());
  const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> atom(xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr));
  if (!atom) {
    return false;
  }
  const std::unique_ptr<xcb_get_selection_owner_reply_t, FreeReply> owner(
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
  return owner && owner->owner != XCB_NONE;
}

}  // namespace core::theme
