#pragma once

// One peer's shares, a directory at a time, with single and multiple downloads into a folder the
// user picks. The node agent does the browsing and the copying; the page names peer, share and path.

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/lan/domain/remote_browser_models.h"

#include <QCoro/QCoroTask>

#include <optional>

class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace core::widgets {
class ThemedIcon;
}

namespace features::lan_sharing {

class LanPageBar;
class RemoteEntryList;

// A row of the listing as shown: the entry and whether it shows a check box, checked, narrow.
struct RemoteEntryItem final {
  RemoteEntry entry;
  bool multi = false;
  bool selected = false;
  bool compact = false;
  bool operator==(const RemoteEntryItem&) const = default;
};

class RemoteBrowserPage final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  RemoteBrowserPage(QString peerId, QString peerName, QWidget* parent = nullptr);

  [[nodiscard]] const RemoteBrowserState& browserState() const { return state_; }
  [[nodiscard]] BrowseParams currentKey() const;

  // The two download flows (public for the page's rows and tests).
  QCoro::Task<void> downloadEntry(RemoteEntry entry);
  QCoro::Task<void> downloadSelected(QList<RemoteEntry> listing);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void change(const std::function<void(RemoteBrowserState&)>& step);
  void reload();
  void updateBar(const core::state::AsyncValue<RemoteDirectoryResult>& listing);
  void buildCrumbs();
  void updateBreadcrumbs();
  void buildBody();

  QString peerId_;
  QString peerName_;
  RemoteBrowserState state_;
  LanPageBar* bar_;
  QToolButton* selectAll_;
  QToolButton* downloadSelected_;
  QToolButton* multiSelect_;
  QToolButton* refresh_;
  QScrollArea* crumbs_;
  QHBoxLayout* crumbRow_ = nullptr;
  std::optional<core::widgets::KeyedRows> crumbUnits_;
  // The listing, its loading skeleton, and the page of the empty or failed listing.
  QStackedWidget* body_;
  RemoteEntryList* list_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* message_ = nullptr;
  core::widgets::ThemedIcon* emptyIcon_ = nullptr;
  core::widgets::ThemedIcon* errorIcon_ = nullptr;
  QLabel* messageText_ = nullptr;
  QPushButton* retry_ = nullptr;
  bool compact_ = false;
  std::optional<BrowseParams> shownKey_;
  int shownKind_ = -1;
};

}  // namespace features::lan_sharing
