/*
 * Checks both hash widths against known FNV-1a results, then that text hashes like its own UTF-8
 * bytes.
 */
#include "core/utils/stable_hash.h"

#include <QString>

#include <gtest/gtest.h>

namespace core::utils {
namespace {

TEST(StableHash, MatchesPublishedFnv1aVectors) {
  // With no bytes the loop does not run, and the starting value comes back.
  EXPECT_EQ(fnv1a32(QByteArrayView("")), 0x811c9dc5u);
  EXPECT_EQ(fnv1a32(QByteArrayView("a")), 0xe40c292cu);
  EXPECT_EQ(fnv1a32(QByteArrayView("foobar")), 0xbf9cf968u);
  EXPECT_EQ(fnv1a64(QByteArrayView("")), 0xcbf29ce484222325ull);
  EXPECT_EQ(fnv1a64(QByteArrayView("a")), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(fnv1a64(QByteArrayView("foobar")), 0x85944171f73967e8ull);
}

TEST(StableHash, TextIsHashedAsUtf8) {
  // Non-ASCII text has different UTF-8 and UTF-16 bytes, so hashing the wrong encoding would show.
  const QString text = QStringLiteral("知识库");
  EXPECT_EQ(fnv1a32(text), fnv1a32(QByteArrayView(text.toUtf8())));
  EXPECT_EQ(fnv1a64(text), fnv1a64(QByteArrayView(text.toUtf8())));
}

}  // namespace
}  // namespace core::utils
