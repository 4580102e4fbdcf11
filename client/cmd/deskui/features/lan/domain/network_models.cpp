/*
 * Turns wire integers into the domain enums and derives from the models what the pages show or
 * check: tones, labels, address validity, health and byte counts. The functions share no state and
 * depend only on their arguments or their own record. The range-checked conversions give the
 * enum's zero value for a number they do not know, so no cast yields an undeclared enumerator.
 */
#include "features/lan/domain/network_models.h"

#include "core/utils/text_rules.h"

#include <QHostAddress>

namespace features::lan_sharing {

NATTypeInfo natTypeFromWire(int value) {
  // The cast relies on the enumerators standing in wire order: 1 is none, 5 is symmetric, 6
  // becomes unknown. A new enumerator needs the upper bound raised too.
  return value >= 1 && value <= 5 ? static_cast<NATTypeInfo>(value) : NATTypeInfo::unknown;
}

RelayStatusInfo relayStatusFromWire(int value) {
  return value >= 1 && value <= 4 ? static_cast<RelayStatusInfo>(value) : RelayStatusInfo::unknown;
}

ReachabilityInfo reachabilityFromWire(int value) {
  return value >= 1 && value <= 2 ? static_cast<ReachabilityInfo>(value) : ReachabilityInfo::unknown;
}

LanSecurityTone lanSecurityTone(const QString& notice, bool hasPassword) {
  // Tested before the lock sign, so a notice with both signs, or a lock without a password, is a
  // warning.
  if (notice.contains(QStringLiteral("\u26A0\uFE0F")) || !hasPassword) {
    return LanSecurityTone::warning;
  }
  if (notice.contains(QString::fromUtf8("\xF0\x9F\x94\x92"))) {
    return LanSecurityTone::secure;
  }
  return LanSecurityTone::informational;
}

PeerAccessMode peerAccessModeFromWire(int value) { return value == 2 ? PeerAccessMode::deny : PeerAccessMode::allow; }

int peerAccessModeToWire(PeerAccessMode mode) { return mode == PeerAccessMode::deny ? 2 : 1; }

QString PeerAccessControlRecord::primaryLabel() const {
  if (!displayName.isEmpty()) {
    return displayName;
  }
  return nodeId.isEmpty() ? ipAddress : nodeId;
}

bool isValidAccessIpAddress(const QString& text) {
  const QString value = core::utils::trimmed(text);
  if (value.isEmpty()) {
    return true;
  }
  // Address literals only: QHostAddress would also take a scope ("%eth0") or a bare number.
  QHostAddress address;
  if (!address.setAddress(value) || value.contains(u'%')) {
    return false;
  }
  if (address.protocol() == QAbstractSocket::IPv4Protocol) {
    const auto parts = value.split(u'.');
    // A shortened form such as "10.1" splits into two parts and is refused here.
    if (parts.size() != 4) {
      return false;
    }
    for (const auto& p : parts) {
      if (p.isEmpty() || p.size() > 3) {
        return false;
      }
      for (const QChar c : p) {
        // isDigit() also accepts the digits of other scripts, hence the ASCII bound.
        if (!c.isDigit() || c.unicode() > 127) {
          return false;
        }
      }
    }
  }
  return true;
}

DHTPolicyRefreshState dhtPolicyRefreshStateFromWire(int value) {
  return value >= 1 && value <= 4 ? static_cast<DHTPolicyRefreshState>(value) : DHTPolicyRefreshState::unspecified;
}

bool DHTSpaceOperationalStatus::hasFailure() const {
  // Retrying and grace are not failures by themselves; they count only once an error text or a
  // quarantined provider comes with them.
  return !policyError.isEmpty() || !refreshLastError.isEmpty() || !providerBacklogQueryError.isEmpty() ||
         providerQuarantined > 0 || refreshState == DHTPolicyRefreshState::expired;
}

bool DHTSpaceOperationalStatus::healthy() const { return !hasFailure() && (networkEffective || !policyNetworkEnabled); }

QString formatP2PBytes(std::int64_t bytes) {
  if (bytes < 1) {
    return QStringLiteral("0 B");
  }
  if (bytes < 1024) {
    return QString::number(bytes) + QStringLiteral(" B");
  }
  if (bytes < 1048576) {
    return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
  }
  // GB is tested before the MB fallthrough. Rounding comes after the unit is chosen, so 1048575
  // bytes reads "1024.0 KB", while 1536 reads "1.5 KB".
  if (bytes >= 1073741824) {
    return QString::number(static_cast<double>(bytes) / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
  }
  return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

P2PEndpoint P2PEndpoint::newLocalRelay(const QString& typedAddress) {
  P2PEndpoint e;
  e.type = P2PEndpointType::relay;
  e.source = P2PEndpointSource::local;
  e.multiaddr = core::utils::trimmed(typedAddress);
  e.enabled = true;
  e.priority = 100;
  e.weight = 100;
  return e;
}

}  // namespace features::lan_sharing
