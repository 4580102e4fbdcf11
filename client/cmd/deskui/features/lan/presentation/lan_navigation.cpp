#include "features/lan/presentation/lan_navigation.h"

#include "core/router/location.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"

#include <QWidget>

namespace features::lan_sharing {

QString remoteBrowserLocation(const QString& peerId, const QString& peerName) {
  return core::router::buildLocation(QString::fromLatin1(kLanRemoteBrowserPath),
                                     {{QStringLiteral("peerId"), peerId}, {QStringLiteral("peerName"), peerName}});
}

QString computeAuditDetailLocation(const QString& executionId) {
  return core::router::buildLocation(QString::fromLatin1(kLanComputeAuditDetailPath),
                                     {{QStringLiteral("executionId"), executionId}});
}

core::router::Router* lanRouterOf(const QWidget* context) {
  for (const QWidget* at = context; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) {
      return shell->router();
    }
  }
  return nullptr;
}

void lanPush(const QWidget* context, const QString& location) {
  if (auto* router = lanRouterOf(context)) router->push(location);
}

void lanGo(const QWidget* context, const QString& location) {
  if (auto* router = lanRouterOf(context)) router->go(location);
}

bool lanCanPop(const QWidget* context) {
  const auto* router = lanRouterOf(context);
  return router != nullptr && router->canPop();
}

void lanPop(const QWidget* context) {
  if (auto* router = lanRouterOf(context)) router->pop();
}

}  // namespace features::lan_sharing
