/*
 * Sends Markdown text to a pooled reader process and turns its answer, a refusal or a protocol
 * error into one result struct. The blocking call does the exchange; the coroutine runs that call
 * on its own thread and raises a shared stop flag once the budget is spent.
 */
#include "core/reader/markdown_read.h"

#include "core/async/own_thread.h"
#include "core/reader/read_budget.h"

#include <unistd.h>

#include <memory>

namespace core::reader {

MarkdownTreeRead readMarkdownTree(QByteArrayView utf8, const ReadWait& wait, const MarkdownReadBounds& bounds) {
  PayloadWriter request;
  // The three bounds go first because the text follows as an unprefixed tail that runs to the end
  // of the payload.
  request.varint(static_cast<quint64>(bounds.tree.nodes))
      .varint(static_cast<quint64>(bounds.tree.tableCells))
      .varint(static_cast<quint64>(bounds.parseBytes))
      .tail(utf8);
  MarkdownTreeRead out;
  out.bounds = bounds.tree;
  try {
    Frame answer = ReaderPool::shared().ask(ReaderKind::markdown, FrameType::markdownRead, request.data(), wait, -1, {}, {},
                                            [](const Frame& frame) {
                                              // Runs on the answer frame; throwing ProtocolError
                                              // here ends up in the catch below as a refusal of
                                              // kind broke.
                                              const FrameType type = frame.header.type;
                                              if (type != FrameType::markdownTree && type != FrameType::markdownTooBig &&
                                                  type != FrameType::failed) {
                                                throw ProtocolError("an answer of another kind than a tree");
                                              }
                                            });
    // A descriptor that came with the frame belongs to this call, and no answer here uses one, so
    // it is closed before the payload is read.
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
        break;
    }
    out.refusal = ReadRefusal::broke;
    out.cause = QStringLiteral("an answer of another kind than a tree");
  } catch (const ReaderRefused& refused) {
    out.refusal = refused.refusal();
    out.cause = refused.cause();
  } catch (const ProtocolError& error) {
    out.refusal = ReadRefusal::broke;
    out.cause = QString::fromUtf8(error.what());
  }
  return out;
}

QCoro::Task<MarkdownTreeRead> readMarkdown(QByteArray utf8, core::async::Duration budget) {
  // Shared by the coroutine and the thread's work, so the flag stays valid for whichever finishes
  // last.
  auto stop = std::make_shared<std::atomic<bool>>(false);
  // Moves the text out of the coroutine's parameter, so a second call of start would send an empty
  // text.
  const std::function<QCoro::Task<MarkdownTreeRead>(ReaderWaitNotice)> start = [&utf8, stop](ReaderWaitNotice notice) {
    return core::async::runOnOwnThread([utf8 = std::move(utf8), stop, notice = std::move(notice)] {
      const ScopedReaderWaitNotice waits(notice);
      return readMarkdownTree(utf8, {.stop = stop.get()});
    });
  };
  // Past it, the thread sees the flag within a few milliseconds and ends the reader.
  std::optional<MarkdownTreeRead> read = co_await withinReadBudget(start, budget, [stop] { stop->store(true); });
  if (read) co_return std::move(*read);
  MarkdownTreeRead ended;
  ended.refusal = ReadRefusal::ended;
  ended.cause = QStringLiteral("past its budget");
  co_return ended;
}

void warmMarkdownReaders() { ReaderPool::shared().warm(ReaderKind::markdown); }

}  // namespace core::reader
