#include "core/update/component_version.h"

#include <gtest/gtest.h>

namespace core::update {
namespace {

TEST(CompareSemanticVersions, OrdersAsSemanticVersioning) {
  struct Case {
    const char* left;
    const char* right;
    std::optional<int> sign;
  };
  const Case cases[] = {
      {"1.2.3", "v1.2.3+build.7", 0},
      {" 1.2.3 ", "1.2.3", 0},
      {"1.2.3-alpha", "1.2.3", -1},
      {"1.2.3", "1.2.3-alpha", 1},
      {"1.2.3-alpha.1", "1.2.3-alpha.beta", -1},
      {"1.2.3-alpha", "1.2.3-alpha.1", -1},
      {"1.2.3-beta.2", "1.2.3-beta.11", -1},
      {"1.2.3-rc", "1.2.3-beta", 1},
      {"1.10.0", "1.9.9", 1},
      {"2.0.0", "10.0.0", -1},
      {"1.2", "1.2.0", std::nullopt},
      {"01.2.3", "1.2.3", std::nullopt},
      {"1.2.3", "banana", std::nullopt},
      {"V1.2.3", "1.2.3", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto result = compareSemanticVersions(QString::fromUtf8(c.left), QString::fromUtf8(c.right));
    ASSERT_EQ(result.has_value(), c.sign.has_value()) << c.left << " vs " << c.right;
    if (result) {
      EXPECT_EQ((*result > 0) - (*result < 0), *c.sign) << c.left << " vs " << c.right;
    }
  }
}

TEST(ComponentVersionFromOutput, TakesTheFirstMatchUpToWhiteSpace) {
  EXPECT_EQ(nodeAgentVersionFromOutput("Node Agent v1.4.0\n"), QStringLiteral("1.4.0"));
  EXPECT_EQ(nodeAgentVersionFromOutput("boot\nNode Agent v2.0.0-rc.1 (abc)\nNode Agent v3"), QStringLiteral("2.0.0-rc.1"));
  EXPECT_EQ(nodeAgentVersionFromOutput("Node Agent v"), std::nullopt);
  EXPECT_EQ(nodeAgentVersionFromOutput("Vantrel Updater v1.0.0"), std::nullopt);
  EXPECT_EQ(updaterVersionFromOutput("Vantrel Updater v1.0.0\n"), QStringLiteral("1.0.0"));
  EXPECT_EQ(updaterVersionFromOutput(""), std::nullopt);
}

}  // namespace
}  // namespace core::update
