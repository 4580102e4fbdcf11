#include "core/log/sanitizer.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdint>
#include <stdexcept>

namespace core::log {
namespace {

struct Case {
  const char* name;
  QString input;
  QString expected;
};

TEST(SanitizeLogText, RedactsEachKindOfSecretAndPath) {
  const Case cases[] = {
      {"bearer keeps scheme", "header Authorization Bearer abc.DEF-123_~+/= done",
       "header Authorization Bearer <redacted> done"},
      {"basic any case", "basic dXNlcjpwYXNz", "basic <redacted>"},
      {"password equals", "login password=hunter2; next", "login password=<redacted>; next"},
      {"quoted secret with spaces", "secret: \"a b c\" tail", "secret=<redacted> tail"},
      {"single quoted api key", "API-KEY = 'x y'", "API-KEY=<redacted>"},
      {"joined name", "clientsecret:abc,", "clientsecret=<redacted>,"},
      {"not a name inside a word", "mypassword=1", "mypassword=1"},
      {"vendor key", "key sk-abcdef123 end", "key <credential-redacted> end"},
      {"ordinary word with prefix", "a skeleton here", "a <credential-redacted> here"},
      {"too short after prefix", "skate pkabc", "skate pkabc"},
      {"code hosting tokens", "ghp_abcdef1 github_pat_11AAbb", "<credential-redacted> <credential-redacted>"},
      {"team chat token", "xoxb-123456-abc", "<credential-redacted>"},
      {"cloud key mixed case", "AIzaSyA12345", "<credential-redacted>"},
      {"jwt", "t=eyJhbGciOiJI.eyJzdWIi.sig_-x ok", "t=<token-redacted> ok"},
      {"jwt prefix is case sensitive", "EYJhbGciOiJIxx.a.b", "EYJhbGciOiJIxx.a.b"},
      {"unix path with spaces ends at comma", "open /Users/someone/Documents/report final.pdf now, done",
       "open <path-redacted>, done"},
      {"path after letter stays", "x/Users/someone/a", "x/Users/someone/a"},
      {"path in brackets", "(file:///home/me/x.txt) ok", "(<path-redacted>) ok"},
      {"path at line start", "/tmp/a b\n/var/log/x", "<path-redacted>\n<path-redacted>"},
      {"other root folder stays", "see /opt/app/bin", "see /opt/app/bin"},
      {"folder name must be whole", "see /homework/a", "see /homework/a"},
      {"windows path", "at C:\\Users\\me\\a.txt; next", "at <path-redacted>; next"},
      {"control characters", QString("a\x01" "b\tc\nd\re\x1F" "f\x0B"), "ab\tc\nd\ref"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sanitizeLogText(c.input), c.expected) << c.name;
  }
}

TEST(SanitizeLogText, PrivateKeyBlockAcrossLinesInAnyCase) {
  const QString text =
      "before\n-----BEGIN RSA PRIVATE KEY-----\nMIIB\nabc\n-----END RSA PRIVATE KEY-----\nmiddle\n"
      "-----begin private key-----\nx\n-----end private key-----";
  EXPECT_EQ(sanitizeLogText(text), "before\n<private-key-redacted>\nmiddle\n<private-key-redacted>");
}

TEST(SanitizeLogText, StepsRunInOrder) {
  // The scheme step leaves "Bearer <redacted>", which the named-secret step then takes as a value.
  EXPECT_EQ(sanitizeLogText(QString("authorization: Bearer abc")), "authorization=<redacted> <redacted>");
  // Control characters go only after the path rule, so one before a path is no white space to it.
  EXPECT_EQ(sanitizeLogText(QString("x\x01/tmp/a")), "x/tmp/a");
}

TEST(SanitizeLogText, CapsAt2048CodeUnits) {
  EXPECT_EQ(sanitizeLogText(std::nullopt), "");
  const QString exact(2048, 'a');
  EXPECT_EQ(sanitizeLogText(exact), exact);
  const QString longer(2049, 'a');
  EXPECT_EQ(sanitizeLogText(longer), QString(2048, 'a') + "…<truncated>");
}

TEST(SafeLogErrorType, AllowsOnlyPlainTypeNames) {
  EXPECT_EQ(safeLogErrorType("FileSystemException"), "FileSystemException");
  EXPECT_EQ(safeLogErrorType("Map<String, int>"), "Map<String, int>");
  EXPECT_EQ(safeLogErrorType("main.{lambda()#1}"), "UnknownError");
  EXPECT_EQ(safeLogErrorType(""), "UnknownError");
  EXPECT_EQ(safeLogErrorType(QString(161, 'a')), "UnknownError");
  EXPECT_EQ(safeLogErrorType(QString(160, 'a')), QString(160, 'a'));
}

TEST(ErrorTypeName, NamesTheDynamicType) {
  const std::runtime_error error("x");
  const std::exception& base = error;
  EXPECT_EQ(errorTypeName(base), "std.runtime_error");
  EXPECT_EQ(errorTypeName(std::make_exception_ptr(42)), "int");
  auto closure = [] {};
  EXPECT_EQ(safeLogErrorType(errorTypeName(std::make_exception_ptr(closure))), "UnknownError");
}

}  // namespace
}  // namespace core::log

namespace core::log {
namespace {

// The pre-check may only skip patterns that cannot match: texts built from fragments near every
// rule's edges redact exactly as with every pattern applied.
TEST(SanitizeLogText, PreCheckNeverChangesTheResult) {
  const QStringList fragments = {
      "plain words", " ", ":", "=", "\n", "\t", "(", ",", ";", "x", "_", "-", "-----", "-----BEGIN RSA PRIVATE KEY-----",
      "-----END RSA PRIVATE KEY-----", "Bearer", "bAsIc", " abc.DEF", "password", "PassWD", "api_key", "API-KEY",
      "token", "access-token", "client_secret", "secret", "authorization", "key", "sk-", "Sk", "abcdef", "12345",
      "ghp_", "github_pat", "xoxb", "XOXS-", "aiza", "AIzaSy", "pk", "rk", "eyJ", "eyJhbGciOiJI", ".", "sig",
      "/", "/home", "/Users", "/tmp/a", "file://", "/var", "/opt", "/homework", "C:\\", "c:\\x", "\\",
      QString(QChar(0x01)), QString(QChar(0x1F)), "\r", "中文", "é", "'q'", "\"a b\"", "<", ">"};
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int round = 0; round < 20000; ++round) {
    QString text;
    const int parts = 1 + int(next() % 8);
    for (int i = 0; i < parts; ++i) {
      text += fragments[int(next() % fragments.size())];
    }
    ASSERT_EQ(redactLogText(text), detail::redactWithEveryPattern(text)) << text.toStdString();
  }
}

TEST(SanitizeLogText, LinesWithNothingToRedactComeBackUnchanged) {
  for (const char* line : {"request 12 finished in 12 ms for plugin ocr-worker with status ok",
                           "从端口文件加载: 127.0.0.1:39557", "a=b c:d", "the key was turned"}) {
    const QString text = QString::fromUtf8(line);
    const QString out = sanitizeLogText(text);
    EXPECT_EQ(out, text);
    EXPECT_TRUE(out.isSharedWith(text)) << text.toStdString();
  }
}

}  // namespace
}  // namespace core::log
