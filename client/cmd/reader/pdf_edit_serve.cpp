// The PDF page operations, in the PDF reader alone: App hands each source and each output as a
// descriptor it opened; the reader judges every source's page tree, carries the pages App names
// into a new document and writes it into the output App handed. Nothing here opens a file.

#include "reader_serve.h"

#include "pdf_edit_qpdf.h"

#include "core/reader/pdf_edit_wire.h"

#include <signal.h>
#include <unistd.h>

#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace corvane_reader {

namespace {

using core::reader::Frame;
using core::reader::FrameType;
using core::reader::PayloadReader;
using core::reader::PayloadWriter;
using core::reader::ProtocolError;
namespace wire = core::reader::pdf_edit_wire;

void refused(const pdf_edit::Refusal& refusal) {
  PayloadWriter out;
  wire::writeRefused(out, {.refusal = wire::Refusal(quint8(refusal.kind())),
                           .systemError = refusal.systemError(),
                           .text = QByteArray(refusal.what())});
  interim(FrameType::pdfEditRefused, out.data());
}

// The frame's descriptor, closed when the step is over unless the step took it.
class Handed final {
 public:
  explicit Handed(int descriptor) : descriptor_(descriptor) {
    if (descriptor_ < 0) throw ProtocolError("a step without its file");
  }
  ~Handed() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  Handed(const Handed&) = delete;
  Handed& operator=(const Handed&) = delete;
  [[nodiscard]] int get() const { return descriptor_; }
  int release() { return std::exchange(descriptor_, -1); }

 private:
  int descriptor_;
};

void source(pdf_edit::Edit& edit, const Frame& asked) {
  Handed file(asked.descriptor);
  PayloadReader in(asked.payload);
  const wire::SourceAsk ask = wire::readSourceAsk(in);
  try {
    // The edit owns the descriptor from here, also when it refuses.
    const pdf_edit::Judged judged = edit.addSource(file.release(), ask.size, ask.keep);
    wire::JudgedPages out{.leaves = judged.leaves};
    out.damaged.reserve(qsizetype(judged.damaged.size()));
    for (const pdf_edit::DamagedLeaf& leaf : judged.damaged) {
      out.damaged.append({.position = leaf.position, .damage = wire::LeafDamage(quint8(leaf.damage))});
    }
    PayloadWriter payload;
    wire::writeJudgedPages(payload, out);
    interim(FrameType::pdfEditSourceRead, payload.data());
  } catch (const pdf_edit::Refusal& refusal) {
    refused(refusal);
  }
}

void take(pdf_edit::Edit& edit, const Frame& asked) {
  if (asked.descriptor >= 0) ::close(asked.descriptor);
  PayloadReader in(asked.payload);
  std::vector<std::pair<long long, int>> pages;
  for (const wire::PageTake& page : wire::readTakes(in)) pages.emplace_back(page.position, page.quarterTurns);
  try {
    PayloadWriter out;
    wire::writeTaken(out, edit.take(pages));
    interim(FrameType::pdfEditTaken, out.data());
  } catch (const pdf_edit::Refusal& refusal) {
    refused(refusal);
  } catch (const std::logic_error& error) {
    throw ProtocolError(error.what());
  }
}

void write(pdf_edit::Edit& edit, const Frame& asked) {
  Handed file(asked.descriptor);
  try {
    const auto [bytes, pages] = edit.write(file.get());
    PayloadWriter out;
    wire::writeWritten(out, {.bytes = bytes, .pages = pages});
    interim(FrameType::pdfEditWritten, out.data());
  } catch (const pdf_edit::Refusal& refusal) {
    refused(refusal);
  } catch (const std::logic_error& error) {
    throw ProtocolError(error.what());
  }
}

}  // namespace

void servePdfEdit(const Frame& request) {
  (void)request;
  // Past a file size limit a write fails and is answered, as on a full disk; the reader lives on.
  ::signal(SIGXFSZ, SIG_IGN);
  try {
    std::optional<pdf_edit::Edit> edit;
    edit.emplace();
    for (;;) {
      const Frame asked = fromApp();
      switch (asked.header.type) {
        case FrameType::pdfEditSource:
          source(*edit, asked);
          break;
        case FrameType::pdfEditTake:
          take(*edit, asked);
          break;
        case FrameType::pdfEditWrite:
          write(*edit, asked);
          break;
        case FrameType::pdfEditClose:
          if (asked.descriptor >= 0) ::close(asked.descriptor);
          edit.reset();
          answer(FrameType::pdfEditClosed, {});
          return;
        default:
          if (asked.descriptor >= 0) ::close(asked.descriptor);
          throw ProtocolError("an edit asked something else");
      }
    }
  } catch (const std::bad_alloc&) {
    // Past the memory the reader may have: it ends, and App takes the step as refused.
    PayloadWriter out;
    wire::writeRefused(out, {.refusal = wire::Refusal::tooBig, .text = QByteArrayLiteral("the reader ran out of the memory it may have")});
    answerAndEnd(FrameType::pdfEditRefused, out.data());
  }
}

}  // namespace corvane_reader
