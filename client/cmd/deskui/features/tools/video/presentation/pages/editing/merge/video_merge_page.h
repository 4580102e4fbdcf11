#pragma once

// Joins several videos, in the order the user arranges, into "merged_output.<format>" (a free name)
// in the folder of the first entry.

#include "features/tools/video/presentation/pages/editing/video_page_base.h"

#include "core/widgets/keyed_rows.h"

#include <QList>
#include <QPointer>

#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace features::video_tools {

struct MergeVideoItem final {
  QString name;
  QString path;
  VideoDuration duration{0};  // zero when unknown
  QString sizeText;           // "" when unknown
};

class VideoMergePage final : public VideoToolPageBase {
  Q_OBJECT

 public:
  explicit VideoMergePage(QWidget* parent = nullptr);

  void addFiles();
  // Loads each path's facts in turn and appends it; stops when the page goes.
  QCoro::Task<> addPaths(QStringList paths);
  void removeFile(int index);
  // The list reports the new index as a position among the entries before the move.
  void reorder(int oldIndex, int newIndex);
  void clear();
  void setOutputFormat(const QString& format);
  QCoro::Task<> process();

  [[nodiscard]] const QList<MergeVideoItem>& entries() const { return entries_; }
  [[nodiscard]] const QString& outputFormat() const { return format_; }
  [[nodiscard]] VideoDuration totalDuration() const;

 protected:
  void render() override;
  void rebuild() override;

 private:
  QWidget* buildList();
  QWidget* buildSettingsBar();
  QFrame* makeCard(const MergeVideoItem& entry);
  void syncList();
  void entriesChanged(bool wasEmpty);

  QPushButton* clear_ = nullptr;
  // Made while there are entries: one card per entry's path, moved and renumbered in place.
  std::optional<core::widgets::KeyedRowList<QFrame>> rows_;
  QPointer<QLabel> summary_;
  QPointer<QPushButton> formatButton_;
  QList<MergeVideoItem> entries_;
  QString format_ = QStringLiteral("mp4");
};

}  // namespace features::video_tools
