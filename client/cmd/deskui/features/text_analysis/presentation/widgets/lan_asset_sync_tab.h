#pragma once

// The asset sync tab of the text analysis page: the eligible peers with their search and refresh,
// the LAN set-up guide, and the detail panel of the selected peer (its identity, the scope and
// conflict policy, the pulls, a running sync's progress and the differences per asset).

#include <optional>

#include "core/state/consumer.h"
#include "features/lan/domain/lan_peer_models.h"
#include "features/text_analysis/domain/lan_analysis_asset_sync.h"
#include "features/text_analysis/presentation/text_analysis_parts.h"

class QBoxLayout;
class QLineEdit;

namespace features::text_analysis {

// The detail panel of one peer (none: the hint to pick one).
class LanAssetSyncDetailPanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit LanAssetSyncDetailPanel(QWidget* parent = nullptr);
  void setInputs(std::optional<features::lan_sharing::LanPeerInfo> peer, QString spaceId, QString language);

 protected:
  void updateView() override;

 private:
  QWidget* buildHeader(const features::lan_sharing::LanPeerInfo& peer);
  QWidget* buildDiff(const AnalysisAssetDiffView& diff, const features::lan_sharing::LanPeerInfo& peer);

  std::optional<features::lan_sharing::LanPeerInfo> peer_;
  QString spaceId_;
  QString language_;
  QWidget* body_ = nullptr;
  QString shownKey_;
};

class LanAnalysisAssetSyncTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  // Without a set-up prompt, password dialog or language among the parts: no guide, no password
  // asked, and the "zh" resources.
  explicit LanAnalysisAssetSyncTab(LanAssetSyncParts parts = {}, QWidget* parent = nullptr);
  [[nodiscard]] LanAssetSyncDetailPanel* detailPanel() const { return detail_; }

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildPeerColumn(const QList<features::lan_sharing::LanPeerInfo>& eligible,
                           const QList<features::lan_sharing::LanPeerInfo>& filtered, const QString& search,
                           const QString& selectedId, bool hasPassword, bool lanEnabled, bool capability);
  void runPromptAction(const QString& action, bool hasPassword);

  LanAssetSyncParts parts_;
  QWidget* body_ = nullptr;
  QWidget* peerColumn_ = nullptr;
  LanAssetSyncDetailPanel* detail_ = nullptr;
  QLineEdit* search_ = nullptr;
  QString shownKey_;
  bool sideBySide_ = false;
  bool searchDecorated_ = false;
};

}  // namespace features::text_analysis
