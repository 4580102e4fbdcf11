/*
 * Lets the user lay a text, a picture or a second video over a chosen video and sends the matching
 * job to the shared run. The page's fields hold the choices and the widgets are made from them, so
 * a choice survives when its controls are replaced. Changes reach the screen at three depths:
 * rebuild replaces all the parts after a new input, rebuildTypeSettings replaces only the section
 * of the current type, and refreshPreview and render update what is there. Widget pointers are
 * cleared before their widgets are replaced, and the setters test them because they are null until
 * a video is chosen.
 */
#include "features/tools/video/presentation/pages/editing/watermark/video_watermark_page.h"

#include "core/async/worker.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/local_failure_text.h"
#include "core/file/picture_data.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/themed_parts.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/video/domain/video_output_paths.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/presentation/widgets/settings_section.h"
#include "features/tools/video/presentation/widgets/video_file_selector.h"
#include "features/tools/video/presentation/widgets/video_info_panel.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

// Anything unknown becomes text, so type_ holds one of three values and the final else branches
// below can stand for text. The picture-in-picture type is spelled "video"; "pip" would end up as
// text.
QString normalType(const QString& type) {
  if (type == QLatin1String("image") || type == QLatin1String("video")) return type;
  return QStringLiteral("text");
}

// The 16:9 schematic with the watermark at X × 0.2 and Y × 0.2 from its top-left corner.
class WatermarkPreviewBox final : public QWidget {
 public:
  WatermarkPreviewBox(QString type, QString text, double fontSize, int x, int y, QWidget* parent)
      : QWidget(parent), type_(std::move(type)), text_(std::move(text)), fontSize_(fontSize), x_(x), y_(y) {
    setObjectName(QStringLiteral("video_watermark_preview_box"));
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // The height follows the width in whole pixels: 480 gives 270, which matches the size hint, and
  // 100 gives 56.
  [[nodiscard]] int heightForWidth(int width) const override { return width * 9 / 16; }
  [[nodiscard]] QSize sizeHint() const override { return {480, 270}; }
  // Equal values return early, so repeated refreshes cause no repaint. The name hides
  // QWidget::show() for callers that hold this type, which is why a refresh casts the pointer
  // first.
  void show(const QString& type, const QString& text, double fontSize, int x, int y) {
    if (type == type_ && text == text_ && fontSize == fontSize_ && x == x_ && y == y_) return;
    type_ = type;
    text_ = text;
    fontSize_ = fontSize;
    x_ = x;
    y_ = y;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A layout may give more height than asked for. At 600 by 400 the schematic takes 337.5 of the
    // height and the strip below stays unpainted.
    const QRectF area(0, 0, width(), std::min<double>(height(), width() * 9.0 / 16.0));
    p.setPen(Qt::NoPen);
    p.setBrush(videoAccentColor(this, VideoAccent::neutral));
    p.drawRoundedRect(area, 10, 10);
    p.drawPixmap(area.center() - QPointF(22, 22),
                 core::theme::MaterialIcons::pixmap(QStringLiteral("photo_camera"), 44, QColor(255, 255, 255, 70),
                                                    devicePixelRatioF()));
    // The sliders reach 100 px, so the mark moves at most 20 px from the corner. The factor does
    // not depend on the box width: a position of 50 and 100 is drawn at 10 and 20 in a box of
    // whatever size.
    const QPointF at(area.left() + x_ * 0.2, area.top() + y_ * 0.2);
    if (type_ == QLatin1String("image")) {
      p.setBrush(Qt::white);
      p.drawRoundedRect(QRectF(at, QSizeF(44, 32)), 6, 6);
      // The offset centres the 24 px icon in the 44 by 32 tile: (44 - 24) / 2 is 10 and (32 - 24)
      // / 2 is 4. The video tile below gets 18 and 8 from 60 by 40 in the same way.
      p.drawPixmap(at + QPointF(10, 4), core::theme::MaterialIcons::pixmap(QStringLiteral("image"), 24, Qt::gray, devicePixelRatioF()));
    } else if (type_ == QLatin1String("video")) {
      p.setBrush(Qt::black);
      p.setPen(QPen(QColor(0x9C, 0x27, 0xB0), 2));
      p.drawRect(QRectF(at, QSizeF(60, 40)));
      p.drawPixmap(at + QPointF(18, 8), core::theme::MaterialIcons::pixmap(QStringLiteral("play_arrow"), 24, Qt::white, devicePixelRatioF()));
    } else {
      QFont f = font();
      f.setBold(true);
      // Text is drawn at half its size, so the slider's 12 to 72 become 6 to 36 pixels. The lower
      // bound also covers a smaller size set from code, since a font's pixel size must be above
      // zero.
      f.setPixelSize(std::max(6, static_cast<int>(fontSize_ / 2)));
      p.setFont(f);
      p.setPen(Qt::white);
      // Text is cut to 60 percent of the schematic, 288 px at a width of 480, and ends in an
      // ellipsis so that a long watermark stays on one line.
      const QString shown = QFontMetrics(f).elidedText(text_, Qt::ElideRight, static_cast<int>(area.width() * 0.6));
      p.drawText(QRectF(at, QSizeF(area.width() * 0.6, f.pixelSize() * 1.6)), Qt::AlignLeft | Qt::AlignTop, shown);
    }
  }

 private:
  QString type_;
  QString text_;
  double fontSize_;
  int x_;
  int y_;
};

}  // namespace

// The title and description start empty because rebuild sets them through setTexts. The type is
// normalised before rebuild runs, as the tabs, the section and the accent all depend on it.
VideoWatermarkPage::VideoWatermarkPage(const QString& initialType, QWidget* parent)
    : VideoToolPageBase({QString(), QString(), QStringLiteral("branding_watermark"), QColor()},
                        VideoPageFallbacks::chinese, parent),
      type_(normalType(initialType)) {
  setObjectName(QStringLiteral("video_watermark_page"));
  rebuild();
}

// This is the guard that process relies on before it dereferences the optional paths, and render
// uses it to enable the button. A new type needs its condition here as well as its job in process.
bool VideoWatermarkPage::canProcess() const {
  if (!inputPath_) return false;
  if (type_ == QLatin1String("text")) return !text_.isEmpty();
  if (type_ == QLatin1String("image")) return imagePath_.has_value();
  if (type_ == QLatin1String("video")) return pipPath_.has_value();
  return false;
}

void VideoWatermarkPage::pickVideo() {
  const auto path = pickOne(t("video_tools.common.select_video_file", "选择视频文件"), videoPickerExtensions());
  if (path) (void)selectVideo(*path);
}

// The fields change only after the metadata has arrived, so the previous video stays in place
// during the load and remains if a newer pick overtakes this one. A video of unknown duration is
// accepted, as no watermark job here uses the duration.
QCoro::Task<bool> VideoWatermarkPage::selectVideo(QString path) {
  const auto metadata = co_await loadPickedMetadata(path);
  if (!metadata) co_return false;
  inputPath_ = path;
  metadata_ = metadata;
  rebuild();
  co_return true;
}

void VideoWatermarkPage::pickImage() {
  const auto path = pickOne(t("video_tools.watermark.select_image_file", "选择水印图片"),
                            {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
                             QStringLiteral("webp")});
  if (path) setImage(*path);
}

void VideoWatermarkPage::pickPipVideo() {
  const auto path = pickOne(t("video_tools.watermark.select_pip_video", "选择画中画视频"),
                            {QStringLiteral("mp4"), QStringLiteral("avi"), QStringLiteral("mkv"), QStringLiteral("mov")});
  if (path) setPipVideo(*path);
}

// The picture is taken at once and checked afterwards. The path must be stored before the check
// starts, because the check compares its result with imagePath_.
void VideoWatermarkPage::setImage(const QString& path) {
  imagePath_ = path;
  rebuildTypeSettings();
  (void)refuseCutImage(path);
}

QCoro::Task<> VideoWatermarkPage::refuseCutImage(QString path) {
  // Named when it is chosen; the run checks it again, as the file may change meanwhile.
  const auto token = alive();
  // The file is read on a worker so that a large picture does not hold up the window. The path is
  // captured by value for that thread.
  auto cut = co_await core::async::runOnWorker([path] { return core::file::cutPictureFile(path); });
  // A verdict counts only for the picture still chosen. If A is picked and then B, the result for
  // A finds B and is dropped; if A is picked twice, the second result finds the path already
  // cleared and no second warning appears.
  if (!token || !cut || imagePath_ != path) co_return;
  // Clearing the path brings the pick tile back and, through render, disables the button for the
  // picture type.
  imagePath_.reset();
  rebuildTypeSettings();
  if (auto* fb = feedback()) fb->warning(core::feedback::localFailureText(videoTable(this), *cut));
}

void VideoWatermarkPage::setPipVideo(const QString& path) {
  pipPath_ = path;
  rebuildTypeSettings();
}

void VideoWatermarkPage::setType(const QString& type) {
  type_ = normalType(type);
  // A click toggles a checkable button, so clicking the active tab would leave it unchecked;
  // setting each tab from type_ puts that right. setChecked does not emit clicked, so this does
  // not call setType again.
  for (QPushButton* tab : typeTabs_) tab->setChecked(tab->property("watermarkType").toString() == type_);
  rebuildTypeSettings();
}

void VideoWatermarkPage::rebuildTypeSettings() {
  // Which controls the type section holds changes with the type and the chosen file only.
  if (typeColumn_ != nullptr) {
    // Cleared before the section is replaced, as only the text section makes a new label.
    // Otherwise setFontSize could write to a label that no longer exists after a change to picture
    // or video.
    fontLabel_ = nullptr;
    core::widgets::rebuildKeepingPlace(typeColumn_, [this] { typeColumn_->addWidget(buildTypeSettings()); });
  }
  refreshPreview();
  render();
}

// The type section is left alone here, because replacing it would take away the field the user is
// typing in. Render is needed since the first character, or the loss of the last one, changes
// whether the job can run.
void VideoWatermarkPage::setText(const QString& text) {
  text_ = text;
  refreshPreview();
  render();
}

// The size has no part in canProcess, so only the label and the preview follow. Fractions are cut
// off, not rounded, in the label and in the job: 24.7 shows and sends 24.
void VideoWatermarkPage::setFontSize(double size) {
  fontSize_ = size;
  if (fontLabel_ != nullptr) {
    fontLabel_->setText(t("video_tools.watermark.font_size_value", "字号: {size}", {{QStringLiteral("size"), static_cast<int>(fontSize_)}}));
  }
  refreshPreview();
}

void VideoWatermarkPage::setPosition(int x, int y) {
  x_ = x;
  y_ = y;
  // visible-text-ok: coordinate axis and unit symbol
  if (xLabel_ != nullptr) xLabel_->setText(QStringLiteral("X: ") + QString::number(x_) + QStringLiteral(" px"));
  // visible-text-ok: coordinate axis and unit symbol
  if (yLabel_ != nullptr) yLabel_->setText(QStringLiteral("Y: ") + QString::number(y_) + QStringLiteral(" px"));
  refreshPreview();
}

QCoro::Task<> VideoWatermarkPage::process() {
  // Checked again here because process can be called without the button, and the dereferences
  // below need the paths to be set.
  if (!canProcess() || processing_) co_return;
  // The output path is fixed once per call and travels inside the job, so a rerun offered after an
  // interruption uses this same path.
  const QString output = freeVideoOutputPath(videoOutputPath(*inputPath_, QStringLiteral("_watermarked")));
  VideoJob job;
  if (type_ == QLatin1String("image")) {
    job = jobs::ImageWatermark{*inputPath_, output, *imagePath_, x_, y_};
  } else if (type_ == QLatin1String("video")) {
    job = jobs::Pip{*inputPath_, output, *pipPath_, x_, y_};
  } else {
    job = jobs::TextWatermark{*inputPath_, output, text_, x_, y_, static_cast<int>(fontSize_)};
  }
  // The empty last member leaves savedMessage unset, so the success message is made from the first
  // text with the output's file name.
  co_await runJob(std::move(job), {t("video_tools.feedback.generic_saved", "已保存到 {file}"),
                                   t("video_tools.feedback.watermark_complete_title", "水印添加成功"),
                                   t("video_tools.feedback.watermark_failed", "水印失败: {error}"), {}});
}

QWidget* VideoWatermarkPage::buildPreview() {
  // Without an input only the large selector is returned and previewBox_ stays null, which makes
  // refreshPreview do nothing.
  if (!inputPath_) {
    return new VideoFileSelector({std::nullopt, [this] { pickVideo(); },
                                  t("video_tools.watermark.select_video", "选择要添加水印的视频"), videoFormatHint(),
                                  QStringLiteral("movie")}, frame());
  }
  auto* area = new QWidget;
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xxl);
  VideoFileSelectorOptions selector{inputPath_, [this] { pickVideo(); }, QString(), QString(), QStringLiteral("movie")};
  if (metadata_) {
    if (metadata_->fileSize) selector.subtitle = formatFileSize(*metadata_->fileSize);
    selector.badge = metadata_->durationLabel();
  }
  column->addWidget(new VideoFileSelector(std::move(selector), frame()));
  const auto [card, inner] = videoCard(QStringLiteral("video_watermark_preview"), t("video_tools.watermark.preview", "水印预览"), area);
  previewBox_ = new WatermarkPreviewBox(type_, QString(), fontSize_, x_, y_, card);
  inner->addWidget(previewBox_);
  column->addWidget(card);
  // The box was created with an empty text; this call fills in the real text or the placeholder
  // before it is first painted.
  refreshPreview();
  return area;
}

void VideoWatermarkPage::refreshPreview() {
  if (previewBox_ == nullptr) return;
  // The placeholder belongs to the preview alone. text_ stays empty, so canProcess still refuses
  // the job and the placeholder is never sent as a watermark.
  const QString shown = text_.isEmpty() ? t("video_tools.watermark.default_text", "水印文字") : text_;
  static_cast<WatermarkPreviewBox*>(previewBox_)->show(type_, shown, fontSize_, x_, y_);
}

QWidget* VideoWatermarkPage::buildTypeSettings() {
  if (type_ == QLatin1String("text")) {
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::md);
    column->addWidget(videoLabel(t("video_tools.watermark.text_label", "水印文字"), body));
    auto* field = new QLineEdit(text_, body);
    field->setObjectName(QStringLiteral("video_watermark_text"));
    field->setPlaceholderText(t("video_tools.watermark.text_hint", "输入水印内容"));
    field->setAccessibleName(t("video_tools.watermark.text_label", "水印文字"));
    // textEdited reports only what the user types, not text set from code, so filling the field
    // while building cannot call back into the page.
    connect(field, &QLineEdit::textEdited, this, [this](const QString& text) { setText(text); });
    column->addWidget(field);
    column->addSpacing(12);
    fontLabel_ = videoLabel(t("video_tools.watermark.font_size_value", "字号: {size}", {{QStringLiteral("size"), static_cast<int>(fontSize_)}}), body);
    column->addWidget(fontLabel_);
    auto* slider = new QSlider(Qt::Horizontal, body);
    slider->setObjectName(QStringLiteral("video_watermark_font_size"));
    slider->setRange(12, 72);
    // Set before the signal is connected, so building the slider does not write to fontSize_. A
    // size of 100 set from code would show as 72 here and keep its value until the slider is
    // moved.
    slider->setValue(static_cast<int>(fontSize_));
    slider->setAccessibleName(fontLabel_->text());
    connect(slider, &QSlider::valueChanged, this, [this](int v) { setFontSize(v); });
    column->addWidget(slider);
    return new SettingsSection(t("video_tools.watermark.text_settings", "文字设置"), QStringLiteral("text_format"), {body});
  }
  const bool image = type_ == QLatin1String("image");
  // Picture and second video have separate paths, so switching between the types keeps both
  // choices. The rest of this method serves both and differs only in texts, icons and picker.
  const auto& chosen = image ? imagePath_ : pipPath_;
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::lg);
  // The type is captured by value, so a button opens the picker of the section it was built for.
  // The tile and the change button share this handler.
  const auto pick = [this, image] { image ? pickImage() : pickPipVideo(); };
  if (!chosen) {
    auto* tile = new QPushButton(body);
    tile->setObjectName(image ? QStringLiteral("video_watermark_pick_image") : QStringLiteral("video_watermark_pick_pip"));
    tile->setAutoDefault(false);
    tile->setMinimumHeight(72);
    const QString title = image ? t("video_tools.watermark.select_image_file", "选择水印图片")
                                : t("video_tools.watermark.select_pip_video", "选择画中画视频");
    const QString hint = image ? t("video_tools.watermark.image_format_hint", "支持 PNG, JPG 格式")
                               : t("video_tools.watermark.pip_hint", "选择要叠加显示的视频");
    tile->setText(title + QLatin1Char('\n') + hint);
    tile->setAccessibleName(title);
    core::theme::setVariant(tile, "variant", "outlined");
    const QString icon = image ? QStringLiteral("add_photo_alternate") : QStringLiteral("video_library");
    followVideoTheme(tile, [tile, icon] {
      tile->setIcon(core::theme::MaterialIcons::icon(icon, videoAccentColor(tile, VideoAccent::primary), 32));
      tile->setIconSize(QSize(32, 32));
    });
    connect(tile, &QPushButton::clicked, this, pick);
    row->addWidget(tile, 1);
  } else {
    row->addWidget(new core::widgets::ThemedIcon(body, image ? QStringLiteral("image") : QStringLiteral("movie"), 40,
                                  [](const QWidget* w) { return videoAccentColor(w, VideoAccent::primary); }));
    auto* path = new core::widgets::ElidedText(*chosen, body);
    path->setMaxLines(2);
    // The visible path may be shortened to fit two lines, so assistive technology gets a name
    // derived from the full path.
    path->setAccessibleName(videoFileAccessibleName(this, *chosen));
    row->addWidget(path, 1);
    auto* change = new QPushButton(t("video_tools.common.change", "更改"), body);
    change->setAutoDefault(false);
    core::theme::setVariant(change, "variant", "text");
    connect(change, &QPushButton::clicked, this, pick);
    row->addWidget(change);
  }
  return new SettingsSection(image ? t("video_tools.watermark.image_settings", "图片设置")
                                   : t("video_tools.watermark.pip_settings", "画中画设置"),
                             image ? QStringLiteral("image") : QStringLiteral("picture_in_picture"), {body});
}

QWidget* VideoWatermarkPage::buildSettings() {
  auto* panel = new QWidget;
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xlPlus);
  // Three tabs as a segmented row that wraps in a narrow side panel.
  auto* tabs = new QWidget;
  tabs->setObjectName(QStringLiteral("video_watermark_type"));
  auto* tabRow = new core::widgets::WrapLayout(tabs, 8, 8);
  struct TypeTab {
    const char* key;
    const char* fallback;
    const char* icon;
    const char* type;
  };
  for (const TypeTab& tab : {TypeTab{"video_tools.watermark.type_text", "文字", "text_fields", "text"},
                             TypeTab{"video_tools.watermark.type_image", "图片", "image", "image"},
                             TypeTab{"video_tools.watermark.type_pip", "画中画", "picture_in_picture", "video"}}) {
    const QString type = QString::fromLatin1(tab.type);
    auto* button = new QPushButton(t(tab.key, tab.fallback), tabs);
    button->setObjectName(QStringLiteral("video_watermark_type_") + type);
    core::widgets::setAccessibleRole(button, QAccessible::PageTab);
    button->setCheckable(true);
    button->setChecked(type == type_);
    button->setAutoDefault(false);
    core::theme::setVariant(button, "variant", "chip");
    const QString icon = QString::fromLatin1(tab.icon);
    followVideoTheme(button, [button, icon] {
      button->setIcon(core::theme::MaterialIcons::icon(icon, videoMutedColor(button), 18));
    });
    // setType reads this property to find the tab to check, so its name and values must match the
    // ones used there.
    button->setProperty("watermarkType", type);
    connect(button, &QPushButton::clicked, this, [this, type] { setType(type); });
    typeTabs_.append(button);
    tabRow->addWidget(button);
  }
  column->addWidget(new SettingsSection(t("video_tools.watermark.type", "水印类型"), QStringLiteral("category"), {tabs}));
  auto* typeSettings = new QWidget;
  typeSettings->setObjectName(QStringLiteral("video_watermark_type_settings"));
  // Kept as a member so that a type change can swap the content of this column while the tabs and
  // the position sliders stay in place.
  typeColumn_ = new QVBoxLayout(typeSettings);
  typeColumn_->setContentsMargins(Insets::none);
  typeColumn_->addWidget(buildTypeSettings());
  column->addWidget(typeSettings);
  auto* position = new QWidget;
  auto* pos = new QVBoxLayout(position);
  pos->setContentsMargins(Insets::none);
  // visible-text-ok: coordinate axis and unit symbol
  xLabel_ = videoLabel(QStringLiteral("X: ") + QString::number(x_) + QStringLiteral(" px"), position);
  // visible-text-ok: coordinate axis and unit symbol
  yLabel_ = videoLabel(QStringLiteral("Y: ") + QString::number(y_) + QStringLiteral(" px"), position);
  const auto slider = [this, position](int value, const char* name, bool horizontal) {
    auto* s = new QSlider(Qt::Horizontal, position);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(0, 20);  // steps of 5 px
    // Integer division rounds down to a step: 23 shows as step 4, which is 20 px. The signal is
    // connected later, so the stored 23 is not changed until the user moves the slider; 20 steps
    // of 5 end at 100 px.
    s->setValue(value / 5);
    s->setAccessibleName(horizontal ? QStringLiteral("X") : QStringLiteral("Y"));  // visible-text-ok: coordinate axis
    connect(s, &QSlider::valueChanged, this, [this, horizontal](int step) {
      // Each slider passes on the other coordinate as it is at that moment, so moving one axis
      // never resets the other.
      horizontal ? setPosition(step * 5, y_) : setPosition(x_, step * 5);
    });
    return s;
  };
  pos->addWidget(xLabel_);
  pos->addWidget(slider(x_, "video_watermark_x", true));
  pos->addWidget(yLabel_);
  pos->addWidget(slider(y_, "video_watermark_y", false));
  column->addWidget(new SettingsSection(t("video_tools.watermark.position", "水印坐标"), QStringLiteral("grid_on"), {position}));
  return panel;
}

void VideoWatermarkPage::rebuild() {
  frame()->setTexts(t("video_tools.watermark.title", "添加水印"),
                    t("video_tools.watermark.description", "为视频添加文字、图片或画中画水印，保护版权或增加品牌标识。"));
  // These go first because setPreview and setSettings replace the widgets they point to, and the
  // builders fill in only what they create. With no input the settings builder does not run and
  // the pointers stay null. typeTabs_ must be emptied too, or setType would still walk the old
  // buttons.
  previewBox_ = nullptr;
  typeColumn_ = nullptr;
  typeTabs_.clear();
  fontLabel_ = xLabel_ = yLabel_ = nullptr;
  frame()->setPreview(buildPreview());
  frame()->setInfoPanel(metadata_ ? new VideoInfoPanel(VideoInfoPanelValues::of(*metadata_), frame()) : nullptr);
  // Settings appear only with an input, but type, text and position can be set earlier from code;
  // buildSettings then starts from the stored values.
  frame()->setSettings(inputPath_ ? buildSettings() : buildEmptySettings(QStringLiteral("branding_watermark"), selectVideoFirst()));
  render();
}

// Creates no controls, so it can run on each keystroke and on each change of the processing state
// without disturbing focus. A null callback tells the button that there is nothing to run yet.
void VideoWatermarkPage::render() {
  const VideoAccent accent = type_ == QLatin1String("image")   ? VideoAccent::success
                             : type_ == QLatin1String("video") ? VideoAccent::secondary
                                                               : VideoAccent::tertiary;
  const QColor color = videoAccentColor(this, accent);
  frame()->setAccent(color);
  const QString icon = type_ == QLatin1String("image")   ? QStringLiteral("image")
                       : type_ == QLatin1String("video") ? QStringLiteral("picture_in_picture")
                                                         : QStringLiteral("text_fields");
  frame()->processButton()->setState(t("video_tools.watermark.action", "添加水印"), icon,
                                     canProcess() ? std::function<void()>([this] { (void)process(); }) : nullptr,
                                     processing_, color);
}

}  // namespace features::video_tools
