/*
 * Pins the naming rules with literal inputs and expected results, from single stems through
 * numbered lists to the line and label helpers. One test also writes the names to a temporary
 * folder through SafeOutputFile, because names from uniqueFileNames can still coincide and the
 * writer is what then keeps the files apart.
 */
#include "features/tools/image/services/batch_code_output_naming.h"

#include "core/file/safe_output_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace features::image_tools {
namespace {

using Naming = BatchCodeOutputNaming;

TEST(BatchCodeOutputNaming, StemsAreSafeAndShort) {
  // Pairs of content and expected stem. Those expecting "barcode" are empty or shrink to nothing
  // once edge dots and underscores go, which selects the fallback.
  const std::pair<QString, QString> cases[] = {
      {"a/b:c", "a_b_c"},
      {"x  y", "x_y"},
      {"...", "barcode"},
      {"", "barcode"},
      {R"(<>:"/\|?*)", "barcode"},
      {QString::fromUtf8("\u5546\u54c1\u00a0\u7f16\u53f7\u3000A"), QString::fromUtf8("\u5546\u54c1_\u7f16\u53f7_A")},
      {"_.a.b._", "a.b"},
      {"a__ _b", "a_b"},
      {"Tab\tLine\r", "Tab_Line"},
      {"v1.2-beta!", "v1.2-beta!"},
      {QString(60, 'x'), QString(50, 'x')},
      // The cut comes before the edges are trimmed: a stem cut on a dot loses it.
      {QString(49, 'x') + ".yz", QString(49, 'x')},
  };
  for (const auto& [content, stem] : cases) {
    EXPECT_EQ(Naming::sanitizeStem(content, "barcode"), stem) << content.toStdString();
  }
}

TEST(BatchCodeOutputNaming, DuplicatesAreNumberedIgnoringCase) {
  EXPECT_EQ(Naming::uniqueFileNames({"A", "B", "A"}, "png", "barcode"), QStringList({"A.png", "B.png", "A_2.png"}));
  // All three share the key "abc", so the numbers run on while each name keeps its own capitals.
  EXPECT_EQ(Naming::uniqueFileNames({"ABC", "abc", "Abc"}, "png", "barcode"),
            QStringList({"ABC.png", "abc_2.png", "Abc_3.png"}));
  // Both contents reduce to the fallback, so the fallback itself is numbered like any repeated
  // stem. The dot in ".jpg" must not be doubled.
  EXPECT_EQ(Naming::uniqueFileNames({"...", "***"}, ".jpg", "qrcode"), QStringList({"qrcode.jpg", "qrcode_2.jpg"}));
  // Counting looks at sanitised stems only.
  EXPECT_EQ(Naming::uniqueFileNames({"a", "a", "a_2"}, "png", "barcode"),
            QStringList({"a.png", "a_2.png", "a_2.png"}));
  const QString sixty(60, 'L');
  // Both stems are cut to 50 first and so count as equal; the second then gives up two more
  // characters to fit "_2".
  EXPECT_EQ(Naming::uniqueFileNames({sixty, sixty}, "png", "barcode"),
            QStringList({QString(50, 'L') + ".png", QString(48, 'L') + "_2.png"}));
  EXPECT_EQ(Naming::appendDuplicateSuffix(QString(50, 'x'), 123), QString(46, 'x') + "_123");
  EXPECT_EQ(Naming::appendDuplicateSuffix("short", 2), "short_2");
}

TEST(BatchCodeOutputNaming, TheWriterKeepsEveryFileOfEqualNames) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList written;
  // The second and third names are both "a_2.png", so the third write meets an existing file.
  for (const QString& name : Naming::uniqueFileNames({"a", "a", "a_2"}, "png", "barcode")) {
    written << QFileInfo(core::file::SafeOutputFile::writeBytes(QDir(dir.path()).filePath(name), "x")).fileName();
  }
  // The writer returns the path it really used, here with "_1" added, so callers need that result
  // rather than the name they asked for.
  EXPECT_EQ(written, QStringList({"a.png", "a_2.png", "a_2_1.png"}));
}

TEST(BatchCodeOutputNaming, ContentLinesAndFailedItems) {
  // The repeated "A" stays, so each input line still yields its own output.
  EXPECT_EQ(batchContentLines("A\n\n  B  \r\nA\n"), QStringList({"A", "B", "A"}));
  EXPECT_TRUE(batchContentLines(" \n\t\n").isEmpty());
  EXPECT_EQ(batchFailedItemLabel(QString(25, 'z')), QString(20, 'z') + "...");
  // Exactly 20 characters is the boundary: the label stays whole, without dots.
  EXPECT_EQ(batchFailedItemLabel(QString(20, 'z')), QString(20, 'z'));
  EXPECT_EQ(batchFailedItemsSummary({"1", "2", "3", "4"}), "1, 2, 3...");
  EXPECT_EQ(batchFailedItemsSummary({"123"}), "123");
}

}  // namespace
}  // namespace features::image_tools
