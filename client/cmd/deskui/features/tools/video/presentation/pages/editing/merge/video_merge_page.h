#pragma once

// Joins several videos, in the order the user arranges, into "merged_output.<format>" (a free name)
// in the folder of the first entry. Its own frame, one column at every width: the app bar, the
// add-file zone, the list (or the empty state), the settings bar and the bottom bar.

#include "features/tools/video/presentation/pages/editing/video_page_base.h"

#include "core/widgets/keyed_rows.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;

namespace core::widgets {
class ResponsiveDialog;
}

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
  // The output-format sheet of the format card.
  core::widgets::ResponsiveDialog* showFormatPicker();
  QCoro::Task<> process();

  [[nodiscard]] const QList<MergeVideoItem>& entries() const { return entries_; }
  [[nodiscard]] const QString& outputFormat() const { return format_; }
  [[nodiscard]] VideoDuration totalDuration() const;

 protected:
  void render() override;
  void rebuild() override;

 private:
  QWidget* buildAddFileZone();
  QWidget* buildEmptyState();
  QWidget* buildList();
  QWidget* buildSettingsBar();
  QWidget* buildSummary();
  QFrame* makeCard(const MergeVideoItem& entry);
  void syncList();
  void entriesChanged(bool wasEmpty);

  QPushButton* clear_ = nullptr;
  // Made while there are entries: one card per entry's path, moved and renumbered in place.
  std::optional<core::widgets::KeyedRowList<QFrame>> rows_;
  // In the bottom bar while there are entries.
  QPointer<QLabel> fileCount_;
  QPointer<QLabel> totalDuration_;
  QPointer<QFrame> formatCard_;
  QPointer<QLabel> formatValue_;
  QList<MergeVideoItem> entries_;
  // Raised by clear(): videos still being read for an earlier add are not added after it.
  std::uint64_t clearGeneration_ = 0;
  QString format_ = QStringLiteral("mp4");
};

// A sheet from the bottom titled "Select output format": one radio row per format, the current
// one checked; choosing a row reports it and closes the sheet.
core::widgets::ResponsiveDialog* showMergeFormatSheet(QWidget* context, const QString& current,
                                                      std::function<void(const QString&)> onChosen);

}  // namespace features::video_tools
