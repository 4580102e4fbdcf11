/*
 * Lets the user turn and mirror one video, shows the effect on a schematic frame and starts the
 * job. The page's state is the input path, its metadata, an angle and two flip flags. Picking a
 * file ends in rebuild(), which makes the preview and the settings anew; changing the angle or a
 * flip ends in render(), which only updates the widgets already there. rebuild() itself finishes
 * with render(), so the changing texts and states are worked out in one place. process() names the
 * output from the same state and hands the job to the base class.
 */
#include "features/tools/video/presentation/pages/editing/rotate/video_rotate_page.h"

#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/themed_parts.h"
#include "features/tools/video/domain/video_output_paths.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/presentation/widgets/settings_section.h"
#include "features/tools/video/presentation/widgets/video_file_selector.h"
#include "features/tools/video/presentation/widgets/video_info_panel.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

// One schematic frame: a gradient box with a camera and a "TOP" tag, mirrored then turned.
class RotateFrame final : public QWidget {
 public:
  RotateFrame(QColor color, double aspect, int angle, bool flipH, bool flipV, QWidget* parent)
      : QWidget(parent), color_(color), aspect_(aspect), angle_(angle), flipH_(flipH), flipV_(flipV) {
    setMinimumSize(120, 120);
  }
  [[nodiscard]] QSize sizeHint() const override { return {180, 150}; }
  // render() passes the state in on every run, so equal values return early and cause no repaint.
  void setTransform(int angle, bool flipH, bool flipV) {
    if (angle == angle_ && flipH == flipH_ && flipV == flipV_) return;
    angle_ = angle;
    flipH_ = flipH;
    flipV_ = flipV;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 0.85 leaves a margin, and since neither side of the box is longer than this value, a
    // quarter turn still fits: a 120 by 120 widget gives a side of 102 and a box of 68 by 102.
    const double side = std::min(width(), height()) * 0.85;
    // The box's own shape before the turn: upright 2:3.
    double boxW = side * 2.0 / 3.0;
    double boxH = side;
    // The origin moves to the centre first, so turning and mirroring happen about the middle of
    // the box. Painter calls act on the drawing in reverse order, so the flip comes before the
    // turn: with 90 degrees and a horizontal flip the TOP edge ends up on the right, while with
    // the two calls swapped it would end up on the left.
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(angle_);
    p.scale(flipH_ ? -1 : 1, flipV_ ? -1 : 1);
    const QRectF box(-boxW / 2, -boxH / 2, boxW, boxH);
    QLinearGradient g(box.topLeft(), box.bottomRight());
    g.setColorAt(0, color_);
    QColor end = color_;
    end.setAlphaF(0.6);
    g.setColorAt(1, end);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(box, 10, 10);
    // The pixmap is made for the widget's pixel ratio, so the icon stays sharp on scaled screens;
    // at 32 pixels, an offset of -16 centres it.
    const QPixmap camera =
        core::theme::MaterialIcons::pixmap(QStringLiteral("videocam"), 32, QColor(255, 255, 255, 220), devicePixelRatioF());
    p.drawPixmap(QPointF(-16, -16), camera);
    QFont f = font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 0.8);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(box.left(), box.top() + 4, box.width(), 18), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("TOP"));  // visible-text-ok: the marker of the picture's top edge
    static_cast<void>(aspect_);
  }

 private:
  QColor color_;
  double aspect_;
  int angle_;
  bool flipH_;
  bool flipV_;
};

}  // namespace

// The caller can preset the flips, but their check boxes appear only once a video is chosen,
// because rebuild() makes the settings only when there is an input.
VideoRotatePage::VideoRotatePage(bool initialFlipHorizontal, bool initialFlipVertical, QWidget* parent)
    : VideoToolPageBase({QString(), QString(), QStringLiteral("rotate_right"), QColor()}, VideoPageFallbacks::chinese,
                        parent),
      flipH_(initialFlipHorizontal),
      flipV_(initialFlipVertical) {
  setObjectName(QStringLiteral("video_rotate_page"));
  rebuild();
}

void VideoRotatePage::pickFile() {
  const auto path = pickOne(t("video_tools.rotate.select_video_dialog", "选择要旋转的视频"), videoPickerExtensions());
  // The task is not awaited; loading goes on by itself after this function returns.
  if (path) (void)selectFile(*path);
}

// The path is taken by value because the coroutine can outlive the caller's string. State changes
// only after the metadata has loaded, so a failed load returns false with the earlier video still
// in place. The angle and the flips are not reset and carry over to the next video.
QCoro::Task<bool> VideoRotatePage::selectFile(QString path) {
  const auto metadata = co_await loadPickedMetadata(path);
  if (!metadata) co_return false;
  inputPath_ = path;
  metadata_ = metadata;
  rebuild();
  co_return true;
}

// A new angle or flip is set on the controls and the preview that show it.
void VideoRotatePage::setRotation(int angle) {
  angle_ = angle;
  render();
}

void VideoRotatePage::setFlipHorizontal(bool on) {
  flipH_ = on;
  render();
}

void VideoRotatePage::setFlipVertical(bool on) {
  flipV_ = on;
  render();
}

// Collects the active parts in a fixed order, so 90 degrees with a horizontal flip reads as the
// rotation text, a plus sign and the flip text.
QString VideoRotatePage::transformDescription() const {
  QStringList parts;
  if (angle_ != 0) parts.append(t("video_tools.rotate.rotation_value", "旋转 {angle}°", {{QStringLiteral("angle"), angle_}}));
  if (flipH_) parts.append(t("video_tools.rotate.flip_horizontal", "水平翻转"));
  if (flipV_) parts.append(t("video_tools.rotate.flip_vertical", "垂直翻转"));
  if (parts.isEmpty()) return t("video_tools.rotate.no_transform", "无变换");
  return parts.join(QStringLiteral(" + "));
}

QString VideoRotatePage::outputName() const {
  // Without a transform the suffix would be empty, so there is no name to offer. process() makes
  // the same checks before it calls this and so does not pass on an empty name.
  if (!inputPath_ || !hasTransform()) return {};
  QString suffix;
  // The angle comes before the flip: 90 degrees with a horizontal flip gives _rotate90_hflip.
  if (angle_ != 0) suffix += QStringLiteral("_rotate") + QString::number(angle_);
  if (flipH_) {
    suffix += QStringLiteral("_hflip");
  } else if (flipV_) {
    suffix += QStringLiteral("_vflip");
  }
  return videoOutputPath(*inputPath_, suffix);
}

QCoro::Task<> VideoRotatePage::process() {
  // The input and transform checks repeat the button's own condition, since process() is public
  // and can be called directly. The processing_ test turns away a call made while a job is marked
  // as running.
  if (!inputPath_ || processing_ || !hasTransform()) co_return;
  const QString output = freeVideoOutputPath(outputName());
  co_await runJob(jobs::RotateFlip{*inputPath_, output, angle_, flipH_, flipV_},
                  {t("video_tools.feedback.generic_saved", "已保存到 {file}"),
                   t("video_tools.feedback.rotate_complete_title", "旋转/翻转完成"),
                   t("video_tools.feedback.process_failed", "处理失败: {error}"), {}});
}

QWidget* VideoRotatePage::buildPreview() {
  auto* area = new QWidget;
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xl);
  column->addWidget(fileSelector(inputPath_, [this] { pickFile(); }, t("video_tools.rotate.select_video", "选择要旋转的视频"), metadata_));
  // With no video only the selector is returned; transformed_ and description_ stay null and
  // render() skips them.
  if (!inputPath_) return area;
  const auto [card, inner] = videoCard(QStringLiteral("video_rotate_preview"), t("video_tools.rotate.preview", "变换预览"), area);
  auto* frames = new QHBoxLayout;
  // Each frame arrives without a parent, because its box does not exist yet, and is given to the
  // box here. Stretch 1 lets the frame take the height left under the caption.
  const auto framed = [this, card](const QString& label, QWidget* frame, bool accent) {
    auto* box = new QWidget(card);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(Insets::none);
    auto* text = videoLabel(label, box);
    text->setAlignment(Qt::AlignCenter);
    if (accent) core::theme::setTextRole(text, core::theme::TextRole::labelLarge);
    col->addWidget(text);
    frame->setParent(box);
    col->addWidget(frame, 1);
    return box;
  };
  const QColor muted = core::theme::toQColor(core::theme::ThemeContextX::semantic(this).textSecondary);
  const QColor accent = videoAccentColor(this, VideoAccent::info);
  frames->addWidget(framed(t("video_tools.rotate.original", "原始"), new RotateFrame(muted, 2.0 / 3.0, 0, false, false, nullptr), false), 1);
  frames->addWidget(new core::widgets::ThemedIcon(card, QStringLiteral("arrow_forward"), 24, [](const QWidget* w) {
    return videoAccentColor(w, VideoAccent::neutral);
  }));
  auto* transformed = new RotateFrame(accent, angle_ % 180 == 90 ? 1.5 : 2.0 / 3.0, angle_, flipH_, flipV_, nullptr);
  // Kept as a plain QWidget pointer because RotateFrame is local to this file. render() casts it
  // back without a check, so nothing but a RotateFrame may be stored here.
  transformed_ = transformed;
  frames->addWidget(framed(t("video_tools.rotate.transformed", "变换后"), transformed, true), 1);
  inner->addLayout(frames);
  auto* pill = videoLabel(transformDescription(), card);
  description_ = pill;
  pill->setObjectName(QStringLiteral("video_rotate_description"));
  pill->setAlignment(Qt::AlignCenter);
  inner->addWidget(pill);
  followVideoTheme(pill, [pill] {
    QColor tint = videoAccentColor(pill, VideoAccent::info);
    tint.setAlphaF(0.12);
    pill->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 6px 12px; font-weight: 600;")
                            .arg(videoCss(tint), videoCss(videoAccentColor(pill, VideoAccent::info))));
  });
  column->addWidget(card);
  return area;
}

QWidget* VideoRotatePage::buildSettings() {
  auto* panel = new QWidget;
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xlPlus);
  auto* angles = new QWidget;
  auto* row = new QGridLayout(angles);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  int cell = 0;
  for (const int a : {0, 90, 180, 270}) {
    auto* option = new QPushButton(QString::number(a) + QChar(0x00B0), angles);
    option->setObjectName(QStringLiteral("video_rotate_angle_") + QString::number(a));
    option->setAutoDefault(false);
    option->setCheckable(true);
    option->setChecked(a == angle_);
    option->setMinimumHeight(56);
    option->setAccessibleName(t("video_tools.rotate.rotation_value", "旋转 {angle}°", {{QStringLiteral("angle"), a}}));
    core::theme::setVariant(option, "variant", "chip");
    // The pixmap is coloured and turned inside the callback, so each run gives the icon the
    // current accent at the button's own angle.
    followVideoTheme(option, [option, a] {
      QTransform turn;
      turn.rotate(a);
      const QPixmap icon = core::theme::MaterialIcons::pixmap(QStringLiteral("screen_rotation"), 24,
                                                              videoAccentColor(option, VideoAccent::info), 1.0);
      option->setIcon(QIcon(icon.transformed(turn, Qt::SmoothTransformation)));
    });
    // setChecked() does not emit clicked, so render() can set the state without coming back here.
    // A click on the option already chosen first unchecks it, and render() then checks it again,
    // so the current angle stays lit.
    connect(option, &QPushButton::clicked, this, [this, a] { setRotation(a); });
    angleButtons_.append({a, option});
    // Division and remainder fill two columns: 0 and 90 in the first row, 180 and 270 in the
    // second.
    row->addWidget(option, cell / 2, cell % 2);
    ++cell;
  }
  column->addWidget(new SettingsSection(t("video_tools.rotate.rotation_angle", "旋转角度"), QStringLiteral("rotate_right"), {angles}));
  const auto flip = [this](const QString& icon, const QString& title, const QString& desc, bool value,
                           std::function<void(bool)> handler, const char* name) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::xxs);
    auto* card = new QCheckBox(core::widgets::escapeMnemonics(title), box);
    card->setObjectName(QString::fromLatin1(name));
    card->setChecked(value);
    card->setAccessibleName(title);
    card->setAccessibleDescription(desc);
    followVideoTheme(card, [card, icon] {
      card->setIcon(core::theme::MaterialIcons::icon(icon, videoAccentColor(card, VideoAccent::info), 20));
    });
    // toggled also fires when render() calls setChecked() with a different value. The handler then
    // stores the value the page already has and renders again; that pass changes nothing, so the
    // signals stop.
    connect(card, &QCheckBox::toggled, this, [handler](bool on) { handler(on); });
    // render() tells the boxes apart by position, so the horizontal flip has to be built first.
    flipBoxes_.append(card);
    column->addWidget(card);
    auto* note = videoLabel(desc, box);
    core::theme::setVariant(note, "tone", "variant");
    note->setContentsMargins(26, 0, 0, 0);
    column->addWidget(note);
    return box;
  };
  auto* flips = new QWidget;
  auto* flipColumn = new QVBoxLayout(flips);
  flipColumn->setContentsMargins(Insets::none);
  flipColumn->setSpacing(Spacing::lg);
  flipColumn->addWidget(flip(QStringLiteral("swap_horiz"), t("video_tools.rotate.flip_horizontal", "水平翻转"),
                             t("video_tools.rotate.flip_horizontal_desc", "左右镜像翻转画面"), flipH_,
                             [this](bool on) { setFlipHorizontal(on); }, "video_rotate_flip_horizontal"));
  flipColumn->addWidget(flip(QStringLiteral("swap_vert"), t("video_tools.rotate.flip_vertical", "垂直翻转"),
                             t("video_tools.rotate.flip_vertical_desc", "上下镜像翻转画面"), flipV_,
                             [this](bool on) { setFlipVertical(on); }, "video_rotate_flip_vertical"));
  column->addWidget(new SettingsSection(t("video_tools.rotate.mirror_flip", "镜像翻转"), QStringLiteral("flip"), {flips}));
  // Starts empty; render() fills in the text and hides the label while a transform is set.
  reason_ = videoLabel(QString(), panel);
  reason_->setObjectName(QStringLiteral("video_rotate_refusal"));
  followVideoTheme(reason_, [this] {
    reason_->setStyleSheet(QStringLiteral("color: %1;").arg(videoCss(videoAccentColor(reason_, VideoAccent::warning))));
  });
  column->addWidget(reason_);
  return panel;
}

void VideoRotatePage::rebuild() {
  frame()->setTexts(t("video_tools.rotate.title", "旋转与翻转"),
                    t("video_tools.rotate.description", "旋转视频角度或镜像翻转画面，适合修正手机拍摄的方向问题。"));
  // The references to the earlier widgets are dropped before new ones are made. buildSettings()
  // appends to both lists, and without the clearing, index 0 in flipBoxes_ would still mean the
  // earlier horizontal box.
  reason_ = nullptr;
  transformed_ = nullptr;
  description_ = nullptr;
  angleButtons_.clear();
  flipBoxes_.clear();
  frame()->setPreview(buildPreview());
  frame()->setInfoPanel(metadata_ ? new VideoInfoPanel(VideoInfoPanelValues::of(*metadata_), frame()) : nullptr);
  frame()->setSettings(inputPath_ ? buildSettings()
                                  : buildEmptySettings(QStringLiteral("rotate_90_degrees_cw"), selectVideoFirst()));
  render();
}

// Brings the controls, the preview and the button in line with the state. The null checks are
// needed because the preview and the controls exist only once a video has been chosen.
void VideoRotatePage::render() {
  const QColor accent = videoAccentColor(this, VideoAccent::info);
  frame()->setAccent(accent);
  for (const auto& [angle, button] : angleButtons_) {
    if (button) button->setChecked(angle == angle_);
  }
  for (qsizetype i = 0; i < flipBoxes_.size(); ++i) {
    if (flipBoxes_[i]) flipBoxes_[i]->setChecked(i == 0 ? flipH_ : flipV_);
  }
  if (transformed_) static_cast<RotateFrame*>(transformed_.data())->setTransform(angle_, flipH_, flipV_);
  if (description_) description_->setText(transformDescription());
  if (reason_ != nullptr) {
    reason_->setText(hasTransform() ? QString()
                                    : t("video_tools.rotate.no_transform_reason",
                                        "请选择旋转角度或翻转方向：不做任何变换的输出会与原视频相同"));
    reason_->setVisible(!hasTransform());
  }
  // The handler is passed only when there is both an input and a transform; otherwise the button
  // gets nullptr and has nothing to run.
  frame()->processButton()->setState(t("video_tools.rotate.start", "开始处理"), QStringLiteral("rotate_right"),
                                     inputPath_ && hasTransform() ? std::function<void()>([this] { (void)process(); })
                                                                  : nullptr,
                                     processing_, accent);
}

}  // namespace features::video_tools
