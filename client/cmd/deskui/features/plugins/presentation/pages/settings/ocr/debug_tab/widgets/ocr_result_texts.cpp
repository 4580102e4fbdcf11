/*
 * Turns an OCR result into plain text, one function per kind of content. Labels go through
 * ocrText, which looks a key up in the translation table and carries a Chinese fallback;
 * recognised text is joined as it stands, without translation. The functions keep no state and
 * only read their arguments. An empty list gives an empty string.
 */
#include "features/plugins/presentation/pages/settings/ocr/debug_tab/widgets/ocr_result_texts.h"

#include "core/i18n/i18n_providers.h"
#include "features/plugins/presentation/pages/settings/ocr/utils/image_utils.h"

namespace features::plugin_manager {

// The key is ASCII and read as Latin-1, while the fallback holds Chinese and has to be read as
// UTF-8, or it would come out garbled.
QString ocrText(const OcrTexts& table, const char* key, const char* fallback, const core::i18n::I18nArgs& args) {
  return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QString ocrLinesText(const std::vector<ocr_debug::TextLine>& lines) {
  QStringList texts;
  for (const auto& line : lines) {
    texts << line.text;
  }
  return texts.join(QStringLiteral("\n"));
}

QString ocrParagraphsText(const std::vector<ocr_debug::TextParagraph>& paragraphs) {
  QStringList texts;
  for (const auto& paragraph : paragraphs) {
    texts << paragraph.text;
  }
  // A blank line keeps paragraphs apart, since one newline already separates lines: p0 and p1 give
  // "p0\n\np1".
  return texts.join(QStringLiteral("\n\n"));
}

QString ocrFormulasText(const std::vector<ocr_debug::OcrFormula>& formulas) {
  QStringList texts;
  for (const auto& formula : formulas) {
    // The LaTeX source is what gets joined, one formula a line.
    texts << formula.latex;
  }
  return texts.join(QStringLiteral("\n"));
}

// Gives one summary line per table from its index, row count and column count; the cells are not
// part of it. With the fallback, index 0 with 2 rows and 3 columns reads "表格 0：2×3".
QString ocrTablesText(const OcrTexts& table, const std::vector<ocr_debug::OcrTable>& tables) {
  QStringList texts;
  for (const auto& t : tables) {
    texts << ocrText(table, "plugin_manager.image.table_summary_compact", "表格 {index}：{rows}×{cols}",
                     {{QStringLiteral("index"), t.tableIndex},
                      {QStringLiteral("rows"), t.rowCount},
                      {QStringLiteral("cols"), t.colCount}});
  }
  return texts.join(QStringLiteral("\n"));
}

// The short form of ocrFormatAll, with the same keys for the values they share. Confidence is a
// fraction, so 0.953 is shown as 95.3%.
QString ocrFormatStats(const OcrTexts& table, const ocr_debug::OcrResult& result) {
  const auto& s = result.statistics;
  return QStringList{ocrText(table, "plugin_manager.image.total_chars_value", "总字数：{value}",
                             {{QStringLiteral("value"), s.totalChars}}),
                     ocrText(table, "plugin_manager.image.total_lines_value", "总行数：{value}",
                             {{QStringLiteral("value"), s.totalLines}}),
                     ocrText(table, "plugin_manager.image.avg_confidence_value", "平均置信度：{value}",
                             {{QStringLiteral("value"), ImageUtils::formatPercent(s.avgConfidence)}})}
      .join(QStringLiteral("\n"));
}

// The order of the lines is fixed and tests index into it: title, rule, five counts, three
// confidences, languages, engine, time. Zero counts keep their line, and without detected
// languages the label stands with nothing after it.
QString ocrFormatAll(const OcrTexts& table, const ocr_debug::OcrResult& result) {
  const auto& s = result.statistics;
  // Fills the {value} placeholder that these labels share.
  const auto line = [&](const char* key, const char* fallback, const QVariant& value) {
    return ocrText(table, key, fallback, {{QStringLiteral("value"), value}});
  };
  return QStringList{ocrText(table, "plugin_manager.image.statistics_detail", "统计详情"),
                     QStringLiteral("================"),
                     line("plugin_manager.image.total_chars_value", "总字数：{value}", s.totalChars),
                     line("plugin_manager.image.total_lines_value", "总行数：{value}", s.totalLines),
                     line("plugin_manager.image.total_paragraphs_value", "总段落数：{value}", s.totalParagraphs),
                     line("plugin_manager.image.total_tables_value", "表格数：{value}", s.totalTables),
                     line("plugin_manager.image.total_formulas_value", "公式数：{value}", s.totalFormulas),
                     line("plugin_manager.image.avg_confidence_value", "平均置信度：{value}",
                          ImageUtils::formatPercent(s.avgConfidence)),
                     line("plugin_manager.image.min_confidence_value", "最低置信度：{value}",
                          ImageUtils::formatPercent(s.minConfidence)),
                     line("plugin_manager.image.max_confidence_value", "最高置信度：{value}",
                          ImageUtils::formatPercent(s.maxConfidence)),
                     line("plugin_manager.image.detected_languages_value", "检测到的语言：{value}",
                          s.detectedLanguages.join(QStringLiteral(", "))),
                     line("plugin_manager.image.engine_used_value", "使用引擎：{value}",
                          ocr_debug::engineDisplayName(result.engineUsed)),
                     line("plugin_manager.image.processing_time_value", "处理耗时：{value}",
                          ImageUtils::formatProcessingTime(result.processingTimeMs))}
      .join(QStringLiteral("\n"));
}

}  // namespace features::plugin_manager
