#pragma once

// The files of one knowledge base in the detail view: one row per file with its type, size,
// labels, quality findings and processing state (the running batch's live state wins), read
// further as the list is scrolled, with a selection mode for removing files from the base.
// Rows are updated in place as progress streams, so a long list stays cheap to follow. Below the
// compact breakpoint a row puts its status under the file and the selection bar its buttons on a
// second line that scrolls sideways.

#include "features/knowledge/bases/domain/kb_file_models.h"
#include "features/knowledge/bases/domain/kb_ingest_models.h"
#include "features/knowledge/bases/presentation/kb_view_rules.h"

#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <functional>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace core::widgets {
class ElidedText;
}

namespace features::knowledge_base {

class KBFileTile final : public QFrame {
  Q_OBJECT

 public:
  explicit KBFileTile(QWidget* parent = nullptr);
  // Rebuilds the row only when something it shows changed.
  void setState(const KBFile& file, const std::optional<ActiveFileStatus>& live, const Texts& texts, bool selectionMode,
                bool selected);
  [[nodiscard]] const FileRowState& rowState() const { return state_; }
  // The status column: beside the file on wide rows, under it on compact ones.
  [[nodiscard]] QWidget* statusBlock() const { return statusBox_; }
  [[nodiscard]] bool isCompactLayout() const { return compact_; }

 signals:
  void tapped();
  void longPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void build();
  void rebuild(const Texts& texts);
  void paintStatus();
  void applySelection();
  void placeStatus();

  KBFile file_;
  std::optional<ActiveFileStatus> live_;
  bool selectionMode_ = false;
  bool selected_ = false;
  std::optional<QString> language_;
  bool built_ = false;
  FileRowState state_;
  QTimer pressTimer_;
  bool longPressFired_ = false;
  bool compact_ = false;
  QHBoxLayout* row_ = nullptr;
  QWidget* statusBox_ = nullptr;
  QVBoxLayout* info_ = nullptr;
  QCheckBox* check_ = nullptr;
  QLabel* box_ = nullptr;
  core::widgets::ElidedText* name_ = nullptr;
  QLabel* size_ = nullptr;
  core::widgets::ElidedText* mime_ = nullptr;
  QSpacerItem* tagsGap_ = nullptr;
  QPointer<QWidget> tags_;
  QString tagsKey_ = QStringLiteral("\x01");
  QSpacerItem* badgesGap_ = nullptr;
  QPointer<QWidget> badges_;
  std::optional<FileQualityDiagnostic> badgesShown_;
  QString badgesKey_;
  QLabel* statusIcon_ = nullptr;
  QLabel* statusText_ = nullptr;
  QSpacerItem* progressGap_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QSpacerItem* barGap_ = nullptr;
  QLabel* chunksIcon_ = nullptr;
  QLabel* chunksText_ = nullptr;
  QSpacerItem* errorGap_ = nullptr;
  core::widgets::ElidedText* error_ = nullptr;
};

class KBFileListWidget final : public QWidget {
  Q_OBJECT

 public:
  struct Actions {
    std::function<void(const KBFile&)> openFile;
    // Asked when the list is scrolled near its end.
    std::function<void()> loadMore;
    // Removes the files from the knowledge base and reports the outcome; true when they went. The
    // view confirms twice before and stays busy until it completes.
    std::function<QCoro::Task<bool>(QList<QString>)> removeFiles;
  };

  KBFileListWidget(QString knowledgeBaseId, Actions actions, QWidget* parent = nullptr);

  void setData(const FileListResult& result, const std::optional<IngestBatchProgress>& progress, const Texts& texts);
  [[nodiscard]] bool selectionMode() const { return selectionMode_; }
  [[nodiscard]] const QSet<QString>& selectedIds() const { return selected_; }
  // In the order the files were selected.
  [[nodiscard]] const QList<QString>& selectionOrder() const { return order_; }
  [[nodiscard]] KBFileTile* tileFor(const QString& fileRecordId) const { return tiles_.value(fileRecordId); }
  void setSelectionMode(bool on);
  // Deselecting the last selected file leaves selection mode.
  void toggle(const QString& fileRecordId);
  // With every file selected it clears the selection and leaves selection mode.
  void toggleSelectAll();
  [[nodiscard]] bool allSelected() const;
  [[nodiscard]] bool isCompactLayout() const { return compact_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void refreshTiles();
  void refreshToolbar();
  void placeButtons();
  void confirmRemove();
  void maybeLoadMore();

  QString knowledgeBaseId_;
  Actions actions_;
  FileListResult result_;
  QHash<QString, ActiveFileStatus> live_;
  Texts texts_;
  bool selectionMode_ = false;
  QSet<QString> selected_;
  QList<QString> order_;
  QHash<QString, KBFileTile*> tiles_;
  // The tiles in the order the rows layout holds them.
  QList<KBFileTile*> tileOrder_;
  bool compact_ = false;
  QWidget* toolbar_ = nullptr;
  QBoxLayout* toolbarLines_ = nullptr;
  QHBoxLayout* firstLine_ = nullptr;
  QWidget* buttons_ = nullptr;
  QScrollArea* buttonsScroll_ = nullptr;
  QHBoxLayout* buttonsHolder_ = nullptr;
  QLabel* selectedCount_ = nullptr;
  QCheckBox* selectAll_ = nullptr;
  QPushButton* remove_ = nullptr;
  QWidget* removing_ = nullptr;
  bool deleting_ = false;
  QPushButton* exit_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QLabel* footer_ = nullptr;
};

}  // namespace features::knowledge_base
