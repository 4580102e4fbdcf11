#pragma once

// The asset sync tab of the text analysis page: the eligible peers with their search and refresh,
// the LAN set-up guide, and the detail panel of the selected peer (its identity, the scope and
// conflict policy, the pulls, a running sync's progress and the differences per asset).

#include <memory>
#include <optional>

#include "core/state/consumer.h"
#include "features/lan/domain/lan_peer_models.h"
#include "features/text_analysis/domain/lan_analysis_asset_sync.h"
#include "features/text_analysis/presentation/providers/lan_asset_sync_providers.h"
#include "features/text_analysis/presentation/text_analysis_parts.h"

class QBoxLayout;
class QLineEdit;

namespace features::text_analysis {

// The detail panel of one peer (none: the hint to pick one).
class LanAssetSyncDetailPanel final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit LanAssetSyncDetailPanel(QWidget* parent = nullptr);
  ~LanAssetSyncDetailPanel() override;
  void setInputs(std::optional<features::lan_sharing::LanPeerInfo> peer, QString spaceId, QString language);

 protected:
  void updateView() override;

 private:
  // What the differences' rows are made from: a change of any of them makes them again.
  struct DiffKey {
    AnalysisAssetDiffView diff;
    QString peerId;
    AnalysisSyncPolicy policy;
    AnalysisAssetSyncScope scope;
    int language;
    bool operator==(const DiffKey&) const = default;
  };
  struct Parts;
  QWidget* buildHeader();
  void showHeader(const features::lan_sharing::LanPeerInfo& peer, const LanAnalysisAssetSyncOperationState& operation,
                  AnalysisAssetSyncScope scope, int eligible);
  QWidget* buildDiff(const AnalysisAssetDiffView& diff, const QString& peerId, AnalysisSyncPolicy policy);

  std::optional<features::lan_sharing::LanPeerInfo> peer_;
  QString spaceId_;
  QString language_;
  std::unique_ptr<Parts> parts_;
};

class LanAnalysisAssetSyncTab final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  // Without a set-up prompt, password dialog or language among the parts: no guide, no password
  // asked, and the "zh" resources.
  explicit LanAnalysisAssetSyncTab(LanAssetSyncParts parts = {}, QWidget* parent = nullptr);
  ~LanAnalysisAssetSyncTab() override;
  [[nodiscard]] LanAssetSyncDetailPanel* detailPanel() const { return detail_; }

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Parts;
  void buildPeerColumn();
  // Places the peer column and the detail side by side or one above the other, and the search in
  // the column's header or under it.
  void arrange(bool side, bool searchInHeader, bool withSearch);
  void runPromptAction(const QString& action, bool hasPassword);

  LanAssetSyncParts parts_;
  std::unique_ptr<Parts> view_;
  LanAssetSyncDetailPanel* detail_ = nullptr;
  QLineEdit* search_ = nullptr;
  bool sideBySide_ = false;
  bool searchDecorated_ = false;
};

}  // namespace features::text_analysis
