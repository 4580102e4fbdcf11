/*
 * Shows the catalogue of conversion tools and opens the one the reader picks. convertCatalog lists
 * the sections and cards in the current language, showCatalog turns them into the form ToolHub
 * takes, and a language or theme change runs that path again. Typed search text does not go
 * straight to the hub's filter: it is stored in convertToolSearchProvider, and updateView passes
 * it back to the hub. A picked card ends in openTool, which shows a dialog, warns, or opens the
 * tool's address.
 */
#include "features/tools/convert/presentation/pages/hub/convert_full_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "core/widgets/tool_hub.h"
#include "features/tools/convert/presentation/convert_tool_routes.h"
#include "features/tools/convert/presentation/widgets/convert_kit.h"
#include "features/tools/convert/presentation/widgets/file_drop_zone.h"

#include <QVBoxLayout>

namespace features::convert_tools {

namespace {

QString catalogText(const QWidget* context, const QString& key, const QString& fallback) {
  return core::i18n::tr(context, key, fallback);
}

}  // namespace

// Texts are looked up during the call, so the result is fixed to one language and has to be built
// again after a change. The five sections hold fifteen cards: the fourteen ids convertToolKnown
// accepts, and "supported_formats", which openTool handles itself. A new card needs its id in the
// routes as well, or picking it only brings a warning.
QList<ConvertCatalogSection> convertCatalog(const QWidget* c) {
  const auto card = [c](const char* id, const char* icon, const char* titleKey, const char* titleFallback,
                        const char* descriptionKey, const char* descriptionFallback, bool full) {
    // Ids, icons and keys are ASCII, but the fallbacks are Chinese and must be read as UTF-8: "图片"
    // is six bytes, which Latin-1 would turn into six wrong characters instead of two.
    return ConvertCatalogCard{QString::fromLatin1(id), QString::fromLatin1(icon),
                              catalogText(c, QString::fromLatin1(titleKey), QString::fromUtf8(titleFallback)),
                              catalogText(c, QString::fromLatin1(descriptionKey), QString::fromUtf8(descriptionFallback)), full};
  };
  // Each section starts with its text key, which stays the same in every language while the title
  // beside it changes. The last argument of a card is the badge flag; it is false for the two
  // plain image tools and the two general ones.
  return {
      {QStringLiteral("convert_tools.catalog.section_image"), ct(c, "convert_tools.catalog.section_image", QStringLiteral("图片格式转换")), QStringLiteral("image"), QStringLiteral("tertiary"),
       {card("convert_image", "swap_horiz",
             "convert_tools.catalog.convert_image.title", "图片转换",
             "convert_tools.catalog.convert_image.description", "JPG/PNG/WebP等互转", false),
        card("batch_convert_image", "burst_mode",
             "convert_tools.catalog.batch_convert_image.title", "批量转换",
             "convert_tools.catalog.batch_convert_image.description", "批量转换图片格式", false),
        card("convert_heic", "phone_iphone",
             "convert_tools.catalog.convert_heic.title", "HEIC 转换",
             "convert_tools.catalog.convert_heic.description", "HEIC转JPG/PNG", true),
        card("convert_svg", "code",
             "convert_tools.catalog.convert_svg.title", "SVG 转换",
             "convert_tools.catalog.convert_svg.description", "SVG转位图", true),
        card("convert_to_ico", "apps",
             "convert_tools.catalog.convert_to_ico.title", "ICO 生成",
             "convert_tools.catalog.convert_to_ico.description", "图片转ICO图标", true)}},
      {QStringLiteral("convert_tools.catalog.section_video"), ct(c, "convert_tools.catalog.section_video", QStringLiteral("视频格式转换")), QStringLiteral("video_library"), QStringLiteral("warning"),
       {card("convert_video", "swap_horiz",
             "convert_tools.catalog.convert_video.title", "视频转换",
             "convert_tools.catalog.convert_video.description", "MP4/AVI/MKV等互转", true),
        card("batch_convert_video", "burst_mode",
             "convert_tools.catalog.batch_convert_video.title", "批量转换",
             "convert_tools.catalog.batch_convert_video.description", "批量转换视频格式", true),
        card("video_to_gif", "gif_box",
             "convert_tools.catalog.video_to_gif.title", "视频转GIF",
             "convert_tools.catalog.video_to_gif.description", "视频转换为GIF", true),
        card("gif_to_video", "video_file",
             "convert_tools.catalog.gif_to_video.title", "GIF转视频",
             "convert_tools.catalog.gif_to_video.description", "GIF转换为视频", true)}},
      {QStringLiteral("convert_tools.catalog.section_audio"), ct(c, "convert_tools.catalog.section_audio", QStringLiteral("音频格式转换")), QStringLiteral("audiotrack"), QStringLiteral("secondary"),
       {card("convert_audio", "swap_horiz",
             "convert_tools.catalog.convert_audio.title", "音频转换",
             "convert_tools.catalog.convert_audio.description", "MP3/WAV/FLAC等互转", true),
        card("batch_convert_audio", "burst_mode",
             "convert_tools.catalog.batch_convert_audio.title", "批量转换",
             "convert_tools.catalog.batch_convert_audio.description", "批量转换音频格式", true)}},
      {QStringLiteral("convert_tools.catalog.section_document"), ct(c, "convert_tools.catalog.section_document", QStringLiteral("文档格式转换")), QStringLiteral("description"), QStringLiteral("info"),
       {card("convert_document", "swap_horiz",
             "convert_tools.catalog.convert_document.title", "文档转换",
             "convert_tools.catalog.convert_document.description", "PDF/Word/MD等互转", true),
        card("batch_convert_document", "burst_mode",
             "convert_tools.catalog.batch_convert_document.title", "批量转换",
             "convert_tools.catalog.batch_convert_document.description", "批量转换文档格式", true)}},
      {QStringLiteral("convert_tools.catalog.section_general"), ct(c, "convert_tools.catalog.section_general", QStringLiteral("通用工具")), QStringLiteral("build"), QStringLiteral("success"),
       {card("supported_formats", "list",
             "convert_tools.catalog.supported_formats.title", "支持格式",
             "convert_tools.catalog.supported_formats.description", "查看支持的格式", false),
        card("detect_format", "healing",
             "convert_tools.catalog.detect_format.title", "格式诊断",
             "convert_tools.catalog.detect_format.description", "诊断并修复扩展名", false)}},
  };
}

// The hub is created before the callbacks are connected, since each of them ends up using hub_.
ConvertFullPage::ConvertFullPage(std::function<void(const QString&)> navigate, QWidget* parent)
    : ConsumerWidget(parent), navigate_(std::move(navigate)) {
  setObjectName(QStringLiteral("convert_full_page"));
  auto* column = ctColumn(this, 0);
  hub_ = new core::widgets::ToolHub({.name = QStringLiteral("convert_full"),
                                     .searchName = QStringLiteral("convert.tool_search"),
                                     .searchGap = 24},
                                    this);
  setLabelTone(hub_->title(), Tone::onSurface);
  column->addWidget(hub_);
  // Without a provider container around the page there is nowhere to store the text, and the edit
  // is dropped. With one, the new state comes back through updateView.
  connect(hub_, &core::widgets::ToolHub::queryEdited, this, [this](const QString& text) {
    if (auto* container = scope()) container->read(convertToolSearchProvider.notifier()).setState(text);
  });
  connect(hub_, &core::widgets::ToolHub::toolActivated, this, &ConvertFullPage::openTool);
  // A new language or theme sets texts, badges and colours on the cards already shown.
  core::i18n::followTexts(this, [this](const auto&) { showCatalog(); });
  core::theme::onThemeChange(this, [this] { showCatalog(); });
  // The first fill, so the hub has its cards before any language or theme change. The search text
  // is left to updateView.
  showCatalog();
  scheduleUpdate();
}

core::widgets::ToolCatalogSearchField* ConvertFullPage::searchField() const { return hub_->searchField(); }

// Builds the whole catalogue anew and hands it over in one call. Safe to repeat: the local hub
// value starts empty each time, so cards do not pile up, and the search text is not touched.
void ConvertFullPage::showCatalog() {
  // The badge is heard as the card's description.
  const QString badge = ct(this, "convert_tools.catalog.full_badge", QStringLiteral("完整版"));
  core::widgets::ToolHubCatalog hub{ct(this, "convert_tools.title", QStringLiteral("格式转换")),
                                    ct(this, "convert_tools.search_hint", QStringLiteral("搜索格式转换工具")),
                                    {}};
  for (const auto& section : convertCatalog(this)) {
    core::widgets::ToolHubCategory category{section.key, section.title, section.icon, sectionAccent(section.accent), {}};
    for (const auto& card : section.cards) {
      // Empty for a card without the badge. The same text is passed twice, as what is seen and as
      // what is heard, so the two cannot differ.
      const QString shown = card.fullBadge ? badge : QString();
      category.tools.append({card.toolId, card.icon, card.title, card.description, shown, shown,
                             core::debug::MCPDebugKeys::convertFullTool(card.toolId)});
    }
    hub.categories.append(category);
  }
  hub_->setCatalog(hub);
}

// Turns a section's accent name into a packed ARGB number, for example 0xFFFF0000 for opaque red.
// A name not listed falls through to the success tone without notice, which is also how "success"
// itself is matched. The colour is read from the theme at the time of the call, which is why a
// theme change has to run showCatalog.
quint32 ConvertFullPage::sectionAccent(const QString& accent) const {
  const Tone tone = accent == QLatin1String("tertiary")    ? Tone::tertiary
                    : accent == QLatin1String("warning")   ? Tone::warning
                    : accent == QLatin1String("secondary") ? Tone::secondary
                    : accent == QLatin1String("info")      ? Tone::info
                                                           : Tone::success;
  return static_cast<quint32>(toneColor(this, tone).rgba());
}

// Uses watch, not read, so the page is updated when the search text changes, including a change
// made by its own search field.
void ConvertFullPage::updateView() { hub_->setQuery(watch(convertToolSearchProvider)); }

// Lists and headings are paired by position: the first ten formats belong to the image heading,
// the next ten to video, then seven to audio and ten to documents. Reordering one side alone would
// put formats under the wrong heading. The names are fixed here and not asked from the node agent.
void ConvertFullPage::showSupportedFormats() {
  showSupportedFormatsDialog(
      this,
      {{"JPEG", "PNG", "WebP", "GIF", "BMP", "TIFF", "ICO", "SVG", "HEIC", "AVIF"},
       {"MP4", "AVI", "MKV", "MOV", "WMV", "FLV", "WebM", "M4V", "TS", "3GP"},
       {"MP3", "WAV", "FLAC", "OGG", "WMA", "AIFF", "OPUS"},
       {"PDF", "DOCX", "DOC", "XLSX", "PPTX", "ODT", "RTF", "TXT", "HTML", "MD"}},
      {ct(this, "convert_tools.formats.image", QStringLiteral("图片")), ct(this, "convert_tools.formats.video", QStringLiteral("视频")),
       ct(this, "convert_tools.formats.audio", QStringLiteral("音频")), ct(this, "convert_tools.formats.document", QStringLiteral("文档"))});
}

// The formats card is tested first because its id opens no page: convertToolKnown would refuse it
// and the reader would get the warning instead of the dialog.
void ConvertFullPage::openTool(const QString& toolId) {
  if (toolId == QLatin1String("supported_formats")) {
    showSupportedFormats();
    return;
  }
  if (!convertToolKnown(toolId)) {
    // The id takes the place of {tool} in the message. Without a container the warning cannot be
    // shown, and the call simply ends.
    if (auto* container = scope()) {
      container->read(core::feedback::appFeedbackProvider.notifier())
          .warning(ct(this, "convert_tools.feedback.tool_not_implemented", QStringLiteral("未实现的工具: {tool}"), {{QStringLiteral("tool"), toolId}}));
    }
    return;
  }
  const QString location = convertToolLocation(toolId);
  // A callback given to the constructor takes precedence, and the router is then not looked for.
  if (navigate_) {
    navigate_(location);
    return;
  }
  // Climbs from the page through its parents to the nearest NavigationShell. That shell ends the
  // search even when it has no router, so an outer shell is never used; with no shell at all
  // nothing opens.
  for (const QWidget* at = this; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) {
      if (auto* router = shell->router()) router->push(location);
      return;
    }
  }
}

}  // namespace features::convert_tools

namespace features::convert_tools {

// Starts as an empty string, so the catalogue opens unfiltered. The extern declaration in the
// header matters: a const at namespace scope is otherwise private to its own source file, and
// other files could not link to it.
const core::state::StateProvider<QString> convertToolSearchProvider([](core::state::Ref&) { return QString(); },
                                                                    {.name = "convertToolSearchProvider",
                                                                     .autoDispose = true});

}  // namespace features::convert_tools
