#pragma once

// The six sharing switches of the active space (LAN channel, peer-to-peer network, file sharing,
// compute, knowledge search, analysis asset sync).

#include "core/state/consumer.h"
#include "features/lan/domain/network_models.h"

#include <QCoro/QCoroTask>

#include <functional>

class QGridLayout;
class QVBoxLayout;

namespace core::widgets {
class ElidedText;
class ThemedIcon;
}

namespace features::lan_sharing {

class LanSwitch;

// Columns: 6 from 960, 2 from 560, else 1; unbounded widths count as 640.
[[nodiscard]] double capabilitySwitchWidth(double available);

class SpaceCapabilityPolicyPanel final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit SpaceCapabilityPolicyPanel(QWidget* parent = nullptr);
  // Sets the whole policy of the space through its store, which reads it again afterwards.
  QCoro::Task<void> savePolicy(QString spaceId, SpaceCapabilityPolicy policy);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Item {
    QWidget* box;
    core::widgets::ThemedIcon* icon;
    core::widgets::ElidedText* text;
    LanSwitch* toggle;
    bool on = false;
  };
  void placeItems(int columns, int itemWidth);
  // One switch's change, built on what the user set before (a set still being written included);
  // the newest change of a run says how it ended.
  QCoro::Task<void> write(QString spaceId, std::function<void(SpaceCapabilityPolicy&)> edit);

  QWidget* content_;
  core::widgets::ElidedText* spaceName_;
  core::widgets::ElidedText* description_;
  QGridLayout* grid_;
  QList<Item> items_;
  QWidget* error_;
  core::widgets::ElidedText* errorText_;
  QWidget* busy_;
  QString spaceId_;
  int columns_ = 0;
  int lastWidth_ = -1;
};

}  // namespace features::lan_sharing
