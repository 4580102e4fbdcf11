#pragma once

// The EXIF tags of one local image beside its preview, narrowed to one of six categories, with
// the GPS position in decimal degrees and a button that opens it in a web map. A load number keeps
// the tags of an earlier image from showing under a later one.

#include "features/tools/image/presentation/pages/image_page_support/image_page_support.h"
#include "features/tools/image/services/analysis/exif_reader.h"

#include <QLocale>

#include <QCoro/QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}  // namespace core::widgets

namespace features::image_tools {

class ExifTagRow;

// A tag key as shown: the "EXIF " and "Image " prefixes dropped, "GPS" followed by one space, the
// thumbnail prefix translated, and a space between a lower-case letter and a capital after it.
[[nodiscard]] QString exifDisplayName(const QString& key, const QString& thumbnailWord);
// The label of a tag key in the table's language: a known tag by its name under
// "image_tools.exif.tag.<tag>" (the display name above without one), the thumbnail, interoperability
// and maker-note directories named before it, and a tag the reader knows only by number as
// "未知标签 0x00AC". `lookup` takes a key and its fallback.
[[nodiscard]] QString exifTagLabel(const QString& key,
                                   const std::function<QString(const QString&, const QString&)>& lookup);
// The map address of a position: the numbers in their shortest exact form ("0.0" for zero).
[[nodiscard]] QUrl exifMapUrl(double latitude, double longitude);
// The six decimals of the card.
[[nodiscard]] QString exifCoordinateText(double value);
// A tag that only locates other data of the file (the EXIF, GPS and interoperability directories,
// the thumbnail's or strips' bytes): file structure, not information about the picture.
[[nodiscard]] bool exifLocatorTag(const QString& key);
// A tag's value as a person reads it: a GPS coordinate in degrees, minutes and seconds
// ("31°13′49.74″"), a date and time in the locale's form, anything else as the reader prints it.
[[nodiscard]] QString exifValueText(const ExifEntry& entry, const QLocale& locale);

class ImageExifPage final : public ImageToolPageBase {
  Q_OBJECT

 public:
  explicit ImageExifPage(QWidget* parent = nullptr);
  ~ImageExifPage() override;

  [[nodiscard]] const std::optional<QString>& imagePath() const { return imagePath_; }
  [[nodiscard]] const std::optional<ExifTagMap>& tags() const { return tags_; }
  [[nodiscard]] bool isLoading() const { return loading_; }
  [[nodiscard]] const QString& category() const { return category_; }
  [[nodiscard]] ExifTagMap filteredTags() const;
  // The decoded position when the GPS card applies.
  [[nodiscard]] std::optional<std::pair<double, double>> gpsPosition() const;
  [[nodiscard]] bool gpsCardShown() const;

  void selectFile();
  QCoro::Task<> loadImage(QString path);
  void clearImage();
  void setCategory(const QString& category);
  void openInMaps(double latitude, double longitude);
  [[nodiscard]] QString categoryLabel(const QString& category) const;

  [[nodiscard]] QStackedWidget* detailStack() const { return detail_; }
  [[nodiscard]] QLabel* latitudeLine() const { return latitude_; }

 protected:
  QWidget* build() override;
  void refresh() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void rebuildRows();

  std::optional<QString> imagePath_;
  std::optional<ExifTagMap> tags_;
  std::optional<QString> failure_;
  bool loading_ = false;
  bool dragging_ = false;
  QString category_ = QStringLiteral("all");
  quint64 run_ = 0;
  QString rowsFor_;  // path + category the rows show

  QToolButton* clear_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QFrame* emptyBox_ = nullptr;
  FittedImageView* preview_ = nullptr;
  QLabel* previewName_ = nullptr;
  QWidget* chipBar_ = nullptr;
  QList<QPushButton*> chips_;
  PageFailureNote* failureNote_ = nullptr;
  QStackedWidget* detail_ = nullptr;
  QWidget* gpsCard_ = nullptr;
  QLabel* latitude_ = nullptr;
  QLabel* longitude_ = nullptr;
  QWidget* rowsBox_ = nullptr;
  QVBoxLayout* rowsColumn_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<ExifTagRow>> rows_;
};

}  // namespace features::image_tools
