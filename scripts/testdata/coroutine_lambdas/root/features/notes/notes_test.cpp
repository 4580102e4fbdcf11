/*
 * Two coroutine lambdas in a test body, capturing calls by reference and by copy; both are marked.
 */
#include "features/notes/notes_page.h"

#include <gtest/gtest.h>

TEST(Notes, SavesThroughItsGateway) {
  int calls = 0;
  auto run = [&calls]() mutable -> QCoro::Task<void> {  // expect: capture
    ++calls;
    co_return;
  };
  (void)run();
  auto counts = [=]() -> QCoro::Generator<int> { co_yield calls; };  // expect: capture
  (void)counts;
}
