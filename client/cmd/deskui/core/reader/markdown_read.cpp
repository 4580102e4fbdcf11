#include "core/reader/markdown_read.h"

#include "core/async/combinators.h"
#include "core/async/own_thread.h"

#include <unistd.h>

#include <memory>

namespace core::reader {

MarkdownTreeRead readMarkdownTree(QByteArrayView utf8, const FrameWait& wait, const MarkdownReadBounds& bounds) {
  PayloadWriter request;
  request.varint(static_cast<quint64>(bounds.tree.nodes))
      .varint(static_cast<quint64>(bounds.tree.tableCells))
      .varint(static_cast<quint64>(bounds.parseBytes))
      .tail(utf8);
  MarkdownTreeRead out;
  out.bounds = bounds.tree;
  try {
    Frame answer = ReaderPool::shared().ask(ReaderKind::markdown, FrameType::markdownRead, request.data(), wait);
    if (answer.descriptor >= 0) ::close(answer.descriptor);
    PayloadReader in(answer.payload);
    switch (answer.header.type) {
      case FrameType::markdownTree:
        out.tree = in.tail().toByteArray();
        return out;
      case FrameType::markdownTooBig:
        out.refusal = ReadRefusal::tooBig;
        out.cause = QString::fromUtf8(in.tail());
        return out;
      case FrameType::failed:
        out.refusal = ReadRefusal::died;
        out.cause = QStringLiteral("the reader could not take the text: ") + QString::fromUtf8(in.tail());
        return out;
      default:
        out.refusal = ReadRefusal::died;
        out.cause = QStringLiteral("the reader answered with a frame of another kind");
        return out;
    }
  } catch (const ReaderRefused& refused) {
    out.refusal = refused.refusal();
    out.cause = refused.cause();
  } catch (const ProtocolError& error) {
    out.refusal = ReadRefusal::died;
    out.cause = QString::fromUtf8(error.what());
  }
  return out;
}

QCoro::Task<MarkdownTreeRead> readMarkdown(QByteArray utf8, core::async::Duration budget) {
  auto stop = std::make_shared<std::atomic<bool>>(false);
  auto run = core::async::runOnOwnThread([utf8 = std::move(utf8), stop] { return readMarkdownTree(utf8, {.stop = stop.get()}); });
  try {
    co_return co_await core::async::withTimeout(std::move(run), budget);
  } catch (const core::async::TimeoutError&) {
    // The thread sees the flag within a few milliseconds and ends the reader.
    stop->store(true);
  }
  MarkdownTreeRead ended;
  ended.refusal = ReadRefusal::ended;
  ended.cause = QStringLiteral("past its budget");
  co_return ended;
}

void warmMarkdownReaders() { ReaderPool::shared().warm(ReaderKind::markdown); }

}  // namespace core::reader
