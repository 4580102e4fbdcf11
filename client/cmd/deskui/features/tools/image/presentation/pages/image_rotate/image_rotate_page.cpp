/*
 * Shows one picture, lets it be turned in quarter steps and mirrored, and saves the result under a
 * new name. A picked or dropped path goes through loadImage, which decodes a preview on a worker
 * thread and takes it over back on the Qt thread. The controls change a few plain members, and
 * refreshTransform then writes that state into the widgets, so two controls for one setting stay
 * alike. Saving sends the input path and the settings to ImageRotateService; the preview is for
 * display. A load counter discards outdated loads, and a processing flag admits one save at a
 * time.
 */
#include "features/tools/image/presentation/pages/image_rotate/image_rotate_page.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/common/image_tool_file_sources.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/services/image_service_support.h"
#include "features/tools/image/services/image_tool_errors.h"
#include "features/tools/image/services/transform/image_rotate_service.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// What the worker hands back. A failure travels as an exception pointer, so it can be reported on
// the Qt thread; the pointer is null when the preview can be used.
struct RotateLoadOutcome {
  QImage preview;
  QSize size;
  std::exception_ptr problem;
};

// The picture's own size from its header and a preview of at most 2048 on its longer side, or why
// it cannot be shown (within the pixel cap, off the Qt thread).
RotateLoadOutcome decodeRotatePreview(const QString& path) {
  const CheckedPreview checked = loadCheckedPreview(path, 2048);
  // The size is the header's, not the preview's: a picture of 4000 × 3000 has a preview of at most
  // 2048 × 1536 but is still listed with its full size.
  return {.preview = checked.preview,
          .size = checked.header ? checked.header->size : QSize(),
          .problem = checked.problem};
}

// The icon of a Material name turned by the given degrees.
QIcon rotateTurnedIcon(const QString& name, const QColor& color, int size, int degrees) {
  QPixmap pixmap = core::theme::MaterialIcons::pixmap(name, size, color, 2.0);
  // An unturned icon skips the resampling.
  if (degrees != 0) {
    pixmap = pixmap.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
  }
  // Set after the turn, so the result has the doubled density whether or not the turned copy kept
  // it.
  pixmap.setDevicePixelRatio(2.0);
  return QIcon(pixmap);
}

// A selectable option of the settings: highlighted in the primary container colour while chosen.
// Answers the step that shows whether it is chosen now.
std::function<void()> rotateOption(QPushButton* button, const QString& label, const QString& icon, int iconTurn,
                                   std::function<bool()> selected, std::function<void()> onPressed) {
  // An ampersand in a button text would mark a shortcut key, so it is escaped here; the accessible
  // name below takes the label as it is.
  button->setText(core::widgets::escapeMnemonics(label));
  button->setCheckable(true);
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  button->setAccessibleName(label);
  button->setMinimumHeight(56);
  button->setMinimumWidth(0);
  core::theme::setVariant(button, "variant", "chip");
  // The step returned below is kept in a list outside the button, so it must be able to tell that
  // the button is gone.
  QPointer<QPushButton> guard(button);
  auto look = [guard, icon, iconTurn, selected] {
    if (!guard) {
      return;
    }
    const bool on = selected();
    const auto& scheme = ThemeContextX::scheme(guard);
    // A checkable button flips its own mark on a click. Pressing the angle already chosen would
    // therefore unmark it; setting the mark from the page's state puts it back.
    guard->setChecked(on);
    guard->setIcon(rotateTurnedIcon(icon, toQColor(on ? scheme.primary : scheme.onSurfaceVariant), 20, iconTurn));
  };
  // The colour is painted into the icon's pixels, so a new theme needs the icon drawn again.
  core::theme::onThemeChange(button, look);
  QObject::connect(button, &QPushButton::clicked, button, [onPressed = std::move(onPressed)] { onPressed(); });
  return look;
}

}  // namespace

ImageRotatePage::ImageRotatePage(QWidget* parent) : ImageToolPageHost(QStringLiteral("image_rotate_page"), parent) {
  // Called here and not from the base constructor, where a virtual call would not reach the
  // overrides of this class.
  startPage();
}

// A quarter turn swaps the sides, so 4000 × 3000 at 90° becomes 3000 × 4000, and mirroring changes
// neither. The comparison relies on rotation_ being kept from 0 to 359: a stored -90 would count
// as unturned.
QSize ImageRotatePage::outputSize() const {
  return rotation_ == 90 || rotation_ == 270 ? QSize(originalHeight_, originalWidth_)
                                             : QSize(originalWidth_, originalHeight_);
}

QTransform ImageRotatePage::transformMatrix(int rotation, bool flipHorizontal, bool flipVertical) {
  // Applied in this order to each point: the turn, then the left-right, then the top-bottom mirror.
  QTransform out = QTransform().rotate(rotation);
  // In a QTransform product the left factor acts first. The order matters: at 90° the point (1, 0)
  // goes to (0, 1) and stays there under the left-right mirror, while mirroring first would send
  // it to (0, -1).
  if (flipHorizontal) {
    out *= QTransform::fromScale(-1, 1);
  }
  if (flipVertical) {
    out *= QTransform::fromScale(1, -1);
  }
  return out;
}

// Names the steps in the order they are applied, for example "旋转90° + 水平翻转"; empty when nothing is
// set. The bottom bar shows it, and a finished save reports it.
QString ImageRotatePage::transformDescription() const {
  QStringList parts;
  if (rotation_ != 0) {
    parts << text("image_tools.rotate.rotation_degrees", "旋转{angle}°", {{"angle", rotation_}});
  }
  if (flipHorizontal_) {
    parts << text("image_tools.rotate.flip_horizontal", "水平翻转");
  }
  if (flipVertical_) {
    parts << text("image_tools.rotate.flip_vertical", "垂直翻转");
  }
  return parts.join(QStringLiteral(" + "));
}

// ---- the screen ----

ImageToolLayout* ImageRotatePage::buildFrame() {
  // The builders append to looks_, and the value labels are found by position, so a new frame must
  // start without entries of an earlier one.
  looks_.clear();
  originalValues_.clear();
  outputValues_.clear();
  content_ = new QStackedWidget;
  content_->setObjectName(QStringLiteral("image_rotate_content"));
  // The drop zone is index 0 and the editor, added further down, index 1; refreshTransform
  // switches between them by number.
  content_->addWidget(buildDropZone());
  // The editor and its settings stand together; the drop zone has the page to itself.
  auto* panel = buildSettingsPanel();
  // Both the layout and the step that keeps room for the picture when stacked read these limits,
  // so they are held in one place.
  const core::widgets::AdaptiveSidePanelOptions sides{.primaryFlex = 3,
                                                      .minPrimaryWidth = 560,
                                                      .minSidePanelWidth = 300,
                                                      .maxSidePanelWidth = 380,
                                                      .sidePanelWidthFactor = 0.3,
                                                      .stackedPanelMaxHeight = 360};
  auto* body = new core::widgets::AdaptiveSidePanelLayout(scrollWhenShort(buildEditor()), panel, sides);
  // The settings being set stay in reach while a bar reports the run.
  core::widgets::keepSnackBarsClearOf(panel);
  keepPrimaryRoomWhenStacked(body, panel, sides);
  content_->addWidget(body);
  description_ = core::widgets::plainLabel(QString());
  description_->setObjectName(QStringLiteral("image_rotate_description"));
  // The primary button gets no action here; refreshTransform gives it one whenever a save is
  // possible.
  bar_ = new ActionBottomBar({.primaryLabel = text("image_tools.common.save", "保存"),
                              .primaryIcon = QStringLiteral("save"),
                              .secondaryLabel = text("image_tools.common.cancel", "取消"),
                              .onSecondary = [this] { cancel(); },
                              .leading = description_});
  bar_->primaryButton()->setObjectName(QStringLiteral("image_rotate_save"));
  auto* frame = new ImageToolLayout({.title = text("image_tools.rotate.title", "旋转与翻转"),
                                     .icon = QStringLiteral("rotate_right"),
                                     .content = content_,
                                     .bottomBar = bar_});
  reset_ = addImageToolAppBarAction(frame, QStringLiteral("refresh"), text("image_tools.common.reset", "重置"),
                                    [this] { resetTransform(); });
  if (reset_) {
    reset_->setObjectName(QStringLiteral("image_rotate_reset"));
  }
  // The muted colour of the hint is written into a style sheet, so a theme change has to write it
  // again.
  core::theme::onThemeChange(description_, [this] { refreshTransform(); });
  return frame;
}

void ImageRotatePage::afterBuild() {
  // A frame built while a picture is open gets that picture back. Without one the loading look is
  // set, hidden behind the drop zone until a path is selected.
  if (!previewImage_.isNull()) {
    picture_->setImage(previewImage_);
  } else {
    picture_->setLoading();
  }
  refreshTransform();
}

QWidget* ImageRotatePage::buildDropZone() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::all(Spacing::xxl));
  auto* zone = new ImageDropZone({.title = text("image_tools.rotate.select_image", "选择需要旋转或翻转的图片"),
                                  .subtitle = text("image_tools.drop_zone.supported_formats", "支持 JPG、PNG、WebP 格式"),
                                  .icon = QStringLiteral("rotate_right"),
                                  .onSelectFiles = [this] { selectFile(); },
                                  .allowMultiple = false,
                                  .allowedExtensions = {"JPG", "PNG", "WebP", "GIF", "BMP"},
                                  .onFilesDropped =
                                      [this](const QStringList& paths) {
                                        // A drop may hold several paths; the first is loaded and
                                        // the others are ignored.
                                        if (!paths.isEmpty()) {
                                          // The returned task is dropped on purpose: a QCoro
                                          // coroutine runs on to its end without it.
                                          loadImage(paths.first());
                                        }
                                      }});
  zone->setObjectName(QStringLiteral("image_rotate_drop_zone"));
  column->addWidget(zone);
  return holder;
}

QWidget* ImageRotatePage::buildEditor() {
  auto* area = new QFrame;
  area->setObjectName(QStringLiteral("image_rotate_preview"));
  // The backdrop is dark in every theme, which is why the buttons on it use fixed light colours
  // instead of the scheme's.
  area->setStyleSheet(QStringLiteral("QFrame#image_rotate_preview { background: #141416; }"));
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(Spacing::xxl, Spacing::xxl, Spacing::xxl, Spacing::xl);
  column->setSpacing(Spacing::xl);
  picture_ = new ImageToolPicture(area);
  picture_->setObjectName(QStringLiteral("image_rotate_picture"));
  picture_->setMargin(8);
  picture_->setCornerRadius(4);
  column->addWidget(picture_, 1);
  quickRow_ = new QWidget(area);
  auto* row = new QHBoxLayout(quickRow_);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::lg);
  // Together with the stretch after the last button this centres the row.
  row->addStretch(1);
  struct Quick {
    const char* name;
    QString label;
    QString icon;
    int iconTurn;
    std::function<bool()> active;
    std::function<void()> action;
  };
  // The two turn buttons are actions, not states, so they answer false to being active; the two
  // mirrors light up while set. The vertical mirror uses the horizontal icon turned by 90°.
  const Quick quicks[] = {
      {"image_rotate_left", text("image_tools.rotate.left_90", "左转90°"), QStringLiteral("rotate_left"), 0,
       [] { return false; }, [this] { rotate(-90); }},
      {"image_rotate_right", text("image_tools.rotate.right_90", "右转90°"), QStringLiteral("rotate_right"), 0,
       [] { return false; }, [this] { rotate(90); }},
      {"image_rotate_flip_h", text("image_tools.rotate.flip_horizontal", "水平翻转"), QStringLiteral("flip"), 0,
       [this] { return flipHorizontal_; }, [this] { toggleFlipHorizontal(); }},
      {"image_rotate_flip_v", text("image_tools.rotate.flip_vertical", "垂直翻转"), QStringLiteral("flip"), 90,
       [this] { return flipVertical_; }, [this] { toggleFlipVertical(); }},
  };
  for (const auto& quick : quicks) {
    auto* button = new QToolButton(quickRow_);
    button->setObjectName(QString::fromLatin1(quick.name));
    button->setToolTip(core::widgets::plainToolTip(quick.label));
    button->setAccessibleName(quick.label);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(48, 48);
    button->setCursor(Qt::PointingHandCursor);
    QPointer<QToolButton> guard(button);
    // The table is local to this method while the steps in looks_ live on, so each step captures
    // copies and not a reference to its row.
    const QString icon = quick.icon;
    const int turn = quick.iconTurn;
    const auto active = quick.active;
    looks_ << [guard, icon, turn, active] {
      if (!guard) {
        return;
      }
      const bool on = active();
      // Undoes the button's own toggle on a click, so a turn button does not stay pressed.
      guard->setChecked(on);
      const QColor color = on ? QColor(0x8a, 0xb4, 0xff) : QColor(Qt::white);
      guard->setIcon(rotateTurnedIcon(icon, color, 24, turn));
      // The percent mark takes the opacity out of 255: 56 for an active button, 28 for the others.
      guard->setStyleSheet(QStringLiteral("QToolButton { background: rgba(255,255,255,%1); border-radius: 24px; }"
                                          "QToolButton:hover { background: rgba(255,255,255,60); }")
                               .arg(on ? 56 : 28));
    };
    connect(button, &QToolButton::clicked, this, quick.action);
    row->addWidget(button);
  }
  row->addStretch(1);
  column->addWidget(quickRow_);
  return area;
}

// The order of the rows is a contract with refreshTransform, which fills them by index: file and
// size for the original, then size, rotation, left-right and top-bottom for the output. Moving a
// row here means moving its index there.
QWidget* ImageRotatePage::buildSettingsPanel() {
  auto* original = imageToolInfoCard(text("image_tools.rotate.original", "原始图片"),
                                     {{text("image_tools.common.file", "文件"), QString()},
                                      {text("image_tools.common.dimensions", "尺寸"), QString()}},
                                     &originalValues_);
  auto* output = imageToolInfoCard(text("image_tools.rotate.output_info", "输出信息"),
                                   {{text("image_tools.common.dimensions", "尺寸"), QString()},
                                    {text("image_tools.rotate.rotation", "旋转"), QString()},
                                    {text("image_tools.rotate.horizontal", "水平翻转"), QString()},
                                    {text("image_tools.rotate.vertical", "垂直翻转"), QString()}},
                                   &outputValues_);
  outputValues_.value(0)->setObjectName(QStringLiteral("image_rotate_output_size"));

  auto* angles = new QWidget;
  auto* angleRow = new QHBoxLayout(angles);
  angleRow->setContentsMargins(Insets::none);
  angleRow->setSpacing(Spacing::md);
  for (const int angle : {0, 90, 180, 270}) {
    auto* option = new QPushButton(angles);
    option->setObjectName(QStringLiteral("image_rotate_angle_") + QString::number(angle));
    // The upward arrow is turned by the option's own angle, so at 90 it points right. At most one
    // option is marked, the one equal to the current rotation; a turn from the quick row moves the
    // mark too.
    looks_ << rotateOption(option, QString::number(angle) + QString::fromUtf8("°"), QStringLiteral("arrow_upward"), angle,
                           [this, angle] { return rotation_ == angle; }, [this, angle] { setRotation(angle); });
    angleRow->addWidget(option, 1);
  }
  auto* flips = new QWidget;
  auto* flipRow = new QHBoxLayout(flips);
  flipRow->setContentsMargins(Insets::none);
  flipRow->setSpacing(Spacing::md);
  auto* horizontal = new QPushButton(flips);
  horizontal->setObjectName(QStringLiteral("image_rotate_option_flip_h"));
  // These two options and the quick buttons under the picture work on the same flags, and the
  // refresh after a click updates both places.
  looks_ << rotateOption(horizontal, text("image_tools.rotate.flip_horizontal", "水平翻转"), QStringLiteral("flip"), 0,
                         [this] { return flipHorizontal_; }, [this] { toggleFlipHorizontal(); });
  auto* vertical = new QPushButton(flips);
  vertical->setObjectName(QStringLiteral("image_rotate_option_flip_v"));
  looks_ << rotateOption(vertical, text("image_tools.rotate.flip_vertical", "垂直翻转"), QStringLiteral("flip"), 90,
                         [this] { return flipVertical_; }, [this] { toggleFlipVertical(); });
  flipRow->addWidget(horizontal, 1);
  flipRow->addWidget(vertical, 1);
  // From 10 to 100 in 9 divisions makes steps of 10.
  qualityTile_ = new SliderSettingTile({.label = text("image_tools.common.output_quality", "输出质量"),
                                        .value = static_cast<double>(quality_),
                                        .min = 10,
                                        .max = 100,
                                        .divisions = 9,
                                        .suffix = QStringLiteral("%"),
                                        .onChanged = [this](double v) { setQuality(v); }});
  qualityTile_->setObjectName(QStringLiteral("image_rotate_quality"));
  output_ = new OutputLocationSetting(this, {.mode = outputDirMode_,
                                             .folder = customOutputDir_,
                                             .emptyHint = text("image_tools.rotate.select_dir", "选择目录"),
                                             .onModeChanged = [this](const QString& m) { setOutputDirMode(m); },
                                             .onPickFolder = [this] { selectOutputDir(); }});
  return new SettingsPanel(
      text("image_tools.rotate.settings_title", "旋转设置"),
      {new SettingsSection({.title = text("image_tools.rotate.info", "图片信息"),
                            .icon = QStringLiteral("info"),
                            .children = {original, output}}),
       new SettingsSection({.title = text("image_tools.rotate.rotation_angle", "旋转角度"),
                            .icon = QStringLiteral("rotate_right"),
                            .children = {angles}}),
       new SettingsSection({.title = text("image_tools.rotate.flip", "翻转"),
                            .icon = QStringLiteral("flip"),
                            .children = {flips}}),
       new SettingsSection({.title = text("image_tools.common.output_quality", "输出质量"),
                            .icon = QStringLiteral("high_quality"),
                            .children = {qualityTile_}}),
       new SettingsSection({.title = text("image_tools.common.output_location", "输出位置"),
                            .icon = QStringLiteral("folder"),
                            .children = {output_}})});
}

// Safe to call at any point after a change, as it derives every widget from the members and
// changes none of them. Handlers therefore set their member first and call this last.
void ImageRotatePage::refreshTransform() {
  // A theme hook can call in while the frame is incomplete. The two length checks cover the
  // indexes used below, 0 to 3 and 0 to 1.
  if (!content_ || !bar_ || !output_ || !description_ || outputValues_.size() < 4 || originalValues_.size() < 2) {
    return;  // still being built
  }
  const bool loaded = selectedPath_.has_value();
  // The path is set when a load starts, so the editor appears with its loading look before the
  // preview is there.
  content_->setCurrentIndex(loaded ? 1 : 0);
  bar_->setVisible(loaded);
  if (reset_) {
    reset_->setVisible(loaded);
  }
  // While a picture loads its preview is null, which also bars saving it.
  const bool canSave = hasChanges() && !isProcessing_ && !previewImage_.isNull();
  bar_->setPrimaryLabel(isProcessing_ ? text("image_tools.layout.processing", "处理中...")
                                      : text("image_tools.common.save", "保存"));
  bar_->setProcessing(isProcessing_);
  // An empty function stands for no action, so the button holds none while a save is not possible.
  bar_->setPrimaryAction(canSave ? std::function<void()>([this] { applyTransform(); }) : std::function<void()>());
  core::widgets::setPlainText(description_, hasChanges() ? transformDescription()
                                                         : text("image_tools.rotate.select_operation", "请选择旋转或翻转操作"));
  // The hint is muted; the empty style sheet gives a real description the normal text colour
  // again.
  description_->setStyleSheet(
      hasChanges() ? QString()
                   : QStringLiteral("color: %1;").arg(toQColor(ThemeContextX::semantic(description_).textMuted).name()));
  // The matrix is applied for display and the preview's own pixels stay as decoded, so turning
  // back and forth loses nothing.
  picture_->setPictureTransform(transformMatrix(rotation_, flipHorizontal_, flipVertical_));
  quickRow_->setVisible(!previewImage_.isNull());
  const auto yesNo = [this](bool on) {
    return on ? text("image_tools.common.yes", "是") : text("image_tools.common.no", "否");
  };
  const QSize out = outputSize();
  core::widgets::setPlainText(originalValues_[0], fileName_.value_or(QString()));
  core::widgets::setPlainText(originalValues_[1], QString::number(originalWidth_) + QString::fromUtf8(" × ") +
                                                      QString::number(originalHeight_));
  core::widgets::setPlainText(outputValues_[0],
                              QString::number(out.width()) + QString::fromUtf8(" × ") + QString::number(out.height()));
  core::widgets::setPlainText(outputValues_[1], QString::number(rotation_) + QString::fromUtf8("°"));
  core::widgets::setPlainText(outputValues_[2], yesNo(flipHorizontal_));
  core::widgets::setPlainText(outputValues_[3], yesNo(flipVertical_));
  // Brings the marks and icons of the quick buttons and the setting options in line with the
  // members.
  for (const auto& look : looks_) {
    look();
  }
  qualityTile_->setValue(quality_);
  output_->setMode(outputDirMode_);
  output_->setFolder(customOutputDir_);
}

// ---- state changes ----

void ImageRotatePage::resetTransform() {
  // Quality and output place are kept; this takes back the turn and the mirrors alone.
  rotation_ = 0;
  flipHorizontal_ = false;
  flipVertical_ = false;
  refreshTransform();
}

void ImageRotatePage::rotate(int delta) {
  // The remainder keeps the sign of its left side in C++, so adding 360 and taking it again is
  // needed: from 0 a left turn gives -90, then 270. A right turn from 270 gives 360 and folds to
  // 0.
  rotation_ = ((rotation_ + delta) % 360 + 360) % 360;
  refreshTransform();
}

void ImageRotatePage::setRotation(int degrees) {
  // Folds any whole number of degrees into 0 to 359, for example -450 to -90 and then 270;
  // outputSize and the angle options compare against that range.
  rotation_ = ((degrees % 360) + 360) % 360;
  refreshTransform();
}

void ImageRotatePage::toggleFlipHorizontal() {
  // The mirror is applied after the turn, so it swaps left and right of the picture as it stands
  // on screen, also at 90° or 270°.
  flipHorizontal_ = !flipHorizontal_;
  refreshTransform();
}

void ImageRotatePage::toggleFlipVertical() {
  flipVertical_ = !flipVertical_;
  refreshTransform();
}

void ImageRotatePage::setQuality(double quality) {
  // Rounded, because a slider value of 79.9999 would be cut to 79 by the cast alone. No full
  // refresh follows, as quality alters neither the picture nor its description.
  quality_ = static_cast<int>(std::lround(quality));
  if (qualityTile_) {
    qualityTile_->setValue(quality_);
  }
}

void ImageRotatePage::setOutputDirMode(const QString& mode) {
  // "custom" selects the picked folder; any other value saves beside the input.
  outputDirMode_ = mode;
  refreshTransform();
}

void ImageRotatePage::selectOutputDir() {
  const auto& pickers = imageToolPickers();
  if (!pickers.pickFolder) {
    return;
  }
  const auto folder = pickers.pickFolder(text("image_tools.common.select_output_dir", "选择输出目录"));
  // A cancelled dialog keeps the folder picked earlier. applyTransform relies on this: it looks at
  // the folder again after asking.
  if (folder && !folder->isEmpty()) {
    customOutputDir_ = *folder;
    refreshTransform();
  }
}

void ImageRotatePage::cancel() {
  selectedPath_.reset();
  previewImage_ = {};
  // Makes a load still under way outdated, so its picture cannot turn up after the user left the
  // editor.
  ++loadRun_;
  refreshTransform();
}

// ---- loading ----

QCoro::Task<> ImageRotatePage::selectFile() {
  const auto picked = pickOneImageFile(text("image_tools.rotate.select_image", "选择需要旋转或翻转的图片"),
                                       {"jpg", "jpeg", "png", "webp"});
  // A cancelled dialog leaves the current picture and its changes alone.
  if (picked) {
    co_await loadImage(*picked);
  }
}

// The path is taken by value because the coroutine outlives the call: a reference could dangle
// after the first suspension.
QCoro::Task<> ImageRotatePage::loadImage(QString path) {
  const int run = ++loadRun_;
  selectedPath_ = path;
  fileName_ = imageToolFileName(path);
  // Emptied before the decode, so the old picture can be neither shown nor saved under the new
  // path meanwhile.
  previewImage_ = {};
  picture_->setLoading();
  refreshTransform();
  // The page may be destroyed during the wait. The guards live in the coroutine's own frame and
  // can be read afterwards, unlike the members.
  QPointer<ImageRotatePage> self(this);
  auto token = alive();
  RotateLoadOutcome outcome;
  try {
    // The worker gets a copy of the path and touches nothing of the page.
    outcome = co_await core::async::runOnWorker([path] { return decodeRotatePreview(path); });
  } catch (...) {
    // A thrown failure joins the ones the decoder returns, so both take the same way out below.
    outcome.problem = std::current_exception();
  }
  // The guards are tested before loadRun_, which is a member and gone with the page. If file B is
  // picked while A loads, A returns with run 1 against a counter of 2 and is dropped.
  if (!token || !self || run != loadRun_) {
    co_return;  // gone, or a newer load wins
  }
  if (outcome.problem) {
    // Undecodable, too large or a folder: say why and go back to the drop zone.
    selectedPath_.reset();
    fileName_.reset();
    refreshTransform();
    if (auto* notifier = feedback()) {
      core::feedback::postFailure(*notifier, imageToolFailure(outcome.problem, imageToolErrorMessage(this, outcome.problem)));
    }
    co_return;
  }
  previewImage_ = outcome.preview;
  originalWidth_ = outcome.size.width();
  originalHeight_ = outcome.size.height();
  // A new picture starts unturned and unmirrored; quality and output place carry over from the
  // previous one.
  rotation_ = 0;
  flipHorizontal_ = false;
  flipVertical_ = false;
  picture_->setImage(previewImage_);
  refreshTransform();
}

// ---- saving ----

QCoro::Task<> ImageRotatePage::applyTransform() {
  // Checked here again, so a direct call is held to the path, preview and idle state as well.
  if (!selectedPath_ || previewImage_.isNull() || isProcessing_) {
    co_return;
  }
  if (outputDirMode_ == QLatin1String("custom") && customOutputDir_.isEmpty()) {
    selectOutputDir();
    // Still empty means the folder question was cancelled: the save ends quietly, before the page
    // is marked busy.
    if (customOutputDir_.isEmpty()) {
      co_return;
    }
  }
  // Raised before the first suspension, so a second click during the run meets the check above and
  // ends.
  isProcessing_ = true;
  refreshTransform();
  const QString input = *selectedPath_;
  const QString folder = outputDirMode_ == QLatin1String("custom") && !customOutputDir_.isEmpty()
                             ? customOutputDir_
                             : imageToolFolderOf(input);
  // Keeps the input's extension, so cat.png is requested as cat_rotated.png.
  const QString output = folder + QLatin1Char('/') + imageToolBaseName(input) + QStringLiteral("_rotated") +
                         imageToolDottedExtension(input);
  // Taken before the wait: the controls stay usable during the run, and the message has to name
  // what was saved, not a later setting.
  const QString description = transformDescription();
  QPointer<ImageRotatePage> self(this);
  auto token = alive();
  // The request takes the values as they are now, so changes made during the run do not reach it.
  const ImageRotateResult result = co_await ImageRotateService::instance().transform({.inputPath = input,
                                                                                      .angle = rotation_,
                                                                                      .flipHorizontal = flipHorizontal_,
                                                                                      .flipVertical = flipVertical_,
                                                                                      .quality = quality_,
                                                                                      .outputPath = output});
  if (!token || !self) {
    co_return;
  }
  // Cleared for success and failure alike before either is reported, so the page can save again.
  isProcessing_ = false;
  refreshTransform();
  if (result.success) {
    // The path the service answers goes before the one requested, which serves when the result
    // carries none.
    reportSaved(description, QString(), result.outputPath.value_or(output));
  } else if (auto* notifier = feedback()) {
    // The service's failure comes back as a result and not as an exception; the error text names
    // its cause, with the undecodable-picture text handed along.
    core::feedback::postFailure(
        *notifier, imageToolResultFailure(result, text("image_tools.rotate.failed_with_error", "处理失败: {error}",
                                                       {{"error", imageToolResultError(this, result, text("image_tools.common.decode_failed", "无法解析图片"))}})));
  }
}

}  // namespace features::image_tools
