#pragma once

// The texts that the OCR result cards and their detail pages copy: the same text from a card and
// from its page.

#include <optional>

#include "core/i18n/i18n_service.h"
#include "features/plugins/domain/image_ocr/ocr_records.h"

namespace features::plugin_manager {

using OcrTexts = std::optional<core::i18n::I18nService>;

[[nodiscard]] QString ocrText(const OcrTexts& table, const char* key, const char* fallback,
                              const core::i18n::I18nArgs& args = {});

[[nodiscard]] QString ocrLinesText(const std::vector<ocr_debug::TextLine>& lines);
[[nodiscard]] QString ocrParagraphsText(const std::vector<ocr_debug::TextParagraph>& paragraphs);
[[nodiscard]] QString ocrFormulasText(const std::vector<ocr_debug::OcrFormula>& formulas);
[[nodiscard]] QString ocrTablesText(const OcrTexts& table, const std::vector<ocr_debug::OcrTable>& tables);
// Three lines: characters, lines, average confidence.
[[nodiscard]] QString ocrFormatStats(const OcrTexts& table, const ocr_debug::OcrResult& result);
// The statistics page's thirteen lines.
[[nodiscard]] QString ocrFormatAll(const OcrTexts& table, const ocr_debug::OcrResult& result);

}  // namespace features::plugin_manager
