#pragma once

// What choosing a user menu entry does.

#include "features/account/auth/domain/auth_login_request.h"
#include "features/shell/domain/user_menu_entries.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace core::state {
class ProviderContainer;
}

namespace features::shell {

using UserMenuNavigate = std::function<void(const QString& location)>;

// Runs the action of value; workspaces is the list the menu was built with. Waits for the
// action where it is awaited (sign-out, certificate refresh, account switch), not for a space
// switch. context is the menu button: a flow stops silently once it is gone. openLogin opens the
// sign-in dialog (none: the sign-in entries open nothing).
QCoro::Task<> onUserMenuSelected(QWidget* context, core::state::ProviderContainer& container, const QString& value,
                                 const QList<UserMenuWorkspace>& workspaces, const UserMenuNavigate& navigate,
                                 auth::AuthLoginDialogOpener openLogin = {});

// Switches the active space when signed in; reports the outcome as a notice.
void switchActiveSpace(QWidget* context, core::state::ProviderContainer& container, const QString& spaceId,
                       const QList<UserMenuWorkspace>& workspaces);

}  // namespace features::shell
