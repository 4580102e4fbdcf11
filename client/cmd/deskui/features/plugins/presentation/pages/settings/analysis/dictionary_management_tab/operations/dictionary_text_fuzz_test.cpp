// Dictionary, stopword and synonym files are whatever people save: whatever their bytes, the
// streamed UTF-8 check agrees with the whole-text one however the blocks fall, so does the check of
// an import file (the same first problem on the same line, a file of valid text without control
// characters or long lines refused only for having no entry), the re-chunked
// upload carries the same bytes in full blocks, and the parsed words and groups are trimmed,
// non-empty and comment-free.

#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/operations/dictionary_text_parsing.h"

#include "testing/fuzz_formats.h"
#include "testing/fuzz_harness.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace features::plugin_manager::analysis {
namespace {

bool hasOuterSpace(const QString& word) { return word != word.trimmed(); }

TEST(DictionaryTextFuzz, ChecksChunksAndParsedWordsHoldForAnyFile) {
  static const QRegularExpression space(QStringLiteral("\\s"));
  corvane_testing::runFuzz(
      corvane_testing::FuzzOptions{
          .name = "dictionary",
          .corpus = std::filesystem::path(CORVANE_FUZZ_CORPUS_DIR) / "dictionary",
          .dictionary = {"\n", "\r\n", "#", " ", "\t", "\xe3\x80\x80", "\xc2\xa0", "\xef\xbb\xbf", "n", "1.5", "nan",
                         "inf", "1e999", "-0", "\xe4\xb8\xad\xe6\x96\x87", ",", "\xef\xbc\x8c", "\xf0\x9f\x98\x80"},
          .structure = corvane_testing::mutateTextEncoding},
      [](std::string_view input) {
        const QByteArray bytes(input.data(), static_cast<qsizetype>(input.size()));
        const std::optional<QString> text = strictUtf8(bytes);
        corvane_testing::fuzzFeature(text ? "utf-8" : "not utf-8");
        DictionaryTextCheck whole;
        whole.feed(bytes);
        const DictionaryTextVerdict verdict = whole.finish();
        corvane_testing::fuzzFeature("check", static_cast<std::uint64_t>(verdict.problem));
        if (verdict.problem == DictionaryTextProblem::none || verdict.problem == DictionaryTextProblem::noWords) {
          EXPECT_TRUE(text.has_value());
        }
        // An entry is a line the parser keeps, but a comment behind the file's byte order mark.
        if (verdict.problem == DictionaryTextProblem::noWords) {
          const QStringList parsed = parseStopwordLines(*text);
          EXPECT_TRUE(parsed.isEmpty() || (parsed.size() == 1 && parsed[0].startsWith(QChar(0xFEFF))));
        }
        if (verdict.problem == DictionaryTextProblem::none) EXPECT_FALSE(parseStopwordLines(*text).isEmpty());
        // Blocks of every few sizes, as files arrive in reads of whatever length.
        for (const qsizetype block : {qsizetype{1}, qsizetype{2}, qsizetype{3}, qsizetype{7}, qsizetype{64}}) {
          DictionaryTextCheck pieces;
          for (qsizetype at = 0; at < bytes.size(); at += block) pieces.feed(bytes.mid(at, block));
          EXPECT_EQ(pieces.finish(), verdict) << "blocks of " << block;
          Utf8Validator validator;
          bool fed = true;
          for (qsizetype at = 0; at < bytes.size(); at += block) fed = validator.feed(bytes.mid(at, block)) && fed;
          EXPECT_EQ(fed && validator.finish(), text.has_value()) << "blocks of " << block;
          ChunkTransformer chunks(5);
          QByteArray sent;
          QList<QByteArray> all;
          for (qsizetype at = 0; at < bytes.size(); at += block) all += chunks.push(bytes.mid(at, block));
          if (auto rest = chunks.finish()) all.append(*rest);
          for (qsizetype i = 0; i < all.size(); ++i) {
            EXPECT_FALSE(all[i].isEmpty());
            if (i + 1 < all.size()) EXPECT_EQ(all[i].size(), 5);
            sent += all[i];
          }
          EXPECT_EQ(sent, bytes);
        }
        if (!text) return;
        for (const QString& word : parseStopwordLines(*text)) {
          EXPECT_FALSE(word.isEmpty());
          EXPECT_FALSE(word.startsWith(QLatin1Char('#')));
          EXPECT_FALSE(hasOuterSpace(word));
          EXPECT_FALSE(word.contains(QLatin1Char('\n')));
        }
        const auto groups = parseSynonymLines(*text);
        corvane_testing::fuzzFeature("groups", static_cast<std::uint64_t>(groups.size()));
        for (const SynonymLine& group : groups) {
          EXPECT_FALSE(group.mainWord.isEmpty());
          EXPECT_FALSE(group.mainWord.startsWith(QLatin1Char('#')));
          EXPECT_FALSE(group.synonyms.isEmpty());
          EXPECT_FALSE(group.mainWord.contains(space));
          for (const QString& synonym : group.synonyms) EXPECT_FALSE(synonym.isEmpty() || synonym.contains(space));
        }
        for (const BatchEntryLine& entry : parseBatchEntries(*text)) {
          EXPECT_FALSE(entry.word.isEmpty());
          EXPECT_FALSE(entry.word.contains(space));
          if (entry.weight) EXPECT_TRUE(std::isfinite(*entry.weight));
        }
        for (const QString& word : splitSynonymWords(*text)) {
          EXPECT_FALSE(word.isEmpty() || word.contains(space) || word.contains(QLatin1Char(',')) ||
                       word.contains(QChar(0xFF0C)));
        }
      });
}

}  // namespace
}  // namespace features::plugin_manager::analysis
