#pragma once

// A hostile reader for tests of App's side of the reader protocol: readers of a kind that take the
// test behaviours, one at a time, with a short budget, and a way to make the next request play a
// script (core/reader/hostile_reader_script.h) instead of being served. The script's frames go to
// App as any reader's would, memory files beside them; what App then does with them is the test.
// Any kind: a Markdown tree's answers are tried the same way as a picture's.

#include "core/reader/hostile_reader_script.h"
#include "core/reader/outside_reader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <optional>

namespace deskui_testing {

class ScopedHostileReaders final {
 public:
  explicit ScopedHostileReaders(core::reader::ReaderKind kind, std::chrono::milliseconds budget = std::chrono::milliseconds(2000))
      : kind_(kind), settings_(settingsFor(kind, budget)) {}

  // The next request of the kind plays script; false (with a test failure) when no reader armed.
  bool arm(const core::reader::hostile::Script& script) const {
    core::reader::PayloadWriter request;
    request.u8(core::reader::hostile::kPlay).tail(script.data());
    // A reader left with frames of an earlier play answers this with one of them: it is ended, and
    // the next one is armed.
    for (int attempt = 0; attempt < 3; ++attempt) {
      try {
        const core::reader::Frame armed = core::reader::ReaderPool::shared().ask(
            kind_, core::reader::FrameType::testBehaviour, request.data(), {.budget = std::chrono::seconds(60)});
        if (armed.descriptor >= 0) ::close(armed.descriptor);
        if (armed.payload == QByteArrayLiteral("armed")) return true;
      } catch (const core::reader::ReaderRefused&) {
      }
    }
    ADD_FAILURE() << "no reader took the script";
    return false;
  }

 private:
  static core::reader::ReaderSettings settingsFor(core::reader::ReaderKind kind, std::chrono::milliseconds budget) {
    core::reader::ReaderSettings settings = core::reader::ReaderPool::defaults();
    settings.arguments = {QStringLiteral("--test-behaviours")};
    core::reader::ReaderLimits& limits = kind == core::reader::ReaderKind::markdown ? settings.markdown
                                         : kind == core::reader::ReaderKind::pdf    ? settings.pdf
                                                                                    : settings.picture;
    limits.most = 1;
    limits.warm = 0;
    limits.budget = budget;
    return settings;
  }

  core::reader::ReaderKind kind_;
  core::reader::ScopedReaderSettings settings_;
};

}  // namespace deskui_testing
