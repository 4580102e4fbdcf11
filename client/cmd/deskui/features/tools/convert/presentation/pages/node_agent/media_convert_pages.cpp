/*
 * Provides three single-file pages, for audio, for video containers and for GIFs cut from a video,
 * each of which fills in the steps of SingleConvertPage. A look describes the fixed texts and
 * accepted files, the settings pane writes the user's choices into the page's own fields, and
 * send() builds one request from those fields. Control callbacks store a value and schedule an
 * update, after which the render methods push the stored state back into the controls. The GIF
 * page also measures the video's length before the file is taken over, so that its timeline starts
 * with a fitting range.
 */
#include "features/tools/convert/presentation/pages/node_agent/media_convert_pages.h"

#include "core/services/public_failure.h"
#include "core/widgets/plain_text.h"
#include "features/tools/convert/data/services/convert_calls.h"
#include "features/tools/convert/domain/convert_naming.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace features::convert_tools {

namespace {

// Each text is a translation key with its fallback wording. The drop area and the picker share one
// key on purpose of saying the same thing, so their fallbacks must be kept equal.
SingleConvertLook audioLook() {
  return {.prefix = QStringLiteral("convert_full_audio"),
          .title = {"convert_tools.audio.title", QStringLiteral("音频格式转换")},
          .headerIcon = QStringLiteral("audiotrack"),
          .headerDescription = {"convert_tools.audio.header_desc", QStringLiteral("支持 MP3、WAV、FLAC、OGG、Opus 等格式互转，可调整比特率、采样率等参数")},
          .offlineBanner = {"convert_tools.audio.unavailable", QStringLiteral("node_agent 未连接：Full 版音频转换需要 gRPC 服务在线。")},
          .offlineOnStart = {"convert_tools.audio.no_grpc", QStringLiteral("node_agent 未连接，无法执行 Full 版音频转换（需要 gRPC）")},
          .dropIcon = QStringLiteral("audiotrack"),
          .dropTitle = {"convert_tools.audio.select", QStringLiteral("选择要转换的音频文件")},
          .dropSubtitle = {"convert_tools.drop_or_click", QStringLiteral("支持拖放或点击选择")},
          .pickerTitle = {"convert_tools.audio.select", QStringLiteral("选择要转换的音频文件")},
          .acceptedExtensions = {"mp3", "wav", "aac", "flac", "ogg", "m4a", "wma", "aiff", "opus", "ape"},
          .dropHeight = 260,
          .progressText = {"convert_tools.audio.converting", QStringLiteral("正在转换音频，请稍候...")}};
}

// Sets no drop height, so this page keeps the default of SingleConvertLook, unlike the other two.
SingleConvertLook videoLook() {
  return {.prefix = QStringLiteral("convert_full_video"),
          .title = {"convert_tools.video.title", QStringLiteral("视频格式转换")},
          .headerIcon = QStringLiteral("movie"),
          .headerDescription = {"convert_tools.video.header_desc", QStringLiteral("支持 MP4、MKV、AVI、MOV、WebM 等封装格式转换，不重新编码音视频内容")},
          .offlineBanner = {"convert_tools.video.unavailable", QStringLiteral("node_agent 未连接：Full 版视频转换需要 gRPC 服务在线。")},
          .offlineOnStart = {"convert_tools.video.no_grpc", QStringLiteral("node_agent 未连接，无法执行 Full 版视频转换（需要 gRPC）")},
          .dropIcon = QStringLiteral("movie"),
          .dropTitle = {"convert_tools.video.select", QStringLiteral("选择要转换的视频")},
          .dropSubtitle = {"convert_tools.drop_or_click", QStringLiteral("支持拖放或点击选择")},
          .pickerTitle = {"convert_tools.video.select", QStringLiteral("选择要转换的视频")},
          .acceptedExtensions = {"mp4", "avi", "mkv", "mov", "wmv", "flv", "webm", "m4v", "ts", "3gp", "mpeg", "vob"},
          .progressText = {"convert_tools.video.converting", QStringLiteral("正在转换视频，请稍候...")}};
}

// The output folder choice is switched off here, which goes with wantedOutputPath() of the GIF
// page: it puts the file beside the input and never asks for outputFolder(). Change the two
// together.
SingleConvertLook gifLook() {
  return {.prefix = QStringLiteral("convert_full_gif"),
          .title = {"convert_tools.gif.title", QStringLiteral("视频转 GIF")},
          .headerIcon = QStringLiteral("gif_box"),
          .headerDescription = {"convert_tools.gif.header_desc", QStringLiteral("从视频中截取片段生成 GIF 动图，可调整尺寸、帧率、颜色数等参数")},
          .offlineBanner = {"convert_tools.gif.unavailable", QStringLiteral("node_agent 未连接：Full 版视频转 GIF 需要 gRPC 服务在线。")},
          .offlineOnStart = {"convert_tools.gif.no_grpc", QStringLiteral("node_agent 未连接，无法执行 Full 版视频转 GIF（需要 gRPC）")},
          .dropIcon = QStringLiteral("movie"),
          .dropTitle = {"convert_tools.video.select", QStringLiteral("选择要转换的视频")},
          .dropSubtitle = {"convert_tools.gif.sub_hint", QStringLiteral("将截取视频片段生成 GIF 动图")},
          .pickerTitle = {"convert_tools.video.select", QStringLiteral("选择要转换的视频")},
          .acceptedExtensions = {"mp4", "avi", "mov", "mkv", "webm"},
          .dropHeight = 260,
          .progressText = {"convert_tools.gif.generating_text", QStringLiteral("正在生成 GIF，请稍候...")},
          .hasOutputFolder = false};
}

}  // namespace

// Gives 49 points of a zigzag: four repeats of twelve steps, from x = 0 to the full width. The
// shape depends on the size alone, not on any audio, and the list is never empty.
QList<QPointF> WaveformPainter::points(double width, double height) {
  QList<QPointF> out;
  for (int i = 0; i <= 48; ++i) {
    const int p = i % 12;
    // Rises from 0 to 1 over six steps and falls back over the next six: p = 3 gives 0.5, p = 6
    // gives 1 and p = 9 gives 0.5 again. Dividing by 6.0 keeps the fractions that integer division
    // would drop.
    const double t = p <= 6 ? p / 6.0 : (12 - p) / 6.0;
    // Centres the line and uses 65 percent of the height: at height 60 the y values run from 10.5
    // to 49.5, which leaves room for the pen's width.
    out.append({width / 48 * i, (t - 0.5) * height * 0.65 + height / 2});
  }
  return out;
}

void WaveformPainter::paint(QPainter& painter, const QSizeF& size) const {
  QColor stroke = color_;
  stroke.setAlphaF(0.55);
  painter.setPen(QPen(stroke, 2));
  // The open path would otherwise be filled with whatever brush the painter carries.
  painter.setBrush(Qt::NoBrush);
  // Taking first() below relies on points() returning at least one point, which it does for any
  // size.
  const auto line = points(size.width(), size.height());
  QPainterPath path(line.first());
  for (qsizetype i = 1; i < line.size(); ++i) path.lineTo(line[i]);
  painter.drawPath(path);
}

namespace {

// A decorative strip of fixed height that stretches with the card's width; it holds no state and
// recomputes the line on every paint.
class WaveformStrip final : public QWidget {
 public:
  explicit WaveformStrip(QWidget* parent) : QWidget(parent) { setFixedHeight(60); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The colour is looked up at each paint instead of being stored, so a repaint picks up the
    // tone's current colour.
    WaveformPainter(toneColor(this, Tone::secondary)).paint(painter, size());
  }
};

}  // namespace

// ---- Audio ----

AudioConvertPage::AudioConvertPage(ConvertServices services, QWidget* parent)
    : SingleConvertPage(audioLook(), std::move(services), parent) {
  // The bar's prefix repeats the one in audioLook(); keep both the same when renaming.
  setBottom(new ConvertActionBottomBar({QStringLiteral("convert_full_audio"), QStringLiteral("transform"),
                                        "convert_tools.start_convert", QStringLiteral("开始转换"), "convert_tools.converting",
                                        QStringLiteral("转换中...")},
                                       this));
}

// The callbacks are the way from the controls into settings_, which send() later reads. They only
// store and schedule, so several changes in a row need no request or rebuild of the pane.
QWidget* AudioConvertPage::buildSettingsPane() {
  panel_ = new AudioConvertSettingsPanel(
      {.onFormatChanged = [this](const QString& f) { settings_.format = f; scheduleUpdate(); },
       .onBitrateChanged = [this](int v) { settings_.bitrateKbps = v; scheduleUpdate(); },
       .onSampleRateChanged = [this](int v) { settings_.sampleRateHz = v; scheduleUpdate(); },
       .onChannelsChanged = [this](int v) { settings_.channels = v; scheduleUpdate(); },
       .onNormalizeVolumeChanged = [this](bool on) { settings_.normalizeVolume = on; scheduleUpdate(); }},
      this);
  return panel_;
}

// Hands over the complete settings, so the panel shows what would be sent. It needs the panel, so
// buildSettingsPane() must have run before.
void AudioConvertPage::renderSettings() { panel_->setState(settings_); }

// Builds the card with empty labels and keeps pointers to those that change; renderPreview() fills
// them and decides whether the card is seen.
QWidget* AudioConvertPage::buildPreview() {
  card_ = new CtBox(this, Tone::surfaceLow, Tone::divider, 14);
  card_->setObjectName(QStringLiteral("convert_full_audio_info"));
  auto* column = ctColumn(card_, 10, {16, 14, 16, 14});
  auto* head = new QWidget(card_);
  auto* headRow = ctRow(head, 8);
  headRow->addWidget(ctIcon(head, QStringLiteral("music_note"), 20, Tone::secondary));
  cardTitle_ = ctLabel(head, core::theme::TextRole::titleSmall, Tone::onSurface, false);
  setLabelTone(cardTitle_, Tone::onSurface, true);
  headRow->addWidget(cardTitle_, 1);
  column->addWidget(head);
  column->addWidget(new WaveformStrip(card_));
  auto* infos = new QWidget(card_);
  auto* infoRow = ctRow(infos, 24);
  // The labels are passed as references to pointers, so that one helper can create both columns
  // and still store the results in the page's members.
  const auto info = [infos, infoRow](QLabel*& label, QLabel*& value) {
    auto* box = new QWidget(infos);
    auto* c = ctColumn(box, 2);
    label = ctLabel(box, core::theme::TextRole::labelSmall, Tone::muted, false);
    value = ctLabel(box, core::theme::TextRole::bodyMedium, Tone::onSurface, false);
    c->addWidget(label);
    c->addWidget(value);
    infoRow->addWidget(box, 1);
  };
  info(fileLabel_, fileValue_);
  info(sizeLabel_, sizeValue_);
  column->addWidget(infos);
  return card_;
}

// The card shows only between the choice of a file and the start of a run; progress, success and
// error each hide it. Texts are set even while it is hidden, so they are right when it appears.
void AudioConvertPage::renderPreview() {
  card_->setVisible(inputPath() && !isConverting() && !succeeded() && !errorMessage());
  cardTitle_->setText(t("convert_tools.audio.info", QStringLiteral("音频信息")));
  fileLabel_->setText(t("convert_tools.audio.file_label", QStringLiteral("文件")));
  sizeLabel_->setText(t("convert_tools.audio.file_size", QStringLiteral("大小")));
  core::widgets::setPlainText(fileValue_, inputPath() ? lastSegment(*inputPath()) : QString());
  // Divides bytes by 1024 twice and keeps one decimal: 5,242,880 bytes read "5.0 MB" and 300,000
  // read "0.3 MB". An unknown size leaves the value blank.
  core::widgets::setPlainText(sizeValue_, inputSize() ? QString::number(*inputSize() / 1024.0 / 1024.0, 'f', 1) + QStringLiteral(" MB")
                                                      : QString());
}

// Reads the folder and the format at the time of the call, so a format changed after the file was
// chosen still shapes the name.
QString AudioConvertPage::wantedOutputPath(const QString& input) const {
  return joinFolder(outputFolder(), convertedFileName(input, settings_.format));
}

QCoro::Task<SingleConvertPage::RunOutcome> AudioConvertPage::send(QString input, QString output) {
  // A lossless format has no target bitrate, so the stored one is left out of the request below.
  // It stays in settings_ and applies again once a lossy format is chosen.
  const bool lossless = AudioConvertSettingsPanel::isLossless(settings_.format);
  // The request is filled completely before the call starts, so a setting changed during the run
  // doesn't reach it. The container name is sent in lower case, while the codec field takes the
  // format as the panel gave it.
  co_return co_await convertAudioFile(services().mediaGateway(),
      {.inputPath = input,
       .outputPath = output,
       .targetFormat = settings_.format.toLower(),
       .audioCodec = settings_.format,
       .stripMetadata = true,
       .bitrateKbps = lossless ? std::nullopt : std::optional<int>(settings_.bitrateKbps),
       .sampleRateHz = settings_.sampleRateHz,
       .channels = settings_.channels,
       .normalizeVolume = settings_.normalizeVolume});
}

// Shows the name of the path that was written; without a path the name is left empty instead of
// reading an unset value.
QString AudioConvertPage::successText() const {
  return t("convert_tools.audio.convert_success", QStringLiteral("音频转换成功！已保存为 {filename}"),
           {{QStringLiteral("filename"), outputPath() ? lastSegment(*outputPath()) : QString()}});
}

QString AudioConvertPage::failureText(const QString& error) const {
  return t("convert_tools.audio.convert_failed", QStringLiteral("转换失败: {error}"), {{QStringLiteral("error"), error}});
}

// ---- Video ----

VideoConvertPage::VideoConvertPage(ConvertServices services, QWidget* parent)
    : SingleConvertPage(videoLook(), std::move(services), parent) {
  // As on the audio page, the prefix has to match the one in the look, here videoLook().
  setBottom(new ConvertActionBottomBar({QStringLiteral("convert_full_video"), QStringLiteral("transform"),
                                        "convert_tools.start_convert", QStringLiteral("开始转换"), "convert_tools.converting",
                                        QStringLiteral("转换中...")},
                                       this));
}

// The settings panel's callback goes through here too, so a choice by the user and a call from
// code have the same effect.
void VideoConvertPage::setTargetFormat(const QString& format) {
  format_ = format;
  scheduleUpdate();
}

QWidget* VideoConvertPage::buildSettingsPane() {
  panel_ = new VideoConvertSettingsPanel([this](const QString& f) { setTargetFormat(f); }, this);
  return panel_;
}

// Also brings the panel in line when the format was set from code and not by a click.
void VideoConvertPage::renderSettings() { panel_->setFormat(format_); }

QString VideoConvertPage::wantedOutputPath(const QString& input) const {
  return joinFolder(outputFolder(), convertedFileName(input, format_));
}

// Streams are copied and metadata is stripped in every run, with no setting for either, so the
// format is the only choice that varies: "MKV" is sent as "mkv". This keeps the promise in the
// header text that nothing is encoded again.
QCoro::Task<SingleConvertPage::RunOutcome> VideoConvertPage::send(QString input, QString output) {
  co_return co_await convertVideoFile(services().mediaGateway(),
      {.inputPath = input, .outputPath = output, .targetFormat = format_.toLower(), .copyStreams = true, .stripMetadata = true});
}

QString VideoConvertPage::successText() const {
  return t("convert_tools.video.convert_success", QStringLiteral("视频转换成功！已保存为 {filename}"),
           {{QStringLiteral("filename"), outputPath() ? lastSegment(*outputPath()) : QString()}});
}

QString VideoConvertPage::failureText(const QString& error) const {
  return t("convert_tools.video.convert_failed", QStringLiteral("转换失败: {error}"), {{QStringLiteral("error"), error}});
}

// ---- Video to GIF ----

VideoToGifPage::VideoToGifPage(ConvertServices services, QWidget* parent)
    : SingleConvertPage(gifLook(), std::move(services), parent) {
  setBottom(new VideoToGifBottomBar(this));
}

// The pane covers size, frame rate, colours, loops and palette. The duration is part of the same
// settings_ but is changed on the timeline through setRange().
QWidget* VideoToGifPage::buildSettingsPane() {
  panel_ = new GifConvertSettingsPanel(
      {.onWidthChanged = [this](int v) { settings_.width = v; scheduleUpdate(); },
       .onFpsChanged = [this](int v) { settings_.fps = v; scheduleUpdate(); },
       .onColorsChanged = [this](int v) { settings_.colors = v; scheduleUpdate(); },
       .onLoopCountChanged = [this](int v) { settings_.loopCount = v; scheduleUpdate(); },
       .onOptimizePaletteChanged = [this](bool on) { settings_.optimizePalette = on; scheduleUpdate(); }},
      this);
  return panel_;
}

void VideoToGifPage::renderSettings() { panel_->setState(settings_); }

// Each callback changes one end of the range and passes the other as stored, so moving the start
// keeps the duration and the reverse.
QWidget* VideoToGifPage::buildPreview() {
  timeline_ = new TimelineSelector([this](double s) { setRange(s, settings_.durationSeconds); },
                                   [this](double d) { setRange(start_, d); }, this);
  return timeline_;
}

// Stores both values as given, without limiting them to length_.
void VideoToGifPage::setRange(double start, double duration) {
  start_ = start;
  settings_.durationSeconds = duration;
  scheduleUpdate();
}

// The range is passed on together with the length, since the selector needs all three to place its
// handles.
void VideoToGifPage::renderPreview() {
  timeline_->setVisible(inputPath() && !isConverting() && !succeeded() && !errorMessage());
  timeline_->setState(start_, settings_.durationSeconds, length_);
}

// Measures a file before it becomes the page's input. The result goes into pendingLength_ only, so
// the timeline of the file now shown keeps its own length during the wait.
QCoro::Task<> VideoToGifPage::prepareFile(QString path) {
  // Thirty seconds stand in when the channel is down or no usable length comes back.
  double length = 30;
  if (services().channelAvailable()) {
    // Held for the await: the source outlives a page closed meanwhile.
    const auto source = services().lengthSource();
    // The page can be closed during the wait, and writing pendingLength_ afterwards would then
    // touch freed memory.
    const auto alive = this->alive();
    const auto seconds = co_await source->durationSeconds(path);
    if (!alive) co_return;
    // A missing, zero or negative length keeps the fallback, so length_ is never set to an empty
    // range.
    if (seconds && *seconds > 0) length = *seconds;
  }
  pendingLength_ = length;
}

// Relies on prepareFile() having finished for this same file. The range starts at 0 and covers at
// most five seconds: a 90 second video gets 5, one of 3.2 seconds gets all 3.2. Width, frame rate
// and the other settings carry over from the previous file.
void VideoToGifPage::fileChosen() {
  length_ = pendingLength_;
  start_ = 0;
  settings_.durationSeconds = std::min(length_, 5.0);
}

// Replaces the input's extension, so "clip.mp4" asks for "clip.gif" in the same folder.
QString VideoToGifPage::wantedOutputPath(const QString& input) const {
  return joinFolder(folderOf(input), stemOf(input) + QStringLiteral(".gif"));
}

// The start is held in start_ outside settings_ and has to be added separately. The measured
// length is not sent; it serves the timeline only.
QCoro::Task<SingleConvertPage::RunOutcome> VideoToGifPage::send(QString input, QString output) {
  co_return co_await videoToGIFFile(services().mediaGateway(), {.inputPath = input,
                                                                     .outputPath = output,
                                                                     .fps = settings_.fps,
                                                                     .width = settings_.width,
                                                                     .durationSeconds = settings_.durationSeconds,
                                                                     .colors = settings_.colors,
                                                                     .loopCount = settings_.loopCount,
                                                                     .optimizePalette = settings_.optimizePalette,
                                                                     .startSeconds = start_});
}

// Names no file, unlike the texts of the other two pages, so it needs no output path.
QString VideoToGifPage::successText() const {
  return t("convert_tools.gif.generate_success", QStringLiteral("GIF 生成成功！"));
}

QString VideoToGifPage::failureText(const QString& error) const {
  return t("convert_tools.gif.generate_failed", QStringLiteral("GIF 生成失败: {error}"), {{QStringLiteral("error"), error}});
}

}  // namespace features::convert_tools
