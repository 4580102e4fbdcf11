/*
 * Holds the hub's tools as one fixed table and turns it into the texts, colours and keys that the
 * hub widget draws. The table keeps translation keys with fallback texts instead of finished
 * strings, so one copy serves every language and theme. videoToolHubCatalog walks it in order and
 * resolves keys and accents against the widget it is given; its result is a snapshot, to be built
 * again when language or theme changes. videoToolKnown searches the same table, so an id counts as
 * known exactly when it has a card here.
 */
#include "features/tools/video/presentation/pages/hub/video_tools_catalog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"

namespace features::video_tools {

// Returns a reference to a table that lives until the program ends, so callers may keep the
// reference and loop over it without copying. The list is const and the order of its entries is
// the order in which videoToolHubCatalog hands them on.
const QList<VideoToolSectionEntry>& videoToolCatalog() {
  using B = VideoToolBadge;
  // Built on the first call and reused afterwards; C++ makes the initialisation of a local static
  // run once even when threads race for it. A card reads as id, icon, title key and fallback,
  // description key and fallback, then the badge; leaving the badge out gives
  // VideoToolBadge::none. The key and fallback members are bare pointers, which works because they
  // point at string literals; a pointer into a temporary QString would dangle. Ids must stay
  // unique, since an id alone selects the tool, and a renamed id must also be renamed where the
  // tools are built, for example in videoSingleFileTool.
  static const QList<VideoToolSectionEntry> catalog{
      {"video_tools.full.section_info", "Video Information", QStringLiteral("info"), VideoAccent::info,
       {{QStringLiteral("info"), QStringLiteral("info"), "video_tools.info.title", "Basic Video Information",
         "video_tools.full.info_desc", "View detailed video information"},
        {QStringLiteral("frames"), QStringLiteral("burst_mode"), "video_tools.full.extract_frames", "Get Frames",
         "video_tools.full.extract_frames_desc", "Get a list of video frames"}}},
      {"video_tools.full.section_convert", "Video Conversion", QStringLiteral("swap_horiz"), VideoAccent::primary,
       {{QStringLiteral("format_convert"), QStringLiteral("swap_horiz"), "video_tools.full.format_convert",
         "Format Conversion", "video_tools.full.format_convert_desc", "Convert between MP4, AVI, MKV and more"},
        {QStringLiteral("resize"), QStringLiteral("aspect_ratio"), "video_tools.full.resize", "Resize",
         "video_tools.full.resize_desc", "Change video resolution"},
        {QStringLiteral("frame_rate"), QStringLiteral("slow_motion_video"), "video_tools.full.frame_rate", "Frame Rate",
         "video_tools.full.frame_rate_desc", "Change video frame rate"},
        {QStringLiteral("bitrate"), QStringLiteral("high_quality"), "video_tools.full.bitrate", "Bitrate",
         "video_tools.full.bitrate_desc", "Change video bitrate"}}},
      {"video_tools.full.section_edit", "Video Editing", QStringLiteral("movie_creation"), VideoAccent::warning,
       {{QStringLiteral("trim"), QStringLiteral("content_cut"), "video_tools.full.trim", "Trim Time",
         "video_tools.full.trim_desc", "Extract a video segment"},
        {QStringLiteral("crop"), QStringLiteral("crop"), "video_tools.crop.title", "Crop Frame",
         "video_tools.full.crop_desc", "Crop the video frame area"},
        {QStringLiteral("merge"), QStringLiteral("merge_type"), "video_tools.merge.title", "Merge Videos",
         "video_tools.full.merge_desc", "Merge multiple videos"},
        {QStringLiteral("split"), QStringLiteral("call_split"), "video_tools.full.split", "Split Video",
         "video_tools.full.split_desc", "Split a video into segments"},
        {QStringLiteral("rotate"), QStringLiteral("rotate_right"), "video_tools.full.rotate_video", "Rotate Video",
         "video_tools.full.rotate_desc", "Rotate video angle"},
        {QStringLiteral("flip"), QStringLiteral("flip"), "video_tools.full.flip_video", "Flip Video",
         "video_tools.full.flip_desc", "Flip horizontally or vertically"},
        {QStringLiteral("speed"), QStringLiteral("speed"), "video_tools.full.speed", "Speed",
         "video_tools.full.speed_desc", "Speed up or slow down playback"},
        {QStringLiteral("reverse"), QStringLiteral("fast_rewind"), "video_tools.full.reverse", "Reverse Video",
         "video_tools.full.reverse_desc", "Reverse video playback"},
        {QStringLiteral("color_adjust"), QStringLiteral("tune"), "video_tools.color_adjust.title", "Color Adjustment",
         "video_tools.full.color_adjust_desc", "Brightness / contrast / saturation", B::full},
        {QStringLiteral("filter"), QStringLiteral("filter_vintage"), "video_tools.filter.title", "Video Filters",
         "video_tools.full.filter_desc", "Grayscale / sepia / negative / vignette", B::full}}},
      {"video_tools.full.section_watermark", "水印", QStringLiteral("branding_watermark"), VideoAccent::tertiary,
       {{QStringLiteral("text_watermark"), QStringLiteral("text_fields"), "video_tools.full.text_watermark", "文字水印",
         "video_tools.full.text_watermark_desc", "添加文字水印", B::fullChinese},
        {QStringLiteral("image_watermark"), QStringLiteral("image"), "video_tools.full.image_watermark", "图片水印",
         "video_tools.full.image_watermark_desc", "添加图片水印", B::fullChinese},
        {QStringLiteral("video_watermark"), QStringLiteral("picture_in_picture"), "video_tools.full.video_watermark",
         "视频水印", "video_tools.full.video_watermark_desc", "画中画效果", B::fullChinese}}},
      {"video_tools.full.section_subtitle", "字幕", QStringLiteral("closed_caption"), VideoAccent::secondary,
       {{QStringLiteral("extract_subtitle"), QStringLiteral("subtitles"), "video_tools.full.extract_subtitle", "提取字幕",
         "video_tools.full.extract_subtitle_desc", "提取内嵌字幕", B::fullChinese},
        {QStringLiteral("add_subtitle"), QStringLiteral("add_comment"), "video_tools.full.add_subtitle", "添加字幕",
         "video_tools.full.add_subtitle_desc", "添加外挂字幕", B::fullChinese},
        {QStringLiteral("burn_subtitle"), QStringLiteral("local_fire_department"), "video_tools.full.burn_subtitle",
         "烧录字幕", "video_tools.full.burn_subtitle_desc", "硬字幕嵌入", B::fullChinese},
        {QStringLiteral("generate_subtitle"), QStringLiteral("closed_caption"), "video_tools.subtitle_generate.title",
         "生成字幕", "video_tools.full.generate_subtitle_desc", "语音识别生成", B::fullChinese},
        {QStringLiteral("translate_subtitle"), QStringLiteral("translate"), "video_tools.subtitle_translate.title",
         "翻译字幕", "video_tools.full.translate_subtitle_desc", "字幕多语言翻译", B::fullChinese}}},
      {"video_tools.full.section_audio", "音频处理", QStringLiteral("graphic_eq"), VideoAccent::success,
       {{QStringLiteral("extract_audio"), QStringLiteral("audio_file"), "video_tools.full.extract_audio", "提取音频",
         "video_tools.full.extract_audio_desc", "提取视频音轨", B::fullChinese},
        {QStringLiteral("replace_audio"), QStringLiteral("swap_vert"), "video_tools.full.replace_audio", "替换音频",
         "video_tools.full.replace_audio_desc", "替换视频音轨", B::fullChinese},
        {QStringLiteral("remove_audio"), QStringLiteral("volume_off"), "video_tools.full.remove_audio", "移除音频",
         "video_tools.full.remove_audio_desc", "静音视频", B::fullChinese},
        {QStringLiteral("adjust_volume"), QStringLiteral("volume_up"), "video_tools.full.adjust_volume", "调整音量",
         "video_tools.full.adjust_volume_desc", "调整音频音量", B::fullChinese},
        {QStringLiteral("bgm"), QStringLiteral("music_note"), "video_tools.full.bgm", "背景音乐",
         "video_tools.full.bgm_desc", "添加背景音乐", B::fullChinese},
        {QStringLiteral("denoise"), QStringLiteral("noise_control_off"), "video_tools.full.denoise", "音频降噪",
         "video_tools.full.denoise_desc", "去除背景噪音", B::fullChinese}}},
      {"video_tools.full.section_capture", "截图 / 封面", QStringLiteral("photo_camera"), VideoAccent::info,
       {{QStringLiteral("capture_frame"), QStringLiteral("photo_camera"), "video_tools.full.capture_frame", "截取帧",
         "video_tools.full.capture_frame_desc", "截取视频帧", B::fullChinese},
        {QStringLiteral("batch_frames"), QStringLiteral("burst_mode"), "video_tools.full.batch_frames", "批量截帧",
         "video_tools.full.batch_frames_desc", "批量截取帧", B::fullChinese},
        {QStringLiteral("thumbnail"), QStringLiteral("image"), "video_tools.full.thumbnail", "生成缩略图",
         "video_tools.full.thumbnail_desc", "生成视频封面", B::fullChinese},
        {QStringLiteral("gif_preview"), QStringLiteral("gif_box"), "video_tools.full.gif_preview", "GIF 预览",
         "video_tools.full.gif_preview_desc", "生成 GIF 预览图", B::fullChinese}}},
      {"video_tools.full.section_compress", "Compression", QStringLiteral("compress"), VideoAccent::primary,
       {{QStringLiteral("compress"), QStringLiteral("compress"), "video_tools.full.compress_video", "Compress Video",
         "video_tools.full.compress_desc", "Reduce video file size"}}},
  };
  return catalog;
}

// Compares the id exactly and with case: "trim" is found in the third section, while "Trim" runs
// through all the cards and gives false. The plain scan is cheap enough, as the table has only 35
// cards and the question comes up when a tool is opened.
bool videoToolKnown(const QString& toolId) {
  for (const auto& section : videoToolCatalog()) {
    for (const auto& card : section.cards) {
      if (card.id == toolId) return true;
    }
  }
  return false;
}

namespace {

// Looks up one text for context, with the fallback passed along. Keys are plain ASCII, so Latin-1
// decoding is enough; fallbacks can hold Chinese text and must be decoded as UTF-8, or each
// character would break into several wrong ones.
QString hubText(const QWidget* context, const char* key, const char* fallback) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// Both badges share one translation key and differ only in the fallback, so a card whose own
// fallbacks are Chinese gets a Chinese badge fallback as well. VideoToolBadge::none gives an empty
// string, which videoToolHubCatalog takes as the sign that there is no badge.
QString hubBadgeText(const QWidget* context, VideoToolBadge badge) {
  if (badge == VideoToolBadge::full) return hubText(context, "video_tools.full.badge_full", "Full");
  if (badge == VideoToolBadge::fullChinese) return hubText(context, "video_tools.full.badge_full", "完整版");
  return {};
}

}  // namespace

// Builds a new catalogue on each call and keeps nothing between calls. The context supplies both
// the language and the theme, so it should be the widget that shows the hub.
core::widgets::ToolHubCatalog videoToolHubCatalog(const QWidget* context) {
  // The last member starts as an empty list and is filled by the loop below, one category for each
  // section.
  core::widgets::ToolHubCatalog hub{hubText(context, "video_tools.full.title", "Video Tools"),
                                    hubText(context, "video_tools.search_hint", "Search video tools"),
                                    {}};
  for (const auto& section : videoToolCatalog()) {
    // The first value is the untranslated title key, which stays the same in every language, while
    // the second is the text to show. The accent is resolved to a plain colour number here, so a
    // later theme change does not reach a catalogue that is already built.
    core::widgets::ToolHubCategory category{QString::fromLatin1(section.titleKey),
                                            hubText(context, section.titleKey, section.titleFallback), section.icon,
                                            static_cast<core::theme::Argb>(videoAccentColor(context, section.accent).rgba()),
                                            {}};
    for (const auto& card : section.cards) {
      // Kept in a variable because it is used twice: alone as the card's description and again as
      // the start of the text joined with the badge.
      const QString description = hubText(context, card.descriptionKey, card.descriptionFallback);
      const QString badge = hubBadgeText(context, card.badge);
      // The joined text is made only for a card with a badge; without one it stays empty, so no
      // separator is left hanging at the end. With the fallbacks, color_adjust gives "Brightness /
      // contrast / saturation · Full", while trim gives an empty string. The last value is a debug
      // key derived from the id, so it does not change with the language.
      category.tools.append({card.id, card.icon, hubText(context, card.titleKey, card.titleFallback), description,
                             badge, badge.isEmpty() ? QString() : description + QStringLiteral(" · ") + badge,
                             core::debug::MCPDebugKeys::videoFullTool(card.id)});
    }
    // Appended only after its cards are in, because append stores a copy and cards added to the
    // local category later would not appear in the hub.
    hub.categories.append(category);
  }
  return hub;
}

}  // namespace features::video_tools
