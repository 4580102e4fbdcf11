/*
 * Turns a raw model answer into what a reader sees. visibleContent first cuts out tool-call
 * blocks, then drops fenced blocks that hold an analysis result, and at last hides the whole reply
 * if what remains is such a result. Fences and bare replies are judged by the same path: strict
 * JSON parsing, then a recursive look at keys and values. Text that is not valid JSON is therefore
 * kept, and so is a tool-call block that never closes.
 */
#include "features/agent/domain/utils/message_sanitizer.h"

#include "core/utils/text_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace features::agent {

namespace {

const QRegularExpression& xmlToolCalls() {
  // The lazy match ends at the first closing tag, so text between two blocks survives. Compiled
  // once, on first use.
  static const QRegularExpression re(QStringLiteral("<tool_calls>[\\s\\S]*?</tool_calls>"));
  return re;
}

const QRegularExpression& dsmlToolCalls() {
  static const QRegularExpression re(
      QStringLiteral("<\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>[\\s\\S]*?</\uFF5C\uFF5CDSML\uFF5C\uFF5Ctool_calls>"));
  return re;
}

// The opening line must end in a line break, so "```{...}```" on one line is no block and stays
// visible.
const QRegularExpression& fencedBlock() {
  static const QRegularExpression re(QStringLiteral("```[^\\n]*\\n[\\s\\S]*?```"));
  return re;
}

const QSet<QString>& toolNames() {
  static const QSet<QString> names{QStringLiteral("analyze_text_entities"), QStringLiteral("extract_relations"),
                                   QStringLiteral("parse_dependencies"), QStringLiteral("search_kb_by_entity"),
                                   QStringLiteral("graph_neighbors")};
  return names;
}

const QSet<QString>& resultKeys() {
  static const QSet<QString> keys{
      QStringLiteral("analysis_asset_fingerprint"), QStringLiteral("dependencies"), QStringLiteral("dependency"),
      QStringLiteral("entities"), QStringLiteral("entity_aliases"), QStringLiteral("keywords"),
      QStringLiteral("language"), QStringLiteral("noun_phrases"), QStringLiteral("pos_tag"),
      QStringLiteral("relations"), QStringLiteral("sentences"), QStringLiteral("terms"),
      QStringLiteral("token_type"), QStringLiteral("tokens"), QStringLiteral("triples")};
  return keys;
}

// A list counts only if every element does, while one matching value is enough for a map. An empty
// list and plain values do not count.
bool isPayloadValue(const QJsonValue& value) {
  if (value.isArray()) {
    const QJsonArray list = value.toArray();
    if (list.isEmpty()) {
      return false;
    }
    for (const auto& element : list) {
      if (!isPayloadValue(element)) {
        return false;
      }
    }
    return true;
  }
  if (!value.isObject()) {
    return false;
  }
  const QJsonObject map = value.toObject();
  int resultKeyCount = 0;
  for (auto it = map.begin(); it != map.end(); ++it) {
    const QString key = it.key().toLower();
    // The value is compared in lower case, so {"tool": "GRAPH_NEIGHBORS"} matches; a number under
    // "tool" does not.
    if ((key == QLatin1String("tool") || key == QLatin1String("tool_name") || key == QLatin1String("name")) &&
        it.value().isString() && toolNames().contains(it.value().toString().toLower())) {
      return true;
    }
    if (resultKeys().contains(key)) {
      ++resultKeyCount;
    }
  }
  // {"entities": [], "relations": []} has two result keys and counts. {"entities": []} has one,
  // and its empty list does not help below.
  if (resultKeyCount > 1) {
    return true;
  }
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (isPayloadValue(it.value())) {
      return true;
    }
  }
  return false;
}

QString unwrapFence(const QString& block) {
  const QStringList lines = core::utils::trimmed(block).split(QLatin1Char('\n'));
  // An unfenced or one-line block comes back unchanged; its backticks then fail the bracket check,
  // so it is not taken for a result.
  if (lines.size() < 2 || !core::utils::trimmedLeft(lines.first()).startsWith(QStringLiteral("```")) ||
      !core::utils::trimmedRight(lines.last()).endsWith(QStringLiteral("```"))) {
    return block;
  }
  // Drops the first and last line: of "```json", "{...}" and "```" the middle one is left.
  return lines.mid(1, lines.size() - 2).join(QLatin1Char('\n'));
}

}  // namespace

bool MessageSanitizer::looksLikeAnalysisPayload(const QString& text) {
  const QString trimmed = core::utils::trimmed(text);
  if (trimmed.isEmpty() || !(trimmed.startsWith(QLatin1Char('{')) || trimmed.startsWith(QLatin1Char('[')))) {
    return false;
  }
  // A JSON document ends with its closing bracket; checked first, as a growing answer asks often.
  if (!(trimmed.endsWith(QLatin1Char('}')) || trimmed.endsWith(QLatin1Char(']')))) {
    return false;
  }
  // Only a reply that is such a result is hidden: naming a tool in ordinary prose is not enough.
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError) {
    return false;
  }
  return isPayloadValue(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()));
}

bool MessageSanitizer::isAnalysisFence(const QString& block) { return looksLikeAnalysisPayload(unwrapFence(block)); }

QString MessageSanitizer::visibleContent(const QString& text) {
  if (text.isEmpty()) {
    return text;
  }
  QString remaining = text;
  // The order matters: a DSML block inside "<tool_...calls>" must go first for the XML tag to join
  // and match. IncrementalMessageSanitizer relies on the same order.
  remaining.remove(dsmlToolCalls());
  remaining.remove(xmlToolCalls());
  QString kept;
  qsizetype from = 0;
  // The output is built in kept because the match offsets refer to remaining, which must not
  // change during the loop.
  auto blocks = fencedBlock().globalMatch(remaining);
  while (blocks.hasNext()) {
    const auto match = blocks.next();
    kept += QStringView(remaining).mid(from, match.capturedStart() - from);
    if (!isAnalysisFence(match.captured())) {
      kept += match.captured();
    }
    from = match.capturedEnd();
  }
  kept += QStringView(remaining).mid(from);
  const QString trimmed = core::utils::trimmed(kept);
  // Catches a reply that is a bare result without a fence, also when it only became one through
  // the removals above.
  if (trimmed.isEmpty() || looksLikeAnalysisPayload(trimmed)) {
    return {};
  }
  return trimmed;
}

}  // namespace features::agent
