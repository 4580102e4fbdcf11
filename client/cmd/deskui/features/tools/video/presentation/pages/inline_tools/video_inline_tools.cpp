/*
 * Maps a tool id to the description a generic page needs: texts, icon, accepted extensions and,
 * for most kinds, a process that runs the job. Three lookups cover tools with one input file,
 * tools with an attachment, and format conversion; each answers nullopt for ids it does not
 * handle. Option widgets and processes share a small settings object, so a choice made in the
 * widget is what the next run reads. A process builds a job, checks locally that its output can be
 * written, and only then hands it to the gateway.
 */
#include "features/tools/video/presentation/pages/inline_tools/video_inline_tools.h"

#include "core/async/frame.h"
#include "core/feedback/local_failure_text.h"
#include "features/tools/video/domain/video_output_paths.h"
#include "features/tools/video/presentation/pages/inline_tools/video_option_controls.h"

#include <QFileInfo>

namespace features::video_tools {

namespace {

// Turns literals into a string list in the order given. Extensions are written in lower case and
// without a dot, as in "mp4".
QStringList exts(std::initializer_list<const char*> list) {
  QStringList out;
  for (const char* e : list) out.append(QString::fromLatin1(e));
  return out;
}

// Runs one job and reads its answer; a transport failure reaches the hosting page as thrown. A
// cause on this machine that keeps the output from being written is answered at once, in plain
// words, and nothing is sent.
QCoro::Task<VideoToolRunOutcome> runVideoToolJob(std::shared_ptr<VideoToolsGateway> gateway, VideoJob job,
                                                 std::optional<core::i18n::I18nService> table) {
  // The check has to come before the job is moved into the gateway call below, since a moved-from
  // job no longer holds dependable paths. The parameters are taken by value, so the coroutine owns
  // them while it is suspended and does not depend on the caller's variables.
  if (const auto problem = localJobOutputProblem(job)) {
    // Marks the failure as local; videoToolRunOutcome does not set an origin, so answers from the
    // gateway keep the default one.
    co_return VideoToolRunOutcome{false, QString(), core::feedback::localFailureText(table, *problem),
                                      core::feedback::AppFeedbackFailureOrigin::local};
  }
  co_return videoToolRunOutcome(co_await gateway->run(std::move(job)));
}

// Turns a job maker into a process that takes an input and an output path. makeJob is called when
// the process runs, not when the tool is described, so it picks up the settings as they stand at
// that moment.
VideoToolProcess jobProcess(std::shared_ptr<VideoToolsGateway> gateway, std::optional<core::i18n::I18nService> table,
                            std::function<VideoJob(const QString&, const QString&)> makeJob) {
  // The lambda captures nothing and receives everything as by-value parameters. Captures of a
  // coroutine lambda live in the closure object and would dangle if that object went away during a
  // suspension, whereas parameters are copied into the coroutine's own frame.
  return core::async::bindFrame(
      [](auto gateway, auto makeJob, auto table, QString input, QString output) -> QCoro::Task<VideoToolRunOutcome> {
        co_return co_await runVideoToolJob(gateway, makeJob(input, output), table);
      },
      gateway, makeJob, table);
}

// The settings structs below hold a tool's starting values. They are held through shared_ptr
// because the option widget writes them and the process reads them, and neither is sure to outlive
// the other.
struct CaptureSettings {
  double seconds = 0.0;
};
struct FramesSettings {
  int fps = 1;
  QString format = QStringLiteral("png");
};
struct ThumbnailSettings {
  double seconds = 0.0;
  int width = 320;
  int height = 240;
};
struct VolumeSettings {
  double volume = 1.0;
};
// BitrateOptions is not given these starting values, unlike the other option widgets here, so a
// change to them does not reach what that control shows.
struct BitrateSettings {
  int video = 2000;
  int audio = 128;
};
// Either side can be unset, because ResolutionOptions reports width and height as optionals.
struct ResolutionSettings {
  std::optional<int> width = 1280;
  std::optional<int> height = 720;
};
struct FrameRateSettings {
  int fps = 30;
};

}  // namespace

// Copies success, path and message across and leaves the remaining members at their defaults. The
// frame extraction process replaces the path afterwards.
VideoToolRunOutcome videoToolRunOutcome(const VideoJobOutcome& outcome) {
  return {outcome.success, outcome.outputFile, outcome.errorMessage};
}

// Ids are matched exactly, and the result is nullopt for an id that belongs to another lookup,
// such as "bgm" or "format_convert", so a caller has to test it before use. The widget c is used
// only during this call: texts are resolved now, and a returned tool keeps them even if the
// language changes later.
std::optional<VideoSingleFileTool> videoSingleFileTool(const QString& id, const QWidget* c,
                                                       std::shared_ptr<VideoToolsGateway> gateway) {
  const auto tx = [c](const char* key, const char* fallback) { return videoText(c, key, fallback); };
  // Fetched once and bound into the process, so a failure text can be made during a run without
  // going back to the widget.
  const auto table = videoTable(c);
  // The lists differ between tools on purpose of use: reverse takes common, resize also takes mov,
  // and frame capture adds flv as well.
  const QStringList common = exts({"mp4", "avi", "mkv"});
  const QStringList withMov = exts({"mp4", "avi", "mkv", "mov"});
  const QStringList capture = exts({"mp4", "avi", "mkv", "mov", "flv"});
  // The members are filled by position in every branch, so their order matters. An empty pair of
  // braces before the process means the tool has no options widget.
  VideoSingleFileTool tool;
  if (id == QLatin1String("compress")) {
    tool = {tx("video_tools.full.compress_page_title", "Video Compression"),
            tx("video_tools.full.compress_page_desc", "Compress video to reduce size"), QStringLiteral("compress"),
            VideoAccent::primary, common, tx("video_tools.full.compress", "Compress"), std::nullopt, {},
            jobProcess(gateway, table, [](const QString& i, const QString& o) { return jobs::Compress{i, o}; })};
  } else if (id == QLatin1String("resize")) {
    // Created anew on each call, so two pages showing the same tool do not change each other's
    // values. Both lambdas below hold a copy of the pointer, which keeps the settings alive as
    // long as either is in use.
    auto s = std::make_shared<ResolutionSettings>();
    tool = {tx("video_tools.full.resize", "Resize"),
            tx("video_tools.full.resize_page_desc", "Re-encode video to a target width and height"),
            QStringLiteral("aspect_ratio"), VideoAccent::primary, withMov, tx("video_tools.full.resize", "Resize"),
            std::nullopt,
            [s](QWidget* parent, const QString&) -> QWidget* {
              // The widget starts from the stored values instead of fixed ones, so building it
              // again shows the last choice.
              return new ResolutionOptions(s->width, s->height, [s](std::optional<int> w, std::optional<int> h) {
                s->width = w;
                s->height = h;
              }, parent);
            },
            jobProcess(gateway, table, [s](const QString& i, const QString& o) {
              // The last value is the frame rate and stays unset here. If the user changes only
              // the width to 1920, the job carries 1920, 720 and no frame rate.
              return jobs::Resize{i, o, s->width, s->height, std::nullopt};
            })};
  } else if (id == QLatin1String("frame_rate")) {
    auto s = std::make_shared<FrameRateSettings>();
    tool = {tx("video_tools.full.frame_rate", "Frame Rate"),
            tx("video_tools.full.frame_rate_page_desc", "Re-encode video to a target frame rate"),
            QStringLiteral("slow_motion_video"), VideoAccent::primary, withMov,
            tx("video_tools.full.frame_rate", "Frame Rate"), std::nullopt,
            [s](QWidget* parent, const QString&) -> QWidget* {
              return new FrameRateOptions(s->fps, [s](int fps) { s->fps = fps; }, parent);
            },
            jobProcess(gateway, table, [s](const QString& i, const QString& o) {
              // Uses the same job type as the resize tool the other way round: width and height
              // are unset and only the frame rate is given, 30 if the user changes nothing.
              return jobs::Resize{i, o, std::nullopt, std::nullopt, s->fps};
            })};
  } else if (id == QLatin1String("bitrate")) {
    auto s = std::make_shared<BitrateSettings>();
    tool = {tx("video_tools.full.bitrate", "Bitrate"),
            tx("video_tools.full.bitrate_page_desc", "Change video and audio encoding bitrates"),
            QStringLiteral("high_quality"), VideoAccent::primary, common, tx("video_tools.common.adjust", "Adjust"),
            std::nullopt,
            [s](QWidget* parent, const QString&) -> QWidget* {
              return new BitrateOptions([s](int v) { s->video = v; }, [s](int a) { s->audio = a; }, parent);
            },
            jobProcess(gateway, table, [s](const QString& i, const QString& o) {
              // A rate below 1 is sent as unset instead of as a number. With video at 0 and audio
              // at 128, the job carries no video rate and an audio rate of 128.
              return jobs::Transcode{i, o, s->video >= 1 ? std::optional<int>(s->video) : std::nullopt,
                                     s->audio >= 1 ? std::optional<int>(s->audio) : std::nullopt};
            })};
  } else if (id == QLatin1String("reverse")) {
    tool = {tx("video_tools.full.reverse", "Reverse Video"),
            tx("video_tools.full.reverse_page_desc", "Generate a reversed video"), QStringLiteral("fast_rewind"),
            VideoAccent::warning, common, tx("video_tools.full.reverse_action", "Generate reverse"), std::nullopt, {},
            jobProcess(gateway, table, [](const QString& i, const QString& o) { return jobs::Reverse{i, o}; })};
  } else if (id == QLatin1String("capture_frame")) {
    auto s = std::make_shared<CaptureSettings>();
    tool = {tx("video_tools.full.capture_frame", "截取帧"),
            tx("video_tools.full.capture_frame_page_desc", "在指定时间点截取视频帧"), QStringLiteral("photo_camera"),
            VideoAccent::info, capture, tx("video_tools.full.capture", "截取"), QStringLiteral("png"),
            [s](QWidget* parent, const QString&) -> QWidget* {
              return new TimePointOptions(s->seconds, [s](double v) { s->seconds = v; }, parent);
            },
            jobProcess(gateway, table, [s](const QString& i, const QString& o) {
              // The same job type as the thumbnail tool, with 0 for both width and height because
              // this tool has no size options.
              return jobs::Thumbnail{i, o, s->seconds, 0, 0};
            })};
  } else if (id == QLatin1String("batch_frames") || id == QLatin1String("frames")) {
    // Two ids of the hub, "frames" and "batch_frames", lead to this one tool. It has its own
    // process instead of using jobProcess, because its job writes to a folder and can answer with
    // several files.
    auto s = std::make_shared<FramesSettings>();
    tool = {
        tx("video_tools.full.batch_frames", "批量截帧"),
        tx("video_tools.full.batch_frames_page_desc", "按指定帧率批量提取视频帧"),
        QStringLiteral("burst_mode"),
        VideoAccent::info,
        capture,
        tx("video_tools.full.extract_frames_action", "提取帧"),
        std::nullopt,
        [s](QWidget* parent, const QString&) -> QWidget* {
          return new ExtractFramesOptions(
              s->fps, s->format, [s](int fps) { s->fps = fps; }, [s](const QString& f) { s->format = f; }, parent);
        },
        core::async::bindFrame(
            [](auto gateway, auto s, auto table, QString input, QString output) -> QCoro::Task<VideoToolRunOutcome> {
              // The page supplies a file path, but the job needs a folder, so only the directory
              // part is kept: "/v/out.png" gives "/v", and a bare "out.png" gives ".".
              const QString folder = QFileInfo(output).path();
              const jobs::ExtractFrames job{input, folder, s->format, s->fps};
              // Repeats the check from runVideoToolJob, since this process calls the gateway
              // directly and would otherwise skip it.
              if (const auto problem = localJobOutputProblem(job)) {
                co_return VideoToolRunOutcome{false, QString(), core::feedback::localFailureText(table, *problem),
                                              core::feedback::AppFeedbackFailureOrigin::local};
              }
              const auto outcome = co_await gateway->run(job);
              VideoToolRunOutcome result = videoToolRunOutcome(outcome);
              // Points the result at something that can be opened: the first file in the answer,
              // or the folder when no files are listed. An answer with "/v/a.png" and "/v/b.png"
              // gives "/v/a.png". The path is set whether or not the job succeeded, so success has
              // to be read separately.
              result.outputPath = outcome.outputFiles.isEmpty() ? folder : outcome.outputFiles.first();
              co_return result;
            },
            gateway, s, table)};
  } else if (id == QLatin1String("thumbnail")) {
    auto s = std::make_shared<ThumbnailSettings>();
    tool = {tx("video_tools.full.thumbnail", "生成缩略图"),
            tx("video_tools.full.thumbnail_page_desc", "在指定时间点生成指定尺寸的缩略图"), QStringLiteral("image"),
            VideoAccent::info, capture, tx("video_tools.full.thumbnail", "生成缩略图"), QStringLiteral("png"),
            [s](QWidget* parent, const QString&) -> QWidget* {
              return new ThumbnailOptions(s->seconds, s->width, s->height, [s](double v) { s->seconds = v; },
                                          [s](int w) { s->width = w; }, [s](int h) { s->height = h; }, parent);
            },
            jobProcess(gateway, table, [s](const QString& i, const QString& o) {
              // Time, width and height are read together when the job is made; untouched settings
              // give 0.0, 320 and 240.
              return jobs::Thumbnail{i, o, s->seconds, s->width, s->height};
            })};
  } else if (id == QLatin1String("gif_preview")) {
    // No options are offered, so the three numbers passed to the job below are the same for every
    // run.
    tool = {tx("video_tools.full.gif_preview", "GIF 预览"),
            tx("video_tools.full.gif_preview_page_desc", "将视频片段转换为 GIF"), QStringLiteral("gif_box"),
            VideoAccent::info, exts({"mp4", "avi", "mov"}), tx("video_tools.full.generate_gif", "生成 GIF"),
            QStringLiteral("gif"), {},
            jobProcess(gateway, table, [](const QString& i, const QString& o) { return jobs::VideoToGif{i, o, 10, 480, 5}; })};
  } else if (id == QLatin1String("extract_audio")) {
    tool = {tx("video_tools.full.extract_audio", "提取音频"),
            tx("video_tools.full.extract_audio_page_desc", "从视频中提取音频"), QStringLiteral("audio_file"),
            VideoAccent::success, withMov, tx("video_tools.full.extract_audio", "提取音频"), QStringLiteral("mp3"), {},
            jobProcess(gateway, table, [](const QString& i, const QString& o) { return jobs::ExtractAudio{i, o}; })};
  } else if (id == QLatin1String("remove_audio")) {
    tool = {tx("video_tools.full.remove_audio", "移除音频"),
            tx("video_tools.full.remove_audio_page_desc", "去除视频中的声音（静音）"), QStringLiteral("volume_off"),
            VideoAccent::success, common, tx("video_tools.full.remove_audio", "移除音频"), std::nullopt, {},
            jobProcess(gateway, table, [](const QString& i, const QString& o) { return jobs::RemoveAudio{i, o}; })};
  } else if (id == QLatin1String("adjust_volume")) {
    auto s = std::make_shared<VolumeSettings>();
    tool = {tx("video_tools.full.adjust_volume", "调整音量"),
            tx("video_tools.full.adjust_volume_page_desc", "调整视频音频的音量大小"), QStringLiteral("volume_up"),
            VideoAccent::success, capture, tx("video_tools.full.adjust_volume", "调整音量"), std::nullopt,
            [s](QWidget* parent, const QString&) -> QWidget* {
              return new VolumeOptions(s->volume, [s](double v) { s->volume = v; }, parent);
            },
            jobProcess(gateway, table, [s](const QString& i, const QString& o) { return jobs::AdjustVolume{i, o, s->volume}; })};
  } else if (id == QLatin1String("denoise")) {
    tool = {tx("video_tools.full.denoise", "音频降噪"),
            tx("video_tools.full.denoise_page_desc", "使用 AI 降噪算法去除视频中的背景噪音"),
            QStringLiteral("noise_control_off"), VideoAccent::success, capture,
            tx("video_tools.full.start_denoise", "开始降噪"), std::nullopt, {},
            jobProcess(gateway, table, [](const QString& i, const QString& o) { return jobs::Denoise{i, o}; })};
  } else if (id == QLatin1String("extract_subtitle")) {
    tool = {tx("video_tools.full.extract_subtitle", "提取字幕"),
            tx("video_tools.full.extract_subtitle_page_desc", "从视频中提取字幕流"), QStringLiteral("subtitles"),
            VideoAccent::secondary, exts({"mp4", "mkv"}), tx("video_tools.full.extract", "提取"),
            QStringLiteral("srt"), {},
            jobProcess(gateway, table, [](const QString& i, const QString& o) { return jobs::ExtractSubtitle{i, o}; })};
  } else {
    // Reached by ids that need an attachment or a page of their own, for example "merge" or
    // "trim".
    return std::nullopt;
  }
  return tool;
}

// Works like videoSingleFileTool for tools that need a second file, and also gives nullopt for
// other ids. These tools have no settings object, so a job depends only on the three paths.
std::optional<VideoAttachmentTool> videoAttachmentTool(const QString& id, const QWidget* c,
                                                       std::shared_ptr<VideoToolsGateway> gateway) {
  const auto tx = [c](const char* key, const char* fallback) { return videoText(c, key, fallback); };
  const QStringList audio = exts({"mp3", "aac", "wav", "m4a"});
  const QStringList subtitles = exts({"srt", "ass", "vtt"});
  // The counterpart of jobProcess with one more path. The maker receives video, attachment and
  // output in that order, while the jobs below are filled as video, output and attachment. All
  // three are strings, so a swapped pair would compile and send the wrong path as the output.
  const auto attach =
      [gateway, table = videoTable(c)](std::function<VideoJob(const QString&, const QString&, const QString&)> make) {
        return core::async::bindFrame(
            [](auto gateway, auto make, auto table, QString video, QString attachment,
               QString output) -> QCoro::Task<VideoToolRunOutcome> {
              co_return co_await runVideoToolJob(gateway, make(video, attachment, output), table);
            },
            gateway, make, table);
      };
  VideoAttachmentTool tool;
  if (id == QLatin1String("bgm")) {
    tool = {tx("video_tools.full.add_bgm", "添加背景音乐"), tx("video_tools.full.add_bgm_desc", "为视频添加背景音乐"),
            QStringLiteral("music_note"), exts({"mp4", "avi", "mkv"}), audio,
            tx("video_tools.full.select_music_file", "选择音乐文件"), QString(), QStringLiteral("attach_file"),
            tx("video_tools.full.add", "添加"),
            attach([](const QString& v, const QString& a, const QString& o) { return jobs::AddBgm{v, o, a}; })};
  } else if (id == QLatin1String("replace_audio")) {
    tool = {tx("video_tools.full.replace_audio", "替换音频"),
            tx("video_tools.full.replace_audio_page_desc", "将视频的音轨替换为新的音频"), QStringLiteral("swap_vert"),
            exts({"mp4", "avi", "mkv"}), audio, tx("video_tools.full.select_new_audio", "选择新音频"), QString(),
            QStringLiteral("attach_file"), tx("video_tools.full.replace", "替换"),
            attach([](const QString& v, const QString& a, const QString& o) { return jobs::ReplaceAudio{v, o, a}; })};
  } else if (id == QLatin1String("burn_subtitle")) {
    tool = {tx("video_tools.full.burn_subtitle", "烧录字幕"),
            tx("video_tools.full.burn_subtitle_page_desc", "将字幕作为硬字幕烧录到画面中 (Hard Subtitles)"),
            QStringLiteral("local_fire_department"), exts({"mp4", "mkv", "avi"}), subtitles,
            tx("video_tools.subtitle_translate.select_subtitle_file", "选择字幕文件"), QString(),
            QStringLiteral("attach_file"), tx("video_tools.full.burn", "烧录"),
            attach([](const QString& v, const QString& a, const QString& o) {
              // The final flag separates the two subtitle tools, which share one job type: true
              // draws the text into the picture, false below adds it as a stream of its own.
              return jobs::AddSubtitle{v, o, a, true};
            })};
  } else if (id == QLatin1String("add_subtitle")) {
    tool = {tx("video_tools.full.add_subtitle", "添加字幕"),
            tx("video_tools.full.add_subtitle_page_desc", "为视频添加外挂字幕流 (Soft Subtitles)"),
            QStringLiteral("add"), exts({"mp4", "mkv"}), subtitles,
            tx("video_tools.subtitle_translate.select_subtitle_file", "选择字幕文件"), QString(),
            QStringLiteral("attach_file"), tx("video_tools.full.add", "添加"),
            attach([](const QString& v, const QString& a, const QString& o) {
              return jobs::AddSubtitle{v, o, a, false};
            })};
  } else {
    return std::nullopt;
  }
  return tool;
}

// Takes no gateway and returns no process, unlike the other two lookups; it only describes the
// choices. Inputs and targets are separate lists: flv and wmv are accepted but not offered as
// targets, while WEBM is a target but not an accepted input. The last value is the preselected
// target and should stay one of those in the list.
std::optional<VideoConvertTool> videoConvertTool(const QString& id, const QWidget* c) {
  if (id != QLatin1String("format_convert")) return std::nullopt;
  return VideoConvertTool{videoText(c, "video_tools.full.format_convert_page_title", "Video Format Conversion"),
                          videoText(c, "video_tools.full.format_convert_page_desc", "Convert video formats"),
                          QStringLiteral("swap_horiz"),
                          exts({"mp4", "avi", "mkv", "mov", "flv", "wmv"}),
                          {QStringLiteral("MP4"), QStringLiteral("AVI"), QStringLiteral("MKV"), QStringLiteral("MOV"),
                           QStringLiteral("WEBM")},
                          QStringLiteral("MP4")};
}

}  // namespace features::video_tools
