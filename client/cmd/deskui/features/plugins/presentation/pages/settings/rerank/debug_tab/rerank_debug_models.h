#pragma once

// What the rerank debug tab sends and shows: the documents of the text field, the two numbers
// read as integers, the request, and the results in score order. A result that names a document
// the request did not carry is refused.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

#include "features/plugins/domain/embedding_plugins/rerank_models.h"

namespace features::plugin_manager {

// Non-empty trimmed lines, in order.
[[nodiscard]] QStringList rerankDocuments(const QString& text);
// An optionally signed decimal (or 0x hexadecimal) integer within 64 bits, white space ignored.
[[nodiscard]] std::optional<qint64> rerankReadInteger(const QString& text);

// A number too large for the request's 32-bit field, or a result out of the documents sent.
class RerankInputError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct RerankForm final {
  QString query;
  QString documents;
  QString instruction;
  QString maxLength;
  QString topK;
};

// Throws RerankInputError for a number outside 32 bits.
[[nodiscard]] RerankInput buildRerankRequest(const QString& requestId, const QString& query,
                                            const QStringList& documents, const RerankForm& form);

struct RerankResultItem final {
  QString document;
  double score = 0;
};
// Highest score first; an empty document is the sent one at its index. Throws RerankInputError
// for such an index outside the documents sent.
[[nodiscard]] QList<RerankResultItem> rerankResultItems(const RerankOutcome& response, const QStringList& documents);

enum class RerankTier { success, warning, error };
[[nodiscard]] RerankTier rerankTierOf(double score);

}  // namespace features::plugin_manager
