/*
 * Checks which return targets survive normalisation: local paths are kept, trimmed and with their
 * query, and everything else becomes "/".
 */
#include "features/auth/presentation/auth_required_page.h"

#include <gtest/gtest.h>

namespace {

using features::auth::normalizedAuthReturnTarget;

TEST(AuthReturnTarget, OnlyPathsOfThisAppOtherThanThePageItself) {
  struct Case {
    const char* returnTo;
    const char* expected;
  };
  // "//host/x" starts with a slash yet names another host, and the page itself would loop, with or
  // without query or trailing slash.
  const Case cases[] = {
      {"", "/"},
      {"   ", "/"},
      {" /llm?prompt=a+b ", "/llm?prompt=a+b"},
      {"/settings/profile", "/settings/profile"},
      {"settings", "/"},
      {"//evil.example/x", "/"},
      {"https://evil.example/", "/"},
      {"/auth/required", "/"},
      {"/auth/required?returnTo=%2Fllm", "/"},
      {"/auth/required/", "/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalizedAuthReturnTarget(QString::fromUtf8(c.returnTo)), QString::fromUtf8(c.expected)) << c.returnTo;
  }
}

}  // namespace
