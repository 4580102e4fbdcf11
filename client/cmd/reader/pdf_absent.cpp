// The Markdown and picture reader has no PDF renderer: its PDF requests are refused, and App sends
// them to the PDF reader.

#include "reader_serve.h"

namespace corvane_reader {

void servePdf(const core::reader::Frame&) { answer(core::reader::FrameType::failed, QByteArrayLiteral("no PDF renderer in this reader")); }

void servePdfEdit(const core::reader::Frame&) { answer(core::reader::FrameType::failed, QByteArrayLiteral("no PDF editor in this reader")); }

}  // namespace corvane_reader
