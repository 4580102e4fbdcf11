/*
 * Maps the LAN route names to functions that build their pages; a builder gets the route state and
 * takes from it the query parameters its page needs. Each call makes a new page and passes no
 * parent, so whoever calls a builder has to take the page over.
 */
#include "features/lan/presentation/lan_routes.h"

#include "features/lan/presentation/pages/access_control/peer_access_control_list_page.h"
#include "features/lan/presentation/pages/compute_audit/lan_compute_audit_page.h"
#include "features/lan/presentation/pages/local_shares/local_shares_page.h"
#include "features/lan/presentation/pages/remote_browser/remote_browser_page.h"
#include "features/lan/presentation/pages/topology/lan_topology_page.h"

namespace features::lan_sharing {

std::map<QString, core::router::PageBuilder> lanSharingPageBuilders() {
  using core::router::RouteState;
  return {
      {QStringLiteral("lan-remote-browser"),
       [](const RouteState& s) -> QWidget* {
         // A route without these parameters still opens the page, with empty strings for the id
         // and the name.
         return new RemoteBrowserPage(s.queryParameter(u"peerId").value_or(QString()),
                                      s.queryParameter(u"peerName").value_or(QString()));
       }},
      {QStringLiteral("lan-local-shares"), [](const RouteState&) -> QWidget* { return new LocalSharesPage; }},
      {QStringLiteral("lan-access-control"), [](const RouteState&) -> QWidget* { return new PeerAccessControlListPage; }},
      {QStringLiteral("lan-topology"), [](const RouteState&) -> QWidget* { return LanTopologyPage::withPeerActions(); }},
      {QStringLiteral("lan-compute-audit"), [](const RouteState&) -> QWidget* { return new LanComputeAuditPage; }},
      {QStringLiteral("lan-compute-audit-detail"),
       [](const RouteState& s) -> QWidget* {
         // Likewise an absent executionId reaches the detail page as an empty string.
         return new LanComputeAuditDetailPage(s.queryParameter(u"executionId").value_or(QString()));
       }},
  };
}

}  // namespace features::lan_sharing
