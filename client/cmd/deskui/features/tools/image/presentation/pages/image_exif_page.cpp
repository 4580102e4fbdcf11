/*
 * Reads the EXIF tags of one picked or dropped image and shows them as labelled rows beside a
 * preview. loadImage() stores the path, tags or failure text, and refresh() derives from those
 * fields which page of the two stacks is visible and when rows are rebuilt. The free functions at
 * the top turn raw tag keys and values into display text and hold no page state. build() must have
 * run before refresh(), which uses its widgets without checks, and the order in which build() adds
 * stack pages and chips fixes the indices refresh() uses. A load resumes after a suspension, so it
 * checks that the page still lives and that its run number is current before touching members.
 */
#include "features/tools/image/presentation/pages/image_exif_page.h"

#include "core/feedback/app_feedback.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/services/analysis/image_exif_service.h"
#include "features/tools/image/services/image_tool_errors.h"

#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::ThemeDataVisualX;
using core::theme::toQColor;

// The order matters: build() makes one chip per entry, and refresh() pairs chip i with entry i.
// Each id is also the tail of the translation key and of the chip's object name.
const QStringList& exifCategories() {
  static const QStringList categories{QStringLiteral("all"),   QStringLiteral("camera"), QStringLiteral("shooting"),
                                      QStringLiteral("image"), QStringLiteral("gps"),    QStringLiteral("other")};
  return categories;
}

// Shortest text that reads back to the same number, with ".0" for whole values.
QString exifShortestNumber(double value) {
  // The shortest form drops the fraction of a whole value, so 31 gives "31" and becomes "31.0",
  // while 31.5 stays as it is.
  QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
  // Text with an exponent, "nan" or "inf" must not get ".0" appended, which the letters e, n and i
  // detect.
  if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i')) {
    text += QStringLiteral(".0");
  }
  return text;
}

}  // namespace

// The steps run in order on one string: the group prefix is dropped or replaced first, then the
// words are split. "EXIF DateTimeOriginal" becomes "DateTimeOriginal" and then "Date Time
// Original".
QString exifDisplayName(const QString& key, const QString& thumbnailWord) {
  static const QRegularExpression exifPrefix(QStringLiteral("^EXIF\\s+"));
  static const QRegularExpression imagePrefix(QStringLiteral("^Image\\s+"));
  static const QRegularExpression gpsPrefix(QStringLiteral("^GPS\\s+"));
  static const QRegularExpression thumbnailPrefix(QStringLiteral("^Thumbnail\\s+"));
  static const QRegularExpression camel(QStringLiteral("([a-z])([A-Z])"));
  QString name = key;
  name.replace(exifPrefix, QString());
  name.replace(imagePrefix, QString());
  name.replace(gpsPrefix, QStringLiteral("GPS "));
  if (const auto match = thumbnailPrefix.match(name); match.hasMatch()) {
    name = thumbnailWord + QLatin1Char(' ') + name.mid(match.capturedLength());
  }
  // Only a lower-case letter followed by a capital is split, so runs of capitals stay together:
  // "ISOSpeedRatings" becomes "ISOSpeed Ratings" and "FNumber" is unchanged.
  name.replace(camel, QStringLiteral("\\1 \\2"));
  return name;
}

// Splits the key at its first space into group and tag, picks a prefix for the group, then looks
// the tag up without its group. The same tag therefore shares one translation between groups:
// "Image Make" and "Thumbnail Make" both use the entry for "Make", and the second gets the
// thumbnail word in front.
QString exifTagLabel(const QString& key, const std::function<QString(const QString&, const QString&)>& lookup) {
  static const QRegularExpression camel(QStringLiteral("([a-z])([A-Z])"));
  static const QRegularExpression numbered(QStringLiteral("^0x([0-9a-fA-F]+)$"));
  const qsizetype space = key.indexOf(QLatin1Char(' '));
  const QString thumbnail = lookup(QStringLiteral("image_tools.exif.thumbnail"), QString::fromUtf8("缩略图"));
  // Without a space, or with one at the very start, there is no group to read, so the whole key
  // goes through the display name.
  if (space <= 0) {
    return exifDisplayName(key, thumbnail);
  }
  const QString group = key.left(space);
  const QString tag = key.mid(space + 1).trimmed();
  QString prefix;
  if (group == QLatin1String("Thumbnail")) {
    prefix = thumbnail + QLatin1Char(' ');
  } else if (group == QLatin1String("Interoperability")) {
    prefix = lookup(QStringLiteral("image_tools.exif.group.interoperability"), group) + QLatin1Char(' ');
  } else if (group == QLatin1String("MakerNote")) {
    prefix = lookup(QStringLiteral("image_tools.exif.group.maker_note"), group) + QLatin1Char(' ');
  } else if (group == QLatin1String("GPS")) {
    // This prefix is used just for numbered GPS tags. Named ones leave it out further down,
    // because their names already say GPS.
    prefix = QStringLiteral("GPS ");
  } else if (group != QLatin1String("EXIF") && group != QLatin1String("Image")) {
    // A group not listed here keeps its name in the label, since the display name strips or
    // translates just the prefixes it knows.
    return exifDisplayName(key, thumbnail);
  }
  // A tag made up of a hexadecimal number has no name to look up. "EXIF 0x00ac" fills {id} with
  // "0x00AC": the digits are put in upper case and the "0x" is added back in lower case.
  if (const auto match = numbered.match(tag); match.hasMatch()) {
    return prefix + lookup(QStringLiteral("image_tools.exif.unknown_tag"), QString::fromUtf8("未知标签 {id}"))
                        .replace(QStringLiteral("{id}"), QStringLiteral("0x") + match.captured(1).toUpper());
  }
  const QString tagKey = QStringLiteral("image_tools.exif.tag.") + tag;
  if (prefix.isEmpty() || group == QLatin1String("GPS")) {
    // The names of these groups stand alone ("GPS 纬度"); without one the display name.
    return lookup(tagKey, exifDisplayName(key, thumbnail));
  }
  // The fallback is built from the tag alone, because the prefix is added in front; using the
  // display name of the full key would show the group twice.
  QString plain = tag;
  plain.replace(camel, QStringLiteral("\\1 \\2"));
  return prefix + lookup(tagKey, plain);
}

// Latitude comes first, then a comma, then longitude: 31.5 and 0 give "31.5,0.0" as the query
// value.
QUrl exifMapUrl(double latitude, double longitude) {
  return QUrl(QStringLiteral("https://www.bing.com/maps?q=") + exifShortestNumber(latitude) + QLatin1Char(',') +
              exifShortestNumber(longitude));
}

// Fixed notation keeps trailing zeros and never uses an exponent: 31.5 gives "31.500000". At six
// decimals the last digit stands for about 0.1 m of latitude.
QString exifCoordinateText(double value) { return QString::number(value, 'f', 6); }

bool exifLocatorTag(const QString& key) {
  static const QStringList locators{QStringLiteral("ExifOffset"),          QStringLiteral("GPSInfo"),
                                    QStringLiteral("InteroperabilityOffset"), QStringLiteral("JPEGInterchangeFormat"),
                                    QStringLiteral("JPEGInterchangeFormatLength"), QStringLiteral("StripOffsets"),
                                    QStringLiteral("StripByteCounts"),     QStringLiteral("TileOffsets"),
                                    QStringLiteral("TileByteCounts"),      QStringLiteral("SubIFDs")};
  // The group is ignored, so a tag is matched in whichever directory it sits: "Image ExifOffset"
  // is tested as "ExifOffset". A key without a space is tested whole.
  const qsizetype space = key.indexOf(QLatin1Char(' '));
  return locators.contains(space < 0 ? key : key.mid(space + 1));
}

namespace {

// Degrees, minutes and seconds of three rationals; none when one cannot be read.
std::optional<QString> exifDegreesText(const QList<ExifRational>& parts) {
  // Anything but three parts is refused, and the caller then falls back to the reader's own text.
  if (parts.size() != 3) return std::nullopt;
  double values[3];
  for (int i = 0; i < 3; ++i) {
    // A zero denominator has no value to divide out. One such part rejects the whole coordinate
    // instead of showing it with a piece missing.
    if (parts[i].denominator == 0) return std::nullopt;
    values[i] = static_cast<double>(parts[i].numerator) / static_cast<double>(parts[i].denominator);
  }
  // Whole units shown whole, a fraction to at most two places.
  const auto number = [](double v) {
    // The value is rounded to two places and then cut from the right while a point remains:
    // "49.74" stays, "13.50" becomes "13.5", "30.00" becomes "30". The test for the point stops
    // the loop there, so the zero of 30 itself is kept.
    QString text = QString::number(v, 'f', 2);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.')))) text.chop(1);
    return text;
  };
  return number(values[0]) + QStringLiteral("°") + number(values[1]) + QStringLiteral("′") + number(values[2]) +
         QStringLiteral("″");
}

}  // namespace

// Coordinates are recognised by tag name, dates by the shape of their text, whichever tag they
// come from. Each path that cannot convert its value returns the printable text unchanged; the
// trimmed copy serves for matching and parsing.
QString exifValueText(const ExifEntry& entry, const QLocale& locale) {
  static const QStringList coordinates{QStringLiteral("GPS GPSLatitude"), QStringLiteral("GPS GPSLongitude"),
                                       QStringLiteral("GPS GPSDestLatitude"), QStringLiteral("GPS GPSDestLongitude")};
  // The sign or hemisphere is not part of this text. It lives in the separate reference tags,
  // which gpsPosition() reads for the decimal form.
  if (coordinates.contains(entry.name)) {
    if (auto text = exifDegreesText(entry.tag.rationals)) return *text;
    return entry.tag.printable;
  }
  const QString raw = entry.tag.printable.trimmed();
  static const QRegularExpression dateTime(QStringLiteral("^\\d{4}:\\d{2}:\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
  static const QRegularExpression dateOnly(QStringLiteral("^\\d{4}:\\d{2}:\\d{2}$"));
  if (dateTime.match(raw).hasMatch()) {
    const QDateTime at = QDateTime::fromString(raw, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    // The camera's clock has no zone: shown as it was set, in the locale's form.
    if (at.isValid()) {
      return locale.toString(at.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
             locale.toString(at.time(), locale.timeFormat(QLocale::LongFormat).remove(QLatin1Char('t')).trimmed());
    }
  } else if (dateOnly.match(raw).hasMatch()) {
    const QDate on = QDate::fromString(raw, QStringLiteral("yyyy:MM:dd"));
    if (on.isValid()) return locale.toString(on, QLocale::ShortFormat);
  }
  return entry.tag.printable;
}

// One tag: its name and its value, made once per tag name and shown again in place.
class ExifTagRow final : public QWidget {
 public:
  explicit ExifTagRow(QWidget* parent) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::md));
    line->setSpacing(Spacing::lg);
    label_ = pageText(this, core::theme::TextRole::bodySmall, "muted");
    label_->setMinimumWidth(120);
    label_->setMaximumWidth(240);
    // Long labels wrap inside the 120 to 240 pixel range set above, so the label column cannot
    // squeeze out the value. The remaining width is shared 28 to 72.
    label_->setWordWrap(true);
    // A tag's value is the file's own text (a comment, a description) of any length.
    value_ = new core::widgets::OutsideTextLabel(this);
    core::theme::setTextRole(value_->label(), core::theme::TextRole::bodySmall);
    value_->label()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont font = value_->label()->font();
    font.setWeight(QFont::Medium);
    value_->label()->setFont(font);
    line->addWidget(label_, 28);
    line->addWidget(value_, 72);
    setObjectName(QStringLiteral("exif_row"));
    // A widget derived from QWidget needs this attribute for its style sheet border to be painted.
    // The object name set above keeps the border off the child labels.
    setAttribute(Qt::WA_StyledBackground);
  }
  // Hides QWidget::show() for calls through this type; it fills in the row and does not change its
  // visibility. It is called again on a reused row, so unchanged labels and dividers are skipped,
  // the latter because setting a style sheet makes Qt restyle the widget.
  void show(const QString& label, const QString& value, const QColor& divider) {
    if (label_->text() != label) core::widgets::setPlainText(label_, label);
    value_->setText(value);
    if (divider != divider_) {
      divider_ = divider;
      setStyleSheet(QStringLiteral("QWidget#exif_row { border-bottom: 1px solid %1; }").arg(divider.name(QColor::HexArgb)));
    }
  }

 private:
  QLabel* label_ = nullptr;
  core::widgets::OutsideTextLabel* value_ = nullptr;
  // Starts as an invalid colour, which differs from any valid one, so the first call to show()
  // sets the border.
  QColor divider_;
};

ImageExifPage::ImageExifPage(QWidget* parent) : ImageToolPageBase(QStringLiteral("image_exif_page"), parent) {}

// Defined here and not in the header, where KeyedRowList is just declared: destroying the
// unique_ptr member needs the complete type.
ImageExifPage::~ImageExifPage() = default;

QString ImageExifPage::categoryLabel(const QString& category) const {
  // An id outside the list is returned as it stands, with no translation lookup.
  if (!exifCategories().contains(category)) return category;
  return tk(QStringLiteral("image_tools.exif.tab_") + category, category);
}

// Builds a new map on each call. An image that holds nothing but locator tags gives an empty
// result while tags_ is set, and refresh() then shows the empty category page, not the no-EXIF
// page.
ExifTagMap ImageExifPage::filteredTags() const {
  if (!tags_) return {};
  ExifTagMap shown = ImageExifService::filter(*tags_, category_);
  shown.removeIf([](const ExifEntry& entry) { return exifLocatorTag(entry.name); });
  return shown;
}

// Does not look at the category, so the position can be present while another chip is selected;
// gpsCardShown() adds that condition. Both axes must parse, otherwise there is no position at all.
std::optional<std::pair<double, double>> ImageExifPage::gpsPosition() const {
  if (!tags_) return std::nullopt;
  const ExifTag* lat = findExifTag(*tags_, QStringLiteral("GPS GPSLatitude"));
  const ExifTag* lon = findExifTag(*tags_, QStringLiteral("GPS GPSLongitude"));
  if (lat == nullptr || lon == nullptr) return std::nullopt;
  const auto latitude =
      ImageExifService::parseGpsCoordinate(lat, findExifTag(*tags_, QStringLiteral("GPS GPSLatitudeRef")));
  const auto longitude =
      ImageExifService::parseGpsCoordinate(lon, findExifTag(*tags_, QStringLiteral("GPS GPSLongitudeRef")));
  if (!latitude || !longitude) return std::nullopt;
  return std::pair{*latitude, *longitude};
}

// Tests that the two tags exist, not that they can be parsed. refresh() also requires a position
// before it shows the card.
bool ImageExifPage::gpsCardShown() const {
  return category_ == QLatin1String("gps") && tags_ && findExifTag(*tags_, QStringLiteral("GPS GPSLatitude")) != nullptr &&
         findExifTag(*tags_, QStringLiteral("GPS GPSLongitude")) != nullptr;
}

void ImageExifPage::selectFile() {
  const QStringList picked = platform()->openFiles(
      this, t("image_tools.common.select_image", QString::fromUtf8("选择图片")),
      {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tiff"), QStringLiteral("tif"), QStringLiteral("png"),
       QStringLiteral("webp"), QStringLiteral("dng"), QStringLiteral("cr2"), QStringLiteral("nef"), QStringLiteral("arw"),
       QStringLiteral("heic"), QStringLiteral("heif")},
      false);
  // An empty result leaves the current image and its tags alone. Discarding the task does not stop
  // the load: a QCoro task starts at once and runs on without its handle.
  if (!picked.isEmpty()) (void)loadImage(picked.first());
}

// The path is taken by value because the coroutine may outlive the caller's string. Old tags and
// failure are cleared before the wait, so the loading state never carries results of the previous
// image.
QCoro::Task<> ImageExifPage::loadImage(QString path) {
  const auto alive = this->alive();
  // Each load takes a new number. If image A starts as run 1 and image B as run 2, A finds 1 != 2
  // when its read ends and leaves B's state alone.
  const quint64 run = ++run_;
  dragging_ = false;
  imagePath_ = path;
  loading_ = true;
  tags_.reset();
  failure_.reset();
  changed();
  try {
    ExifTagMap tags = co_await ImageExifService::instance().read(path);
    // A later load or a clear replaced this one: its tags belong to another picture.
    if (!alive || run != run_) co_return;
    // An empty map is stored as no value, so an image without EXIF has a path but no tags and no
    // failure.
    tags_ = tags.isEmpty() ? std::nullopt : std::optional<ExifTagMap>(std::move(tags));
    loading_ = false;
    changed();
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    // The same test guards the failure path, so an outdated read neither replaces the current
    // state nor reports an error for an image that is gone.
    if (!alive || run != run_) co_return;
    loading_ = false;
    tags_.reset();
    // The path is kept after a failure, so the preview card stays visible and the failure note
    // takes the place of the tag list.
    failure_ = t("image_tools.exif.read_failed", QString::fromUtf8("读取 EXIF 信息失败: {error}"),
                 {{QStringLiteral("error"), imageToolErrorMessage(this, failure)}});
    changed();
    if (auto* fb = feedback()) {
      fb->error(imageToolFailureOrigin(failure), *failure_, std::nullopt, std::nullopt, kImageToolServiceForm);
    }
  }
}

void ImageExifPage::clearImage() {
  // Raising the number makes a read still in progress drop its result; without it, the tags would
  // come back after the image was cleared. The chosen category is kept for the next image.
  ++run_;
  imagePath_.reset();
  tags_.reset();
  failure_.reset();
  loading_ = false;
  changed();
}

void ImageExifPage::setCategory(const QString& category) {
  category_ = category;
  changed();
}

void ImageExifPage::openInMaps(double latitude, double longitude) {
  const QUrl url = exifMapUrl(latitude, longitude);
  // The address is handed to the platform only if it passes the web address test; otherwise the
  // click does nothing.
  if (isWebAddress(url)) (void)platform()->openUrl(url);
}

// Handles drags over the frame around the drop zone. Returning true ends the handling of those
// events here; other events and other watched objects go on to the base class.
bool ImageExifPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == emptyBox_) {
    switch (event->type()) {
      case QEvent::DragEnter: {
        auto* drag = static_cast<QDragEnterEvent*>(event);
        if (drag->mimeData()->hasUrls()) drag->acceptProposedAction();
        dragging_ = true;
        changed();
        return true;
      }
      case QEvent::DragLeave:
        dragging_ = false;
        changed();
        return true;
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const auto urls = drop->mimeData()->urls();
        drop->acceptProposedAction();
        // The highlight is reset here as well as in loadImage(), because a drop without addresses
        // starts no load. Of several dropped files the first is taken.
        dragging_ = false;
        changed();
        if (!urls.isEmpty()) (void)loadImage(urls.first().toLocalFile());
        return true;
      }
      default:
        break;
    }
  }
  return ImageToolPageBase::eventFilter(watched, event);
}

QWidget* ImageExifPage::build() {
  // Page order is fixed by the calls to addWidget() below: 0 empty, 1 reading, 2 image with
  // details. refresh() selects by these numbers.
  stack_ = new QStackedWidget;
  auto* emptyHolder = new QWidget(stack_);
  auto* emptyColumn = new QVBoxLayout(emptyHolder);
  emptyColumn->setContentsMargins(Insets::all(Spacing::xxxl));
  emptyBox_ = new QFrame(emptyHolder);
  emptyBox_->setObjectName(QStringLiteral("exif_empty_box"));
  // Qt delivers drag events only to widgets that accept drops, so the event filter depends on this
  // setting.
  emptyBox_->setAcceptDrops(true);
  emptyBox_->installEventFilter(this);
  auto* boxColumn = new QVBoxLayout(emptyBox_);
  boxColumn->setContentsMargins(Insets::all(Spacing::xxl));
  boxColumn->addWidget(new ImageDropZone(
      {.title = t("image_tools.exif.select_image", QString::fromUtf8("选择图片查看 EXIF 信息")),
       .subtitle = t("image_tools.exif.supported_formats", QString::fromUtf8("支持 JPG、TIFF、DNG 等包含 EXIF 数据的格式")),
       .icon = QStringLiteral("photo_camera"),
       .onSelectFiles = [this] { selectFile(); },
       .allowMultiple = true,
       .allowedExtensions = {QStringLiteral("JPG"), QStringLiteral("JPEG"), QStringLiteral("TIFF"), QStringLiteral("DNG"),
                             QStringLiteral("CR2"), QStringLiteral("NEF"), QStringLiteral("ARW")},
       .onFilesDropped =
           [this](const QStringList& paths) {
             // Several files may arrive together, but the page shows one image, so the first path
             // is loaded.
             if (!paths.isEmpty()) (void)loadImage(paths.first());
           }}));
  emptyColumn->addWidget(emptyBox_);
  stack_->addWidget(emptyHolder);

  auto* busy = new QWidget(stack_);
  auto* busyColumn = new QVBoxLayout(busy);
  busyColumn->addStretch(1);
  busyColumn->addWidget(new core::widgets::ProgressRing(32, false, busy), 0, Qt::AlignHCenter);
  auto* reading = pageText(busy, core::theme::TextRole::bodyMedium, "secondary");
  reading->setAlignment(Qt::AlignCenter);
  core::widgets::setPlainText(reading, t("image_tools.exif.reading", QString::fromUtf8("正在读取 EXIF 信息...")));
  busyColumn->addWidget(reading);
  busyColumn->addStretch(1);
  stack_->addWidget(busy);

  // The preview card.
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("exif_preview_card"));
  stylePageCard(card);
  auto* cardColumn = new QVBoxLayout(card);
  cardColumn->setContentsMargins(Insets::all(Spacing::lg));
  cardColumn->setSpacing(Spacing::mdPlus);
  preview_ = new FittedImageView(card);
  preview_->setBrokenText(t("image_tools.exif.cannot_preview", QString::fromUtf8("无法预览此格式")));
  cardColumn->addWidget(preview_, 1);
  auto* nameRow = new QHBoxLayout();
  nameRow->addWidget(pageIcon(card, QStringLiteral("image"), 18,
                              [](const core::theme::ThemeData& th) { return toQColor(th.scheme.primary); }));
  previewName_ = pageText(card, core::theme::TextRole::bodyMedium);
  // Ignoring the width hint keeps a long file name from widening the card.
  previewName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  nameRow->addWidget(previewName_, 1);
  cardColumn->addLayout(nameRow);
  auto* replace = pageButton(card, QStringLiteral("exif_replace_image"), "outlined", QStringLiteral("swap_horiz"));
  replace->setText(t("image_tools.exif.replace_image", QString::fromUtf8("更换图片")));
  connect(replace, &QPushButton::clicked, this, [this] { selectFile(); });
  cardColumn->addWidget(replace);

  // The detail: category chips over the list, the empty category or the no-EXIF view.
  auto* detail = new QWidget;
  auto* detailColumn = new QVBoxLayout(detail);
  detailColumn->setContentsMargins(Insets::none);
  detailColumn->setSpacing(Spacing::lg);
  chipBar_ = new QWidget(detail);
  auto* chipRow = new QHBoxLayout(chipBar_);
  chipRow->setContentsMargins(Insets::none);
  chipRow->setSpacing(Spacing::md);
  // The list holds plain pointers matched to categories by index, so it must contain the chips of
  // this build alone.
  chips_.clear();
  for (const QString& category : exifCategories()) {
    auto* chip = pageButton(chipBar_, QStringLiteral("exif_tab_") + category, "outlined");
    chip->setCheckable(true);
    // An ampersand in button text would otherwise mark a keyboard shortcut and not be shown.
    chip->setText(core::widgets::escapeMnemonics(categoryLabel(category)));
    connect(chip, &QPushButton::clicked, this, [this, category] { setCategory(category); });
    chipRow->addWidget(chip);
    chips_.append(chip);
  }
  chipRow->addStretch(1);
  detailColumn->addWidget(chipBar_);
  detail_ = new QStackedWidget(detail);
  auto* none = new QWidget(detail_);
  auto* noneColumn = new QVBoxLayout(none);
  noneColumn->addStretch(1);
  noneColumn->addWidget(pageIcon(none, QStringLiteral("info_outline"), 64,
                                 [](const core::theme::ThemeData& th) { return toQColor(th.scheme.onSurfaceVariant); }),
                        0, Qt::AlignHCenter);
  auto* noneTitle = pageText(none, core::theme::TextRole::titleMedium);
  noneTitle->setAlignment(Qt::AlignCenter);
  core::widgets::setPlainText(noneTitle, t("image_tools.exif.no_exif", QString::fromUtf8("此图片不包含 EXIF 信息")));
  auto* noneHint = pageText(none, core::theme::TextRole::bodySmall, "muted");
  noneHint->setAlignment(Qt::AlignCenter);
  noneHint->setWordWrap(true);
  core::widgets::setPlainText(noneHint, t("image_tools.exif.no_exif_hint",
                                          QString::fromUtf8("EXIF 信息通常只存在于相机拍摄的原始照片中")));
  noneColumn->addWidget(noneTitle);
  noneColumn->addWidget(noneHint);
  noneColumn->addStretch(1);
  auto* emptyCategory = pageText(detail_, core::theme::TextRole::bodyMedium, "muted");
  emptyCategory->setAlignment(Qt::AlignCenter);
  core::widgets::setPlainText(emptyCategory, t("image_tools.exif.no_data_category", QString::fromUtf8("此分类下没有数据")));
  auto* listBody = new QWidget;
  auto* listColumn = new QVBoxLayout(listBody);
  listColumn->setContentsMargins(Spacing::none, Spacing::none, Spacing::md, Spacing::none);
  listColumn->setSpacing(Spacing::xl);
  gpsCard_ = new QFrame(listBody);
  gpsCard_->setObjectName(QStringLiteral("exif_gps_card"));
  stylePageCard(static_cast<QFrame*>(gpsCard_), 12);
  auto* gpsColumn = new QVBoxLayout(gpsCard_);
  gpsColumn->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  auto* gpsHeader = new QHBoxLayout();
  gpsHeader->addWidget(pageIcon(gpsCard_, QStringLiteral("location_on"), 20,
                                [](const core::theme::ThemeData& th) { return toQColor(th.scheme.primary); }));
  auto* gpsTitle = pageText(gpsCard_, core::theme::TextRole::titleSmall);
  core::widgets::setPlainText(gpsTitle, t("image_tools.exif.gps_coords", QString::fromUtf8("GPS 坐标")));
  gpsHeader->addWidget(gpsTitle, 1);
  auto* map = pageButton(gpsCard_, QStringLiteral("exif_view_on_map"), "outlined", QStringLiteral("map"));
  map->setText(t("image_tools.exif.view_on_map", QString::fromUtf8("在地图中查看")));
  connect(map, &QPushButton::clicked, this, [this] {
    // The position is worked out again at the click, so the button follows the tags now loaded and
    // not those present when it was built.
    if (const auto position = gpsPosition()) openInMaps(position->first, position->second);
  });
  gpsHeader->addWidget(map);
  gpsColumn->addLayout(gpsHeader);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  latitude_ = pageText(gpsCard_, core::theme::TextRole::bodyMedium);
  longitude_ = pageText(gpsCard_, core::theme::TextRole::bodyMedium);
  latitude_->setFont(mono);
  longitude_->setFont(mono);
  gpsColumn->addWidget(latitude_);
  gpsColumn->addWidget(longitude_);
  listColumn->addWidget(gpsCard_);
  rowsBox_ = new QFrame(listBody);
  rowsBox_->setObjectName(QStringLiteral("exif_rows"));
  stylePageCard(static_cast<QFrame*>(rowsBox_), 12);
  rowsColumn_ = new QVBoxLayout(rowsBox_);
  rowsColumn_->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::md));
  rowsColumn_->setSpacing(Spacing::none);
  // The list places rows in rowsColumn_, so the column must exist first. Replacing the list goes
  // together with clearing rowsFor_ below.
  rows_ = std::make_unique<core::widgets::KeyedRowList<ExifTagRow>>(rowsColumn_);
  listColumn->addWidget(rowsBox_);
  listColumn->addStretch(1);
  auto* scroller = new QScrollArea(detail_);
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidget(listBody);
  // A file that could not be read says so, never that it carries no EXIF.
  auto* failed = new QWidget(detail_);
  auto* failedColumn = new QVBoxLayout(failed);
  failedColumn->setContentsMargins(Insets::none);
  failureNote_ = new PageFailureNote(QStringLiteral("exif_failure"), failed);
  failedColumn->addWidget(failureNote_);
  failedColumn->addStretch(1);
  // These four calls set the indices refresh() uses: 0 no EXIF, 1 empty category, 2 tag list, 3
  // failure. A page inserted between them shifts the later ones.
  detail_->addWidget(none);
  detail_->addWidget(emptyCategory);
  detail_->addWidget(scroller);
  detail_->addWidget(failed);
  detailColumn->addWidget(detail_, 1);

  auto* view = new AdaptivePair(card, detail,
                                {.rowWidth = 900, .rowGap = 24, .columnGap = 24, .firstStretch = 2, .secondStretch = 3,
                                 .margin = 24, .firstRowWidth = [](int width) { return std::clamp(width * 26 / 100, 240, 320); }});
  stack_->addWidget(view);
  // Forgetting the old key makes the next refresh() with a loaded image fill the newly built list.
  rowsFor_.clear();
  auto* frame = new ImageToolLayout({.title = t("image_tools.exif.title", QString::fromUtf8("EXIF 信息")),
                                     .subtitle = t("image_tools.catalog.tool.exif_info.subtitle",
                                                   QString::fromUtf8("查看拍摄参数和GPS信息")),
                                     .icon = QStringLiteral("photo_camera"),
                                     .content = stack_});
  clear_ = addAppBarAction(frame, QStringLiteral("exif_clear"), QStringLiteral("clear"),
                           t("image_tools.common.clear", QString::fromUtf8("清空")));
  connect(clear_, &QToolButton::clicked, this, [this] { clearImage(); });
  return frame;
}

// Rows are keyed by the full tag name including its group, so the same tag in two directories gets
// two rows. Labels follow the page's translations, and dates follow the default locale.
void ImageExifPage::rebuildRows() {
  const auto lookup = [this](const QString& key, const QString& fallback) { return tk(key, fallback); };
  const auto& semantic = ThemeDataVisualX::semanticColors(ThemeContextX::theme(this));
  QColor divider = toQColor(semantic.divider);
  // Halves the opacity the theme gives the divider, so an alpha of 0.5 becomes 0.25.
  divider.setAlphaF(divider.alphaF() * 0.5);
  rows_->sync(
      filteredTags(), [](const ExifEntry& entry) { return entry.name; },
      [this](const ExifEntry&) { return new ExifTagRow(rowsBox_); },
      [&](ExifTagRow& row, const ExifEntry& entry) {
        row.show(exifTagLabel(entry.name, lookup), exifValueText(entry, QLocale()), divider);
      });
}

void ImageExifPage::refresh() {
  clear_->setVisible(imagePath_.has_value());
  showStackPage(stack_, !imagePath_ ? 0 : loading_ ? 1 : 2);
  const auto& status = ThemeContextX::statusVisual(this);
  const auto& s = ThemeContextX::scheme(this);
  emptyBox_->setStyleSheet(QStringLiteral("QFrame#exif_empty_box { background: %1; border: %2px solid %3; border-radius: 16px; }")
                               .arg(toQColor(dragging_ ? status.warningBackground : s.surfaceContainerLow).name(QColor::HexArgb),
                                    dragging_ ? QStringLiteral("2") : QStringLiteral("1"),
                                    toQColor(dragging_ ? status.warningBorder : s.outlineVariant).name(QColor::HexArgb)));
  // The widgets below belong to page 2, which is hidden without an image or during a read, so they
  // are left as they are until a load ends.
  if (!imagePath_ || loading_) return;
  preview_->setPath(*imagePath_);
  core::widgets::setPlainText(previewName_, QFileInfo(*imagePath_).fileName());
  for (int i = 0; i < chips_.size(); ++i) {
    const bool on = exifCategories().at(i) == category_;
    chips_[i]->setChecked(on);
    core::theme::setVariant(chips_[i], "variant", on ? "tonal" : "outlined");
  }
  const ExifTagMap filtered = filteredTags();
  failureNote_->setFailure(failure_);
  chipBar_->setVisible(!failure_);
  // Failure is tested first because a failed load also has no tags and would otherwise be shown as
  // an image without EXIF.
  detail_->setCurrentIndex(failure_ ? 3 : !tags_ || tags_->isEmpty() ? 0 : filtered.isEmpty() ? 1 : 2);
  // The run number is part of the key so that loading the same path again, perhaps after the file
  // changed, rebuilds the rows. Path, category and run are split by line breaks, as in "a.jpg",
  // "gps", "3t". Refreshes caused by a drag leave the key unchanged and skip the rebuild.
  const QString key = *imagePath_ + QLatin1Char('\n') + category_ + QLatin1Char('\n') + QString::number(run_) +
                      (tags_ ? QStringLiteral("t") : QStringLiteral("-"));
  if (key != rowsFor_) {
    rowsFor_ = key;
    rebuildRows();
  }
  const auto position = gpsPosition();
  // Without two readable coordinates the card shows nothing.
  gpsCard_->setVisible(gpsCardShown() && position.has_value());
  // The texts are set even while the card is hidden by another category. Without a position the
  // old texts stay, but the card is then hidden.
  if (position) {
    core::widgets::setPlainText(latitude_, t("image_tools.exif.latitude", QString::fromUtf8("纬度")) + QStringLiteral(": ") +
                                               exifCoordinateText(position->first) + QStringLiteral("°"));
    core::widgets::setPlainText(longitude_, t("image_tools.exif.longitude", QString::fromUtf8("经度")) +
                                                QStringLiteral(": ") + exifCoordinateText(position->second) +
                                                QStringLiteral("°"));
  }
}

}  // namespace features::image_tools
