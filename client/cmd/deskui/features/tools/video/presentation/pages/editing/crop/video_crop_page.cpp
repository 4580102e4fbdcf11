/*
 * Lets a crop rectangle be set in the pixels of the chosen video, by a ratio chip or by typed
 * numbers, and starts the crop job with it. The frame size comes from the video's metadata, so a
 * file counts as chosen only after that has been read. Selecting a file rebuilds the page; later
 * changes alter crop_ or ratio_ and call render(), which updates the existing chips, fields,
 * preview and messages. A rectangle may for a while reach beyond the frame: refusal() then
 * explains it and the start button has no action.
 */
#include "features/tools/video/presentation/pages/editing/crop/video_crop_page.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/themed_parts.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/video/domain/video_output_paths.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/presentation/widgets/settings_section.h"
#include "features/tools/video/presentation/widgets/video_file_selector.h"
#include "features/tools/video/presentation/widgets/video_info_panel.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

// Pairs the ratio key kept in ratio_ with the translation key of its chip, in display order. The
// key "custom" is also compared by name in render() to show the number fields.
const std::pair<const char*, const char*> kCropRatios[] = {
    {"original", "video_tools.crop.ratio_original"}, {"16:9", "video_tools.crop.ratio_wide"},
    {"4:3", "video_tools.crop.ratio_classic"},       {"1:1", "video_tools.crop.ratio_square"},
    {"9:16", "video_tools.crop.ratio_vertical"},     {"21:9", "video_tools.crop.ratio_ultrawide"},
    {"custom", "video_tools.crop.ratio_custom"}};

// The frame schematic with the rectangle, its size label and its four corner markers.
class CropPreviewBox final : public QWidget {
 public:
  // Sizes are raised to at least 1 because both are used as divisors when the box is laid out and
  // painted.
  CropPreviewBox(int w, int h, VideoCropRect rect, QWidget* parent)
      : QWidget(parent), w_(std::max(1, w)), h_(std::max(1, h)), rect_(rect) {
    setObjectName(QStringLiteral("video_crop_preview_box"));
    setMinimumHeight(120);
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // Keeps the video's proportions up to a height of 300. At a width of 480, a 1920x1080 video asks
  // for 270, while a 1080x1920 one would need 853 and is capped.
  [[nodiscard]] int heightForWidth(int width) const override { return std::min(300, width * h_ / w_); }
  [[nodiscard]] QSize sizeHint() const override { return {480, heightForWidth(480)}; }
  void setRect(VideoCropRect rect) {
    // An unchanged rectangle causes no repaint; render() passes the rectangle on every call,
    // whatever has changed.
    if (rect == rect_) return;
    rect_ = rect;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Fits the frame into the widget by its tighter side. In a 480x300 widget, a 1080x1920 video
    // takes the full height of 300 and a width of 168.75, and is then centred.
    const double boxH = std::min<double>(height(), width() * static_cast<double>(h_) / w_);
    const double boxW = boxH * w_ / h_;
    const QRectF frame((width() - boxW) / 2, (height() - boxH) / 2, boxW, boxH);
    p.setPen(Qt::NoPen);
    p.setBrush(core::theme::toQColor(core::theme::ThemeContextX::semantic(this).textSecondary));
    p.drawRoundedRect(frame, 8, 8);
    const QPixmap camera = core::theme::MaterialIcons::pixmap(QStringLiteral("videocam"), 40, QColor(255, 255, 255, 90),
                                                              devicePixelRatioF());
    // Drawing starts 20 up and left of the centre, half of the icon's 40. The pixmap is requested
    // for the screen's pixel ratio, so it stays sharp on dense displays.
    p.drawPixmap(frame.center() - QPointF(20, 20), camera);
    // One scale serves both axes since the frame keeps the proportions. With 1920 pixels drawn 480
    // wide it is 0.25, so an x of 240 lands 60 from the frame's left edge.
    const double s = boxW / w_;
    const QRectF crop(frame.left() + rect_.x * s, frame.top() + rect_.y * s, rect_.width * s, rect_.height * s);
    const QColor teal(0x00, 0x96, 0x88);
    QColor fill = teal;
    fill.setAlphaF(0.15);
    p.setBrush(fill);
    p.setPen(QPen(teal, 2));
    p.drawRect(crop);
    p.setBrush(Qt::white);
    p.setPen(QPen(teal, 1.5));
    // The markers are centred on the corners and reach 6 beyond the rectangle; they are drawn as
    // decoration, as the widget handles no mouse input.
    for (const QPointF& c : {crop.topLeft(), crop.topRight(), crop.bottomLeft(), crop.bottomRight()}) {
      p.drawRect(QRectF(c.x() - 6, c.y() - 6, 12, 12));
    }
    const QString label = QString::number(rect_.width) + QChar(0x00D7) + QString::number(rect_.height);
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 0.85);
    p.setFont(f);
    const QFontMetricsF fm(f);
    // Sits inside the lower right corner of the crop, 2 away from both edges, with its size taken
    // from the measured text so that longer numbers still fit.
    const QRectF tag(crop.right() - fm.horizontalAdvance(label) - 12, crop.bottom() - fm.height() - 6,
                     fm.horizontalAdvance(label) + 10, fm.height() + 4);
    p.setPen(Qt::NoPen);
    p.setBrush(teal);
    p.drawRect(tag);
    p.setPen(Qt::white);
    p.drawText(tag, Qt::AlignCenter, label);
  }

 private:
  int w_;
  int h_;
  VideoCropRect rect_;
};

}  // namespace

VideoCropPage::VideoCropPage(QWidget* parent)
    : VideoToolPageBase({QString(), QString(), QStringLiteral("crop"), QColor()}, VideoPageFallbacks::chinese, parent) {
  setObjectName(QStringLiteral("video_crop_page"));
  rebuild();
}

void VideoCropPage::pickFile() {
  const auto path = pickOne(t("video_tools.crop.select_video_dialog", "选择要裁剪画面的视频"), videoPickerExtensions());
  if (path) (void)selectFile(*path);
}

// Returns true when the video has been taken over. The path is passed by value because the
// coroutine suspends during the metadata load.
QCoro::Task<bool> VideoCropPage::selectFile(QString path) {
  const auto metadata = co_await loadPickedMetadata(path);
  if (!metadata) co_return false;
  // Without both dimensions there is nothing to measure a crop against, so the file is refused
  // with a message. The members are assigned further down, and a refused file leaves the previous
  // video and its crop in place.
  if (!metadata->width || !metadata->height) {
    if (auto* fb = feedback()) {
      fb->error(t("video_tools.feedback.resolution_unavailable_connect_agent",
                  "无法读取视频分辨率，请确认本地处理服务可用后重试"));
    }
    co_return false;
  }
  inputPath_ = path;
  metadata_ = metadata;
  videoWidth_ = *metadata->width;
  videoHeight_ = *metadata->height;
  // Starts with the full frame, as a rectangle left from another video might not fit this one. It
  // is set before rebuild(), which copies it into the fields and the preview.
  crop_ = {0, 0, videoWidth_, videoHeight_};
  rebuild();
  co_return true;
}

// A ratio or a typed value is set on the chips, the fields and the preview made by rebuild().
void VideoCropPage::applyAspectRatio(const QString& key) {
  ratio_ = key;
  // The new rectangle is worked out from the current one together with the frame size, so crop_ is
  // both input and result.
  crop_ = videoCropParametersForRatio(crop_, videoWidth_, videoHeight_, key);
  render();
}

// Takes one typed number for the named field and returns whether it was accepted. Text that is no
// integer, a value out of range or an unknown field name returns false before anything changes, so
// crop_ keeps its last accepted values.
bool VideoCropPage::enterCustomValue(const QString& field, const QString& text) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok) return false;
  if (field == QLatin1String("width")) {
    // Width and height are compared with the frame alone, not with the offset. In a 1920 wide
    // frame with x at 100, a width of 1900 is accepted although it ends at 2000; refusal() then
    // reports it, so the user can lower either number next.
    if (v <= 0 || v > videoWidth_) return false;
    crop_.width = v;
  } else if (field == QLatin1String("height")) {
    if (v <= 0 || v > videoHeight_) return false;
    crop_.height = v;
  } else if (field == QLatin1String("x")) {
    // Offsets are checked together with the current size. The sum is formed in 64 bits because a
    // typed value near the int maximum would overflow when the width is added.
    if (v < 0 || static_cast<long long>(v) + crop_.width > videoWidth_) return false;
    crop_.x = v;
  } else if (field == QLatin1String("y")) {
    if (v < 0 || static_cast<long long>(v) + crop_.height > videoHeight_) return false;
    crop_.y = v;
  } else {
    return false;
  }
  render();
  return true;
}

bool VideoCropPage::rectFits() const { return videoCropFitsFrame(crop_, videoWidth_, videoHeight_); }

// An empty string means there is nothing to object to, which includes the case without a video.
// render() uses it for both the message and the button, and process() for the error, so the reason
// reads the same in both places.
QString VideoCropPage::refusal() const {
  if (!inputPath_ || rectFits()) return {};
  return t("video_tools.crop.outside_frame",
           "裁剪区域超出画面（{width}×{height}）：请减小宽高或偏移，使 X + 宽度、Y + 高度不超过画面",
           {{QStringLiteral("width"), videoWidth_}, {QStringLiteral("height"), videoHeight_}});
}

QCoro::Task<> VideoCropPage::process() {
  if (!inputPath_ || processing_) co_return;
  // Checked again here because process() is public and can be called without the button, whose
  // action render() withholds for such a rectangle.
  if (!rectFits()) {
    if (auto* fb = feedback()) fb->localError(refusal());
    co_return;
  }
  const QString output = freeVideoOutputPath(videoOutputPath(*inputPath_, QStringLiteral("_cropped")));
  co_await runJob(jobs::Crop{*inputPath_, output, crop_.x, crop_.y, crop_.width, crop_.height},
                  {t("video_tools.feedback.generic_saved", "已保存到 {file}"),
                   t("video_tools.feedback.crop_complete_title", "画面裁剪完成"),
                   t("video_tools.feedback.crop_failed", "裁剪失败: {error}"), {}});
}

// Without a video it returns the file selector alone, and the preview pointers stay null as
// rebuild() left them.
QWidget* VideoCropPage::buildPreview() {
  auto* area = new QWidget;
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xl);
  column->addWidget(fileSelector(inputPath_, [this] { pickFile(); }, t("video_tools.crop.select_video", "选择要裁剪的视频"), metadata_));
  if (!inputPath_) return area;
  const auto [card, inner] = videoCard(QStringLiteral("video_crop_preview"), t("video_tools.crop.preview", "裁剪预览"), area);
  auto* box = new CropPreviewBox(videoWidth_, videoHeight_, crop_, card);
  // Stored as a plain widget pointer because the box type is local to this file. render() casts it
  // back, so nothing but a CropPreviewBox may be assigned here.
  previewBox_ = box;
  inner->addWidget(box);
  previewText_ = videoLabel(previewResolution(), card);
  inner->addWidget(previewText_);
  column->addWidget(card);
  return area;
}

// Shared by the first build and by render(), so the label has the same form in both. A 1920x1080
// video cropped to 1080x1080 shows both sizes side by side.
QString VideoCropPage::previewResolution() const {
  return t("video_tools.crop.preview_resolution", "原始: {original} → 裁剪后: {cropped}",
           {{QStringLiteral("original"), QString::number(videoWidth_) + QChar(0x00D7) + QString::number(videoHeight_)},
            {QStringLiteral("cropped"), QString::number(crop_.width) + QChar(0x00D7) + QString::number(crop_.height)}});
}

// Builds the ratio chips, the number fields and the output summary, and registers those that
// render() updates later. It expects a chosen video, because the fields start with the values of
// crop_.
QWidget* VideoCropPage::buildSettingsPanel() {
  fields_.clear();
  ratioChips_.clear();
  auto* panel = new QWidget;
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xlPlus);
  auto* chips = new QWidget;
  auto* wrap = new core::widgets::WrapLayout(chips, 8, 8);
  for (const auto& [key, label] : kCropRatios) {
    const QString value = QString::fromLatin1(key);
    const QString ratio = videoKeyText(this, QString::fromLatin1(label));
    // An ampersand in button text would be taken as a shortcut marker, so it is escaped for
    // display. The accessible name below gets the plain text.
    auto* chip = new QPushButton(core::widgets::escapeMnemonics(ratio), chips);
    chip->setObjectName(QStringLiteral("video_crop_ratio_") + value);
    chip->setAutoDefault(false);
    chip->setCheckable(true);
    chip->setAccessibleName(ratio);
    core::theme::setVariant(chip, "variant", "chip");
    // A click on a checkable button flips its state first. The handler ends in render(), which
    // sets the checks from ratio_ again, so clicking the chosen chip leaves it checked.
    connect(chip, &QPushButton::clicked, this, [this, value] { applyAspectRatio(value); });
    ratioChips_.append({value, chip});
    wrap->addWidget(chip);
  }
  column->addWidget(new SettingsSection(t("video_tools.crop.aspect_ratio", "宽高比"), QStringLiteral("aspect_ratio"), {chips}));
  // Made once and shown with the custom ratio only.
  {
    auto* fields = new QWidget;
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(Insets::none);
    grid->setHorizontalSpacing(Spacing::mdPlus);
    grid->setVerticalSpacing(Spacing::mdPlus);
    // Makes a labelled number field and registers it under the name that enterCustomValue() and
    // render() compare. A new field needs a branch in both.
    const auto field = [this, fields](const char* key, const char* fallback, const QString& name, int value) {
      auto* box = new QWidget(fields);
      auto* col = new QVBoxLayout(box);
      col->setContentsMargins(Insets::none);
      col->setSpacing(Spacing::xs);
      const QString label = t(key, fallback);
      col->addWidget(videoLabel(label, box));
      auto* edit = new QLineEdit(QString::number(value), box);
      edit->setObjectName(QStringLiteral("video_crop_field_") + name);
      edit->setAccessibleName(label);
      // Limits typing to integers and sets no bounds; the limits depend on the video and the other
      // values and are checked in enterCustomValue().
      edit->setValidator(new QIntValidator(edit));
      edit->setInputMethodHints(Qt::ImhDigitsOnly);
      // textEdited is emitted for typing but not for setText(), so the refresh in render() does
      // not come back here as an entry.
      connect(edit, &QLineEdit::textEdited, this, [this, name](const QString& text) { enterCustomValue(name, text); });
      fields_.append({name, edit});
      col->addWidget(edit);
      return box;
    };
    grid->addWidget(field("video_tools.crop.width", "宽度", QStringLiteral("width"), crop_.width), 0, 0);
    grid->addWidget(field("video_tools.crop.height", "高度", QStringLiteral("height"), crop_.height), 0, 1);
    grid->addWidget(field("video_tools.crop.x_offset", "X 偏移", QStringLiteral("x"), crop_.x), 1, 0);
    grid->addWidget(field("video_tools.crop.y_offset", "Y 偏移", QStringLiteral("y"), crop_.y), 1, 1);
    customSection_ = new SettingsSection(t("video_tools.crop.custom_size", "自定义尺寸"), QStringLiteral("straighten"), {fields});
    column->addWidget(customSection_);
  }
  auto* output = new QFrame;
  output->setObjectName(QStringLiteral("video_crop_output"));
  auto* row = new QHBoxLayout(output);
  row->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  row->addWidget(new core::widgets::ThemedIcon(output, QStringLiteral("crop"), 24, [](const QWidget* w) {
    return videoAccentColor(w, VideoAccent::tertiary);
  }), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  auto* heading = videoLabel(t("video_tools.crop.output_resolution", "输出分辨率"), output);
  core::theme::setTextRole(heading, core::theme::TextRole::titleSmall);
  texts->addWidget(heading);
  outputText_ = videoLabel(QString(), output);
  outputText_->setObjectName(QStringLiteral("video_crop_output_text"));
  texts->addWidget(outputText_);
  refusalText_ = videoLabel(QString(), output);
  refusalText_->setObjectName(QStringLiteral("video_crop_refusal"));
  texts->addWidget(refusalText_);
  row->addLayout(texts, 1);
  // The callback also colours the refusal label, so that label is created before the callback is
  // registered.
  followVideoTheme(output, [this, output] {
    output->setStyleSheet(QStringLiteral("QFrame#video_crop_output { border: 1px solid %1; border-radius: 12px; }")
                              .arg(videoCss(videoAccentColor(output, VideoAccent::tertiary))));
    refusalText_->setStyleSheet(QStringLiteral("color: %1;").arg(videoCss(videoAccentColor(output, VideoAccent::error))));
  });
  column->addWidget(output);
  return panel;
}

void VideoCropPage::rebuild() {
  frame()->setTexts(t("video_tools.crop.title", "裁剪画面"),
                    t("video_tools.crop.description", "调整视频画面的可见区域，支持多种预设比例或自定义尺寸。"));
  // The pointers to the old widgets are cleared before new ones are built, since not every pass
  // makes them all: without a video there are no chips, fields or preview, and render() skips what
  // is null or empty.
  outputText_ = nullptr;
  refusalText_ = nullptr;
  previewBox_ = nullptr;
  previewText_ = nullptr;
  customSection_ = nullptr;
  ratioChips_.clear();
  fields_.clear();
  frame()->setPreview(buildPreview());
  frame()->setInfoPanel(metadata_ ? new VideoInfoPanel(VideoInfoPanelValues::of(*metadata_), frame()) : nullptr);
  frame()->setSettings(inputPath_ ? buildSettingsPanel()
                                  : buildEmptySettings(QStringLiteral("crop_free"), selectVideoFirst()));
  // Comes last because the output and refusal labels are created empty, and the checks and the
  // visibility of the custom section are set there too.
  render();
}

// Brings the widgets in line with crop_ and ratio_ without building any. The null checks let it
// run on the page without a video as well.
void VideoCropPage::render() {
  const QColor accent = videoAccentColor(this, VideoAccent::tertiary);
  frame()->setAccent(accent);
  for (const auto& [ratio, chip] : ratioChips_) {
    if (chip) chip->setChecked(ratio == ratio_);
  }
  if (customSection_) customSection_->setVisible(ratio_ == QLatin1String("custom"));
  if (previewBox_) static_cast<CropPreviewBox*>(previewBox_.data())->setRect(crop_);
  if (previewText_) previewText_->setText(previewResolution());
  if (outputText_ != nullptr) {
    outputText_->setText(t("video_tools.crop.output_pixels", "{width} × {height} 像素",
                           {{QStringLiteral("width"), crop_.width}, {QStringLiteral("height"), crop_.height}}));
  }
  // An accepted entry refreshes the other fields; the one being typed in keeps its text.
  for (const auto& [name, edit] : fields_) {
    if (!edit || edit->hasFocus()) continue;
    const int value = name == QLatin1String("width") ? crop_.width : name == QLatin1String("height") ? crop_.height
                      : name == QLatin1String("x")   ? crop_.x
                                                     : crop_.y;
    // The text is set only when it differs, so an unchanged field is not disturbed.
    if (edit->text() != QString::number(value)) edit->setText(QString::number(value));
  }
  // Evaluated once, so the message and the button follow the same answer: a rectangle outside the
  // frame shows the reason and takes the action away, and one that fits hides the label and
  // restores it.
  const QString reason = refusal();
  if (refusalText_ != nullptr) {
    refusalText_->setText(reason);
    refusalText_->setVisible(!reason.isEmpty());
  }
  frame()->processButton()->setState(t("video_tools.crop.start", "开始裁剪"), QStringLiteral("crop"),
                                     inputPath_ && reason.isEmpty() ? std::function<void()>([this] { (void)process(); })
                                                                    : nullptr,
                                     processing_, accent);
}

}  // namespace features::video_tools
