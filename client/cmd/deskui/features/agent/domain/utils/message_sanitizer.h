#pragma once

// The text of a message as a reader should see it: tool-call markup that models leave in their
// answers is removed, and so are the raw JSON results of the local text-analysis tools.

#include <QString>

namespace features::agent {

class MessageSanitizer final {
 public:
  // Possibly empty; surrounding white space removed.
  [[nodiscard]] static QString visibleContent(const QString& text);
  // Whether the text is (only) an analysis tool's JSON result: a list of such values, or a map that
  // names an analysis tool, holds more than one analysis result key, or nests such a value.
  [[nodiscard]] static bool looksLikeAnalysisPayload(const QString& text);
  // Whether a fenced block (from its opening to its closing backticks) holds such a result.
  [[nodiscard]] static bool isAnalysisFence(const QString& block);
};

}  // namespace features::agent
