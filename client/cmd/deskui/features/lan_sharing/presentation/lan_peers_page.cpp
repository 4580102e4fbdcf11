/*
 * Fills an otherwise empty page with the shared feature placeholder, passing each text as a
 * translation key with a Chinese fallback; the page itself holds no state and reads no LAN data.
 */
#include "features/lan_sharing/presentation/lan_peers_page.h"

#include "core/widgets/feature_placeholder.h"

namespace features::lan_sharing {

LanPeersPage::LanPeersPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("lan_peers_page"));
  core::widgets::setUpFeaturePlaceholder(
      this, {.icon = QStringLiteral("lan"),
             .titleKey = QStringLiteral("nav.lan"),
             .titleFallback = QStringLiteral("LAN 通道"),
             .descriptionKey = QStringLiteral("lan_sharing.placeholder.description"),
             .descriptionFallback = QStringLiteral("发现局域网中的设备，互传文件并共享算力。")});
}

}  // namespace features::lan_sharing
