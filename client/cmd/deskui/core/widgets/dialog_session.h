#pragma once

// A dialog opened in a signed-in session belongs to it: a sign-out or another sign-in ends the
// dialog at once, unanswered (rejected), so that nothing of the last session stays over the window
// or acts. A dialog opened while signed out belongs to no session and stays.

#include <functional>

class QDialog;
class QWidget;

namespace core::widgets {

// Follows the session of context's scope (core/state/session.h) for as long as dialog lives. At the
// session's end the dialog is disabled at once, ending runs, and the dialog is rejected in a later
// turn (done(Rejected), whatever holds it open). Nothing happens without a scope.
void endWithSession(QDialog& dialog, const QWidget* context, std::function<void()> ending = {});

}  // namespace core::widgets
