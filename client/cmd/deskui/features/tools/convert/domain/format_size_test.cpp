/*
 * Checks formatSize on both sides of each unit boundary: the unit is chosen before rounding, so
 * 1048575 bytes reads 1024.0 KB, and a negative count stays in bytes.
 */
#include "features/tools/convert/domain/format_size.h"

#include <gtest/gtest.h>

namespace features::convert_tools {
namespace {

TEST(FormatSize, UnitBoundaries) {
  const struct {
    qint64 bytes;
    const char* shown;
  } cases[] = {
      {0, "0 B"},           {1023, "1023 B"},        {1024, "1.0 KB"},        {1536, "1.5 KB"},
      {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {5 * 1048576 + 104858, "5.1 MB"}, {-5, "-5 B"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatSize(c.bytes), QString::fromLatin1(c.shown)) << c.bytes;
}

}  // namespace
}  // namespace features::convert_tools
