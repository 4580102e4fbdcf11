/*
 * Checks the texts without a translation table, so the built-in Chinese fallbacks are what is
 * compared. One test goes through causes directly, the other through exception pointers.
 */
#include "core/feedback/local_failure_text.h"

#include <gtest/gtest.h>

namespace core::feedback {
namespace {

using core::file::LocalFailureCause;

// A cause is covered only when it is listed here, so a new one has to be added by hand.
TEST(LocalFailureText, EveryCauseHasItsOwnTextNamingThePath) {
  const LocalFailureCause causes[] = {
      LocalFailureCause::folderNotWritable, LocalFailureCause::diskFull,        LocalFailureCause::nameTooLong,
      LocalFailureCause::fileNotReadable,   LocalFailureCause::fileNotFound,    LocalFailureCause::tooLarge,
      LocalFailureCause::notAnExpectedFile, LocalFailureCause::writeFailed,     LocalFailureCause::readFailed,
      LocalFailureCause::notARegularFile,
  };
  QStringList seen;
  for (const LocalFailureCause cause : causes) {
    const QString text = localFailureText(std::nullopt, cause, QStringLiteral("/tmp/out/a.png"));
    EXPECT_TRUE(text.contains(QStringLiteral("/tmp/out/a.png"))) << text.toStdString();
    // Also catches a listed cause without a table row: it would get the writeFailed text, which is
    // in the list as well, and show up as a repeat.
    EXPECT_FALSE(seen.contains(text)) << text.toStdString();
    seen.append(text);
  }
  EXPECT_EQ(localFailureText(std::nullopt, LocalFailureCause::diskFull, QStringLiteral("/d")),
            QStringLiteral("磁盘空间已满，无法写入：/d"));
}

TEST(LocalFailureText, AnExceptionThatIsNotLocalHasNoText) {
  EXPECT_FALSE(localFailureText(std::nullopt, std::make_exception_ptr(std::runtime_error("library text"))));
  // The third argument, "log", must not reach the user; the exact comparison below would fail if
  // it did.
  const auto text = localFailureText(std::nullopt, std::make_exception_ptr(core::file::LocalFileError(
                                                       LocalFailureCause::nameTooLong, QStringLiteral("/x"), "log")));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, QStringLiteral("文件名过长：/x"));
}

}  // namespace
}  // namespace core::feedback
