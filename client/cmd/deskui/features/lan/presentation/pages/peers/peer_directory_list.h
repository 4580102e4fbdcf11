#pragma once

// The lower part of the LAN peers page: the peers of the selected view, paged 50 at a time from
// the node agent and merged by peer id, with the local filter and the summary of what shows.

#include "core/access/access_block.h"
#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/lan/domain/lan_peer_models.h"
#include "features/lan/domain/peer_directory_paging.h"

#include <QPointer>

#include <array>
#include <memory>
#include <utility>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QBoxLayout;

namespace core::widgets {
class EmptyState;
class ShimmerBox;
class WrapLayout;
}

namespace features::lan_sharing {

class SummaryChip;
class DirectoryMessage;
class PeerDirectoryRow;

class PeerDirectoryList final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit PeerDirectoryList(QWidget* parent = nullptr);
  ~PeerDirectoryList() override;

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
  enum class MessageKind { channelOff, loadError, empty, queryError };
  // The states in place of the list are made once when first needed and then shown or hidden.
  DirectoryMessage* message(MessageKind kind);
  QWidget* loadingSkeleton(bool pages);
  QWidget* blockedView(const core::access::AccessBlock& block, bool pages);
  QWidget* notFound();
  // Null shows the list.
  void showState(QWidget* state);
  void buildList();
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
  QScrollArea* states_;
  QVBoxLayout* stateColumn_ = nullptr;
  QFrame* panel_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<PeerDirectoryRow>> rows_;
  QPushButton* loadMore_ = nullptr;
  QString nextPageToken_;
  QFrame* loadMoreError_ = nullptr;
  QLabel* loadMoreErrorText_ = nullptr;
  QPushButton* loadMoreRetry_ = nullptr;
  std::array<QPointer<DirectoryMessage>, 4> messages_;
  QPointer<QWidget> channelSkeleton_;
  QPointer<QWidget> pageSkeleton_;
  core::widgets::ShimmerBox* skeletonBox_ = nullptr;
  QWidget* skeletonRow_ = nullptr;
  QPointer<QWidget> blocked_;
  std::optional<std::pair<core::access::AccessBlock, bool>> blockedFor_;
  QPointer<core::widgets::EmptyState> notFound_;
  QWidget* summary_;
  core::widgets::WrapLayout* summaryFlow_;
  SummaryChip* summaryTotal_;
  SummaryChip* summaryOnline_;
  SummaryChip* summaryOffline_;
  SummaryChip* summaryKnowledge_;
};

}  // namespace features::lan_sharing
