#pragma once

// The test behaviours that show the reader's confinement and play a hostile reader (a reader
// started with --test-behaviours only; reader_serve.cpp dispatches them).

#include "core/reader/reader_protocol.h"

namespace corvane_reader {

// Tries every way out the filter refuses (a file, a socket, a connection, another program, a child
// process, a trace, a signal to another process, a path's facts) and what it keeps, and answers, for each, its name, the call's result and its errno, then goes on serving.
void tryEscape();

// Writes line on its stderr and tries to cut it to nothing, as a subverted reader would the file
// App's stderr names; answers the bytes written, the cut's result and its errno.
void touchStderr(QByteArrayView line);

// Answers what it runs with: its environment's entries, its working directory, the descriptors it
// holds, its file limit, no_new_privs, its seccomp mode and whether its stderr is a pipe.
void reportConfinement();

// Arms a script (core/reader/hostile_reader_script.h) for the next request, and says so.
void armScript(QByteArrayView script);

// Plays the armed script on request instead of serving it, and ends the reader; false when none
// was armed.
[[nodiscard]] bool playScript(const core::reader::Frame& request);

}  // namespace corvane_reader
