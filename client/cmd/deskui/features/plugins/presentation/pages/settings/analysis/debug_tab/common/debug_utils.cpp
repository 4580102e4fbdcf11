/*
 * Turns analysis results into display text without changing them. Each report builder collects
 * lines in a string list, joins them with line breaks and ends with one more. Wording with a
 * translation key goes through one lookup helper, so passing no table still gives a full report in
 * the built-in texts. Language codes are resolved first against the worker's supported languages
 * and then against a fixed table. Field trees are walked by two separate recursive functions, one
 * for JSON and one for the printed form. No function keeps state between calls, so they can be
 * called in any order.
 */
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/common/debug_utils.h"

#include "core/i18n/i18n_providers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace features::plugin_manager::analysis {

namespace {

// Both rules are built during static initialisation, so a report built from another file's global
// constructor could run before they have their content.
const QString kRuleDouble = QString(39, QChar(0x2550));
const QString kRuleSingle = QString(39, QChar(0x2500));

// The key is plain ASCII, but the fallbacks hold Chinese text and emoji. They must be decoded as
// UTF-8, since Latin-1 would turn each byte into a separate wrong character.
QString rt(const std::optional<core::i18n::I18nService>& table, const char* key, const char* fallback,
           const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// The 'f' format never switches to an exponent, and QString::number uses a dot as the decimal
// point whatever the user's locale.
QString fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

// Recurses through lists and messages, taking each scalar from the member that matches its kind.
// Lists keep their order.
QJsonValue fieldTreeJson(const AnalysisFieldNode& node) {
  switch (node.kind) {
    case AnalysisFieldNode::Kind::integer:
      return static_cast<qint64>(node.number);
    case AnalysisFieldNode::Kind::real:
      return node.number;
    case AnalysisFieldNode::Kind::text:
      return node.text;
    case AnalysisFieldNode::Kind::boolean:
      return node.boolean;
    case AnalysisFieldNode::Kind::list: {
      QJsonArray list;
      for (const auto& item : node.children) {
        list.append(fieldTreeJson(item));
      }
      return list;
    }
    case AnalysisFieldNode::Kind::message: {
      QJsonObject object;
      for (const auto& field : node.children) {
        // QJsonObject sorts its keys as strings, so "10" comes before "2" whatever the order of
        // the children. A repeated name replaces the earlier value, whereas the printed form shows
        // both.
        object.insert(field.name, fieldTreeJson(field));
      }
      return object;
    }
  }
  // A kind that matches none of the cases becomes a JSON null.
  return {};
}

// Children stay in tree order. Text is neither quoted nor escaped, so a value containing ", "
// looks like two entries; the result is for reading, not for parsing back.
QString fieldTreePrinted(const AnalysisFieldNode& node) {
  QStringList parts;
  switch (node.kind) {
    case AnalysisFieldNode::Kind::message:
      for (const auto& field : node.children) {
        parts.append(field.name + QStringLiteral(": ") + fieldTreePrinted(field));
      }
      return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    case AnalysisFieldNode::Kind::list:
      for (const auto& item : node.children) {
        parts.append(fieldTreePrinted(item));
      }
      return u'[' + parts.join(QStringLiteral(", ")) + u']';
    default:
      // Numbers and booleans are also printed from their text member, not from number or boolean,
      // so the code that builds the tree has to fill text for every scalar.
      return node.text;
  }
}

}  // namespace

// The match is exact and case-sensitive. A code outside the table, such as "zh-CN", comes back
// unchanged, so the caller still has something to show.
QString getLanguageDisplayName(const QString& code, const std::optional<core::i18n::I18nService>& table) {
  struct Name {
    const char* code;
    const char* key;
    const char* fallback;
  };
  static constexpr Name kNames[] = {
      {"zh", "analysis.debug.language_name.zh", "🇨🇳 中文"},     {"en", "analysis.debug.language_name.en", "🇺🇸 英文"},
      {"ja", "analysis.debug.language_name.ja", "🇯🇵 日文"},     {"de", "analysis.debug.language_name.de", "🇩🇪 德文"},
      {"fr", "analysis.debug.language_name.fr", "🇫🇷 法文"},     {"es", "analysis.debug.language_name.es", "🇪🇸 西班牙文"},
      {"ko", "analysis.debug.language_name.ko", "🇰🇷 韩文"},     {"ru", "analysis.debug.language_name.ru", "🇷🇺 俄文"},
      {"pt", "analysis.debug.language_name.pt", "🇵🇹 葡萄牙文"}, {"it", "analysis.debug.language_name.it", "🇮🇹 意大利文"}};
  for (const auto& name : kNames) {
    if (code == QLatin1String(name.code)) {
      return rt(table, name.key, name.fallback);
    }
  }
  return code;
}

// The worker's own name wins over the built-in table, and the first entry with a matching code is
// used. An empty code gives an empty name before the list is searched.
QString resolveLanguageNameFromSupportedLanguages(const QString& code, const QList<SupportedLanguage>& languages,
                                                  const std::optional<core::i18n::I18nService>& table) {
  if (code.isEmpty()) {
    return {};
  }
  for (const auto& language : languages) {
    if (language.code == code) {
      return language.name;
    }
  }
  return getLanguageDisplayName(code, table);
}

// Returns positions in response.tokens rather than copies, in ascending order, so a caller can get
// back to the full token. With three tokens, the second a stopword and includeStopwords off, the
// result is 0 and 2.
QList<int> visibleTokenIndices(const AnalysisTokenizeResult& response, bool includeStopwords, bool enforceLength) {
  QList<int> indices;
  for (int i = 0; i < response.tokens.size(); ++i) {
    const auto& token = response.tokens.at(i);
    if (token.isStopword && !includeStopwords) {
      continue;
    }
    if (enforceLength && !token.isLengthValid) {
      continue;
    }
    indices.append(i);
  }
  return indices;
}

QList<QPair<QString, int>> posTagCounts(const AnalysisTokenizeResult& response, int limit) {
  QList<QPair<QString, int>> counts;
  // Maps a tag to its position in counts. The positions hold only while counts is appended to, so
  // sorting has to wait until the loop is done.
  QHash<QString, int> at;
  for (const auto& token : response.tokens) {
    if (token.posTag.isEmpty()) {
      continue;
    }
    const QString tag = token.posTag;
    if (const auto it = at.constFind(tag); it != at.constEnd()) {
      ++counts[*it].second;
    } else {
      at.insert(tag, static_cast<int>(counts.size()));
      counts.append({tag, 1});
    }
  }
  // The stable sort leaves equal counts in order of first appearance. Tags n, v, n, a, v give n 2,
  // v 2, a 1, and a limit of 2 keeps n and v.
  std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  // Resizing only when the list is too long matters, because resizing a shorter list would pad it
  // with empty tags.
  if (counts.size() > limit) {
    counts.resize(limit);
  }
  return counts;
}

QString buildTokenizeReport(const AnalysisTokenizeResult& response, const QList<SupportedLanguage>& languages,
                            const TokenizeReportFlags& flags, const std::optional<core::i18n::I18nService>& table) {
  QStringList lines;
  lines << kRuleDouble << rt(table, "analysis.debug.report.tokenize_overview", "📊 分析结果概览") << kRuleDouble;
  lines << rt(table, "analysis.debug.report.detected_language", "🌐 检测语言: ") +
               resolveLanguageNameFromSupportedLanguages(response.detectedLanguage, languages, table);
  lines << rt(table, "analysis.debug.report.tokenizer", "🔧 分词器: ") + response.tokenizerType;
  // The time arrives in microseconds. It is converted to double before dividing to keep the
  // fraction, so 1234 prints as 1.23ms.
  lines << rt(table, "analysis.debug.report.processing_time", "⏱️ 处理时间: ") + fixed(static_cast<double>(response.processingTimeUs) / 1000.0, 2) +
               QStringLiteral("ms");
  lines << rt(table, "analysis.debug.report.token_count", "📝 词元数量: ") + QString::number(response.tokens.size());
  lines << QString();
  const bool hasTokens = response.tokens.size() > 0;
  if (flags.tokenizeFeature && hasTokens) {
    QStringList finals;
    QStringList detailed;
    bool anySynonyms = false;
    for (const auto& token : response.tokens) {
      const QString text = token.text;
      // The final list drops stopwords and tokens of invalid length whatever the flags say, unlike
      // visibleTokenIndices, which follows them.
      if (!token.isStopword && token.isLengthValid) {
        finals << text;
      }
      // The detailed list keeps every token and appends its marks in a fixed order. With the
      // built-in texts, a stopword "the" tagged DT becomes "the/DT[停]".
      QString item = text;
      if (flags.includePos && !token.posTag.isEmpty()) {
        item += u'/' + token.posTag;
      }
      if (token.isStopword) {
        item += rt(table, "analysis.debug.report.stopword_mark", "[停]");
      }
      if (!token.isLengthValid && !flags.enforceLength) {
        item += rt(table, "analysis.debug.report.length_mark", "[长度不符]");
      }
      detailed << item;
      // Noted during this pass so that the synonym heading appears only if some token has synonyms
      // to list.
      anySynonyms = anySynonyms || token.synonyms.size() > 0;
    }
    lines << kRuleSingle << rt(table, "analysis.debug.report.final_tokens", "📝 最终分词:") << kRuleSingle << finals.join(QStringLiteral(" | ")) << QString();
    lines << kRuleSingle << rt(table, "analysis.debug.report.detailed_tokens", "🔍 详细分词:") << kRuleSingle << detailed.join(QStringLiteral(" | ")) << QString();
    if (anySynonyms) {
      lines << kRuleSingle << rt(table, "analysis.debug.report.synonyms", "📚 同义词:") << kRuleSingle;
      for (const auto& token : response.tokens) {
        if (token.synonyms.size() == 0) {
          continue;
        }
        lines << QStringLiteral("  ") + token.text + QStringLiteral(" → ") + token.synonyms.join(QStringLiteral(", "));
      }
      lines << QString();
    }
  }
  // Entities and keywords depend only on their own lists, so they appear even when there are no
  // tokens or tokenizeFeature is off.
  if (response.entities.size() > 0) {
    lines << kRuleSingle << rt(table, "analysis.debug.report.entities", "🏷️ 实体识别:") << kRuleSingle;
    for (const auto& entity : response.entities) {
      // A score of zero or less is shown as N/A rather than as a number.
      lines << QStringLiteral("  ") + entity.text + QStringLiteral(" [") + entity.label +
                   rt(table, "analysis.debug.report.confidence_open", "] (置信度: ") + (entity.score > 0 ? fixed(entity.score, 2) : QStringLiteral("N/A")) +
                   u')';
    }
    lines << QString();
  }
  if (flags.includePos && hasTokens) {
    lines << kRuleSingle << rt(table, "analysis.debug.report.pos_stats", "📝 词性统计:") << kRuleSingle;
    for (const auto& [tag, count] : posTagCounts(response, 10)) {
      lines << QStringLiteral("  ") + tag + QStringLiteral(": ") + QString::number(count);
    }
    lines << QString();
  }
  if (flags.includeStopwords && hasTokens) {
    int stopwords = 0;
    for (const auto& token : response.tokens) {
      stopwords += token.isStopword ? 1 : 0;
    }
    lines << rt(table, "analysis.debug.report.stopword_count", "🚫 停用词数量: ") + QString::number(stopwords) + QStringLiteral(" / ") +
                 QString::number(response.tokens.size());
  }
  if (response.keywords.size() > 0) {
    lines << kRuleSingle << rt(table, "analysis.debug.report.keywords", "🔑 关键词:") << kRuleSingle;
    for (const auto& keyword : response.keywords) {
      lines << QStringLiteral("  ") + keyword.text + QStringLiteral(" (score: ") + fixed(keyword.score, 4) + u')';
    }
    lines << QString();
  }
  return lines.join(u'\n') + u'\n';
}

long long debugRound(double value) { return static_cast<long long>(std::round(value)); }

QString buildChunkReport(const AnalysisChunkSplitResult& response, const QList<SupportedLanguage>& languages,
                         int maxChunkSize, int overlapSize, const std::optional<core::i18n::I18nService>& table) {
  // The totals are 64-bit so that adding up many chunks does not overflow an int. Sizes count
  // UTF-16 units, so an emoji outside the basic plane counts as two.
  qint64 totalChars = 0;
  qint64 totalSentences = 0;
  for (const auto& chunk : response.chunks) {
    totalChars += chunk.content.size();
    totalSentences += chunk.sentenceCount;
  }
  const int count = static_cast<int>(response.chunks.size());
  QStringList lines;
  lines << kRuleDouble << rt(table, "analysis.debug.report.chunk_overview", "✂️ 切分结果概览") << kRuleDouble;
  lines << rt(table, "analysis.debug.report.detected_language", "🌐 检测语言: ") +
               resolveLanguageNameFromSupportedLanguages(response.detectedLanguage, languages, table);
  lines << rt(table, "analysis.debug.report.processing_time", "⏱️ 处理时间: ") + fixed(static_cast<double>(response.processingTimeUs) / 1000.0, 2) +
               QStringLiteral("ms");
  lines << rt(table, "analysis.debug.report.chunk_count", "📦 切分数量: ") + QString::number(count) + rt(table, "analysis.debug.report.chunk_unit", " 个块");
  // The two limits are only echoed and not compared with the chunks, so the caller must pass the
  // values that the split was requested with.
  lines << rt(table, "analysis.debug.report.max_chunk", "📏 最大块大小: ") + QString::number(maxChunkSize);
  lines << rt(table, "analysis.debug.report.overlap", "🔗 重叠大小: ") + QString::number(overlapSize);
  lines << QString() << rt(table, "analysis.debug.report.statistics", "📊 统计信息:");
  lines << rt(table, "analysis.debug.report.total_chars", "  - 总字符数: ") + QString::number(totalChars);
  lines << rt(table, "analysis.debug.report.total_sentences", "  - 总句子数: ") + QString::number(totalSentences);
  // With no chunks the division would give NaN, whose cast to an integer is undefined, hence the
  // explicit 0. For 1001 characters in 2 chunks, 500.5 rounds to 501.
  lines << rt(table, "analysis.debug.report.average_chunk", "  - 平均块大小: ") +
               QString::number(count == 0 ? 0 : debugRound(static_cast<double>(totalChars) / count));
  lines << QString() << kRuleSingle << rt(table, "analysis.debug.report.chunk_details", "📋 切分详情:") << kRuleSingle;
  for (const auto& chunk : response.chunks) {
    const QString content = chunk.content;
    // The index counts from zero and is shown from one.
    lines << QString() << rt(table, "analysis.debug.report.chunk_number", "【块 {number}】", {{QStringLiteral("number"), chunk.index + 1}});
    lines << rt(table, "analysis.debug.report.position", "  位置: ") + QString::number(chunk.startOffset) + QStringLiteral(" - ") +
                 QString::number(chunk.endOffset);
    lines << rt(table, "analysis.debug.report.chars", "  字符数: ") + QString::number(content.size());
    lines << rt(table, "analysis.debug.report.sentences", "  句子数: ") + QString::number(chunk.sentenceCount);
    lines << rt(table, "analysis.debug.report.content", "  内容: ") + (content.size() <= 100 ? content : content.left(100) + QStringLiteral("..."));
  }
  return lines.join(u'\n') + u'\n';
}

QString buildLanguageReport(const AnalysisLanguageDetection& response,
                            const std::optional<core::i18n::I18nService>& table) {
  QStringList lines;
  lines << rt(table, "analysis.debug.report.language_result", "🌐 检测结果: ") + response.language + QStringLiteral(" (") + response.code + u')';
  lines << rt(table, "analysis.debug.report.confidence", "📊 置信度: ") + fixed(response.confidence * 100.0, 1) + u'%';
  if (!response.script.isEmpty()) {
    lines << rt(table, "analysis.debug.report.script", "✍️ 文字系统: ") + response.script;
  }
  const int scores = static_cast<int>(response.allLanguages.size());
  if (scores >= 2) {
    lines << QString() << rt(table, "analysis.debug.report.other_languages", "📋 其他可能的语言:");
    // Entry 0 is skipped as the result already shown at the top, and at most five others follow:
    // eight entries print 1 to 5. The list is not sorted here, so it has to arrive with the best
    // match first.
    for (int i = 1; i < scores && i <= 5; ++i) {
      const auto& score = response.allLanguages[i];
      lines << QStringLiteral("  - ") + score.language + QStringLiteral(" (") + score.code +
                   QStringLiteral("): ") + fixed(score.confidence * 100.0, 1) + u'%';
    }
  }
  return lines.join(u'\n') + u'\n';
}

// The root must be a message: for any other kind toObject() yields an empty object and the value
// is lost.
QString fieldNumberJson(const AnalysisFieldNode& message) {
  return QString::fromUtf8(QJsonDocument(fieldTreeJson(message).toObject()).toJson(QJsonDocument::Indented));
}

QString fieldNumberPrinted(const AnalysisFieldNode& message) { return fieldTreePrinted(message); }

// The shortened form has 21 units, so it is always shorter than what it replaces. The 26 letters
// of the alphabet become "abcdefghijkl...uvwxyz".
QString compactMetadataValue(const QString& value) {
  if (value.size() < 25) {
    return value;
  }
  return value.left(12) + QStringLiteral("...") + value.right(6);
}

// Order and duplicates are kept. A Windows line break splits twice, and the empty piece between is
// dropped with the other blanks.
QStringList parsePredicateAllowlist(const QString& text) {
  QStringList pieces;
  // visible-text-ok: the separators of the allowlist, not a text
  for (const auto& piece : text.split(QRegularExpression(QStringLiteral("[,，\\n\\r]")))) {
    const QString trimmed = piece.trimmed();
    if (!trimmed.isEmpty()) {
      pieces.append(trimmed);
    }
  }
  return pieces;
}

// Empty text, "12a" and values beyond int, such as 3000000000, all give the fallback. Negative
// numbers and zero pass through, so range checks are left to the caller.
int debugIntegerOr(const QString& text, int fallback) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  return ok ? value : fallback;
}

}  // namespace features::plugin_manager::analysis
