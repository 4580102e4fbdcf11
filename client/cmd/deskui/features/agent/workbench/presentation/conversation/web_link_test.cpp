/*
 * Runs a table of link texts through openableWebUrl and checks for each whether a URL comes back,
 * with the text printed on failure.
 */
#include "features/agent/workbench/presentation/conversation/web_link.h"

#include <gtest/gtest.h>

namespace features::agent::conversation {
namespace {

TEST(WebLink, OnlyHttpAndHttpsWithAHostOpen) {
  // A bare domain parses as a path, so it fails on its empty host.
  const struct {
    const char* text;
    bool opens;
  } cases[] = {
      {"https://example.com/a?b=1", true}, {"HTTP://example.com", true}, {" https://example.com ", true},
      {"file:///etc/passwd", false},       {"javascript:alert(1)", false}, {"ftp://example.com", false},
      {"vscode://open?x", false},          {"https://", false},           {"example.com", false}, {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(openableWebUrl(QString::fromLatin1(c.text)).has_value(), c.opens) << c.text;
}

}  // namespace
}  // namespace features::agent::conversation
