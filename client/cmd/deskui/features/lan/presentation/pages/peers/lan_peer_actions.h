#pragma once

// What the peers page, its directory and the topology page do with one peer: the named actions,
// the remote browser, the access rule, the nickname, the information dialog and the peer menu,
// and the one refresh of everything the page shows.

#include "features/lan/domain/lan_peer_models.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QString>

#include <optional>

class QWidget;

namespace features::lan_sharing {

inline constexpr char kPeerActionNickname[] = "nickname";
inline constexpr char kPeerActionAccessControl[] = "access_control";
inline constexpr char kPeerActionBrowse[] = "browse";
inline constexpr char kPeerActionInfo[] = "info";

[[nodiscard]] QString capabilityLabel(const QWidget* context, LanServiceCapabilityType type);
// The available capabilities' labels, each once, joined by " · "; empty without any.
[[nodiscard]] QString serviceCapabilitiesText(const QWidget* context, const LanPeerInfo& peer);
// The last-seen time as stored (UTC, no zone mark): year, "-", month, "-", day, hour and minute.
[[nodiscard]] QString formatPeerDateTime(const QDateTime& time);
// The id as the nickname dialog shows it (before its "..."): at most its first 8 characters.
[[nodiscard]] QString nicknameDialogShortId(const QString& peerId);

struct PeerMenuItem final {
  QString action;
  QString icon;
  QString label;
};
// The peer menu: nickname, access control, browse (online peers only) and, with info, the
// information item.
[[nodiscard]] QList<PeerMenuItem> peerMenuItems(const QWidget* context, const LanPeerInfo& peer, bool withBrowse,
                                                bool withInfo);

struct LanPeerActions final {
  // Reloads the channel configuration, restarts the peer watch and reads the network status and
  // every watched directory page again; returns at once.
  static void refreshAll(const QWidget* context);
  // "nickname", "access_control", "browse" or "info"; anything else does nothing.
  static void handle(QWidget* context, const LanPeerInfo& peer, const QString& action);
  // Nothing for an offline peer.
  static void openRemoteBrowser(const QWidget* context, const LanPeerInfo& peer);
  // A failed lookup counts as no rule; a saved rule refreshes the page.
  static QCoro::Task<void> showAccessControlDialog(QWidget* context, LanPeerInfo peer);
  // The trimmed nickname, the empty text to clear it, none when cancelled.
  static QCoro::Task<std::optional<QString>> askNickname(QWidget* context, const LanPeerInfo& peer);
  static QCoro::Task<void> showNicknameDialog(QWidget* context, LanPeerInfo peer);
  static void showPeerInfoDialog(QWidget* context, const LanPeerInfo& peer);
  // The menu at a global position; the chosen action is dispatched.
  static void showPeerContextMenu(QWidget* context, const LanPeerInfo& peer, const QPoint& globalPosition);
};

}  // namespace features::lan_sharing
