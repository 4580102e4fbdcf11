/*
 * A test fixture whose destructor emits a signal is marked; the same emit in TearDown is not.
 */
#include "features/notes/notes_panel.h"

#include <gtest/gtest.h>

class NotesTest : public ::testing::Test {
 protected:
  ~NotesTest() override {  // expect: acts
    emit panel_.closed(false);
  }
  void TearDown() override { emit panel_.closed(false); }
  NotesPanel panel_{{}};
};
