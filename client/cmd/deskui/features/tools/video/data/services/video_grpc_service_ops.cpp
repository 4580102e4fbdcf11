/*
 * Turns the arguments of each video tool into a protobuf request and hands it to sendTranscode
 * together with the Chinese prefix for that tool's failure message. The request starts with the
 * two paths, and a tool then adds only its own fields, so the fields that are set tell the
 * receiver which work is wanted. The audio tools go through a second builder that rests on the
 * first. Nothing is kept between calls here, and values are copied as the caller gave them,
 * without range checks or trimming.
 */
#include "features/tools/video/data/services/video_grpc_service.h"

// One TranscodeRequest per tool: the two paths, then only the tool's fields with its fixed values.

namespace features::video_tools {

namespace {

// QString holds UTF-16 and toStdString gives UTF-8, the encoding protobuf requires in string
// fields, so paths with Chinese or other non-ASCII characters arrive intact.
videopb::TranscodeRequest transcodeRequestOf(const QString& inputFile, const QString& outputFile) {
  videopb::TranscodeRequest request;
  request.set_input_file(inputFile.toStdString());
  request.set_output_file(outputFile.toStdString());
  return request;
}

// The two optionals separate "not given" from a real value. With std::nullopt the field is never
// touched and stays off the wire, while a given value is written even if it equals the type's
// default.
videopb::TranscodeRequest audioOpRequest(const QString& inputFile, const QString& outputFile,
                                         videopb::AudioOpParams::Op op, std::optional<double> volume = std::nullopt,
                                         std::optional<QString> attachment = std::nullopt) {
  auto request = transcodeRequestOf(inputFile, outputFile);
  // mutable_audio_op creates the submessage inside the request and marks it present. The pointer
  // belongs to the request, so it must not be used after the request has been moved or returned.
  auto* audio = request.mutable_audio_op();
  audio->set_op(op);
  // This asks whether a volume was passed, not whether it is non-zero: a volume of 0 is still sent
  // as 0.
  if (volume) audio->set_volume(*volume);
  // The attachment belongs to the request itself and not to the audio submessage. It is the same
  // field that the subtitle, picture-in-picture and image watermark tools use for their second
  // file.
  if (attachment) request.set_attachment_file(attachment->toStdString());
  return request;
}

}  // namespace

// Like the other methods here, this is a plain function that returns a task, not a coroutine: it
// has no co_await or co_return. The request is therefore complete before the caller gets the task.
QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeCompress(QString inputFile, QString outputFile) {
  auto request = transcodeRequestOf(inputFile, outputFile);
  // The quality level is fixed for this tool, so the caller can't choose it. The tests compare
  // this exact value.
  request.set_crf(28);
  return sendTranscode(std::move(request), QStringLiteral("压缩视频失败: "));
}

// Each of the three settings is sent only if the caller gave it, so one can change without the
// others. With only fps = 30 the request holds the paths and fps; with none of them it equals a
// request that has just the two paths.
QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeResize(QString inputFile, QString outputFile,
                                                                          std::optional<int> width,
                                                                          std::optional<int> height,
                                                                          std::optional<int> fps) {
  auto request = transcodeRequestOf(inputFile, outputFile);
  if (width) request.set_width(*width);
  if (height) request.set_height(*height);
  if (fps) request.set_fps(*fps);
  return sendTranscode(std::move(request), QStringLiteral("调整分辨率/帧率失败: "));
}

// All three values are always written, even when one is 0: brightness 0, contrast 1 and saturation
// 1 travel as exactly these three fields.
QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeColorAdjust(QString inputFile, QString outputFile,
                                                                               double brightness, double contrast,
                                                                               double saturation) {
  auto request = transcodeRequestOf(inputFile, outputFile);
  auto* color = request.mutable_color_adjust();
  color->set_brightness(brightness);
  color->set_contrast(contrast);
  color->set_saturation(saturation);
  return sendTranscode(std::move(request), QStringLiteral("颜色调整失败: "));
}

// An origin of 0, 0 is sent explicitly along with the size. A full-frame crop of 1920 by 1080 thus
// carries four fields and not two.
QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeCrop(QString inputFile, QString outputFile, int x,
                                                                        int y, int width, int height) {
  auto request = transcodeRequestOf(inputFile, outputFile);
  auto* crop = request.mutable_crop();
  crop->set_x(x);
  crop->set_y(y);
  crop->set_width(width);
  crop->set_height(height);
  return sendTranscode(std::move(request), QStringLiteral("画面裁剪失败: "));
}

QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeVideoFilter(
    QString inputFile, QString outputFile, videopb::VideoFilterParams::FilterType filterType) {
  auto request = transcodeRequestOf(inputFile, outputFile);
  request.mutable_video_filter()->set_filter_type(filterType);
  return sendTranscode(std::move(request), QStringLiteral("视频滤镜失败: "));
}

// Angle and flags go out together even when they are 0 or false, so a pure vertical flip is sent
// as angle 0, horizontal false, vertical true.
QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeRotateFlip(QString inputFile, QString outputFile,
                                                                              int angle, bool flipHorizontal,
                                                                              bool flipVertical) {
  auto request = transcodeRequestOf(inputFile, outputFile);
  auto* rotate = request.mutable_rotate_flip();
  rotate->set_angle(angle);
  rotate->set_flip_horizontal(flipHorizontal);
  rotate->set_flip_vertical(flipVertical);
  return sendTranscode(std::move(request), QStringLiteral("旋转/翻转失败: "));
}

QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeSpeed(QString inputFile, QString outputFile,
                                                                         double speed) {
  auto request = transcodeRequestOf(inputFile, outputFile);
  request.set_speed(speed);
  // Pitch preservation isn't offered to the caller; it accompanies every speed change.
  request.set_preserve_pitch(true);
  return sendTranscode(std::move(request), QStringLiteral("变速失败: "));
}

QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeReverse(QString inputFile, QString outputFile) {
  auto request = transcodeRequestOf(inputFile, outputFile);
  request.set_reverse(true);
  return sendTranscode(std::move(request), QStringLiteral("倒放失败: "));
}

// Needs neither volume nor second file, so both optionals keep their defaults and the submessage
// holds the operation alone.
QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeDenoise(QString inputFile, QString outputFile) {
  return sendTranscode(audioOpRequest(inputFile, outputFile, videopb::AudioOpParams::OP_DENOISE),
                       QStringLiteral("音频降噪失败: "));
}

// The double turns into a filled optional, which is why muting with 0 still reaches the other
// side.
QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeAdjustVolume(QString inputFile, QString outputFile,
                                                                                double volume) {
  return sendTranscode(audioOpRequest(inputFile, outputFile, videopb::AudioOpParams::OP_ADJUST_VOLUME, volume),
                       QStringLiteral("调整音量失败: "));
}

QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeAddBGM(QString inputFile, QString outputFile,
                                                                          QString musicFile) {
  // The music is mixed at the fixed volume 0.5, and its path becomes the request's attachment.
  return sendTranscode(audioOpRequest(inputFile, outputFile, videopb::AudioOpParams::OP_ADD_BGM, 0.5, musicFile),
                       QStringLiteral("添加背景音乐失败: "));
}

QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeRemoveAudio(QString inputFile, QString outputFile) {
  return sendTranscode(audioOpRequest(inputFile, outputFile, videopb::AudioOpParams::OP_REMOVE_AUDIO),
                       QStringLiteral("移除音频失败: "));
}

QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeReplaceAudio(QString inputFile, QString outputFile,
                                                                                QString audioFile) {
  // The std::nullopt holds the place of the volume, so that audioFile lands in the attachment
  // parameter. No volume field is sent for a replacement.
  return sendTranscode(
      audioOpRequest(inputFile, outputFile, videopb::AudioOpParams::OP_REPLACE_AUDIO, std::nullopt, audioFile),
      QStringLiteral("替换音频失败: "));
}

QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeExtractAudio(QString inputFile,
                                                                                QString outputFile) {
  auto request = audioOpRequest(inputFile, outputFile, videopb::AudioOpParams::OP_EXTRACT_AUDIO);
  // The codec is a field of the request, outside what audioOpRequest covers, so it is added
  // afterwards. It stays the LAME MP3 encoder whatever extension outputFile has.
  request.set_audio_codec("libmp3lame");
  return sendTranscode(std::move(request), QStringLiteral("提取音频失败: "));
}

QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeAddSubtitle(QString inputFile, QString outputFile,
                                                                               bool burnIn, QString subtitleFile) {
  auto request = transcodeRequestOf(inputFile, outputFile);
  request.set_attachment_file(subtitleFile.toStdString());
  // Burning draws the words into the picture, while a soft subtitle is added as a separate stream
  // that a player can switch off. The subtitle file is attached in both cases.
  request.mutable_subtitle()->set_op(burnIn ? videopb::SubtitleParams::OP_BURN : videopb::SubtitleParams::OP_ADD_SOFT);
  return sendTranscode(std::move(request), QStringLiteral("添加字幕失败: "));
}

QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeExtractSubtitle(QString inputFile,
                                                                                   QString outputFile) {
  auto request = transcodeRequestOf(inputFile, outputFile);
  auto* subtitle = request.mutable_subtitle();
  subtitle->set_op(videopb::SubtitleParams::OP_EXTRACT);
  // The first subtitle stream is chosen explicitly. Index 0 is thereby present on the wire, where
  // transcodeAddSubtitle leaves the field out.
  subtitle->set_stream_index(0);
  return sendTranscode(std::move(request), QStringLiteral("提取字幕失败: "));
}

QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodePip(QString inputFile, QString outputFile,
                                                                       QString innerVideo, int x, int y) {
  auto request = transcodeRequestOf(inputFile, outputFile);
  request.set_attachment_file(innerVideo.toStdString());
  auto* pip = request.mutable_pip();
  pip->set_x(x);
  pip->set_y(y);
  // The inner picture has a fixed size; the caller decides only its position and the file it comes
  // from.
  pip->set_width(320);
  pip->set_height(240);
  return sendTranscode(std::move(request), QStringLiteral("画中画失败: "));
}

QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeImageWatermark(QString inputFile,
                                                                                  QString outputFile,
                                                                                  QString imageFile, int x, int y) {
  auto request = transcodeRequestOf(inputFile, outputFile);
  request.set_attachment_file(imageFile.toStdString());
  // Only the position is sent with the image, with no size or opacity.
  auto* image = request.mutable_image_watermark();
  image->set_x(x);
  image->set_y(y);
  return sendTranscode(std::move(request), QStringLiteral("图片水印失败: "));
}

QCoro::Task<videopb::TranscodeResponse> VideoGrpcService::transcodeTextWatermark(QString inputFile, QString outputFile,
                                                                                 QString text, int x, int y,
                                                                                 int fontSize) {
  auto request = transcodeRequestOf(inputFile, outputFile);
  auto* watermark = request.mutable_text_watermark();
  // The text goes out untrimmed, so a single space remains a single space.
  watermark->set_text(text.toStdString());
  watermark->set_x(x);
  watermark->set_y(y);
  watermark->set_font_size(fontSize);
  // Colour and opacity are constants of this tool; text, position and font size come from the
  // caller.
  watermark->set_font_color("white");
  watermark->set_opacity(0.8);
  return sendTranscode(std::move(request), QStringLiteral("文字水印失败: "));
}

}  // namespace features::video_tools
