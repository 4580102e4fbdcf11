#pragma once

// Knowledge search as the app sees it: the parameters of one search, the validated hits and pages
// the node agent returned, and the derived texts the result views read. Everything here is an
// immutable value; nothing reaches the node agent.

#include "core/paging/pager.h"

#include <QByteArray>
#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace features::search {

enum class SearchScope { local, lan, knowledgeNetwork };
enum class SearchMode { fullText, hybrid, semantic };
enum class SearchResultSource { local, lan, dht, unknown };
enum class SearchHitReasonKind { keyword, entity, alias, kgEntity, kgRelation, chapter, rerank, unknown };
enum class SearchDegradationCode {
  queryEmbeddingUnavailable,
  searchGroupFailed,
  kgSchemaUnavailable,
  kgRecallUnavailable,
  rerankUnavailable,
  unknown
};

// One searchable knowledge base of a LAN peer; the digest is passed back exactly as listed.
struct LanSearchTarget {
  QString peerNodeId;
  QString knowledgeBaseId;
  QByteArray executionIdentitySha256;

  friend bool operator==(const LanSearchTarget&, const LanSearchTarget&) = default;
};

inline size_t qHash(const LanSearchTarget& t, size_t seed = 0) {
  return qHashMulti(seed, t.peerNodeId, t.knowledgeBaseId, t.executionIdentitySha256);
}

// Ids present and a 32-byte digest that is not all zero.
[[nodiscard]] bool isValidLanTarget(const LanSearchTarget& target);

inline constexpr int kSearchTopK = 20;
inline constexpr int kSearchPageSize = 50;
inline constexpr int kSearchDepthLimit = 1000;

struct SearchParams {
  std::optional<LanSearchTarget> lanTarget;
  QString query;
  SearchScope scope = SearchScope::local;
  SearchMode mode = SearchMode::hybrid;
  QStringList knowledgeBaseIds;  // local scope only; empty means all
  int topK = kSearchTopK;
  int pageSize = kSearchPageSize;
  std::optional<QString> pageToken;

  // None keeps the old token.
  [[nodiscard]] SearchParams copyWith(const std::optional<QString>& token) const;
  friend bool operator==(const SearchParams&, const SearchParams&) = default;
};

struct SearchHitReason {
  SearchHitReasonKind kind = SearchHitReasonKind::unknown;
  QString value;
  QString evidence;
  double score = 0;

  friend bool operator==(const SearchHitReason&, const SearchHitReason&) = default;
};

struct SearchDegradation {
  SearchDegradationCode code = SearchDegradationCode::unknown;
  QString providerId;

  friend bool operator==(const SearchDegradation&, const SearchDegradation&) = default;
};

struct SearchExecutionInfo {
  SearchScope requestedScope = SearchScope::local;
  SearchScope effectiveScope = SearchScope::local;
  QList<SearchDegradation> degradations;

  [[nodiscard]] bool degraded() const { return !degradations.isEmpty(); }
  friend bool operator==(const SearchExecutionInfo&, const SearchExecutionInfo&) = default;
};

struct SearchResult {
  std::optional<LanSearchTarget> lanTarget;
  QString impressionId;
  QString spaceId;
  QString knowledgeBaseId;
  QString fileRecordId;
  QString chunkId;
  QString title;
  QString content;
  double score = 0;
  QString sourcePath;
  SearchResultSource source = SearchResultSource::unknown;
  QString fileName;
  qint64 fileSizeBytes = 0;
  QStringList highlights;
  QList<SearchHitReason> reasons;
  QDateTime createdAt;

  friend bool operator==(const SearchResult&, const SearchResult&) = default;

  // Which hit this is: one chunk of one file record of one knowledge base, from one source.
  [[nodiscard]] bool sameIdentity(const SearchResult& other) const;
  // Everything that is not the identity.
  [[nodiscard]] bool sameContent(const SearchResult& other) const;

  // "87.7%".
  [[nodiscard]] QString scorePercent() const;
  // "", "512 B", "1.5 KB", … never beyond GB.
  [[nodiscard]] QString fileSizeFormatted() const;
  // Lower case after the last dot; "" without one or with a trailing dot.
  [[nodiscard]] QString fileExtension() const;

  [[nodiscard]] QString sectionPath() const;
  [[nodiscard]] QStringList relatedEntities() const;
  [[nodiscard]] std::optional<double> rerankScore() const;
  [[nodiscard]] bool hasStructuredEvidence() const;
  // The segments to show: the highlights, else the content; blank ones dropped.
  [[nodiscard]] QStringList segments() const;
};

struct SearchPageResult {
  bool truncated = false;
  QList<SearchResult> hits;
  std::optional<QString> nextPageToken;
  int totalCount = 0;
  SearchExecutionInfo execution;

  [[nodiscard]] bool hasMore() const { return nextPageToken && !nextPageToken->isEmpty(); }
};

struct LanSearchEntry {
  LanSearchTarget target;
  QString name;
  friend bool operator==(const LanSearchEntry&, const LanSearchEntry&) = default;
};

struct LanSearchCatalog {
  QList<LanSearchEntry> entries;  // no two with the same peer and knowledge base
  bool truncated = false;
  friend bool operator==(const LanSearchCatalog&, const LanSearchCatalog&) = default;
};

struct LanSearchDetail {
  QString title;
  QString content;
  friend bool operator==(const LanSearchDetail&, const LanSearchDetail&) = default;
};

// The incoming results appended to the existing ones; an exact repeat is skipped, a repeat of
// the same identity with other content fails with "搜索分页身份内容冲突".
[[nodiscard]] QList<SearchResult> mergeSearchHits(const QList<SearchResult>& existing,
                                                  const QList<SearchResult>& incoming);

// The next page token of a search, taken by the search's cursor: an untrimmed one fails with
// "搜索分页游标未前进", one sent before with the pager's failure; an empty or absent one ends paging.
void acceptSearchToken(const std::optional<QString>& token, core::paging::PageCursor& cursor);

// 0..1 as a percentage with one decimal, anything else as the number with three decimals.
[[nodiscard]] QString formatReasonScore(double score);
// The last non-blank part of a "a > b > c" path, or the path unchanged when none is left.
[[nodiscard]] QString lastPathSegment(const QString& path);
[[nodiscard]] bool isPrimaryReason(SearchHitReasonKind kind);

// The texts of a hit's reason row, before translation.
struct ReasonChip {
  enum class Kind { section, entities, rerank, other };
  Kind kind = Kind::other;
  QString label;    // section / entities: the text; other: empty, see reasonKind
  QString tooltip;  // empty: none
  double score = 0;  // rerank
  SearchHitReasonKind reasonKind = SearchHitReasonKind::unknown;  // other
};
[[nodiscard]] QList<ReasonChip> reasonSummaryChips(const SearchResult& result);

// One piece of a highlighted text. Nothing of the text is interpreted besides the mark tags.
struct HighlightSpan {
  QString text;
  bool marked = false;
  friend bool operator==(const HighlightSpan&, const HighlightSpan&) = default;
};
[[nodiscard]] QList<HighlightSpan> parseMarkTags(const QString& text);

// The degradation texts: one per distinct (key, provider), first seen first.
struct DegradationMessage {
  QString key;
  QString fallback;  // holds "{provider}" where the provider goes
  QString providerId;
  friend bool operator==(const DegradationMessage&, const DegradationMessage&) = default;
};
[[nodiscard]] QList<DegradationMessage> degradationMessages(const SearchExecutionInfo& execution);

}  // namespace features::search
