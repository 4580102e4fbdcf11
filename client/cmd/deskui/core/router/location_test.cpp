/*
 * Checks the encoding of components, the building of locations from items and the parsing of text,
 * mostly by tables of input and expected text. The encoding table is run in both directions, and
 * the parsing table compares the path and the full text of each case.
 */
#include "core/router/location.h"

#include <gtest/gtest.h>

#include "testing/qt_print.h"

namespace core::router {
namespace {

// Covers the unreserved characters that stay as they are, the space and the plus that must not be
// confused, reserved ASCII, and text of three and four UTF-8 bytes a character.
TEST(Location, QueryComponentsArePercentEncodedWithPlusForSpace) {
  struct Case {
    QString text;
    const char* encoded;
  };
  const Case cases[] = {
      {QStringLiteral("AZaz09-._~"), "AZaz09-._~"},
      {QStringLiteral("a b"), "a+b"},
      {QStringLiteral("a+b"), "a%2Bb"},
      {QStringLiteral("/llm?prompt=x"), "%2Fllm%3Fprompt%3Dx"},
      {QStringLiteral("*!'()&=#%"), "%2A%21%27%28%29%26%3D%23%25"},
      {QStringLiteral("知识库管理"), "%E7%9F%A5%E8%AF%86%E5%BA%93%E7%AE%A1%E7%90%86"},
      {QStringLiteral("\U0001F600"), "%F0%9F%98%80"},
      {QString(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encodeQueryComponent(c.text).toStdString(), c.encoded);
    // The empty case compares with a null QString, which Qt holds equal to an empty one.
    EXPECT_EQ(decodeQueryComponent(QString::fromLatin1(c.encoded)), c.text);
  }
  // Decoding also takes %20 for a space, a form encodeQueryComponent does not write.
  EXPECT_EQ(decodeQueryComponent(u"a+b%2B%20c"), QStringLiteral("a b+ c"));
  EXPECT_EQ(encodePathComponent(u"a b/c"), QStringLiteral("a%20b%2Fc"));
}

TEST(Location, BuildsQueriesInTheGivenOrder) {
  EXPECT_EQ(buildLocation(QStringLiteral("/auth/required"),
                          {{QStringLiteral("featureName"), QStringLiteral("AI 工作台")},
                           {QStringLiteral("returnTo"), QStringLiteral("/llm?prompt=x")}}),
            QStringLiteral("/auth/required?featureName=AI+%E5%B7%A5%E4%BD%9C%E5%8F%B0&returnTo=%2Fllm%3Fprompt%3Dx"));
  // No items must leave no trailing "?".
  EXPECT_EQ(buildLocation(QStringLiteral("/settings"), {}), QStringLiteral("/settings"));
}

TEST(Location, ParsesPathAndQuery) {
  // The key view stands twice: lookup must give the first value, while toString must keep both.
  const Location location = Location::parse(u"/task-monitor?view=terminal&knowledgeBaseId=kb1&view=x");
  EXPECT_EQ(location.path(), QStringLiteral("/task-monitor"));
  EXPECT_EQ(location.queryParameter(u"view"), QStringLiteral("terminal"));
  EXPECT_EQ(location.queryParameter(u"knowledgeBaseId"), QStringLiteral("kb1"));
  EXPECT_EQ(location.queryParameter(u"missing"), std::nullopt);
  EXPECT_EQ(location.queryParameter(u"missing", QString()), QString());
  EXPECT_EQ(location.toString(), QStringLiteral("/task-monitor?view=terminal&knowledgeBaseId=kb1&view=x"));

  struct Case {
    QString text;
    QString path;
    QString full;
  };
  // In order: empty text, a trailing slash, a missing leading slash, a fragment, a raw space, a
  // non-ASCII character, and escapes that must not be escaped again.
  const Case cases[] = {
      {QString(), QStringLiteral("/"), QStringLiteral("/")},
      {QStringLiteral("/settings/"), QStringLiteral("/settings"), QStringLiteral("/settings")},
      {QStringLiteral("llm"), QStringLiteral("/llm"), QStringLiteral("/llm")},
      {QStringLiteral("/a#part"), QStringLiteral("/a"), QStringLiteral("/a")},
      {QStringLiteral("/llm?prompt=a b"), QStringLiteral("/llm"), QStringLiteral("/llm?prompt=a%20b")},
      {QStringLiteral("/llm?prompt=你"), QStringLiteral("/llm"), QStringLiteral("/llm?prompt=%E4%BD%A0")},
      {QStringLiteral("/x?returnTo=%2Fllm%3Fprompt%3Dx"), QStringLiteral("/x"),
       QStringLiteral("/x?returnTo=%2Fllm%3Fprompt%3Dx")},
  };
  for (const Case& c : cases) {
    const Location parsed = Location::parse(c.text);
    EXPECT_EQ(parsed.path(), c.path) << c.text.toStdString();
    EXPECT_EQ(parsed.toString(), c.full) << c.text.toStdString();
  }
  // The space is stored as %20, yet the lookup gives it back decoded.
  EXPECT_EQ(Location::parse(u"/llm?prompt=a b").queryParameter(u"prompt"), QStringLiteral("a b"));
  EXPECT_EQ(Location::parse(u"/x?returnTo=%2Fllm%3Fprompt%3Dx").queryParameter(u"returnTo"),
            QStringLiteral("/llm?prompt=x"));
  // A null optional would not equal QString(), so this also proves that a key without "=" is
  // present; the empty part between the two ampersands is passed over.
  EXPECT_EQ(Location::parse(u"/x?flag&&a=1").queryParameter(u"flag"), QString());
  // Only a default-made location is empty: parsing empty text gives "/".
  EXPECT_TRUE(Location().isEmpty());
}

}  // namespace
}  // namespace core::router
