/*
 * Greets App with a hello frame carrying the process id, then reads requests from the socket one
 * at a time and hands each to the Markdown, picture, PDF or test handler. Handlers reply through
 * answer, interim and askApp, which take the socket and the request id from one shared record; the
 * loop sets it before it dispatches, so they make sense only while a request is being served. A
 * request that does not parse is answered as failed and the loop goes on. App closing the socket
 * ends the loop with 0, a protocol error raised outside a handler with 3.
 */
#include "reader_serve.h"

#include "markdown_parse.h"
#include "reader_test_behaviours.h"

#include "core/reader/hostile_reader_script.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <vector>

namespace corvane_reader {

namespace {

using core::reader::Frame;
using core::reader::FrameType;
using core::reader::PayloadReader;
using core::reader::PayloadWriter;

// Set by serve alone and read by the free functions below; one record is enough because requests
// are served one after another.
struct Serving {
  int socket = -1;
  quint32 id = 0;
};
Serving serving;

enum TestBehaviour : quint8 {
  kSpin = 1,
  kCrash = 2,
  kExhaustMemory = 3,
  kReportLimits = 4,
  kExitNow = 5,
  kTryEscape = 6,
  kReportConfinement = 7,
  kPlay = core::reader::hostile::kPlay,
  kTouchStderr = 9,
};

// Past half of the CPU time the system gives it, the reader ends after its answer: no later read
// meets that limit in the middle.
bool retiring() {
  rlimit limit{};
  if (getrlimit(RLIMIT_CPU, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
  rusage used{};
  getrusage(RUSAGE_SELF, &used);
  // Whole seconds only: 3.9 s of user and 1.9 s of system time count as 4. Under a limit of 10 s
  // that gives 8, not yet retiring; 5 counted seconds give 10 and retire.
  const auto seconds = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec);
  return seconds * 2 >= limit.rlim_cur;
}

// The payload is three varints in this order, nodes, table cells and parse bytes, and then the
// text, which has no length of its own and takes all that is left.
void serveMarkdown(const Frame& request) {
  PayloadReader in(request.payload);
  core::reader::MarkdownReadBounds bounds;
  // A cap of 2^40 fits in qint64, so the casts cannot turn a bound negative.
  bounds.tree.nodes = static_cast<qint64>(in.varintAtMost(1ull << 40));
  bounds.tree.tableCells = static_cast<qint64>(in.varintAtMost(1ull << 40));
  bounds.parseBytes = static_cast<qint64>(in.varintAtMost(1ull << 40));
  const QByteArrayView utf8 = in.tail();
  // Does not return, since answerAndEnd ends the process; bounds is captured by reference and
  // outlives the parse that is given this.
  const std::function<void()> pastMemory = [&bounds] {
    answerAndEnd(FrameType::markdownTooBig,
                 QStringLiteral("the parse held more than %1 bytes").arg(bounds.parseBytes).toUtf8());
  };
  MarkdownParse parsed;
  try {
    parsed = parseMarkdownTree(utf8, bounds, pastMemory);
  } catch (const std::bad_alloc&) {
    answerAndEnd(FrameType::markdownTooBig, QByteArrayLiteral("the reader ran out of the memory it may have"));
  }
  // This bound was reported by the parse in the ordinary way, so the reader answers and lives on.
  if (!parsed.tooBig.isEmpty()) {
    answer(FrameType::markdownTooBig, parsed.tooBig.toUtf8());
    return;
  }
  answer(FrameType::markdownTree, parsed.tree);
}

void serveTestBehaviour(const Frame& request) {
  PayloadReader in(request.payload);
  switch (in.u8()) {
    case kSpin:
      // The volatile counter keeps the compiler from dropping a loop that has no other effect.
      for (volatile quint64 i = 0;; i = i + 1) {
      }
    case kCrash:
      ::raise(SIGSEGV);
      // Reached only if the raised signal did not end the process.
      std::abort();
    case kExhaustMemory: {
      // Takes memory a block at a time until the system refuses it, then says how much it got.
      std::vector<void*> blocks;
      qint64 held = 0;
      constexpr size_t kBlock = 16u << 20;
      for (;;) {
        void* block = std::malloc(kBlock);
        if (block == nullptr) break;
        // Touches the block so that it is really used; volatile keeps the write, and with it the
        // allocation.
        static_cast<volatile char*>(block)[0] = 1;
        blocks.push_back(block);
        held += qint64(kBlock);
        // Ends the loop where no limit is set: 4096 blocks of 16 MiB make exactly 64 GiB, so the
        // 4097th stops it.
        if (held > (64ll << 30)) break;
      }
      // Freed before the answer, which needs memory itself.
      for (void* block : blocks) std::free(block);
      answer(FrameType::failed, QByteArray::number(held));
      return;
    }
    case kReportLimits: {
      rlimit as{};
      rlimit cpu{};
      getrlimit(RLIMIT_AS, &as);
      getrlimit(RLIMIT_CPU, &cpu);
      PayloadWriter out;
      // -1 stands for no limit.
      out.i64(as.rlim_cur == RLIM_INFINITY ? -1 : qint64(as.rlim_cur)).i64(cpu.rlim_cur == RLIM_INFINITY ? -1 : qint64(cpu.rlim_cur));
      answer(FrameType::failed, out.data());
      return;
    }
    case kExitNow:
      std::_Exit(0);
    case kTryEscape:
      tryEscape();
      return;
    case kReportConfinement:
      reportConfinement();
      return;
    case kPlay:
      armScript(in.tail());
      return;
    case kTouchStderr:
      touchStderr(in.tail());
      return;
    default:
      answer(FrameType::failed, QByteArrayLiteral("no such behaviour"));
      return;
  }
}

}  // namespace

// CPU time only grows, so once this sends the retiring flag, serve's own check after the request
// also holds and the loop ends.
void answer(FrameType type, QByteArrayView payload, int descriptor) {
  core::reader::writeFrame(serving.socket, type, serving.id, payload, descriptor, retiring() ? core::reader::kReaderRetires : 0);
}

// A failed write is swallowed because the process ends either way; _Exit runs no destructors, so
// this can be called from deep inside a parse.
void answerAndEnd(FrameType type, QByteArrayView payload) {
  try {
    core::reader::writeFrame(serving.socket, type, serving.id, payload, -1, core::reader::kReaderRetires);
  } catch (...) {
  }
  std::_Exit(0);
}

void interim(FrameType type, QByteArrayView payload, int descriptor) {
  core::reader::writeFrame(serving.socket, type, serving.id, payload, descriptor);
}

Frame fromApp() {
  std::optional<Frame> reply = core::reader::readFrame(serving.socket);
  // Raised inside a handler, this error reaches serve's inner catch and becomes a failed answer.
  if (!reply || reply->header.id != serving.id) throw core::reader::ProtocolError("App answered another request");
  return std::move(*reply);
}

Frame askApp(FrameType type, QByteArrayView payload) {
  interim(type, payload);
  return fromApp();
}

int servingSocket() { return serving.socket; }
quint32 servingId() { return serving.id; }

// SIGPIPE is ignored so that writing to a socket App has closed returns an error instead of
// killing the process.
int serve(int socket, const ServeOptions& options) {
  ::signal(SIGPIPE, SIG_IGN);
  serving.socket = socket;
  try {
    core::reader::writeFrame(socket, FrameType::hello, 0, PayloadWriter().u32(static_cast<quint32>(::getpid())).data());
    for (;;) {
      std::optional<Frame> request = core::reader::readFrame(socket);
      if (!request) continue;
      // Set before playScript and the handlers, which both send under this id.
      serving.id = request->header.id;
      if (options.testBehaviours && request->header.type != FrameType::testBehaviour && playScript(*request)) {
        if (request->descriptor >= 0) ::close(request->descriptor);
        continue;
      }
      try {
        switch (request->header.type) {
          case FrameType::markdownRead:
            serveMarkdown(*request);
            break;
          case FrameType::pictureHeader:
          case FrameType::pictureCheck:
          case FrameType::pictureDecode:
          case FrameType::pictureRowsOpen:
          case FrameType::pictureJpegFrame:
          case FrameType::pictureWhole:
            servePicture(*request);
            break;
          case FrameType::pdfOpen:
            servePdf(*request);
            break;
          case FrameType::pdfEditOpen:
            servePdfEdit(*request);
            break;
          case FrameType::testBehaviour:
            if (options.testBehaviours) {
              serveTestBehaviour(*request);
              break;
            }
            // Without the option a test request is answered like one of an unknown type.
            [[fallthrough]];
          default:
            answer(FrameType::failed, QByteArrayLiteral("a request of no known kind"));
            break;
        }
      } catch (const core::reader::ProtocolError& error) {
        // A request that does not read: said, and the next one read.
        answer(FrameType::failed, QByteArray(error.what()));
      }
      // The loop owns the request's descriptor and closes it after a ProtocolError too; a handler
      // that needs it for longer must duplicate it.
      if (request->descriptor >= 0) ::close(request->descriptor);
      if (retiring()) return 0;
    }
  } catch (const core::reader::PeerGone&) {
    return 0;
  } catch (const core::reader::ProtocolError& error) {
    std::fprintf(stderr, "corvane_reader: %s\n", error.what());
    return 3;
  }
}

}  // namespace corvane_reader
