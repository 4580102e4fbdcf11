#include "features/settings/presentation/pages/node_agent_diagnostics_page.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace features::settings {
namespace {

// The save dialog asked about replacing the name it showed; ".zip" added afterwards must not
// replace a file nobody was asked about.
TEST(DiagnosticBundleSavePath, AnAddedExtensionNeverLandsOnAnExistingFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile existing(dir.filePath("bundle.zip"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.close();
  EXPECT_EQ(diagnosticBundleSavePath(dir.filePath("bundle")), dir.filePath("bundle_1.zip"));
  EXPECT_EQ(diagnosticBundleSavePath(dir.filePath("fresh")), dir.filePath("fresh.zip"));
  // Chosen with its extension, the dialog's own question covered it.
  EXPECT_EQ(diagnosticBundleSavePath(dir.filePath("bundle.zip")), dir.filePath("bundle.zip"));
  EXPECT_EQ(diagnosticBundleSavePath(dir.filePath("Up.ZIP")), dir.filePath("Up.ZIP"));
}

}  // namespace
}  // namespace features::settings
