/*
 * Turns a fixed table of categories and tools into the hub's catalogue, with texts looked up and
 * colours resolved for a given widget. The table holds only keys, fallback texts and colour roles,
 * so it is built once and shared, while the catalogue made from it is a snapshot that must be
 * rebuilt after a language or theme change. Searching works on the finished catalogue and
 * therefore matches the texts the user sees. The quick actions follow the same split: a static
 * list of keys and roles, with the colour function resolving a role when asked. Card width and
 * badge colours are worked out separately from their arguments.
 */
#include "features/tools/image/presentation/pages/hub/image_tools_full_catalog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"

#include <algorithm>

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// One tool as raw literals. The rows are filled by position, so a new field or a swapped pair of
// strings shifts meaning without a compile error.
struct CatalogItemRow {
  // Goes into the catalogue unchanged and also forms the tool's debug key, so renaming it changes
  // both.
  const char* id;
  const char* icon;
  const char* titleKey;
  const char* title;
  const char* subtitleKey;
  const char* subtitle;
  const char* badge;  // null for none
};

// One category with its tools. Its key is separate from the tool ids and may equal one of them, as
// with "watermark", "effects" and "ocr".
struct CatalogCategoryRow {
  const char* key;
  const char* icon;
  const char* titleKey;
  const char* title;
  const char* descriptionKey;
  const char* description;
  // A role rather than a colour, since these rows outlive any single theme.
  ImageToolAccent accent;
  QList<CatalogItemRow> items;
};

// The texts are looked up by key; the Chinese fallbacks are the catalogue's own texts.
const QList<CatalogCategoryRow>& catalogRows() {
  // Built on the first call and kept for the life of the program, so returning a reference is
  // fine. The order of the rows, and of the tools inside each, is the order in which the catalogue
  // lists them.
  static const QList<CatalogCategoryRow> rows{
      {"basic",
       "edit",
       "image_tools.catalog.basic.title",
       "基础编辑",
       "image_tools.catalog.basic.description",
       "调整图片大小、裁剪、旋转等",
       ImageToolAccent::primary,
       {{"resize", "photo_size_select_large",
         "image_tools.catalog.tool.resize.title", "调整大小",
         "image_tools.catalog.tool.resize.subtitle", "自定义尺寸或按比例缩放", nullptr},
        {"crop", "crop",
         "image_tools.catalog.tool.crop.title", "裁剪图片",
         "image_tools.catalog.tool.crop.subtitle", "自由裁剪或按比例裁剪", nullptr},
        {"rotate", "rotate_right",
         "image_tools.catalog.tool.rotate.title", "旋转翻转",
         "image_tools.catalog.tool.rotate.subtitle", "任意角度旋转和镜像翻转", nullptr}}},
      {"watermark",
       "branding_watermark",
       "image_tools.catalog.watermark.title",
       "图片水印",
       "image_tools.catalog.watermark.description",
       "添加文字或图片水印保护版权",
       ImageToolAccent::secondary,
       {{"watermark", "text_fields",
         "image_tools.catalog.tool.watermark.title", "文字水印",
         "image_tools.catalog.tool.watermark.subtitle", "自定义字体、颜色、位置", nullptr},
        {"image_watermark", "add_photo_alternate",
         "image_tools.catalog.tool.image_watermark.title", "图片水印",
         "image_tools.catalog.tool.image_watermark.subtitle", "使用Logo或图片作为水印", nullptr},
        {"batch_watermark", "collections",
         "image_tools.catalog.tool.batch_watermark.title", "批量水印",
         "image_tools.catalog.tool.batch_watermark.subtitle", "批量为多张图片添加水印", "HOT"}}},
      {"codes",
       "qr_code",
       "image_tools.catalog.codes.title",
       "二维码 / 条形码",
       "image_tools.catalog.codes.description",
       "生成和识别二维码、条形码",
       ImageToolAccent::tertiary,
       {{"qrcode_generate", "qr_code_2",
         "image_tools.catalog.tool.qrcode_generate.title", "生成二维码",
         "image_tools.catalog.tool.qrcode_generate.subtitle", "支持自定义样式和Logo", nullptr},
        {"batch_qrcode", "qr_code",
         "image_tools.catalog.tool.batch_qrcode.title", "批量生成二维码",
         "image_tools.catalog.tool.batch_qrcode.subtitle", "批量生成多个二维码", nullptr},
        {"qrcode_decode", "qr_code_scanner",
         "image_tools.catalog.tool.qrcode_decode.title", "识别二维码",
         "image_tools.catalog.tool.qrcode_decode.subtitle", "从图片中识别二维码内容", nullptr},
        {"barcode", "view_week",
         "image_tools.catalog.tool.barcode.title", "条形码工具",
         "image_tools.catalog.tool.barcode.subtitle", "生成各类条形码", nullptr},
        {"batch_barcode", "view_column",
         "image_tools.catalog.tool.batch_barcode.title", "批量生成条形码",
         "image_tools.catalog.tool.batch_barcode.subtitle", "批量生成多个条形码", nullptr}}},
      {"optimize",
       "compress",
       "image_tools.catalog.optimize.title",
       "图片优化",
       "image_tools.catalog.optimize.description",
       "压缩图片减小文件大小",
       ImageToolAccent::success,
       {{"compress", "compress",
         "image_tools.catalog.tool.compress.title", "智能压缩",
         "image_tools.catalog.tool.compress.subtitle", "自动优化压缩质量和大小", "HOT"},
        {"batch_compress", "burst_mode",
         "image_tools.catalog.tool.batch_compress.title", "批量压缩",
         "image_tools.catalog.tool.batch_compress.subtitle", "一次压缩多张图片", nullptr},
        {"strip_exif", "location_off",
         "image_tools.catalog.tool.strip_exif.title", "移除元数据",
         "image_tools.catalog.tool.strip_exif.subtitle", "删除EXIF等隐私信息", nullptr}}},
      {"effects",
       "auto_awesome",
       "image_tools.catalog.effects.title",
       "图片效果",
       "image_tools.catalog.effects.description",
       "滤镜、调色、特效等",
       ImageToolAccent::warning,
       {{"effects", "tune",
         "image_tools.catalog.tool.effects.title", "颜色调整",
         "image_tools.catalog.tool.effects.subtitle", "亮度、对比度、饱和度", nullptr},
        {"filters", "filter",
         "image_tools.catalog.tool.filters.title", "滤镜效果",
         "image_tools.catalog.tool.filters.subtitle", "复古、怀旧、黑白等滤镜", nullptr},
        {"blur", "blur_on",
         "image_tools.catalog.tool.blur.title", "模糊锐化",
         "image_tools.catalog.tool.blur.subtitle", "高斯模糊和图片锐化", nullptr},
        {"border", "border_outer",
         "image_tools.catalog.tool.border.title", "添加边框",
         "image_tools.catalog.tool.border.subtitle", "为图片添加装饰边框", nullptr}}},
      {"compose",
       "dashboard",
       "image_tools.catalog.compose.title",
       "图片合成",
       "image_tools.catalog.compose.description",
       "拼接、叠加、GIF制作",
       ImageToolAccent::tertiary,
       {{"stitch", "view_module",
         "image_tools.catalog.tool.stitch.title", "图片拼接",
         "image_tools.catalog.tool.stitch.subtitle", "横向、纵向或网格拼接", nullptr},
        {"overlay", "layers",
         "image_tools.catalog.tool.overlay.title", "图片叠加",
         "image_tools.catalog.tool.overlay.subtitle", "多图层叠加和混合", nullptr},
        {"create_gif", "gif",
         "image_tools.catalog.tool.create_gif.title", "GIF制作",
         "image_tools.catalog.tool.create_gif.subtitle", "将多张图片合成GIF动图", "Full"}}},
      {"ocr",
       "document_scanner",
       "image_tools.catalog.ocr.title",
       "OCR 文字识别",
       "image_tools.catalog.ocr.description",
       "识别图片中的文字内容",
       ImageToolAccent::info,
       {{"ocr", "text_snippet",
         "image_tools.catalog.tool.ocr.title", "OCR识别",
         "image_tools.catalog.tool.ocr.subtitle", "识别图片中的文字", "Full"}}},
      {"info",
       "info_outline",
       "image_tools.catalog.info.title",
       "图片信息",
       "image_tools.catalog.info.description",
       "查看图片详细信息",
       ImageToolAccent::onSurfaceVariant,
       {{"image_info", "info",
         "image_tools.catalog.tool.image_info.title", "基本信息",
         "image_tools.catalog.tool.image_info.subtitle", "尺寸、格式、文件大小等", nullptr},
        {"exif_info", "camera_alt",
         "image_tools.catalog.tool.exif_info.title", "EXIF信息",
         "image_tools.catalog.tool.exif_info.subtitle", "查看拍摄参数和GPS信息", nullptr},
        {"color_analysis", "palette",
         "image_tools.catalog.tool.color_analysis.title", "色彩分析",
         "image_tools.catalog.tool.color_analysis.subtitle", "提取图片主色调", nullptr}}},
  };
  return rows;
}

// The fallbacks contain Chinese text and must be decoded as UTF-8; reading them as Latin-1, as is
// done for the ASCII ids and keys, would garble them.
QString catalogText(const QWidget* context, const QString& key, const char* fallback) {
  return core::i18n::tr(context, key, QString::fromUtf8(fallback));
}

}  // namespace

// Primary, secondary, tertiary and onSurfaceVariant come from the colour scheme, while success,
// warning and info come from the status colours. Both are read for the given widget on each call,
// so nothing here goes stale when the theme changes.
QColor imageToolAccentColor(const QWidget* context, ImageToolAccent accent) {
  const auto& s = ThemeContextX::scheme(context);
  const auto& status = ThemeContextX::statusVisual(context);
  // There is no default case, which lets a compiler warn when a new role is left out. The return
  // after the switch covers a value outside the enumeration and falls back to primary.
  switch (accent) {
    case ImageToolAccent::primary:
      return toQColor(s.primary);
    case ImageToolAccent::secondary:
      return toQColor(s.secondary);
    case ImageToolAccent::tertiary:
      return toQColor(s.tertiary);
    case ImageToolAccent::success:
      return toQColor(status.success);
    case ImageToolAccent::warning:
      return toQColor(status.warning);
    case ImageToolAccent::info:
      return toQColor(status.info);
    case ImageToolAccent::onSurfaceVariant:
      return toQColor(s.onSurfaceVariant);
  }
  return toQColor(s.primary);
}

// Walks the rows in order and builds each category completely before appending it, because append
// stores a copy and later changes to the local would be lost. The colour is stored as a plain RGBA
// number, so it does not follow a later theme change; call this again to refresh it.
core::widgets::ToolHubCatalog imageToolHubCatalog(const QWidget* context) {
  core::widgets::ToolHubCatalog catalog{catalogText(context, QStringLiteral("image_tools.full.title"), "图片工具"),
                                        catalogText(context, QStringLiteral("image_tools.full.search_hint"),
                                                    "搜索图片工具..."),
                                        {}};
  for (const auto& row : catalogRows()) {
    // Filled by position: key, title, icon, colour, an empty tool list for the loop below, then
    // the description.
    core::widgets::ToolHubCategory category{QLatin1String(row.key),
                                            catalogText(context, QLatin1String(row.titleKey), row.title),
                                            QLatin1String(row.icon),
                                            imageToolAccentColor(context, row.accent).rgba(),
                                            {},
                                            catalogText(context, QLatin1String(row.descriptionKey), row.description)};
    for (const auto& item : row.items) {
      // Looked up once because it is used twice, alone and again in the text joined with the
      // badge.
      const QString subtitle = catalogText(context, QLatin1String(item.subtitleKey), item.subtitle);
      // A null badge becomes an empty string, so the code after this tests only for emptiness.
      // Badges are not translated, which lets imageToolBadgeColors compare them with fixed words.
      const QString badge = item.badge != nullptr ? QLatin1String(item.badge) : QString();
      category.tools.append({QLatin1String(item.id), QLatin1String(item.icon),
                             catalogText(context, QLatin1String(item.titleKey), item.title), subtitle, badge,
                             badge.isEmpty() ? subtitle : badge + QStringLiteral(" · ") + subtitle,
                             core::debug::MCPDebugKeys::homeFeature(QLatin1String(item.id))});
    }
    catalog.categories.append(category);
  }
  return catalog;
}

// Returns the category's tools that match the query, in their original order; an empty result
// means the category has nothing to show for it. The category's own title and description are not
// searched, so a word found only there matches no tool.
QList<core::widgets::ToolHubTool> shownImageTools(const core::widgets::ToolHubCategory& category,
                                                  const QString& query) {
  if (query.isEmpty()) {
    return category.tools;
  }
  // Both sides are lowered, so "gif" finds "GIF制作". The query is not trimmed: a single blank
  // matches only texts that contain a blank, and a trailing blank can make a search find nothing.
  const QString q = query.toLower();
  QList<core::widgets::ToolHubTool> out;
  for (const auto& tool : category.tools) {
    if (tool.title.toLower().contains(q) || tool.description.toLower().contains(q)) {
      out.append(tool);
    }
  }
  return out;
}

// The list is shared by all callers and built once, so it carries the label key and its fallback
// instead of a translated label. Whoever shows an action must look up the label and resolve the
// accent for its own widget.
const QList<ImageToolQuickAction>& imageToolQuickActions() {
  static const QList<ImageToolQuickAction> actions{
      {"compress", "image_tools.full.quick_compress", QString::fromUtf8("快速压缩"), "compress", ImageToolAccent::success},
      {"resize", "image_tools.full.quick_resize", QString::fromUtf8("批量调整"), "photo_size_select_large",
       ImageToolAccent::primary},
      {"watermark", "image_tools.full.quick_watermark", QString::fromUtf8("添加水印"), "branding_watermark",
       ImageToolAccent::secondary},
      {"ocr", "image_tools.full.quick_ocr", QString::fromUtf8("OCR识别"), "document_scanner", ImageToolAccent::info},
      {"convert", "image_tools.full.quick_convert", QString::fromUtf8("格式转换"), "swap_horiz", ImageToolAccent::warning},
  };
  return actions;
}

// Takes the full offered width, not the width left after padding; quickActionCardWidth passes the
// same value to its own compact test, so padding and fraction switch at the same point.
int imageToolsSidePadding(double offeredWidth) {
  return core::layout::AppBoxConstraintsX::isCompact(offeredWidth) ? 12 : 20;
}

double quickActionCardWidth(double offeredWidth) {
  // std::clamp needs its lower bound not to exceed the upper, so a negative offer is raised to 0
  // in the upper bound. A compact offer of 20 gives 20 − 24 = −4 and ends as 0.
  const double available = std::clamp(offeredWidth - 2.0 * imageToolsSidePadding(offeredWidth), 0.0,
                                      std::max(0.0, offeredWidth));
  // Below 32 the minimum card width would be wider than the room, so the card takes just what
  // there is.
  if (available < 32) {
    return available;
  }
  // If 300 counts as compact, 276 remains and 276 × 0.48 gives 132.48. If 1000 does not, 960 × 0.2
  // gives 192, which the cap cuts to 180. A compact remainder of 50 gives 24 and is raised to 32.
  const double fraction = core::layout::AppBoxConstraintsX::isCompact(offeredWidth) ? 0.48 : 0.2;
  return core::layout::AppLayoutConstraints::proportionalWidth(available, fraction, 32, 180);
}

// The comparison is exact and case-sensitive, so "hot" is not "HOT". Any other text, including an
// empty one, gets the tertiary pair. Fill and text are taken as a matching pair from the same
// source; changing only one can spoil the contrast.
ImageToolBadgeColors imageToolBadgeColors(const QWidget* context, const QString& badge) {
  const auto& s = ThemeContextX::scheme(context);
  const auto& status = ThemeContextX::statusVisual(context);
  if (badge == QLatin1String("NEW")) {
    return {toQColor(status.successBackground), toQColor(status.successText)};
  }
  if (badge == QLatin1String("HOT")) {
    return {toQColor(s.primaryContainer), toQColor(s.onPrimaryContainer)};
  }
  if (badge == QLatin1String("Full")) {
    return {toQColor(s.secondaryContainer), toQColor(s.onSecondaryContainer)};
  }
  return {toQColor(s.tertiaryContainer), toQColor(s.onTertiaryContainer)};
}

}  // namespace features::image_tools
