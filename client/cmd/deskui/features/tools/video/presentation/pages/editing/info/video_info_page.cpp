/*
 * Shows the streams, size, duration and path of one chosen video. selectFile() checks the path on
 * disk, drops the earlier facts and rebuilds the page; fetchInfo(), run by the button, asks the
 * gateway and stores the answer in info_. showInfo() picks the placeholder or the summary strip
 * with the details, depending on whether info_ is set, while render() touches only the accent and
 * the button. Since another video can be chosen during a request, an answer counts only if the
 * path is still the one asked about.
 */
#include "features/tools/video/presentation/pages/editing/info/video_info_page.h"

#include "core/feedback/app_feedback.h"
#include "core/feedback/local_failure_text.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/presentation/widgets/video_file_selector.h"
#include "features/tools/video/presentation/widgets/video_tool_style.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::video_tools {

namespace {

// Plain text keeps a path or codec name that looks like markup from being rendered as rich text.
// Wrapping and mouse selection let long values be read in full and copied.
QLabel* infoLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

}  // namespace

// Steps are decimal: 950 gives "950 bps", 128000 gives "128 kbps" and 2500000 gives "2.5 Mbps".
// Only the Mbps form keeps a decimal.
QString formatVideoBitrate(std::int64_t bps) {
  if (bps < 1000) return QString::number(bps) + QStringLiteral(" bps");
  if (bps > 999999) return QString::number(static_cast<double>(bps) / 1'000'000.0, 'f', 1) + QStringLiteral(" Mbps");
  return QString::number(std::llround(static_cast<double>(bps) / 1000.0)) + QStringLiteral(" kbps");
}

// Steps are binary, unlike those of the bitrate: 1536 gives "1.5 KB", 5242880 gives "5.0 MB" and
// 1610612736 gives "1.50 GB". The GB test must come before the last line, which takes whatever is
// left as MB.
QString formatVideoInfoSize(std::int64_t bytes) {
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  const double d = static_cast<double>(bytes);
  if (bytes < 1048576) return QString::number(d / 1024, 'f', 1) + QStringLiteral(" KB");
  if (bytes >= 1073741824) return QString::number(d / 1073741824.0, 'f', 2) + QStringLiteral(" GB");
  return QString::number(d / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

QString formatVideoInfoDuration(VideoDuration duration) { return formatDurationCompact(duration); }

VideoInfoPage::VideoInfoPage(QWidget* parent)
    : VideoToolPageBase({QString(), QString(), QStringLiteral("info"), QColor()}, VideoPageFallbacks::english, parent) {
  setObjectName(QStringLiteral("video_info_page"));
  cancellable_ = false;
  rebuild();
}

void VideoInfoPage::pickFile() {
  static const QStringList extensions{QStringLiteral("mp4"), QStringLiteral("avi"), QStringLiteral("mkv"),
                                      QStringLiteral("mov"), QStringLiteral("flv"), QStringLiteral("wmv"),
                                      QStringLiteral("webm")};
  const auto path = pickOne(t("video_tools.common.select_video_file", "Select video file"), extensions);
  if (path) selectFile(*path);
}

// Returns false with a message when the path is missing or is not a file; the earlier video and
// its details then stay as they were, because no member is written before both checks pass.
bool VideoInfoPage::selectFile(const QString& path) {
  const QFileInfo file(path);
  if (!file.exists()) {
    if (auto* fb = feedback()) {
      fb->localError(t("video_tools.feedback.file_unavailable_with_error", "Unable to read file information: {error}",
                       {{QStringLiteral("error"), t("video_tools.feedback.file_missing", "the file does not exist")}}));
    }
    return false;
  }
  // A folder passes exists() but has no video to describe, so it is refused separately.
  if (!file.isFile()) {
    if (auto* fb = feedback()) fb->localError(t("video_tools.feedback.file_unavailable", "Unable to read file information"));
    return false;
  }
  path_ = path;
  // Read from disk here, so the selector can show a size before any request is made.
  fileSize_ = file.size();
  // Must be cleared before rebuild(), or showInfo() would present the previous video's details
  // under the new path.
  info_.reset();
  rebuild();
  return true;
}

// loading_ admits one request at a time. Facts already in info_ stay during the request and after
// a failure; only a successful answer for the same path replaces them.
QCoro::Task<> VideoInfoPage::fetchInfo() {
  if (!path_ || loading_) co_return;
  // Taken before the await and tested after it, on the normal path and in the handler, before any
  // member is touched. If the test fails, the coroutine ends without resetting loading_, as the
  // page is no longer there to use it.
  const auto token = alive();
  loading_ = true;
  setProcessing(true);
  auto service = gateway();
  // A copy, because selectFile() may overwrite path_ while the request is pending. Choosing the
  // same video again leaves the two equal, so the answer is still accepted.
  const QString asked = *path_;
  try {
    const auto answer = co_await service->getVideoInfo(asked);
    if (!token) co_return;
    if (path_ != asked) {
      // Another video was chosen meanwhile: these facts, or this failure, are not its own.
    } else if (answer.success && answer.info) {
      info_ = answer.info;
    } else if (auto* fb = feedback()) {
      // An answer's error is its public text, which names its id and guidance.
      if (answer.errorMessage && !answer.errorMessage->isEmpty()) {
        fb->error(core::feedback::AppFeedbackMessageForm::explainsItself, *answer.errorMessage);
      } else {
        fb->error(t("video_tools.feedback.info_failed", "Failed to get information"));
      }
    }
  } catch (...) {
    const auto error = std::current_exception();
    if (!token) co_return;
    const QString message = videoFailureText(this, error);
    // A failure for a video that is no longer chosen gets a null feedback here and is dropped
    // without a message.
    if (auto* fb = path_ == asked ? feedback() : nullptr) {
      // A service's failure reads as its public text, which names its id and guidance.
      fb->error(core::feedback::failureOrigin(error),
                t("video_tools.feedback.info_failed_with_error", "Failed to get information: {error}",
                  {{QStringLiteral("error"), message}}),
                std::nullopt, std::nullopt, core::feedback::AppFeedbackMessageForm::explainsItself);
    }
  }
  // Success, failure and an outdated answer all arrive here, so the button becomes usable again
  // for whichever video is now chosen. The flag must be cleared before render(), which reads it.
  loading_ = false;
  setProcessing(false);
  // The answer brings the details; the file selector above them stays.
  if (info_) {
    showInfo();
  }
  render();
}

// Joins only the parts that are known, such as "1920×1080 | H264 | Audio: AAC". A missing part
// leaves no stray separator, and with no facts at all the text is empty.
QString VideoInfoPage::summaryText() const {
  if (!info_) return {};
  QStringList parts;
  if (info_->video) {
    const auto& v = *info_->video;
    // value_or(0) treats an absent size like a zero one, and both sides must be positive before
    // the optionals are dereferenced.
    if (v.width.value_or(0) > 0 && v.height.value_or(0) > 0) {
      parts.append(QString::number(*v.width) + QChar(0x00D7) + QString::number(*v.height));
    }
    if (!v.codec.value_or(QString()).isEmpty()) parts.append(v.codec->toUpper());
  }
  if (info_->audio && !info_->audio->codec.value_or(QString()).isEmpty()) {
    parts.append(t("video_tools.info.audio_codec_summary", "Audio: {codec}", {{QStringLiteral("codec"), info_->audio->codec->toUpper()}}));
  }
  return parts.join(QStringLiteral(" | "));
}

// Needs info_ to be set, as it is dereferenced without a test; showInfo() calls it only in that
// case.
QWidget* VideoInfoPage::buildDetails() {
  auto* details = new QWidget;
  auto* column = new QVBoxLayout(details);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  // The settings area can still have no width before its first layout, and 800 stands in then. The
  // choice is made once per build, so a later resize does not switch the layout by itself.
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(frame()->settingsArea()->width() > 0 ? frame()->settingsArea()->width() : 800);
  // Adds a heading and then either a card of label and value pairs or, without rows, the note in
  // italics.
  const auto section = [&](const QString& title, const QList<std::pair<QString, QString>>& rows, const QString& none,
                           bool monospaceLast) {
    auto* heading = infoLabel(title, details);
    core::theme::setTextRole(heading, core::theme::TextRole::titleSmall);
    column->addWidget(heading);
    if (rows.isEmpty()) {
      auto* note = infoLabel(none, details);
      QFont f = note->font();
      f.setItalic(true);
      note->setFont(f);
      core::theme::setVariant(note, "tone", "variant");
      column->addWidget(note);
      return;
    }
    auto* card = new QFrame(details);
    card->setObjectName(QStringLiteral("video_info_card"));
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::mdPlus));
    grid->setVerticalSpacing(Spacing::md);
    for (int i = 0; i < rows.size(); ++i) {
      auto* label = infoLabel(rows[i].first, card);
      core::theme::setVariant(label, "tone", "variant");
      auto* value = infoLabel(rows[i].second, card);
      // Only the last row gets the fixed-width font, so in the file section the path has to stay
      // the last one appended.
      if (monospaceLast && i == rows.size() - 1) value->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
      if (compact) {
        // In compact form each pair takes two grid rows, the label above its value: pair 2 lands
        // on rows 4 and 5. The wide form puts them side by side with the width shared 2 to 5.
        grid->addWidget(label, i * 2, 0);
        grid->addWidget(value, i * 2 + 1, 0);
      } else {
        grid->addWidget(label, i, 0);
        grid->addWidget(value, i, 1);
        grid->setColumnStretch(0, 2);
        grid->setColumnStretch(1, 5);
      }
    }
    followVideoTheme(card, [card] {
      const auto& s = core::theme::ThemeContextX::scheme(card);
      // The rule names the card's object because QLabel derives from QFrame; a bare QFrame rule
      // would draw the border and background around each label too.
      card->setStyleSheet(QStringLiteral("QFrame#video_info_card { background: %1; border: 1px solid %2; border-radius: 12px; }")
                              .arg(videoCss(core::theme::toQColor(s.surfaceContainerLow)),
                                   videoCss(core::theme::toQColor(s.outlineVariant))));
    });
    column->addWidget(card);
  };
  const QString codec = t("video_tools.info.codec_format", "Codec format");
  QList<std::pair<QString, QString>> video;
  if (info_->video) {
    const auto& v = *info_->video;
    // Added even when the codec is unknown, so a stream that exists never falls back to the "no
    // stream" note.
    video.append({codec, v.codec.value_or(QString()).toUpper()});
    if (v.width.value_or(0) > 0 && v.height.value_or(0) > 0) {
      video.append({t("video_tools.info.resolution", "Resolution"),
                    QString::number(*v.width) + QStringLiteral(" × ") + QString::number(*v.height)});
    }
    if (v.fps.value_or(0) > 0) {
      video.append({t("video_tools.info.fps", "Frame rate"), QString::number(*v.fps, 'f', 2) + QStringLiteral(" fps")});
    }
    if (v.bitrate.value_or(0) > 0) video.append({t("video_tools.info.video_bitrate", "Video bitrate"), formatVideoBitrate(*v.bitrate)});
  }
  section(t("video_tools.info.video_stream", "Video stream"), video, t("video_tools.info.no_video_stream", "No video stream"), false);
  QList<std::pair<QString, QString>> audio;
  if (info_->audio) {
    const auto& a = *info_->audio;
    audio.append({codec, a.codec.value_or(QString()).toUpper()});
    if (a.channels.value_or(0) > 0) {
      audio.append({t("video_tools.info.channels", "Channels"),
                    t("video_tools.info.channels_value", "{count} channels", {{QStringLiteral("count"), *a.channels}})});
    }
    if (a.sampleRate.value_or(0) > 0) {
      // Dividing by 1000.0 keeps the fraction: 44100 gives "44.1 kHz".
      audio.append({t("video_tools.info.sample_rate", "Sample rate"),
                    QString::number(*a.sampleRate / 1000.0, 'f', 1) + QStringLiteral(" kHz")});
    }
    if (a.bitrate.value_or(0) > 0) audio.append({t("video_tools.info.audio_bitrate", "Audio bitrate"), formatVideoBitrate(*a.bitrate)});
  }
  section(t("video_tools.info.audio_stream", "Audio stream"), audio, t("video_tools.info.no_audio_stream", "No audio stream"), false);
  QList<std::pair<QString, QString>> file;
  // This size comes from the answer, with "0 B" when it has none; the one in the file selector was
  // read from disk by selectFile().
  file.append({t("video_tools.info.size", "Size"), formatVideoInfoSize(info_->fileSize.value_or(0))});
  if (info_->duration) {
    // Whole seconds and the nanosecond part are merged into milliseconds: 12 s and 345678900 ns
    // give 12000 + 346 = 12346.
    const auto ms = info_->duration->seconds * 1000 + std::llround(info_->duration->nanos / 1e6);
    file.append({t("video_tools.info.duration", "Duration"), formatVideoInfoDuration(std::chrono::milliseconds(ms))});
  }
  file.append({t("video_tools.info.path", "Path"), info_->filePath.value_or(QString())});
  // The empty note is never shown, because the size and path rows are always present.
  section(t("video_tools.info.file_info", "File Information"), file, QString(), true);
  return details;
}

void VideoInfoPage::rebuild() {
  frame()->setTexts(t("video_tools.info.title", "Basic Video Information"),
                    t("video_tools.info.description",
                      "View detailed encoding information, including video streams, audio streams, and metadata"));
  VideoFileSelectorOptions selector{path_, [this] { pickFile(); }, t("video_tools.common.select_video_file", "Select video file"),
                                    videoFormatHint(), QStringLiteral("movie")};
  // No subtitle is set until a file has been chosen, since fileSize_ is filled only then.
  if (fileSize_) selector.subtitle = formatVideoInfoSize(*fileSize_);
  frame()->setPreview(new VideoFileSelector(std::move(selector), frame()));
  showInfo();
  render();
}

void VideoInfoPage::showInfo() {
  if (info_) {
    // Created without a parent and then handed to the frame with setInfoPanel().
    auto* strip = infoLabel(summaryText(), nullptr);
    strip->setObjectName(QStringLiteral("video_info_summary"));
    followVideoTheme(strip, [strip] {
      const auto& status = core::theme::ThemeContextX::statusVisual(strip);
      strip->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 10px 14px;")
                               .arg(videoCss(core::theme::toQColor(status.infoBackground)),
                                    videoCss(core::theme::toQColor(status.infoText))));
    });
    frame()->setInfoPanel(strip);
    frame()->setSettings(buildDetails());
  } else {
    // Takes away the strip of an earlier video, so that it does not stand above the placeholder.
    frame()->setInfoPanel(nullptr);
    frame()->setSettings(buildEmptySettings(QStringLiteral("info"), selectVideoFirst()));
  }
}

void VideoInfoPage::render() {
  const QColor accent = videoAccentColor(this, VideoAccent::info);
  frame()->setAccent(accent);
  // The action is null without a video and during a request, matching the checks at the start of
  // fetchInfo().
  frame()->processButton()->setState(t("video_tools.info.fetch_info", "Get information"), QStringLiteral("info"),
                                     path_ && !loading_ ? std::function<void()>([this] { (void)fetchInfo(); }) : nullptr,
                                     loading_, accent);
}

}  // namespace features::video_tools
