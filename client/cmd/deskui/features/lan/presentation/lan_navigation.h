#pragma once

// The locations of the LAN pages and how they open each other: by router location only. Without
// a router above the widget (a test, a preview) nothing happens.

#include <QString>

class QWidget;

namespace core::router {
class Router;
}

namespace features::lan_sharing {

inline constexpr char kLanSharingPath[] = "/lan-sharing";
inline constexpr char kLanRemoteBrowserPath[] = "/lan-sharing/browse";
inline constexpr char kLanLocalSharesPath[] = "/lan-sharing/shares";
inline constexpr char kLanAccessControlPath[] = "/lan-sharing/access-control";
inline constexpr char kLanTopologyPath[] = "/lan-sharing/topology";
inline constexpr char kLanComputeAuditPath[] = "/lan-sharing/compute-audit";
inline constexpr char kLanComputeAuditDetailPath[] = "/lan-sharing/compute-audit/detail";
inline constexpr char kTaskMonitorPath[] = "/task-monitor";

[[nodiscard]] QString remoteBrowserLocation(const QString& peerId, const QString& peerName);
[[nodiscard]] QString computeAuditDetailLocation(const QString& executionId);

[[nodiscard]] core::router::Router* lanRouterOf(const QWidget* context);
// A new page above the current one.
void lanPush(const QWidget* context, const QString& location);
// In place of the current location.
void lanGo(const QWidget* context, const QString& location);
[[nodiscard]] bool lanCanPop(const QWidget* context);
void lanPop(const QWidget* context);

}  // namespace features::lan_sharing
