/*
 * Turns a conversion tool's id into the address it opens at and into the widget shown there.
 * ConvertFullPage::openTool checks an id with convertToolKnown and asks convertToolLocation for
 * its address; buildConvertToolPage makes the page from the same id. The id list and the chain of
 * comparisons are two separate copies of one set of fourteen ids, so adding or removing a tool
 * means changing both.
 */
#include "features/tools/convert/presentation/convert_tool_routes.h"

#include "features/tools/convert/presentation/pages/local/batch_image_convert_page.h"
#include "features/tools/convert/presentation/pages/local/format_detection_page.h"
#include "features/tools/convert/presentation/pages/local/image_convert_page.h"
#include "features/tools/convert/presentation/pages/node_agent/advanced_image_pages.h"
#include "features/tools/convert/presentation/pages/node_agent/batch_convert_tool_page.h"
#include "features/tools/convert/presentation/pages/node_agent/convert_tool_page.h"
#include "features/tools/convert/presentation/pages/node_agent/media_convert_pages.h"

#include <QUrl>

namespace features::convert_tools {

namespace {

// Filled on the first call and shared by later ones. An id listed here without a branch in
// buildConvertToolPage would count as known and then yield a null page.
const QStringList& convertToolIds() {
  static const QStringList ids{"convert_image", "batch_convert_image", "convert_heic",     "convert_svg",
                               "convert_to_ico", "convert_video",      "batch_convert_video", "video_to_gif",
                               "gif_to_video",   "convert_audio",      "batch_convert_audio", "convert_document",
                               "batch_convert_document", "detect_format"};
  return ids;
}

}  // namespace

// Encoding keeps reserved characters inside the id parameter: "a&b" gives
// "/convert/tool?id=a%26b", while "video_to_gif" passes unchanged. The encoded bytes are plain
// ASCII, so reading them as Latin-1 loses nothing.
QString convertToolLocation(const QString& toolId) {
  return QStringLiteral("/convert/tool?id=") + QString::fromLatin1(QUrl::toPercentEncoding(toolId));
}

bool convertToolKnown(const QString& toolId) { return convertToolIds().contains(toolId); }

// Pages are created with no parent given here, so the caller has to put the result into a widget
// tree or delete it. Ids are compared exactly, case included.
QWidget* buildConvertToolPage(const QString& id, const ConvertServices& services) {
  if (id == QLatin1String("convert_image")) return new ImageConvertPage(services);
  if (id == QLatin1String("batch_convert_image")) return new BatchImageConvertPage(services);
  if (id == QLatin1String("convert_heic")) return new HeicConvertPage(services);
  if (id == QLatin1String("convert_svg")) return new SvgConvertPage(services);
  if (id == QLatin1String("convert_to_ico")) return new IcoGeneratePage(services);
  if (id == QLatin1String("convert_video")) return new VideoConvertPage(services);
  if (id == QLatin1String("batch_convert_video")) return new BatchConvertToolPage(BatchConvertKind::video, services);
  if (id == QLatin1String("video_to_gif")) return new VideoToGifPage(services);
  // This tool is the generic page plus a configuration. MP4 is the one target, so the default
  // format has to name it too.
  if (id == QLatin1String("gif_to_video")) {
    return new ConvertToolPage({.titleKey = "convert_tools.generic.gif_to_video_title", .title = QStringLiteral("GIF 转视频"),
                                .descriptionKey = "convert_tools.generic.gif_to_video_desc",
                                .description = QStringLiteral("将 GIF 动画转换为视频"),
                                .icon = QStringLiteral("video_file"),
                                .acceptedExtensions = {"gif"},
                                .targetFormats = {"MP4"},
                                .defaultFormat = "MP4"},
                               services);
  }
  if (id == QLatin1String("convert_audio")) return new AudioConvertPage(services);
  if (id == QLatin1String("batch_convert_audio")) return new BatchConvertToolPage(BatchConvertKind::audio, services);
  // Input extensions are lower case without a dot, target formats upper case; the default must be
  // one of the targets.
  if (id == QLatin1String("convert_document")) {
    return new ConvertToolPage({.titleKey = "convert_tools.generic.document_title", .title = QStringLiteral("文档转换"),
                                .descriptionKey = "convert_tools.generic.document_desc",
                                .description = QStringLiteral("通用文档格式转换"),
                                .icon = QStringLiteral("description"),
                                .acceptedExtensions = {"docx", "pdf", "md", "txt", "rtf"},
                                .targetFormats = {"PDF", "DOCX", "TXT"},
                                .defaultFormat = "PDF"},
                               services);
  }
  if (id == QLatin1String("batch_convert_document")) return new BatchConvertToolPage(BatchConvertKind::document, services);
  if (id == QLatin1String("detect_format")) return new FormatDetectionPage(services);
  return nullptr;
}

}  // namespace features::convert_tools
