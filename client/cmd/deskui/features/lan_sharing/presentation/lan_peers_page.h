#pragma once

#include <QWidget>

namespace features::lan_sharing {

// The LAN peers page; until the area is built it shows what the area will do.
class LanPeersPage final : public QWidget {
  Q_OBJECT

 public:
  explicit LanPeersPage(QWidget* parent = nullptr);
};

}  // namespace features::lan_sharing
