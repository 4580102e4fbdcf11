#pragma once

// The pieces of other areas that the shell's bars show, wired here so that the shell sees none
// of their pages or widgets.

#include "features/shell/bars/app_top_bar.h"

namespace core::router {
class Router;
}

namespace app {

// Opens the one sign-in dialog (does nothing while it already shows).
[[nodiscard]] features::auth::AuthLoginDialogOpener authLoginDialogOpener();

// The notification bell and the support inbox before the user menu, and the sign-in dialog.
[[nodiscard]] features::shell::AppTopBarParts appTopBarParts(core::router::Router* router);

}  // namespace app
