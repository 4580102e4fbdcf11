/*
 * Turns one fixed table of sections and cards into the catalogue a tool hub displays. The table
 * holds text keys with Chinese fallbacks and accent names, not finished texts or colours, so it is
 * the same for every language and theme. The conversion walks it in order with a widget as
 * context, looks the texts up for that widget, resolves the section accent against the widget's
 * theme and returns a new value. No converted text or colour is kept here, so a caller has to
 * convert again after the language or theme changes.
 */
#include "features/tools/document/presentation/pages/hub/document_tools_catalog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/theme_context.h"

namespace features::document_tools {

// The list is built on the first call and lives until the program ends, so references to its
// sections and cards stay valid between calls. C++ guarantees that a function-local static is
// initialised once even when threads race for the first call.
const QList<DocumentToolSectionEntry>& documentToolCatalog() {
  using A = DocumentSectionAccent;
  // A card is filled by position: tool id, title key, title fallback, description key, description
  // fallback, icon. All six are strings, so two swapped values still compile. The title key need
  // not resemble the id: doc_stats uses document_tools.document_stats. Sections and cards are
  // shown in the order written here, and the tests address sections by that position.
  static const QList<DocumentToolSectionEntry> catalog{
      {"document_tools.section_pdf", "PDF 处理", "picture_as_pdf", A::statusError,
       {
           {"merge_pdf", "document_tools.pdf_merge", "PDF 合并", "document_tools.full.pdf_merge_desc", "合并多个 PDF 文件", "merge"},
           {"split_pdf", "document_tools.pdf_split", "PDF 拆分", "document_tools.full.pdf_split_desc", "拆分 PDF 为多个文件", "call_split"},
           {"extract_pdf_pages", "document_tools.extract_pages", "提取页面", "document_tools.full.extract_pages_desc", "提取指定页面", "content_cut"},
           {"images_to_pdf", "document_tools.images_to_pdf", "图片转 PDF", "document_tools.full.images_to_pdf_desc", "将图片合成 PDF", "picture_as_pdf"},
           {"pdf_ocr", "document_tools.pdf_ocr", "PDF OCR", "document_tools.full.pdf_ocr_card_desc", "识别 PDF 中的文字", "text_snippet"},
           {"rotate_pdf", "document_tools.pdf_rotate", "PDF 旋转", "document_tools.full.pdf_rotate_desc", "旋转 PDF 页面 90°/180°/270°", "rotate_right"},
           {"pdf_to_images", "document_tools.pdf_to_images", "PDF 转图片", "document_tools.full.pdf_to_images_card_desc", "按页输出 PNG/JPG 图片", "image"},
           {"compress_pdf", "document_tools.pdf_compress", "PDF 压缩", "document_tools.full.pdf_compress_desc", "优化 PDF 结构并输出新文件", "compress"},
           {"encrypt_pdf", "document_tools.pdf_encrypt", "PDF 加密", "document_tools.full.pdf_encrypt_desc", "为 PDF 添加打开密码", "lock"},
           {"decrypt_pdf", "document_tools.pdf_decrypt", "PDF 解密", "document_tools.full.pdf_decrypt_desc", "移除 PDF 密码保护", "lock_open"},
           {"pdf_watermark", "document_tools.pdf_watermark", "PDF 水印", "document_tools.full.pdf_watermark_desc", "添加文字水印并输出新文件", "branding_watermark"},
           {"sign_pdf_space", "document_tools.full.pdf_space_sign", "PDF Space 签名", "document_tools.full.pdf_space_sign_desc", "使用当前 Space 内部证书签署 PDF", "verified_user"},
           {"verify_pdf_space", "document_tools.full.pdf_space_verify", "PDF Space 验签", "document_tools.full.pdf_space_verify_desc", "验证 PDF 是否由当前 Space CA 签署", "fact_check"},
       }},
      {"document_tools.section_word", "Word 处理", "description", A::statusInfo,
       {
           {"word_to_pdf", "document_tools.word_to_pdf", "Word 转 PDF", "document_tools.full.word_to_pdf_desc", "将 Word 转换为 PDF", "picture_as_pdf"},
           {"word_to_html", "document_tools.word_to_html", "Word 转 HTML", "document_tools.full.word_to_html_desc", "将 Word 转换为 HTML", "code"},
           {"word_to_markdown", "document_tools.word_to_markdown", "Word 转 Markdown", "document_tools.full.word_to_markdown_desc", "解析 Word 结构并输出 Markdown", "integration_instructions"},
           {"extract_word_text", "document_tools.extract_word_text", "提取 Word 文本", "document_tools.full.extract_word_text_desc", "提取 Word 中的文字", "text_snippet"},
           {"extract_word_images", "document_tools.extract_images", "提取图片", "document_tools.full.extract_word_images_desc", "提取 Word 内嵌图片", "image_search"},
       }},
      {"document_tools.section_excel", "Excel 处理", "table_chart", A::statusSuccess,
       {
           {"excel_to_pdf", "document_tools.excel_to_pdf", "Excel 转 PDF", "document_tools.full.excel_to_pdf_desc", "将 Excel 转换为 PDF", "picture_as_pdf"},
           {"excel_to_csv", "document_tools.excel_to_csv", "Excel 转 CSV", "document_tools.full.excel_to_csv_desc", "将 Excel 转换为 CSV", "grid_on"},
       }},
      {"document_tools.section_ppt", "PPT 处理", "slideshow", A::statusWarning,
       {
           {"ppt_to_pdf", "document_tools.ppt_to_pdf", "PPT 转 PDF", "document_tools.full.ppt_to_pdf_desc", "将 PPT 转换为 PDF", "picture_as_pdf"},
           {"ppt_to_images", "document_tools.ppt_to_images", "PPT 转图片", "document_tools.full.ppt_to_images_desc", "将幻灯片按页输出为图片", "image"},
       }},
      {"document_tools.section_markdown", "Markdown 处理", "code", A::primary,
       {
           {"md_editor", "document_tools.markdown_editor", "Markdown 编辑器", "document_tools.full.markdown_editor_desc", "编辑并预览 Markdown", "edit_note"},
           {"md_to_pdf", "document_tools.md_to_pdf", "MD 转 PDF", "document_tools.full.md_to_pdf_desc", "将 Markdown 转 PDF", "picture_as_pdf"},
           {"md_to_word", "document_tools.md_to_word", "MD 转 Word", "document_tools.full.md_to_word_desc", "将 Markdown 转 Word", "description"},
       }},
      {"document_tools.section_text_tools", "文本工具", "text_fields", A::tertiary,
       {
           {"text_diff", "document_tools.text_diff", "文本对比", "document_tools.full.text_diff_desc", "对比两个文档的差异", "compare_arrows"},
           {"doc_stats", "document_tools.document_stats", "文档统计", "document_tools.full.document_stats_desc", "字数、字符、阅读时间", "analytics"},
           {"text_transform", "document_tools.text_transform", "文本转换", "document_tools.full.text_transform_desc", "大小写、繁简体等转换", "transform"},
       }},
      {"document_tools.section_utility", "实用工具", "build", A::secondary,
       {
           {"file_hash", "document_tools.file_hash", "文件哈希校验", "document_tools.full.file_hash_desc", "MD5/SHA/CRC32 校验", "fingerprint"},
           {"pinyin_convert", "document_tools.pinyin_convert", "拼音标注", "document_tools.full.pinyin_convert_desc", "汉字转拼音/首字母", "abc"},
           {"chinese_convert", "document_tools.chinese_convert", "繁简体转换", "document_tools.full.chinese_convert_desc", "简体/繁体中文转换", "translate"},
           {"case_convert", "document_tools.case_convert", "大小写转换", "document_tools.full.case_convert_desc", "大小写/命名格式转换", "text_format"},
           {"text_clean", "document_tools.text_clean", "文本清理", "document_tools.full.text_clean_desc", "去除空白、HTML 标签等", "cleaning_services"},
           {"line_sort", "document_tools.line_sort", "行排序去重", "document_tools.full.line_sort_desc", "排序、去重、添加行号", "sort_by_alpha"},
           {"width_convert", "document_tools.width_convert", "全角半角转换", "document_tools.full.width_convert_desc", "全角/半角字符转换", "compress"},
       }},
      {"document_tools.section_general", "通用操作", "article", A::statusSuccess,
       {
           {"doc_info", "document_tools.doc_info", "文档信息", "document_tools.full.doc_info_desc", "查看文档详细信息", "info"},
           {"extract_text", "document_tools.extract_text", "提取文本", "document_tools.full.extract_text_desc", "提取文档中的文字", "text_snippet"},
           {"doc_preview", "document_tools.doc_preview", "转为 PDF 预览", "document_tools.full.doc_preview_desc", "生成可打开的 PDF 预览文件", "preview"},
       }},
  };
  // Handing out a const reference avoids copying the nested lists and keeps callers from changing
  // the table shared by the whole program.
  return catalog;
}

// Both palettes are looked up through the context widget on every call, so the same accent can
// give another colour after a theme change. A caller that stores the result keeps the old colour.
QColor documentAccentColor(const QWidget* context, DocumentSectionAccent accent) {
  using core::theme::toQColor;
  const auto& scheme = core::theme::ThemeContextX::scheme(context);
  const auto& status = core::theme::ThemeContextX::statusVisual(context);
  // There is no default branch, which lets a compiler warn when a value is added to the enum
  // without a case here.
  switch (accent) {
    case DocumentSectionAccent::statusError: return toQColor(status.error);
    case DocumentSectionAccent::statusInfo: return toQColor(status.info);
    case DocumentSectionAccent::statusSuccess: return toQColor(status.success);
    case DocumentSectionAccent::statusWarning: return toQColor(status.warning);
    case DocumentSectionAccent::primary: return toQColor(scheme.primary);
    // A tertiary of 0 counts as not set. With tertiary 0 and secondary 0xFF336699 the result is
    // the secondary colour. As ARGB, 0 is fully transparent black, so no visible colour is
    // mistaken for a missing one.
    case DocumentSectionAccent::tertiary: return toQColor(scheme.tertiary != 0 ? scheme.tertiary : scheme.secondary);
    case DocumentSectionAccent::secondary: return toQColor(scheme.secondary);
  }
  // Reached just for a number cast to the enum that matches none of its names; such a value gets
  // the primary colour, and the function returns on every path.
  return toQColor(scheme.primary);
}

// The context widget decides both the language and the theme, so texts and colours of one result
// belong together. The result is a complete value of its own, so a later call does not alter a
// catalogue already handed out.
core::widgets::ToolHubCatalog documentToolHubCatalog(const QWidget* context) {
  // The lambda holds the bare context pointer, which is fine as it is used up before this function
  // returns and is not stored in the result.
  const auto tx = [context](const QString& key, const QString& fallback) { return core::i18n::tr(context, key, fallback); };
  // The third member, the list of categories, starts empty and is filled by the loop below.
  core::widgets::ToolHubCatalog hub{tx(QStringLiteral("document_tools.title"), QStringLiteral("文档工具")),
                                    tx(QStringLiteral("document_tools.search_hint"), QStringLiteral("搜索文档工具")),
                                    {}};
  for (const auto& section : documentToolCatalog()) {
    // The title key goes in twice: untranslated first, so that value is the same in every
    // language, then as the translated title. For the first section these are
    // document_tools.section_pdf and, with the fallback, "PDF 处理". The accent is resolved per
    // section, and rgba() keeps its alpha in the 32-bit number.
    core::widgets::ToolHubCategory category{section.titleKey, tx(section.titleKey, section.titleFallback), section.icon,
                                            static_cast<core::theme::Argb>(documentAccentColor(context, section.accent).rgba()),
                                            {}};
    for (const auto& card : section.cards) {
      // The debug name is derived from the title key, not from the tool id. The key
      // document_tools.pdf_merge gives document_full_tool_document_tools_pdf_merge, the name by
      // which the page tests find the card, so changing a title key also changes that name.
      category.tools.append({card.toolId, card.icon, tx(card.titleKey, card.titleFallback),
                             tx(card.descriptionKey, card.descriptionFallback), QString(), QString(),
                             core::debug::MCPDebugKeys::documentFullTool(card.titleKey)});
    }
    // The category is copied into the hub, so this has to come after its tools are complete; tools
    // appended to the local category afterwards would not reach the hub.
    hub.categories.append(category);
  }
  return hub;
}

}  // namespace features::document_tools
