/*
 * Converts between the rerank form's text and the request, and between the response and a ranked
 * list. Sending starts with text split into documents and two number fields parsed to integers,
 * which the request then narrows to 32 bits. On return, results that carry no text are filled in
 * from the same document list by index, so the caller must pass the list it sent.
 */
#include "features/plugins/presentation/pages/settings/rerank/debug_tab/rerank_debug_models.h"

#include <algorithm>
#include <limits>

namespace features::plugin_manager {

QStringList rerankDocuments(const QString& text) {
  QStringList documents;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (!trimmed.isEmpty()) {
      documents.push_back(trimmed);
    }
  }
  return documents;
}

std::optional<qint64> rerankReadInteger(const QString& text) {
  QString value = text.trimmed();
  bool negative = false;
  if (value.startsWith(QLatin1Char('+')) || value.startsWith(QLatin1Char('-'))) {
    negative = value.startsWith(QLatin1Char('-'));
    value = value.mid(1);
  }
  if (value.isEmpty()) {
    return std::nullopt;
  }
  int base = 10;
  if (value.startsWith(QLatin1String("0x")) || value.startsWith(QLatin1String("0X"))) {
    base = 16;
    value = value.mid(2);
  }
  if (value.isEmpty()) {
    return std::nullopt;
  }
  // Only bare digits may remain, because toULongLong would itself accept a second sign or inner
  // padding: "--5" and "- 5" stop here, while "-0x10" arrives as "10" in base 16 and gives -16.
  for (const QChar c : value) {
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const bool hex = base == 16 && ((c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                                    (c >= QLatin1Char('A') && c <= QLatin1Char('F')));
    if (!digit && !hex) {
      return std::nullopt;
    }
  }
  bool ok = false;
  const qulonglong magnitude = value.toULongLong(&ok, base);
  if (!ok) {
    return std::nullopt;
  }
  constexpr auto kMax = static_cast<qulonglong>(std::numeric_limits<qint64>::max());
  if (negative) {
    if (magnitude > kMax + 1) {
      return std::nullopt;
    }
    // The magnitude 9223372036854775808 has no positive qint64 form, so the minimum is returned
    // directly instead of being negated.
    return magnitude == kMax + 1 ? std::numeric_limits<qint64>::min() : -static_cast<qint64>(magnitude);
  }
  if (magnitude > kMax) {
    return std::nullopt;
  }
  return static_cast<qint64>(magnitude);
}

namespace {

std::int32_t rerankInt32(qint64 value) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
    throw RerankInputError("integer out of the 32-bit range");
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

RerankInput buildRerankRequest(const QString& requestId, const QString& query, const QStringList& documents,
                               const RerankForm& form) {
  RerankInput input;
  input.requestId = requestId;
  input.query = query;
  input.documents = documents;
  input.instruction = form.instruction.trimmed();
  // Empty or unparsable text takes the default, but 3000000000 parses and then throws in
  // rerankInt32.
  input.maxLength = rerankInt32(rerankReadInteger(form.maxLength).value_or(8192));
  input.topK = rerankInt32(rerankReadInteger(form.topK).value_or(0));
  input.returnDocuments = true;
  return input;
}

QList<RerankResultItem> rerankResultItems(const RerankOutcome& response, const QStringList& documents) {
  QList<RerankResultItem> items;
  items.reserve(response.results.size());
  for (const auto& result : response.results) {
    QString document = result.document;
    if (document.isEmpty()) {
      // The index is checked only when it is needed; a result with its own text is taken whatever
      // its index.
      if (result.index < 0 || result.index >= documents.size()) {
        throw RerankInputError("result index outside the documents sent");
      }
      document = documents[result.index];
    }
    items.push_back({document, static_cast<double>(result.score)});
  }
  // Equal scores keep the order of the response.
  std::stable_sort(items.begin(), items.end(),
                   [](const RerankResultItem& a, const RerankResultItem& b) { return a.score > b.score; });
  return items;
}

// Lower bounds are inclusive: 0.7 is success, 0.4 is warning, 0.39 is error.
RerankTier rerankTierOf(double score) {
  if (score >= 0.7) {
    return RerankTier::success;
  }
  if (score >= 0.4) {
    return RerankTier::warning;
  }
  return RerankTier::error;
}

}  // namespace features::plugin_manager
