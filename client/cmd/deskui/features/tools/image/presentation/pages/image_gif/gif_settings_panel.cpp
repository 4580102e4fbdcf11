/*
 * Builds the four settings sections from the given options and keeps guarded pointers to the
 * widgets that are updated later. A slider change goes out through its callback, and the slider
 * then takes the value that callback answers. A switch only reports; its rows follow when the
 * owner calls setLoop() or setResize() in reply. The setters compare before they write, so the
 * owner can call them on each refresh.
 */
#include "features/tools/image/presentation/pages/image_gif/gif_settings_panel.h"

#include "core/i18n/i18n_providers.h"
#include "core/widgets/plain_text.h"
#include "features/tools/image/presentation/pages/common/image_tool_page_kit.h"
#include "features/tools/image/presentation/pages/image_gif/gif_frame_sequence.h"
#include "features/tools/image/presentation/widgets/controlled_setting_text_field.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"

#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace features::image_tools {

namespace {

// A slider tile that reports a whole number and then shows the value the page holds.
SliderSettingTile* gifBoundTile(SliderSettingTile::Options options, std::function<int(int)> apply) {
  // The callback is moved into the tile's options before the tile exists, so it reaches the tile
  // through this shared holder, filled right after construction. The holder has a QPointer and no
  // ownership: once the tile is deleted, the pointer is null and a late call skips the update.
  auto holder = std::make_shared<QPointer<SliderSettingTile>>();
  options.onChanged = [holder, apply = std::move(apply)](double v) {
    // The cast cuts the fraction, so 33.7 is reported as 33. The answer of apply is what the
    // slider shows next, which lets the owner refuse or adjust a value; without a callback the cut
    // value itself is shown.
    const int held = apply ? apply(static_cast<int>(v)) : static_cast<int>(v);
    if (*holder) {
      (*holder)->setValue(held);
    }
  };
  auto* tile = new SliderSettingTile(std::move(options));
  *holder = tile;
  return tile;
}

}  // namespace

GifSettingsPanel::GifSettingsPanel(GifSettingsPanelOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("image_gif_settings"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  // The braces run the builders from left to right, and they fill the widget pointers. The setters
  // below need those pointers: they write the frame rate note and hide the rows of a switch that
  // starts off.
  column->addWidget(new SettingsPanel(text("image_tools.gif.settings_title", "GIF 设置"),
                                      {buildFrameSection(), buildLoopSection(), buildSizeSection(), buildOutputSection()},
                                      nullptr, this));
  setFrameDelay(options_.frameDelay);
  setLoop(options_.loop);
  setResize(options_.resize);
}

QString GifSettingsPanel::text(const char* key, const char* fallback, const core::i18n::I18nArgs& args) const {
  // The fallback texts hold Chinese characters and must be read as UTF-8; the keys are plain
  // ASCII. Without a context the panel itself is the widget the lookup starts from.
  return core::i18n::tr(options_.context != nullptr ? options_.context : static_cast<const QWidget*>(this),
                        QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QWidget* GifSettingsPanel::buildFrameSection() {
  delay_ = gifBoundTile({.label = text("image_tools.gif.global_frame_delay", "全局帧延迟"),
                         .value = static_cast<double>(options_.frameDelay),
                         .min = 20,
                         .max = 1000,
                         .divisions = 0,
                         .suffix = QStringLiteral("ms")},
                        options_.onFrameDelayChanged);
  delay_->setObjectName(QStringLiteral("image_gif_delay"));
  // Created empty; setFrameDelay() writes the text, at the end of the constructor for the first
  // time.
  rate_ = imageToolNote({});
  rate_->setObjectName(QStringLiteral("image_gif_rate"));
  return new SettingsSection({.title = text("image_tools.gif.frame_settings", "帧设置"),
                              .icon = QStringLiteral("timer"),
                              .children = {delay_, rate_}});
}

QWidget* GifSettingsPanel::buildLoopSection() {
  loop_ = new SwitchSettingTile({.title = text("image_tools.gif.loop", "循环播放"),
                                 .subtitle = text("image_tools.gif.loop_hint", "动画结束后是否重新开始"),
                                 .value = options_.loop,
                                 .onChanged = [this](bool on) {
                                   // Only the report leaves here. The count and its note appear or
                                   // vanish when the owner answers with setLoop().
                                   if (options_.onLoopChanged) options_.onLoopChanged(on);
                                 }});
  loop_->setObjectName(QStringLiteral("image_gif_loop"));
  loopNote_ = imageToolNote({});
  loopNote_->setObjectName(QStringLiteral("image_gif_loop_note"));
  loopCount_ = gifBoundTile({.label = text("image_tools.gif.loop_count", "循环次数"),
                             .value = static_cast<double>(options_.loopCount),
                             .min = 0,
                             .max = 10,
                             .divisions = 0},
                            [this](int v) {
                              // The panel has no setter for the count, so the note is updated
                              // here, from the held value and not from the slider's, to keep the
                              // two in agreement.
                              const int held = options_.onLoopCountChanged ? options_.onLoopCountChanged(v) : v;
                              showLoopCount(held);
                              return held;
                            });
  loopCount_->setObjectName(QStringLiteral("image_gif_loop_count"));
  // The slider starts with its value from the options, but the note has to be filled by hand once.
  showLoopCount(options_.loopCount);
  return new SettingsSection({.title = text("image_tools.gif.loop_settings", "循环设置"),
                              .icon = QStringLiteral("loop"),
                              .children = {loop_, loopCount_, loopNote_}});
}

QWidget* GifSettingsPanel::buildSizeSection() {
  resize_ = new SwitchSettingTile({.title = text("image_tools.gif.resize", "调整尺寸"),
                                   .subtitle = text("image_tools.gif.resize_hint", "缩放所有帧到指定尺寸"),
                                   .value = options_.resize,
                                   .onChanged = [this](bool on) {
                                     // As with looping, the width and height rows wait for
                                     // setResize().
                                     if (options_.onResizeChanged) options_.onResizeChanged(on);
                                   }});
  resize_->setObjectName(QStringLiteral("image_gif_resize"));
  width_ = gifBoundTile({.label = text("image_tools.gif.width", "宽度"),
                         .value = static_cast<double>(options_.targetWidth),
                         .min = 100,
                         .max = 1920,
                         .divisions = 0,
                         .suffix = QStringLiteral("px")},
                        options_.onWidthChanged);
  width_->setObjectName(QStringLiteral("image_gif_width"));
  height_ = gifBoundTile({.label = text("image_tools.gif.height", "高度"),
                          .value = static_cast<double>(options_.targetHeight),
                          .min = 100,
                          .max = 1080,
                          .divisions = 0,
                          .suffix = QStringLiteral("px")},
                         options_.onHeightChanged);
  height_->setObjectName(QStringLiteral("image_gif_height"));
  return new SettingsSection({.title = text("image_tools.gif.size_settings", "尺寸设置"),
                              .icon = QStringLiteral("photo_size_select_large"),
                              .children = {resize_, width_, height_}});
}

QWidget* GifSettingsPanel::buildOutputSection() {
  // Choosing a folder happens outside the panel; the button shows the new one once
  // setOutputFolder() is called.
  folder_ = new OutputFolderButton(options_.outputFolder, text("image_tools.common.select_output_dir", "点击选择输出目录"),
                                   [this] {
                                     if (options_.onSelectOutputDir) options_.onSelectOutputDir();
                                   });
  // A local pointer is enough, because the panel reads the name only through the callback and has
  // no setter for it.
  auto* name = new ControlledSettingTextField({.value = options_.fileName,
                                               .onChanged = [this](const QString& t) {
                                                 if (options_.onFileNameChanged) options_.onFileNameChanged(t);
                                               },
                                               .label = text("image_tools.gif.filename", "文件名"),
                                               .placeholder = text("image_tools.gif.filename_placeholder", "例如：动画")});
  name->setObjectName(QStringLiteral("image_gif_filename"));
  return new SettingsSection({.title = text("image_tools.common.output_settings", "输出设置"),
                              .icon = QStringLiteral("folder"),
                              .children = {folder_, imageToolLabeledField(text("image_tools.gif.filename", "文件名"), name),
                                           imageToolNote(text("image_tools.gif.filename_hint", "不需要输入扩展名"))}});
}

// Called on each refresh of the page, including the one a drag of this same slider sets off. The
// comparison leaves the slider alone when it shows the value already, while the note is written
// each time: 100 ms gives 10.0 fps, 30 ms gives 33.3 fps.
void GifSettingsPanel::setFrameDelay(int milliseconds) {
  if (delay_ && delay_->value() != milliseconds) {
    delay_->setValue(milliseconds);
  }
  if (rate_) {
    core::widgets::setPlainText(rate_, text("image_tools.gif.frame_rate", "帧率: {rate}",
                                            {{"rate", GifFrameSequence::frameRateText(milliseconds)}}));
  }
}

void GifSettingsPanel::showLoopCount(int count) {
  if (loopNote_) {
    // A count of 0 stands for endless looping, so it gets its own text instead of a number.
    core::widgets::setPlainText(loopNote_, count == 0 ? text("image_tools.gif.infinite_loop", "无限循环")
                                                      : text("image_tools.gif.loop_n_times", "循环 {count} 次",
                                                             {{"count", count}}));
  }
}

void GifSettingsPanel::setLoop(bool on) {
  if (loop_ && loop_->value() != on) {
    loop_->setValue(on);
  }
  // isHidden() tells the widget's own flag, not whether it is on screen, so this also works before
  // the panel is shown. Hidden while on is true, or shown while on is false, means the rows must
  // change. The slider's flag speaks for the note too, since both are switched here together.
  if (loopCount_ && loopCount_->isHidden() == on) {
    loopCount_->setVisible(on);
    loopNote_->setVisible(on);
  }
}

void GifSettingsPanel::setResize(bool on) {
  if (resize_ && resize_->value() != on) {
    resize_->setValue(on);
  }
  // Same test as for looping: the width's flag stands for both rows. Their values are untouched,
  // so turning the switch on again brings back the earlier size.
  if (width_ && width_->isHidden() == on) {
    width_->setVisible(on);
    height_->setVisible(on);
  }
}

void GifSettingsPanel::setOutputFolder(const QString& folder) {
  if (folder_) {
    folder_->setFolder(folder);
  }
}

}  // namespace features::image_tools
