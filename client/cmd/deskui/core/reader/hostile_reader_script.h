#pragma once

// What a reader started with --test-behaviours plays instead of serving a request, once a test
// armed it (the testBehaviour "play"): the frames, bytes and memory files a subverted reader could
// send, so that App's side of the protocol is tried against every answer a reader can give. Tests
// and the fuzz runs only; the reader of every build refuses the behaviour without the flag.
//
// A script is a list of steps, each an op and its operands (PayloadWriter's encodings); a step that
// does not read ends the script there. The reader ends with its script: it has answered what it
// liked, and App finds it gone at once rather than at the read's budget.

#include "core/reader/reader_protocol.h"

#include <chrono>
#include <optional>

namespace core::reader::hostile {

enum class Op : quint8 {
  // A frame on the request: varint type, varint flags, varint id offset (0: the request's id),
  // bytes payload, u8 with a memory file; with one: varint its size (at most kMostMemory), u8 its
  // seals (Seal bits), u8 the byte it is filled with, varint the size it is cut to once sent, plus
  // one (0: not cut).
  frame = 1,
  // Bytes written to the socket as they are (a header of its own making).
  raw = 2,
  // Reads App's next frame (the first memory file App sends is kept, for cutApps).
  await = 3,
  // Answers nothing more: App must end it.
  hang = 4,
  // Ends the reader at once.
  exit = 5,
  // Tries to cut App's memory file to varint bytes.
  cutApps = 6,
  // Waits varint milliseconds (at most kLongestPause) before its next step: a reader that drips.
  pause = 7,
};

inline constexpr quint64 kLongestPause = 60'000;

enum Seal : quint8 { kSealShrink = 1, kSealGrow = 2, kSealWrite = 4, kSealSeal = 8 };

inline constexpr qint64 kMostMemory = 64ll << 20;

// The testBehaviour that arms a script for the next request: u8 kPlay, then the script.
inline constexpr quint8 kPlay = 8;

// Writes scripts (tests).
class Script final {
 public:
  struct Memory {
    qint64 size = 0;
    quint8 seals = kSealShrink | kSealGrow | kSealWrite | kSealSeal;
    quint8 fill = 0;
    // Cut to this size once sent (the cut fails where it is sealed).
    std::optional<qint64> cutTo;
  };
  Script& frame(FrameType type, QByteArrayView payload, std::optional<Memory> memory = std::nullopt, quint32 flags = 0,
                quint32 idOffset = 0) {
    out_.u8(quint8(Op::frame)).varint(quint16(type)).varint(flags).varint(idOffset).bytes(payload).u8(memory ? 1 : 0);
    if (memory) {
      out_.varint(quint64(memory->size)).u8(memory->seals).u8(memory->fill).varint(memory->cutTo ? quint64(*memory->cutTo) + 1 : 0);
    }
    return *this;
  }
  Script& raw(QByteArrayView bytes) {
    out_.u8(quint8(Op::raw)).bytes(bytes);
    return *this;
  }
  Script& await() {
    out_.u8(quint8(Op::await));
    return *this;
  }
  Script& hang() {
    out_.u8(quint8(Op::hang));
    return *this;
  }
  Script& exit() {
    out_.u8(quint8(Op::exit));
    return *this;
  }
  Script& cutApps(qint64 size) {
    out_.u8(quint8(Op::cutApps)).varint(quint64(size));
    return *this;
  }
  Script& pause(std::chrono::milliseconds wait) {
    out_.u8(quint8(Op::pause)).varint(quint64(wait.count()));
    return *this;
  }
  [[nodiscard]] const QByteArray& data() const { return out_.data(); }

 private:
  PayloadWriter out_;
};

}  // namespace core::reader::hostile
