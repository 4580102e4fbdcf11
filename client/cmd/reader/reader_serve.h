#pragma once

// The reader's side of the protocol (core/reader/reader_protocol.h): it greets App, then answers
// one request at a time, each from what the request carries alone (its bytes, or a descriptor App
// opened); it opens no path. A request past a bound is answered as too big; one it cannot take is
// answered as failed, with why.

#include "core/file/picture_wire.h"
#include "core/reader/reader_protocol.h"

#include <QImage>

#include <functional>

namespace corvane_reader {

struct ServeOptions final {
  // Takes testBehaviour requests: spin, crash, exhaust memory, report limits (tests only).
  bool testBehaviours = false;
  // The picture memory bound scaled down, so that small pictures show what the cap's do (tests
  // only, with testBehaviours); 0: the bound of every build.
  qint64 pictureMemoryBound = 0;
};

// Serves on the socket until App closes it; the process's exit code.
int serve(int socket, const ServeOptions& options);

// Answers the request now being served (the socket and id of serve's loop).
void answer(core::reader::FrameType type, QByteArrayView payload, int descriptor = -1);

// Answers and ends the reader at once: for a bound passed where the work cannot be stopped.
[[noreturn]] void answerAndEnd(core::reader::FrameType type, QByteArrayView payload);

// The picture requests (picture_serve.cpp).
void servePicture(const core::reader::Frame& request);

// A picture's rows in a sealed memory file (file set to it) for App to map; nothing here writes
// them again. A large picture's own pages move into it, so it is never held twice over. Raises
// std::bad_alloc when no memory file can be made.
[[nodiscard]] core::file::picture_wire::SharedPicture sharePicture(QImage& image, int& file);

// The PDF requests (pdf_serve.cpp in the PDF reader; a reader without Qt PDF refuses them).
void servePdf(const core::reader::Frame& request);

// The PDF page operations (pdf_edit_serve.cpp in the PDF reader; a reader without qpdf refuses them).
void servePdfEdit(const core::reader::Frame& request);

// A frame of the request now being served that is not its answer (rows, a question, a page), a
// descriptor beside it when not -1.
void interim(core::reader::FrameType type, QByteArrayView payload, int descriptor = -1);

// The next frame App sends on the request now being served; raises PeerGone when App closed.
[[nodiscard]] core::reader::Frame fromApp();

// Asks App in the middle of a request and waits for its answer (a canvas for the caller's rule).
[[nodiscard]] core::reader::Frame askApp(core::reader::FrameType type, QByteArrayView payload);

// The socket and the id of the request now being served (the test behaviours' own frames).
[[nodiscard]] int servingSocket();
[[nodiscard]] quint32 servingId();

}  // namespace corvane_reader
