// Entry point of every client test executable: one QApplication on the offscreen
// platform and a HOME of its own, so tests never touch the user's data directory.
#include "core/widgets/accessible_role.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QTemporaryDir home;
  if (!home.isValid()) {
    return EXIT_FAILURE;
  }
  qputenv("HOME", home.path().toUtf8());
  QApplication app(argc, argv);
  core::widgets::installAccessibleActions();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
