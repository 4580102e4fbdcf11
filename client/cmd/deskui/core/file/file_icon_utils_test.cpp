#include "core/file/file_icon_utils.h"

#include <gtest/gtest.h>

namespace core::file {
namespace {

TEST(FileIconUtils, ColourAndIconByExtension) {
  for (const char* name : {"Report.PDF", ".pdf", "pdf", " /a/b.pdf "}) {
    EXPECT_EQ(FileIconUtils::colorForFile(name), 0xFFE53935u) << name;
    EXPECT_EQ(FileIconUtils::iconForFile(name), "picture_as_pdf") << name;
  }
  EXPECT_EQ(FileIconUtils::colorForFile("archive.tar.gz"), 0xFF795548u);
  EXPECT_EQ(FileIconUtils::colorForFile("Makefile"), 0xFF607D8Bu);
  EXPECT_EQ(FileIconUtils::colorForFile("name."), 0xFF607D8Bu);
  EXPECT_EQ(FileIconUtils::iconForFile("name."), "insert_drive_file");
  EXPECT_EQ(FileIconUtils::colorForFile("a.JPEG"), 0xFF8E24AAu);
  EXPECT_EQ(FileIconUtils::colorForFile("song.flac"), 0xFFE91E63u);
}

}  // namespace
}  // namespace core::file
