#pragma once

// The basic facts of one local image (file, size, time, format, dimensions, ratio, pixels, depth,
// channels, transparency) beside its preview over a checkerboard. A load number keeps the facts
// of an earlier image from showing beside a later one.

#include "features/tools/image/presentation/pages/image_page_support/image_page_support.h"
#include "features/tools/image/services/analysis/image_info_service.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;

namespace features::image_tools {

struct ImageInfoRow final {
  QString label;
  QString value;
};

class ImageInfoPage final : public ImageToolPageBase {
  Q_OBJECT

 public:
  explicit ImageInfoPage(QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<QString>& imagePath() const { return imagePath_; }
  [[nodiscard]] const std::optional<ImageFileInfo>& info() const { return info_; }
  [[nodiscard]] bool isLoading() const { return loading_; }
  // The three sections' rows as shown, in order ("-" while no facts are known).
  [[nodiscard]] QList<QList<ImageInfoRow>> sections() const;

  void selectFile();
  QCoro::Task<> loadImage(QString path);
  void clearImage();

 protected:
  QWidget* build() override;
  void refresh() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<QString> imagePath_;
  std::optional<ImageFileInfo> info_;
  std::optional<QString> failure_;
  bool loading_ = false;
  bool dragging_ = false;
  quint64 run_ = 0;

  QToolButton* clear_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QFrame* emptyBox_ = nullptr;
  FittedImageView* preview_ = nullptr;
  QLabel* previewName_ = nullptr;
  PageFailureNote* failureNote_ = nullptr;
  QList<QList<QLabel*>> values_;
};

}  // namespace features::image_tools
