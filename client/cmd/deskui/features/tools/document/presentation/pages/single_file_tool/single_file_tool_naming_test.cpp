/*
 * Pins down the naming rules with plain strings and the search for a free name with real files in
 * a temporary folder. The remaining checks sit on the borders where a size unit, an icon rule or a
 * progress limit changes.
 */
#include "features/tools/document/presentation/pages/single_file_tool/single_file_tool_naming.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace features::document_tools::single_file_tool {
namespace {

TEST(SingleFileToolNamingTest, OutputNamesTakeTheStemOutputAndTheResolvedExtension) {
  struct Case {
    const char* input;
    std::optional<QString> extension;
    const char* expected;
  };
  // The cases cover an extension with and without its dot, padded, blank and absent, and input
  // names with several dots, none, or only a leading one.
  const Case cases[] = {
      {"/data/report.final.pdf", "txt", "/data/report.final_output.txt"},
      {"/data/a.docx", ".txt", "/data/a_output.txt"},
      {"/data/a.docx", "  txt  ", "/data/a_output.txt"},
      {"/data/clip.mp4", std::nullopt, "/data/clip_output.mp4"},
      {"/data/clip.mp4", "   ", "/data/clip_output.mp4"},
      {"/data/README", std::nullopt, "/data/README_output"},
      // A leading dot begins no extension: the name stays whole.
      {"/data/.notes", std::nullopt, "/data/.notes_output"},
  };
  for (const auto& c : cases) {
    // Names the input when a case fails, as all cases share one assertion.
    SCOPED_TRACE(c.input);
    EXPECT_EQ(outputPathFor(c.input, std::nullopt, c.extension), c.expected);
  }
  EXPECT_EQ(outputPathFor("/data/a.pdf", QStringLiteral("/out/put"), "pdf"), "/out/put/a_output.pdf");
  // QString() makes the optional present but empty, which must fall back to the input's folder
  // just as an absent one does.
  EXPECT_EQ(outputPathFor("/data/a.pdf", QString(), "pdf"), "/data/a_output.pdf");
}

TEST(SingleFileToolNamingTest, TheProposedPathIsFreeSoNoFileIsReplaced) {
  // Real files are needed because a name is free or taken only on disk. The folder is removed when
  // the test ends.
  QTemporaryDir dir;
  const QString input = dir.filePath("scan.pdf");
  // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
  // the statement.
  QFile(input).open(QIODevice::WriteOnly);
  EXPECT_EQ(proposedOutputPath(input, std::nullopt, "pdf"), dir.filePath("scan_output.pdf"));
  QFile(dir.filePath("scan_output.pdf")).open(QIODevice::WriteOnly);
  // Now that "scan_output.pdf" exists, the number goes before the extension.
  EXPECT_EQ(proposedOutputPath(input, std::nullopt, "pdf"), dir.filePath("scan_output_1.pdf"));
  // Resolving creates nothing: a second look gives the same name.
  EXPECT_FALSE(QFile::exists(dir.filePath("scan_output_1.pdf")));
}

TEST(SingleFileToolNamingTest, SizesIconsAndProgressFollowTheirRules) {
  EXPECT_EQ(formatToolFileSize(std::nullopt), "0 B");
  EXPECT_EQ(formatToolFileSize(1023), "1023 B");
  EXPECT_EQ(formatToolFileSize(1024), "1.0 KB");
  // One byte below the MB limit: 1048575 / 1024 is about 1023.999, shown with one decimal as
  // 1024.0.
  EXPECT_EQ(formatToolFileSize(1048575), "1024.0 KB");
  EXPECT_EQ(formatToolFileSize(1048576), "1.0 MB");

  EXPECT_EQ(fileIconNameFor({"docx", "pdf"}), "picture_as_pdf");  // the first rule that matches
  EXPECT_EQ(fileIconNameFor({"doc"}), "description");
  EXPECT_EQ(fileIconNameFor({"xlsx"}), "table_chart");
  EXPECT_EQ(fileIconNameFor({"pptx"}), "slideshow");
  EXPECT_EQ(fileIconNameFor({"md"}), "code");
  // No accepted extension matches any rule, so the general file icon is left.
  EXPECT_EQ(fileIconNameFor({}), "insert_drive_file");

  EXPECT_EQ(clampToolProgress(1.7), 1.0);
  EXPECT_EQ(clampToolProgress(-0.2), 0.0);
  EXPECT_EQ(clampToolProgress(0.25), 0.25);
  // NaN needs its own check, since it is neither above nor below the limits tested before it.
  EXPECT_EQ(clampToolProgress(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

}  // namespace
}  // namespace features::document_tools::single_file_tool
