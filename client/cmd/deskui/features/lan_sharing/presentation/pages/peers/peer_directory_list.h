#pragma once

// The lower part of the LAN peers page: the peers of the selected view, paged 50 at a time from
// the node agent and merged by peer id, with the local filter and the summary of what shows.

#include "core/state/consumer.h"
#include "features/lan_sharing/domain/lan_peer_models.h"
#include "features/lan_sharing/domain/peer_directory_paging.h"

class QLineEdit;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QBoxLayout;

namespace core::widgets {
class WrapLayout;
}

namespace features::lan_sharing {

class SummaryChip;

class PeerDirectoryList final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit PeerDirectoryList(QWidget* parent = nullptr);

  [[nodiscard]] LanPeerView view() const { return view_; }
  // Also when already selected: back to the first page, filter cleared.
  void selectView(LanPeerView view);
  [[nodiscard]] const PeerPagination& pagination() const { return pagination_; }
  // The next page, once; nothing for an empty token or one already loaded.
  void loadMore(const QString& token);
  // Every loaded page query again.
  void retryPages();

 signals:
  void viewChanged(LanPeerView view);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildRow(const LanPeerListItem& item, bool browsePrimary, int rowWidth);
  QWidget* buildMessage(const QString& icon, const QString& title, const QString& subtitle, QWidget* action, bool error);
  void buildFilterBar();
  void layoutFilterBar();

  LanPeerView view_ = LanPeerView::all;
  QString filter_;
  PeerPagination pagination_;
  std::optional<LanPeerQuery> lastQuery_;
  QWidget* filterBar_;
  QBoxLayout* filterLayout_;
  QWidget* filterTitle_;
  QLineEdit* filterField_;
  QScrollArea* body_;
  QWidget* summary_;
  core::widgets::WrapLayout* summaryFlow_;
  SummaryChip* summaryTotal_;
  SummaryChip* summaryOnline_;
  SummaryChip* summaryOffline_;
  SummaryChip* summaryKnowledge_;
};

}  // namespace features::lan_sharing
