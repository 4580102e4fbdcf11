#pragma once

// A tab whose content reads account data is guarded as the route it stands for: the sign-in
// prompt of that route's requirement while signed out, else its content, made anew for each
// signed-in session.

#include <QString>

#include <functional>

class QWidget;

namespace app {

// path: the route of the tab (it has a requirement in AppRoutePermissionGuard's table).
[[nodiscard]] QWidget* guardedTab(const QString& path, std::function<QWidget*()> makeContent, QWidget* parent = nullptr);

}  // namespace app
