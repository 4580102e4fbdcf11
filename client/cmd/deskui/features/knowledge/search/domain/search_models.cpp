/*
 * Holds the rules that turn search answers into what the result list shows: merging pages, picking
 * facts out of a hit's reasons, and formatting sizes, scores, highlights and degradation notices.
 * Paging rests on two comparisons: sameIdentity() finds a hit already listed, and sameContent()
 * decides whether the repeat is harmless. The reason chips build on the accessors for section,
 * entities and rerank score, with isPrimaryReason() keeping those kinds out of the remaining
 * chips. The functions keep no state between calls; broken paging is reported by throwing
 * StateError.
 */
#include "features/knowledge/search/domain/search_models.h"

#include "core/services/state_error.h"

#include <QRegularExpression>

#include <cmath>

namespace features::search {

bool isValidLanTarget(const LanSearchTarget& target) {
  if (target.peerNodeId.isEmpty() || target.knowledgeBaseId.isEmpty() || target.executionIdentitySha256.size() != 32) {
    return false;
  }
  // One non-zero byte is enough; a digest of 32 zero bytes counts as not set.
  for (const char byte : target.executionIdentitySha256) {
    if (byte != 0) return true;
  }
  return false;
}

// Without a token the current pageToken stays. topK and pageSize are reset to the constants
// whatever this object held, so follow-up pages use the same sizes.
SearchParams SearchParams::copyWith(const std::optional<QString>& token) const {
  SearchParams next = *this;
  if (token) next.pageToken = token;
  next.topK = kSearchTopK;
  next.pageSize = kSearchPageSize;
  return next;
}

bool SearchResult::sameIdentity(const SearchResult& o) const {
  // A chunk-level search answers several chunks of one file record: each is its own result.
  return spaceId == o.spaceId && knowledgeBaseId == o.knowledgeBaseId && fileRecordId == o.fileRecordId &&
         chunkId == o.chunkId && lanTarget == o.lanTarget && source == o.source;
}

// Covers the fields that sameIdentity() leaves out. The score is compared exactly, so a hit that
// returns with a slightly different score counts as changed. A new field belongs in one of the two
// comparisons, or merging will not notice it.
bool SearchResult::sameContent(const SearchResult& o) const {
  return impressionId == o.impressionId && title == o.title && content == o.content && score == o.score &&
         sourcePath == o.sourcePath && fileName == o.fileName && fileSizeBytes == o.fileSizeBytes &&
         createdAt == o.createdAt && highlights == o.highlights && reasons == o.reasons;
}

namespace {
// Rounded on the decimal value: 0.8765 is 87.7%, although its binary form lies just below.
QString percentText(double fraction) { return QString::number(std::round(fraction * 1000) / 10, 'f', 1) + QLatin1Char('%'); }
}  // namespace

QString SearchResult::scorePercent() const { return percentText(score); }

// Divides by 1024 until the value fits: 1536 gives "1.5 KB", 500 gives "500 B" with no decimal. It
// stops at GB, so 2 TB reads "2048.0 GB". Sizes below 1 give an empty text.
QString SearchResult::fileSizeFormatted() const {
  if (fileSizeBytes < 1) return {};
  static const char* const units[] = {"B", "KB", "MB", "GB"};
  double size = static_cast<double>(fileSizeBytes);
  int index = 0;
  while (size >= 1024 && index < 3) {
    size /= 1024;
    ++index;
  }
  return QString::number(size, 'f', index == 0 ? 0 : 1) + QLatin1Char(' ') + QLatin1String(units[index]);
}

// Text after the last dot, in lower case: "a.tar.GZ" gives "gz". No dot, or a dot at the end,
// gives an empty text.
QString SearchResult::fileExtension() const {
  const auto dot = fileName.lastIndexOf(QLatin1Char('.'));
  if (dot < 0 || dot == fileName.size() - 1) return {};
  return fileName.mid(dot + 1).toLower();
}

QString SearchResult::sectionPath() const {
  for (const auto& reason : reasons) {
    if (reason.kind == SearchHitReasonKind::chapter) return reason.value;
  }
  return {};
}

// Collects three reason kinds into one list, in order of first appearance. Blank values are
// skipped and repeats are matched exactly, so "Qt" and "qt" both stay.
QStringList SearchResult::relatedEntities() const {
  QStringList out;
  for (const auto& reason : reasons) {
    const bool entity = reason.kind == SearchHitReasonKind::entity || reason.kind == SearchHitReasonKind::alias ||
                        reason.kind == SearchHitReasonKind::kgEntity;
    if (entity && !reason.value.trimmed().isEmpty() && !out.contains(reason.value)) out.append(reason.value);
  }
  return out;
}

std::optional<double> SearchResult::rerankScore() const {
  for (const auto& reason : reasons) {
    if (reason.kind == SearchHitReasonKind::rerank) return reason.score;
  }
  return std::nullopt;
}

bool SearchResult::hasStructuredEvidence() const {
  return !reasons.isEmpty() || !sectionPath().isEmpty() || !relatedEntities().isEmpty() || rerankScore().has_value();
}

QStringList SearchResult::segments() const {
  // Highlights win over the content, which is used as a single segment when there are none.
  const QStringList source = !highlights.isEmpty() ? highlights : (content.isEmpty() ? QStringList() : QStringList{content});
  QStringList out;
  for (const auto& entry : source) {
    if (!entry.trimmed().isEmpty()) out.append(entry);
  }
  return out;
}

// Keeps the order of the existing hits and appends new ones. A repeat with equal content is
// dropped; one with different content throws, since the pages then disagree about the same result.
// The work is done on a copy, so the caller's list is unchanged after a throw.
QList<SearchResult> mergeSearchHits(const QList<SearchResult>& existing, const QList<SearchResult>& incoming) {
  QList<SearchResult> merged = existing;
  for (const auto& hit : incoming) {
    // Searches merged, not existing, so repeats within the incoming page are caught too.
    const auto match = std::find_if(merged.cbegin(), merged.cend(), [&](const SearchResult& r) { return r.sameIdentity(hit); });
    if (match == merged.cend()) {
      merged.append(hit);
    } else if (!match->sameContent(hit)) {
      throw core::services::StateError(QStringLiteral("搜索分页身份内容冲突"));
    }
  }
  return merged;
}

// A missing token is passed on as an empty one. A token with outer whitespace is rejected before
// the cursor is touched.
void acceptSearchToken(const std::optional<QString>& token, core::paging::PageCursor& cursor) {
  const QString next = token.value_or(QString());
  if (next != next.trimmed()) {
    throw core::services::StateError(QStringLiteral("搜索分页游标未前进"));
  }
  cursor.advance(next);
}

// Scores from 0 to 1 read as a percentage, 0.42 as "42.0%"; others are not fractions and keep
// three decimals, 1.5 as "1.500".
QString formatReasonScore(double score) {
  if (score >= 0 && score <= 1) return percentText(score);
  return QString::number(score, 'f', 3);
}

// "A > B > " gives "B", as blank parts are skipped. If all parts are blank the path comes back
// unchanged.
QString lastPathSegment(const QString& path) {
  QString last;
  for (const auto& part : path.split(QLatin1Char('>'))) {
    if (!part.trimmed().isEmpty()) last = part.trimmed();
  }
  return last.isEmpty() ? path : last;
}

// Must list the kinds that reasonSummaryChips() already shows through its own chips, or they would
// appear twice. A new kind falls to the default and is shown as an "other" chip.
bool isPrimaryReason(SearchHitReasonKind kind) {
  switch (kind) {
    case SearchHitReasonKind::chapter:
    case SearchHitReasonKind::entity:
    case SearchHitReasonKind::alias:
    case SearchHitReasonKind::kgEntity:
    case SearchHitReasonKind::rerank:
      return true;
    default:
      return false;
  }
}

// Fixed order: section, entities, rerank, then up to two other kinds. Each chip is added only if
// the hit has that evidence, so the list can be empty.
QList<ReasonChip> reasonSummaryChips(const SearchResult& result) {
  QList<ReasonChip> chips;
  const auto section = result.sectionPath();
  if (!section.isEmpty()) {
    chips.append({ReasonChip::Kind::section, lastPathSegment(section), section});
  }
  const auto entities = result.relatedEntities();
  if (!entities.isEmpty()) {
    // Five entities give the first three and " +2"; the full list goes into the chip's last text.
    QString label = entities.mid(0, 3).join(QStringLiteral("、"));
    if (entities.size() > 3) label += QStringLiteral(" +%1").arg(entities.size() - 3);
    chips.append({ReasonChip::Kind::entities, label, entities.join(QStringLiteral("、"))});
  }
  if (const auto rerank = result.rerankScore()) {
    ReasonChip chip{ReasonChip::Kind::rerank};
    chip.score = *rerank;
    chips.append(chip);
  }
  QList<SearchHitReasonKind> others;
  for (const auto& reason : result.reasons) {
    // Unknown kinds share one label, so they count as one.
    if (!isPrimaryReason(reason.kind) && !others.contains(reason.kind) && others.size() < 2) others.append(reason.kind);
  }
  for (const auto kind : others) {
    ReasonChip chip{ReasonChip::Kind::other};
    chip.reasonKind = kind;
    chips.append(chip);
  }
  return chips;
}

// Splits text at its mark tags and drops the tags: "a<mark>b</mark>c" gives a plain, b marked, c
// plain. The lazy match ends at the nearest closing tag, so two marks do not run together. The
// result has at least one span, even for an empty text.
QList<HighlightSpan> parseMarkTags(const QString& text) {
  static const QRegularExpression mark(QStringLiteral("<mark>(.*?)</mark>"),
                                       QRegularExpression::CaseInsensitiveOption);
  QList<HighlightSpan> spans;
  qsizetype position = 0;
  auto it = mark.globalMatch(text);
  while (it.hasNext()) {
    const auto match = it.next();
    if (match.capturedStart() > position) spans.append({text.mid(position, match.capturedStart() - position), false});
    spans.append({match.captured(1), true});
    position = match.capturedEnd();
  }
  if (position < text.size()) spans.append({text.mid(position), false});
  if (spans.isEmpty()) spans.append({text, false});
  return spans;
}

// Turns each degradation into a message key, a fallback text and, where the text names a provider,
// its id.
QList<DegradationMessage> degradationMessages(const SearchExecutionInfo& execution) {
  QList<DegradationMessage> out;
  for (const auto& d : execution.degradations) {
    DegradationMessage m;
    switch (d.code) {
      case SearchDegradationCode::queryEmbeddingUnavailable:
        m = {QStringLiteral("search.degradation.embedding"), QStringLiteral("{provider} 的向量检索不可用，该部分已改用全文检索。"),
             d.providerId};
        break;
      case SearchDegradationCode::searchGroupFailed:
        m = {QStringLiteral("search.degradation.group_failed"), QStringLiteral("{provider} 的部分结果暂时不可用。"), d.providerId};
        break;
      case SearchDegradationCode::kgSchemaUnavailable:
        m = {QStringLiteral("search.degradation.kg_schema"), QStringLiteral("知识图谱规则暂时不可用，已保留基础搜索结果。"), {}};
        break;
      case SearchDegradationCode::kgRecallUnavailable:
        m = {QStringLiteral("search.degradation.kg_recall"), QStringLiteral("知识图谱召回暂时不可用，已保留基础搜索结果。"), {}};
        break;
      case SearchDegradationCode::rerankUnavailable:
        m = {QStringLiteral("search.degradation.rerank"), QStringLiteral("智能重排暂时不可用，结果按基础相关度排序。"), {}};
        break;
      case SearchDegradationCode::unknown:
        m = {QStringLiteral("search.degradation.unknown"), QStringLiteral("部分增强搜索能力暂时不可用。"), {}};
        break;
    }
    // Messages without a provider are identical for the same code, so several failures of that
    // kind show one notice.
    if (!out.contains(m)) out.append(m);
  }
  return out;
}

}  // namespace features::search
