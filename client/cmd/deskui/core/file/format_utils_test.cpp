/*
 * Pins the texts at the unit boundaries and the rule that two different sizes never read the same.
 */
#include "core/file/format_utils.h"

#include <gtest/gtest.h>

namespace core::file {
namespace {

TEST(FormatUtils, SizesAndSpeedsInUnitsOf1024) {
  EXPECT_EQ(formatFileSize(0), "0 B");
  EXPECT_EQ(formatFileSize(1023), "1023 B");
  EXPECT_EQ(formatFileSize(1024), "1.0 KB");
  EXPECT_EQ(formatFileSize(1536), "1.5 KB");
  // 1048575 / 1024 is about 1023.999, which rounds up to 1024.0 without moving on to the next
  // unit.
  EXPECT_EQ(formatFileSize(1048575), "1024.0 KB");
  EXPECT_EQ(formatFileSize(1048576), "1.0 MB");
  EXPECT_EQ(formatFileSize(1073741824), "1.0 GB");
  EXPECT_EQ(formatBytes(1073741824), "1.00 GB");
  // The second decimal belongs to gigabytes alone.
  EXPECT_EQ(formatBytes(1536), "1.5 KB");
  EXPECT_EQ(formatSpeed(0), "");
  EXPECT_EQ(formatSpeed(-5), "");
  EXPECT_EQ(formatSpeed(512), "512 B/s");
  EXPECT_EQ(formatSpeed(1048576), "1.0 MB/s");
  EXPECT_EQ(formatSpeed(1610612736), "1.50 GB/s");
}

TEST(FormatUtils, ASizePastALimitNeverReadsAsTheLimit) {
  constexpr qint64 kLimit = 256LL * 1024 * 1024;
  EXPECT_EQ(formatFileSizesApart(kLimit + 1, kLimit), std::pair(QStringLiteral("268435457 B"), QStringLiteral("268435456 B")));
  EXPECT_EQ(formatFileSizesApart(300LL * 1024 * 1024, kLimit), std::pair(QStringLiteral("300.0 MB"), QStringLiteral("256.0 MB")));
  // Equal sizes keep the short form, as there is no difference to show.
  EXPECT_EQ(formatFileSizesApart(kLimit, kLimit), std::pair(QStringLiteral("256.0 MB"), QStringLiteral("256.0 MB")));
}

}  // namespace
}  // namespace core::file
