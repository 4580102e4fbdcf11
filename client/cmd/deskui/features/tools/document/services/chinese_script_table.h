#pragma once

// The fixed table of simplified and traditional characters that the script conversion uses: 431
// pairs, one-to-one in both directions, without words or context.

#include <QChar>
#include <QList>

namespace features::document_tools {

struct ChineseScriptPair final {
  QChar simplified;
  QChar traditional;
};

[[nodiscard]] const QList<ChineseScriptPair>& chineseScriptPairs();

}  // namespace features::document_tools
