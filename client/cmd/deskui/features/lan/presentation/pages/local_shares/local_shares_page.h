#pragma once

// What this machine shares on the LAN: the list of shared files and folders, adding folders (under
// a name) and files (several at once), and removing a share, which only stops sharing.

#include "core/state/consumer.h"
#include "features/lan/domain/config/local_share_paths.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QStringList>

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace features::lan_sharing {

class LanPageBar;
class LocalShareTile;

// The last path segment, split at "/" and then at "\".
[[nodiscard]] QString lastShareSegment(const QString& path);
// From the name's last dot, dot included; empty without one.
[[nodiscard]] QString shareSuffixOf(const QString& name);

class LocalSharesPage final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit LocalSharesPage(QWidget* parent = nullptr);

  QCoro::Task<void> addDirectory();
  QCoro::Task<void> addFiles();
  QCoro::Task<void> confirmRemove(lan::SharedPathInfo share);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void showAddOptions();
  QCoro::Task<std::optional<QString>> askShareName(QString defaultName);
  void buildBody();
  void showTiles(const QList<lan::SharedPathInfo>& shares, bool wide, int columns, bool compact);
  void placeAddButton();

  LanPageBar* bar_;
  QScrollArea* body_;
  QPushButton* add_;
  QVBoxLayout* column_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* failed_ = nullptr;
  QLabel* failedText_ = nullptr;
  QWidget* loading_ = nullptr;
  // Wide pages lay the tiles out in a grid, narrow ones in a column; a tile is made once per share.
  QGridLayout* grid_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QHash<QString, QPointer<LocalShareTile>> tiles_;
  QStringList placedKeys_;
  bool placedWide_ = false;
  int placedColumns_ = 0;
  int widthClass_ = -1;
};

}  // namespace features::lan_sharing
