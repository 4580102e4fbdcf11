#pragma once

// One peer's shares, a directory at a time, with single and multiple downloads into a folder the
// user picks. The node agent does the browsing and the copying; the page names peer, share and path.

#include "core/state/consumer.h"
#include "features/lan_sharing/domain/remote_browser_models.h"

#include <QCoro/QCoroTask>

class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace features::lan_sharing {

class LanPageBar;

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
  void updateBreadcrumbs();
  QWidget* buildEntries(const QList<RemoteEntry>& entries);
  QWidget* buildMessage(const QString& icon, bool error, const QString& text, bool retry);

  QString peerId_;
  QString peerName_;
  RemoteBrowserState state_;
  LanPageBar* bar_;
  QToolButton* selectAll_;
  QToolButton* downloadSelected_;
  QToolButton* multiSelect_;
  QToolButton* refresh_;
  QScrollArea* crumbs_;
  QScrollArea* body_;
  bool compact_ = false;
  std::optional<BrowseParams> shownKey_;
  int shownKind_ = -1;
};

}  // namespace features::lan_sharing
