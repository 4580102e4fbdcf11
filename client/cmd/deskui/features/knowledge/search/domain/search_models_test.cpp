/*
 * Checks the value functions of the search domain against fixed inputs, with no providers or node
 * agent involved. The cases follow a result's way to the view: merging pages and taking page
 * tokens, validating LAN targets, then deriving score, size, path, reason, highlight and
 * degradation texts. Small builders supply hits and reasons, and a helper turns a thrown
 * StateError into its text so that exact messages can be compared. Most other cases are tables
 * whose failures print the offending input.
 */
#include "features/knowledge/search/domain/search_models.h"

#include "core/paging/pager.h"
#include "core/services/state_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace features::search {
namespace {

// Space, knowledge base and source are fixed, so two hits differ in identity only through the file
// and chunk given here, and equal arguments make an exact repeat.
SearchResult hit(QString file, QString chunk, QString content = QStringLiteral("text")) {
  SearchResult r;
  r.spaceId = QStringLiteral("space");
  r.knowledgeBaseId = QStringLiteral("kb");
  r.fileRecordId = std::move(file);
  r.chunkId = std::move(chunk);
  r.content = std::move(content);
  r.source = SearchResultSource::local;
  return r;
}

// Gives the text of a StateError thrown by the callable, or an empty string when nothing is
// thrown, so a missing failure shows up as a mismatch with the expected text. Any other exception
// type passes through and fails the test.
QString message(const std::function<void()>& f) {
  try {
    f();
  } catch (const core::services::StateError& e) {
    return e.message();
  }
  return {};
}

TEST(SearchMergeTest, ChunksOfOneFileAreResultsAndOnlyTrueDuplicatesConflict) {
  const auto a1 = hit("f1", "c1");
  const auto a2 = hit("f1", "c2", "other chunk");
  // Several chunks of one file record stay apart, in one page and across pages.
  auto merged = mergeSearchHits({}, {a1, a2});
  ASSERT_EQ(merged.size(), 2);
  // Two hits are present already: c3 is appended and a1 is skipped as an exact repeat, so the size
  // goes from 2 to 3 and c3 sits at index 2.
  merged = mergeSearchHits(merged, {hit("f1", "c3"), a1});
  ASSERT_EQ(merged.size(), 3) << "an exact repeat is listed once";
  EXPECT_EQ(merged[2].chunkId, "c3");
  // The same chunk with other content is a conflict.
  EXPECT_EQ(message([&] { (void)mergeSearchHits(merged, {hit("f1", "c1", "changed")}); }), "搜索分页身份内容冲突");
  // Another source or another LAN target is another identity.
  auto lan = a1;
  // The content stays the same as in a1. Only the source and the target differ, which is enough to
  // list both hits and raise no conflict.
  lan.source = SearchResultSource::lan;
  lan.lanTarget = LanSearchTarget{"peer", "kb", QByteArray(32, 1)};
  EXPECT_EQ(mergeSearchHits({a1}, {lan}).size(), 2);
}

TEST(SearchMergeTest, PageTokensMustAdvance) {
  core::paging::PageCursor cursor(QStringLiteral("search"));
  acceptSearchToken(QStringLiteral("p2"), cursor);
  EXPECT_EQ(cursor.token(), "p2");
  // Surrounding or lone blanks are refused, not trimmed away. The cursor already holds p2 here,
  // and the message differs from the pager's own failure for a repeated token.
  for (const auto* bad : {" x", "x ", " "}) {
    EXPECT_EQ(message([&] { acceptSearchToken(QString::fromLatin1(bad), cursor); }), "搜索分页游标未前进") << bad;
  }
  EXPECT_THROW(acceptSearchToken(QStringLiteral("p2"), cursor), core::paging::PagingFailure);
  for (const auto& end : {std::optional<QString>(), std::optional<QString>(QString())}) {
    // Without the restart, p2 would count as already sent and be refused before the ending token
    // is reached.
    cursor.restart();
    acceptSearchToken(QStringLiteral("p2"), cursor);
    acceptSearchToken(end, cursor);
    EXPECT_FALSE(cursor.hasMore());
  }
}

TEST(SearchModelsTest, LanTargetsNeedIdsAndAUsableDigest) {
  QByteArray zero(32, 0);
  QByteArray lastSet = zero;
  // Only the last of the 32 bytes is set, so a zero check that stopped early would wrongly reject
  // this digest.
  lastSet[31] = 7;
  const struct {
    LanSearchTarget target;
    bool valid;
  } cases[] = {
      {{"peer", "kb", lastSet}, true},   {{"peer", "kb", zero}, false},          {{"peer", "kb", QByteArray(31, 1)}, false},
      {{"peer", "kb", QByteArray(33, 1)}, false}, {{"", "kb", lastSet}, false}, {{"peer", "", lastSet}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidLanTarget(c.target), c.valid) << c.target.executionIdentitySha256.size();
  // Targets decoded separately compare and hash equal.
  const LanSearchTarget a{"peer", "kb", lastSet};
  // Built from the raw bytes, this digest has its own storage, so equality and hash must rest on
  // the content and not on a shared buffer.
  const LanSearchTarget b{"peer", "kb", QByteArray(lastSet.constData(), 32)};
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
}

TEST(SearchModelsTest, ScoreSizeAndExtensionTexts) {
  SearchResult r;
  const struct {
    double score;
    const char* text;
  } scores[] = {{0.8765, "87.7%"}, {1.5, "150.0%"}, {0, "0.0%"}};
  for (const auto& c : scores) {
    r.score = c.score;
    EXPECT_EQ(r.scorePercent(), c.text);
  }
  // Units step at 1024: 1023 stays in bytes, 1536 / 1024 gives 1.5 KB, and 2 << 40 bytes stays in
  // GB as 2048.0. Zero and negative sizes give no text.
  const struct {
    qint64 bytes;
    const char* text;
  } sizes[] = {{0, ""}, {-5, ""}, {512, "512 B"}, {1023, "1023 B"}, {1024, "1.0 KB"}, {1536, "1.5 KB"},
               {1048576, "1.0 MB"}, {2LL << 40, "2048.0 GB"}};
  for (const auto& c : sizes) {
    r.fileSizeBytes = c.bytes;
    EXPECT_EQ(r.fileSizeFormatted(), c.text) << c.bytes;
  }
  const struct {
    const char* name;
    const char* ext;
  } names[] = {{"Report.PDF", "pdf"}, {"a.tar.gz", "gz"}, {".env", "env"}, {"README", ""}, {"trailing.", ""}, {"", ""}};
  for (const auto& c : names) {
    r.fileName = QString::fromLatin1(c.name);
    EXPECT_EQ(r.fileExtension(), c.ext) << c.name;
  }
}

// The evidence is left empty; the cases below depend on kind, value and score only.
SearchHitReason reason(SearchHitReasonKind kind, QString value, double score = 0) {
  return {kind, std::move(value), QString(), score};
}

TEST(SearchReasonsTest, DerivedEvidenceAndSummaryChips) {
  using K = SearchHitReasonKind;
  SearchResult r;
  EXPECT_FALSE(r.hasStructuredEvidence());
  EXPECT_TRUE(reasonSummaryChips(r).isEmpty());

  // The second chapter, the alias repeating A and the blank kgEntity must all drop out. That
  // leaves one section path and the four entities A, B, C and D in first-seen order.
  r.reasons = {reason(K::chapter, "Guide > Setup > Network"), reason(K::chapter, "Other"), reason(K::entity, "A"),
               reason(K::alias, "A"), reason(K::kgEntity, "  "), reason(K::entity, "B"), reason(K::entity, "C"),
               reason(K::entity, "D"), reason(K::keyword, "k1"), reason(K::keyword, "k2"), reason(K::kgRelation, "r"),
               reason(K::unknown, "u"), reason(K::rerank, "", 0)};
  EXPECT_EQ(r.sectionPath(), "Guide > Setup > Network");
  EXPECT_EQ(r.relatedEntities(), (QStringList{"A", "B", "C", "D"}));
  // A rerank score of zero is still a score, so it must be told apart from having no rerank
  // reason.
  ASSERT_TRUE(r.rerankScore().has_value());
  EXPECT_EQ(*r.rerankScore(), 0.0);

  const auto chips = reasonSummaryChips(r);
  ASSERT_EQ(chips.size(), 5);
  EXPECT_EQ(chips[0].label, "Network");
  EXPECT_EQ(chips[0].tooltip, "Guide > Setup > Network");
  // The label shows three of the four entities and counts the rest as +1, while the tooltip lists
  // them all.
  EXPECT_EQ(chips[1].label, "A、B、C +1");
  EXPECT_EQ(chips[1].tooltip, "A、B、C、D");
  EXPECT_EQ(chips[2].kind, ReasonChip::Kind::rerank);
  // Only the first two kinds of other reasons, each once.
  EXPECT_EQ(chips[3].reasonKind, K::keyword);
  EXPECT_EQ(chips[4].reasonKind, K::kgRelation);
}

TEST(SearchReasonsTest, ScoreAndPathTexts) {
  const struct {
    double score;
    const char* text;
  } scores[] = {{0.9234, "92.3%"}, {1.0, "100.0%"}, {0, "0.0%"}, {1.2, "1.200"}, {-0.1, "-0.100"}, {3.5, "3.500"}};
  for (const auto& c : scores) EXPECT_EQ(formatReasonScore(c.score), c.text) << c.score;
  // NaN lies in no range, so it must not be formatted as a percentage.
  EXPECT_NE(formatReasonScore(std::numeric_limits<double>::quiet_NaN()).right(1), "%");
  EXPECT_EQ(lastPathSegment("a > b >  c "), "c");
  // With only blank parts the input comes back unchanged, blanks included.
  EXPECT_EQ(lastPathSegment(" > > "), " > > ");
  EXPECT_EQ(lastPathSegment("solo"), "solo");
}

TEST(SearchHighlightTest, MarkTagsAreTheOnlyMarkup) {
  using S = HighlightSpan;
  // An opening tag pairs with the first closing tag after it, so a nested opening tag stays as
  // text inside the span. An unclosed pair, or one spanning a line break, remains plain text, and
  // empty input still gives one empty span.
  const struct {
    const char* text;
    QList<S> spans;
  } cases[] = {
      {"", {S{"", false}}},
      {"plain <b>bold</b> &amp;", {S{"plain <b>bold</b> &amp;", false}}},
      {"a<MARK>b</Mark><mark>c</mark>d", {S{"a", false}, S{"b", true}, S{"c", true}, S{"d", false}}},
      {"open <mark>never closed", {S{"open <mark>never closed", false}}},
      {"<mark>x<mark>y</mark>z</mark>", {S{"x<mark>y", true}, S{"z</mark>", false}}},
      {"<mark></mark>", {S{"", true}}},
      {"<mark>line\nbreak</mark>", {S{"<mark>line\nbreak</mark>", false}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parseMarkTags(QString::fromLatin1(c.text)), c.spans) << c.text;
}

TEST(SearchHighlightTest, SegmentsFallBackToContentAndDropBlanks) {
  SearchResult r;
  EXPECT_TRUE(r.segments().isEmpty());
  r.content = "body";
  EXPECT_EQ(r.segments(), QStringList{"body"});
  // Once highlights exist the content "body" is no longer used, and the blank highlight is
  // dropped.
  r.highlights = {"one", "  ", "two"};
  EXPECT_EQ(r.segments(), (QStringList{"one", "two"}));
}

TEST(SearchDegradationTest, OneMessagePerDistinctText) {
  using C = SearchDegradationCode;
  SearchExecutionInfo e;
  // Six entries become four messages: the repeated p1 is dropped, p1 and p2 stay apart for a
  // failed group, and the two rerank entries share one message although their providers differ.
  e.degradations = {{C::searchGroupFailed, "p1"}, {C::searchGroupFailed, "p2"}, {C::searchGroupFailed, "p1"},
                    {C::rerankUnavailable, "x"}, {C::rerankUnavailable, "y"}, {C::queryEmbeddingUnavailable, ""}};
  const auto messages = degradationMessages(e);
  ASSERT_EQ(messages.size(), 4);
  EXPECT_EQ(messages[0].providerId, "p1");
  EXPECT_EQ(messages[1].providerId, "p2");
  EXPECT_EQ(messages[2].key, "search.degradation.rerank");
  EXPECT_EQ(messages[3].key, "search.degradation.embedding");
}

}  // namespace
}  // namespace features::search
