#pragma once

// The OCR debug tab's own records: the engine choice, the options the panel edits, and the
// display records a recognition is converted into. They are plain values in a namespace of their
// own.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace features::plugin_manager::ocr_debug {

enum class OcrEngineType { auto_, paddleServer, paddleMobile };

// The protocol engine number of a choice (1, 10, 11).
[[nodiscard]] int engineValue(OcrEngineType type);
// The first choice whose number is value; auto_ for every other number, 0 included.
[[nodiscard]] OcrEngineType engineFromValue(int value);
// The engine's own name, shown as the engine used.
[[nodiscard]] QString engineDisplayName(OcrEngineType type);

struct OcrOptionsPatch;

struct OcrOptions final {
  OcrEngineType engineType = OcrEngineType::auto_;
  bool detectOrientation = true;
  bool enableLayoutAnalysis = true;
  bool enableTableRecognition = true;
  bool enableFormulaRecognition = true;
  bool enableHandwritingRecognition = false;
  double confidenceThreshold = 0.5;
  bool returnBoundingBoxes = true;
  bool returnCharLevel = false;
  int timeoutSeconds = 30;

  // A copy with the fields the patch gives.
  [[nodiscard]] OcrOptions copyWith(const OcrOptionsPatch& patch) const;
  bool operator==(const OcrOptions&) const = default;
};

struct OcrOptionsPatch final {
  std::optional<OcrEngineType> engineType;
  std::optional<bool> detectOrientation;
  std::optional<bool> enableLayoutAnalysis;
  std::optional<bool> enableTableRecognition;
  std::optional<bool> enableFormulaRecognition;
  std::optional<bool> enableHandwritingRecognition;
  std::optional<double> confidenceThreshold;
  std::optional<bool> returnBoundingBoxes;
  std::optional<bool> returnCharLevel;
  std::optional<int> timeoutSeconds;
};

struct TextLine final {
  int lineIndex = 0;
  QString text;
  double confidence = 0;
  QString detectedLanguage;
  bool operator==(const TextLine&) const = default;
};

struct TextParagraph final {
  int paragraphIndex = 0;
  QString text;
  double confidence = 0;
  QString paragraphType;
  bool operator==(const TextParagraph&) const = default;
};

// One row of a table; the display carries no cell data.
struct OcrTableRow final {
  bool operator==(const OcrTableRow&) const = default;
};

struct OcrTable final {
  int tableIndex = 0;
  QString caption;
  int rowCount = 0;
  int colCount = 0;
  std::vector<OcrTableRow> rows;
  bool operator==(const OcrTable&) const = default;
};

struct OcrFormula final {
  int formulaIndex = 0;
  QString latex;
  QString plainText;
  double confidence = 0;
  bool isInline = false;
  bool operator==(const OcrFormula&) const = default;
};

struct OcrStatistics final {
  int totalChars = 0;
  int totalLines = 0;
  int totalParagraphs = 0;
  int totalTables = 0;
  int totalFormulas = 0;
  double avgConfidence = 0;
  double minConfidence = 0;
  double maxConfidence = 0;
  QStringList detectedLanguages;
  bool operator==(const OcrStatistics&) const = default;
};

struct OcrResult final {
  QString fullText;
  std::vector<TextLine> lines;
  std::vector<TextParagraph> paragraphs;
  std::vector<OcrTable> tables;
  std::vector<OcrFormula> formulas;
  OcrStatistics statistics;
  OcrEngineType engineUsed = OcrEngineType::auto_;
  std::int64_t processingTimeMs = 0;
  bool operator==(const OcrResult&) const = default;
};

}  // namespace features::plugin_manager::ocr_debug
