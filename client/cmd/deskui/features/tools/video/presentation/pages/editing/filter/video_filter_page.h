#pragma once

// Applies one of four preset filters; the node agent writes "<name>_filtered<ext>" in the chosen
// folder, else beside the input.

#include "features/tools/video/presentation/pages/editing/video_page_base.h"

#include <QList>
#include <QPair>
#include <QPointer>

class QPushButton;

namespace features::video_tools {

class VideoFilterPage final : public VideoToolPageBase {
  Q_OBJECT

 public:
  explicit VideoFilterPage(QWidget* parent = nullptr);

  void pickFile();
  void selectFile(const QString& path);
  void pickOutputDir();
  void selectFilter(VideoFilterKind filter);
  QCoro::Task<> process();

  [[nodiscard]] VideoFilterKind filter() const { return filter_; }

 protected:
  void render() override;
  void rebuild() override;

 private:
  std::optional<QString> inputPath_;
  std::optional<QString> outputDir_;
  VideoFilterKind filter_ = VideoFilterKind::grayscale;
  void styleTile(QPushButton* tile, bool selected) const;
  // Made with the chosen video; a new choice or folder is set on them.
  QList<QPair<VideoFilterKind, QPointer<QPushButton>>> tiles_;
  QPointer<QWidget> outputRow_;
};

}  // namespace features::video_tools
