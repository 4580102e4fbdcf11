/*
 * Maps image tool ids to the widgets that show them. A fixed table turns an id into a page name
 * and an argument, and buildImageToolPage() offers that target first to builtImageToolPage() and
 * then to buildCodeOrAnalysisPage(), either of which may return null. With no page from either,
 * the target gets a titled placeholder frame, while an id absent from the table gets the plain
 * route placeholder. Page names are matched as text, so the spelling in the table and in the two
 * builders has to agree.
 */
#include "features/tools/image/presentation/pages/image_tool_routes.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/widgets/feature_placeholder.h"
#include "core/widgets/placeholder_page.h"
#include "features/tools/image/presentation/pages/hub/image_tools_full_catalog.h"
#include "features/tools/image/presentation/pages/image_barcode_page.h"
#include "features/tools/image/presentation/pages/image_batch_barcode_page.h"
#include "features/tools/image/presentation/pages/image_batch_qrcode_page.h"
#include "features/tools/image/presentation/pages/image_batch_watermark/watermark_page.h"
#include "features/tools/image/presentation/pages/image_color_analysis_page.h"
#include "features/tools/image/presentation/pages/image_compress/image_compress_page.h"
#include "features/tools/image/presentation/pages/image_crop/image_crop_page.h"
#include "features/tools/image/presentation/pages/image_effects/image_effects_page.h"
#include "features/tools/image/presentation/pages/image_exif_page.h"
#include "features/tools/image/presentation/pages/image_gif/image_gif_page.h"
#include "features/tools/image/presentation/pages/image_info_page.h"
#include "features/tools/image/presentation/pages/image_metadata_remove_page.h"
#include "features/tools/image/presentation/pages/image_ocr_page.h"
#include "features/tools/image/presentation/pages/image_overlay/image_overlay_page.h"
#include "features/tools/image/presentation/pages/image_qrcode_page.h"
#include "features/tools/image/presentation/pages/image_resize/image_resize_page.h"
#include "features/tools/image/presentation/pages/image_rotate/image_rotate_page.h"
#include "features/tools/image/presentation/pages/image_stitch/image_stitch_page.h"
#include "features/tools/image/presentation/pages/image_watermark/image_watermark_page.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"

#include <QHash>
#include <QUrl>
#include <QVBoxLayout>

using core::theme::Insets;

namespace features::image_tools {

namespace {

// Several ids may share a page: "compress" and "batch_compress" both lead to ImageCompressPage,
// and "filters" and "blur" differ just in the argument, "1" against "2". Arguments are kept as
// text and converted by the builder that needs a number.
const QHash<QString, ImageToolTarget>& imageToolTargets() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for callers.
  static const QHash<QString, ImageToolTarget> targets{
      {"compress", {"ImageCompressPage", ""}},
      {"batch_compress", {"ImageCompressPage", ""}},
      {"strip_exif", {"ImageMetadataRemovePage", ""}},
      {"metadata_remove", {"ImageMetadataRemovePage", ""}},
      {"resize", {"ImageResizePage", ""}},
      {"crop", {"ImageCropPage", ""}},
      {"rotate", {"ImageRotatePage", ""}},
      {"watermark", {"ImageWatermarkPage", "text"}},
      {"image_watermark", {"ImageWatermarkPage", "image"}},
      {"batch_watermark", {"ImageBatchWatermarkPage", ""}},
      {"qrcode_generate", {"ImageQRCodePage", "0"}},
      {"qrcode_decode", {"ImageQRCodePage", "1"}},
      {"batch_qrcode", {"ImageBatchQrcodePage", ""}},
      {"barcode", {"ImageBarcodePage", ""}},
      {"batch_barcode", {"ImageBatchBarcodePage", ""}},
      {"effects", {"ImageEffectsPage", "0"}},
      {"filters", {"ImageEffectsPage", "1"}},
      {"blur", {"ImageEffectsPage", "2"}},
      {"border", {"ImageEffectsPage", "3"}},
      {"stitch", {"ImageStitchHorizontalPage", ""}},
      {"overlay", {"ImageOverlayPage", ""}},
      {"image_info", {"ImageInfoPage", ""}},
      {"exif_info", {"ImageExifPage", ""}},
      {"color_analysis", {"ImageColorAnalysisPage", ""}},
      {"ocr", {"ImageOCRPage", ""}},
      {"create_gif", {"ImageGifPage", ""}},
  };
  return targets;
}

// The catalogue entry of an id, for the page's title ("metadata_remove" shows its alias's entry).
std::optional<core::widgets::ToolHubTool> catalogItemFor(const QString& toolId, const QWidget* context) {
  // The catalogue is searched for "strip_exif" in place of the alias; without this swap the loop
  // would look for a key of "metadata_remove".
  const QString id = toolId == QLatin1String("metadata_remove") ? QStringLiteral("strip_exif") : toolId;
  for (const auto& category : imageToolHubCatalog(context).categories) {
    for (const auto& tool : category.tools) {
      if (tool.key == id) {
        // Handed back by value, so the caller's entry does not depend on how long the catalogue
        // lives. The first match ends both loops.
        return tool;
      }
    }
  }
  return std::nullopt;
}

// A tool whose page is still to come: its frame with the back button and the placeholder body.
QWidget* imageToolPlaceholderPage(const QString& toolId, const ImageToolTarget& target) {
  auto* page = new QWidget;
  // Uses the id as it was passed, without the alias swap: "metadata_remove" gives
  // "image_tool_page_metadata_remove".
  page->setObjectName(QStringLiteral("image_tool_page_") + toolId);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(Insets::none);
  const auto item = catalogItemFor(toolId, page);
  // For "metadata_remove" the title key becomes "image_tools.catalog.tool.strip_exif.title", in
  // step with the swap in catalogItemFor().
  const QString key = QStringLiteral("image_tools.catalog.tool.") +
                      (toolId == QLatin1String("metadata_remove") ? QStringLiteral("strip_exif") : toolId);
  auto* body = new QWidget;  // the placeholder gives it its layout
  // An id that has a target but no catalogue entry still gets a usable body: the generic "image"
  // icon and the id itself as the title.
  core::widgets::setUpFeaturePlaceholder(
      body, {.icon = item ? item->icon : QStringLiteral("image"),
             .titleKey = key + QStringLiteral(".title"),
             .titleFallback = item ? item->title : toolId,
             .descriptionKey = QStringLiteral("image_tools.tool_page.coming"),
             .descriptionFallback = QString::fromUtf8("这个工具的页面将在后续版本中开放，处理全部在本机完成。")});
  auto* frame = new ImageToolLayout({.title = item ? item->title : toolId,
                                     .subtitle = item ? item->description : QString(),
                                     .icon = item ? item->icon : QStringLiteral("image"),
                                     .content = body},
                                    page);
  // Here the two properties sit on the inner frame, whereas buildImageToolPage() puts them on the
  // outer widget of a built page. Code that looks them up has to allow for both places.
  frame->setProperty("imageToolPage", target.page);
  frame->setProperty("imageToolArgument", target.argument);
  layout->addWidget(frame);
  // The entry is looked up again inside the callback, with the frame as context, so the title and
  // subtitle come from the current catalogue texts. If the id has no entry, the fallback title set
  // above stays. The id is captured by copy because the callback outlives this call.
  core::i18n::followTexts(frame, [frame, toolId](const auto&) {
    if (const auto shown = catalogItemFor(toolId, frame)) {
      frame->setTitle(shown->title, shown->description);
    }
  });
  return page;
}

// The barcode, QR code and image analysis pages that are built; null for the others.
QWidget* buildCodeOrAnalysisPage(const QString& page, const QString& argument) {
  if (page == QLatin1String("ImageBarcodePage")) {
    return new ImageBarcodePage;
  }
  if (page == QLatin1String("ImageBatchBarcodePage")) {
    return new ImageBatchBarcodePage;
  }
  if (page == QLatin1String("ImageQRCodePage")) {
    // toInt() yields 0 for text that is not a number, so "1" opens the decode tab and an
    // unreadable argument falls back to 0.
    return new ImageQRCodePage(argument.toInt());
  }
  // The comparison is case-sensitive, and this name is written "Qrcode" while the single page is
  // written "QRCode".
  if (page == QLatin1String("ImageBatchQrcodePage")) {
    return new ImageBatchQrcodePage;
  }
  if (page == QLatin1String("ImageOCRPage")) {
    return new ImageOCRPage;
  }
  if (page == QLatin1String("ImageColorAnalysisPage")) {
    return new ImageColorAnalysisPage;
  }
  if (page == QLatin1String("ImageExifPage")) {
    return new ImageExifPage;
  }
  if (page == QLatin1String("ImageInfoPage")) {
    return new ImageInfoPage;
  }
  if (page == QLatin1String("ImageMetadataRemovePage")) {
    return new ImageMetadataRemovePage;
    }
  // Null is an ordinary answer here, which sends buildImageToolPage() on to the placeholder.
  return nullptr;
}

// The pages built so far, by the page name of their target.
QWidget* builtImageToolPage(const QString& toolId, const ImageToolTarget& target) {
  // The page name alone decides, which is how two ids can share one page class.
  Q_UNUSED(toolId);
  if (target.page == QLatin1String("ImageResizePage")) {
    return new ImageResizePage;
  }
  if (target.page == QLatin1String("ImageCompressPage")) {
    return new ImageCompressPage;
  }
  if (target.page == QLatin1String("ImageCropPage")) {
    return new ImageCropPage;
  }
  if (target.page == QLatin1String("ImageRotatePage")) {
    return new ImageRotatePage;
  }
  if (target.page == QLatin1String("ImageEffectsPage")) {
    // The "border" id, for example, arrives with "3" and passes 3 to the constructor.
    return new ImageEffectsPage(target.argument.toInt());
  }
  if (target.page == QLatin1String("ImageWatermarkPage")) {
    // Passed on as text; the page itself turns it into its starting watermark type.
    return new ImageWatermarkPage(target.argument);
  }
  if (target.page == QLatin1String("ImageBatchWatermarkPage")) {
    return new ImageBatchWatermarkPage;
  }
  if (target.page == QLatin1String("ImageGifPage")) {
    return new ImageGifPage;
  }
  if (target.page == QLatin1String("ImageStitchHorizontalPage")) {
    return new ImageStitchHorizontalPage;
  }
  if (target.page == QLatin1String("ImageOverlayPage")) {
    return new ImageOverlayPage;
  }
  return nullptr;
}

}  // namespace

std::optional<ImageToolTarget> imageToolTarget(const QString& toolId) {
  const auto& targets = imageToolTargets();
  // An exact, case-sensitive lookup: "crop" is found, "Crop" is not and ends in nullopt.
  if (const auto found = targets.constFind(toolId); found != targets.constEnd()) {
    return *found;
  }
  return std::nullopt;
}

QString imageToolLocation(const QString& toolId) {
  // The encoded bytes are plain ASCII, so fromLatin1() loses nothing. "batch_qrcode" passes
  // unchanged, while an id such as "a b&c" becomes "a%20b%26c" and cannot be split into further
  // query parameters.
  return QStringLiteral("/image-tools/tool?id=") + QString::fromLatin1(QUrl::toPercentEncoding(toolId));
}

QWidget* buildImageToolPage(const QString& toolId) {
  const auto target = imageToolTarget(toolId);
  if (!target) {
    // There is no widget yet to look texts up through, hence the null context. The id is handed
    // over too, so the placeholder receives what was asked for.
    return new core::widgets::PlaceholderPage(
        QStringLiteral("image-tool"),
        core::i18n::tr(static_cast<const QWidget*>(nullptr), QStringLiteral("nav.image"), QString::fromUtf8("图片工具")),
        {{QStringLiteral("id"), toolId}});
  }
  QWidget* page = builtImageToolPage(toolId, *target);
  if (page == nullptr) {
    page = buildCodeOrAnalysisPage(target->page, target->argument);
  }
  if (page != nullptr) {
    // Set after construction, so a page's constructor cannot read these properties; what it needs
    // has to come in as a constructor argument.
    page->setProperty("imageToolPage", target->page);
    page->setProperty("imageToolArgument", target->argument);
    return page;
  }
  return imageToolPlaceholderPage(toolId, *target);
}

}  // namespace features::image_tools
