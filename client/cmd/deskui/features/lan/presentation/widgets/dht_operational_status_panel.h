#pragma once

// One expandable tile per space of the peer-to-peer node's DHT: a summary sentence for the user and
// labelled lines for troubleshooting. Tiles keep their open state across new snapshots.

#include "features/lan/domain/network_models.h"

#include "core/widgets/keyed_rows.h"

#include <QHash>
#include <QWidget>

class QVBoxLayout;

namespace features::lan_sharing {

class DhtSpaceTile;

// The first rule that holds of the report's sentence.
[[nodiscard]] QString dhtSpaceSummary(const QWidget* context, const DHTSpaceOperationalStatus& status);
[[nodiscard]] QString dhtRefreshDescription(const QWidget* context, const DHTSpaceOperationalStatus& status);
// Local time "yyyy-MM-dd HH:mm" of Unix seconds; below 1 the "unknown" text.
[[nodiscard]] QString dhtTimeText(const QWidget* context, std::int64_t unixSeconds);
// "缓存命中 37.5% · P95 …", or the no-sample text.
[[nodiscard]] QString dhtQueryQuality(const QWidget* context, const DHTSpaceOperationalStatus& status);

class DHTOperationalStatusPanel final : public QWidget {
  Q_OBJECT
 public:
  explicit DHTOperationalStatusPanel(QWidget* parent = nullptr);
  // An empty list takes no space.
  void setReports(const QList<DHTSpaceOperationalStatus>& reports);
  [[nodiscard]] bool isExpanded(const QString& spaceId) const { return expanded_.value(spaceId, false); }
  void setExpanded(const QString& spaceId, bool expanded);

 private:
  void showTiles();

  QVBoxLayout* column_;
  core::widgets::KeyedRowList<DhtSpaceTile> tiles_{column_};
  QList<DHTSpaceOperationalStatus> reports_;
  QHash<QString, bool> expanded_;
};

}  // namespace features::lan_sharing
