/*
 * Sends and receives frames of a 20-byte little-endian header plus payload over a stream socket,
 * and packs and unpacks the fields inside a payload. writeFrame builds header and payload in one
 * buffer for sendAll; readFrame takes the header through receiveAll, checks it, then takes as many
 * payload bytes as it names. Waits go through waitReady, which watches the deadline and the stop
 * flag, so one may end in mid-frame with the stream out of step. A received descriptor travels in
 * the Frame, and readFrame closes it when a wait ends early or the header is refused.
 */
#include "core/reader/reader_protocol.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace core::reader {

namespace {

// How often a wait looks at its stop flag.
constexpr int kWaitSliceMs = 10;

// Lowest byte first, whatever the host's byte order: 0x01020304 is written as 04 03 02 01.
void put32(char* at, quint32 value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xff);
}
void put16(char* at, quint16 value) {
  at[0] = static_cast<char>(value & 0xff);
  at[1] = static_cast<char>(value >> 8);
}
quint32 get32(const char* at) {
  quint32 value = 0;
  // Through unsigned char first: where char is signed, a byte of 0x80 would widen to 0xffffff80
  // and spoil the higher bytes in the OR.
  for (int i = 0; i < 4; ++i) value |= quint32(static_cast<unsigned char>(at[i])) << (8 * i);
  return value;
}
quint16 get16(const char* at) {
  return quint16(static_cast<unsigned char>(at[0]) | (quint16(static_cast<unsigned char>(at[1])) << 8));
}

// Reads errno, so it must follow the failed call before anything else can change it.
[[noreturn]] void failed(const char* what) {
  throw ProtocolError(std::string(what) + ": " + std::strerror(errno));
}

// False when the wait ended before the socket was readable (or writable, for events POLLOUT).
bool waitReady(int socket, const FrameWait& wait, short events);

// Sends n bytes from data, the descriptor beside the first of them; false when the wait ended first.
bool sendAll(int socket, const char* data, size_t n, int descriptor, const FrameWait& wait) {
  // Without a deadline or a stop flag there is nothing to watch, so the send simply blocks in the
  // kernel.
  const bool bounded = wait.deadline || wait.stop != nullptr;
  while (n > 0) {
    if (bounded && !waitReady(socket, wait, POLLOUT)) return false;
    iovec part{const_cast<char*>(data), n};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
    if (descriptor >= 0) {
      // The control length must be set before CMSG_FIRSTHDR, which gives null for a buffer too
      // small to hold a header.
      std::memset(control, 0, sizeof control);
      message.msg_control = control;
      message.msg_controllen = sizeof control;
      cmsghdr* header = CMSG_FIRSTHDR(&message);
      header->cmsg_level = SOL_SOCKET;
      header->cmsg_type = SCM_RIGHTS;
      header->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(header), &descriptor, sizeof(int));
    }
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that would end the process.
    // MSG_DONTWAIT is needed even after waitReady: a writable socket may have room for only part
    // of n, and a blocking send would then outlast the deadline.
    const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL | (bounded ? MSG_DONTWAIT : 0));
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      if (errno == EPIPE || errno == ECONNRESET) throw PeerGone();
      failed("send");
    }
    // The descriptor went with the bytes just sent; a later round of a partial send must not send
    // it again.
    descriptor = -1;
    data += sent;
    n -= static_cast<size_t>(sent);
  }
  return true;
}

// Polls in slices until the socket is ready. With a stop flag a slice is at most kWaitSliceMs,
// with only a deadline it is the time left, and with neither it has no end.
bool waitReady(int socket, const FrameWait& wait, short events) {
  for (;;) {
    if (wait.stop != nullptr && wait.stop->load(std::memory_order_relaxed)) return false;
    int slice = wait.stop != nullptr ? kWaitSliceMs : -1;
    if (wait.deadline) {
      // Whole milliseconds, rounded down: with less than one left the wait counts as over.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*wait.deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return false;
      // The cap keeps a far deadline within poll's int; the loop then polls again for what
      // remains.
      slice = slice < 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : static_cast<int>(std::min<long long>(left, slice));
    }
    pollfd one{socket, events, 0};
    const int ready = ::poll(&one, 1, slice);
    if (ready < 0) {
      if (errno == EINTR) continue;
      failed("poll");
    }
    // An error or a hang-up also counts as ready, and the send or receive that follows reports it.
    if (ready > 0) return true;
  }
}

// Reads n bytes into out, keeping a descriptor that comes beside them. False when the wait ended.
bool receiveAll(int socket, char* out, size_t n, const FrameWait& wait, int& descriptor) {
  while (n > 0) {
    if (!waitReady(socket, wait, POLLIN)) return false;
    iovec part{out, n};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Room for four descriptors though a frame keeps one, so that extra ones arrive here and can
    // be closed.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_CMSG_CLOEXEC marks received descriptors close-on-exec from the start, leaving no moment
    // in which another thread's fork and exec could inherit them.
    const ssize_t got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      if (errno == ECONNRESET) throw PeerGone();
      failed("receive");
    }
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
      if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) continue;
      // cmsg_len counts the control header too; without it, 8 bytes of data are two 4-byte
      // descriptors.
      const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (size_t i = 0; i < count; ++i) {
        int received = -1;
        std::memcpy(&received, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
        // One a frame: any more is closed at once.
        if (descriptor < 0) {
          descriptor = received;
        } else {
          ::close(received);
        }
      }
    }
    // End of stream. The descriptor is closed here because the exception skips the caller's own
    // cleanup.
    if (got == 0) {
      if (descriptor >= 0) ::close(descriptor);
      descriptor = -1;
      throw PeerGone();
    }
    out += got;
    n -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

// The descriptor stays the caller's: it is passed to the kernel but not closed here, whatever the
// result.
bool writeFrame(int socket, FrameType type, quint32 id, QByteArrayView payload, int descriptor, quint32 flags, const FrameWait& wait) {
  if (payload.size() > qsizetype(kMaxFramePayload)) throw ProtocolError("frame too long to send");
  // readFrame closes a descriptor that comes without this flag, so the flag is set here and not
  // left to the caller.
  if (descriptor >= 0) flags |= kCarriesDescriptor;
  QByteArray frame(kFrameHeaderBytes + payload.size(), Qt::Uninitialized);
  char* at = frame.data();
  put32(at, kReaderMagic);
  put16(at + 4, kReaderProtocolVersion);
  put16(at + 6, static_cast<quint16>(type));
  put32(at + 8, flags);
  put32(at + 12, id);
  put32(at + 16, static_cast<quint32>(payload.size()));
  if (!payload.isEmpty()) std::memcpy(at + kFrameHeaderBytes, payload.data(), static_cast<size_t>(payload.size()));
  return sendAll(socket, frame.constData(), static_cast<size_t>(frame.size()), descriptor, wait);
}

std::optional<Frame> readFrame(int socket, const FrameWait& wait) {
  Frame frame;
  char header[kFrameHeaderBytes];
  const auto drop = [&frame] {
    if (frame.descriptor >= 0) ::close(frame.descriptor);
    frame.descriptor = -1;
  };
  if (!receiveAll(socket, header, sizeof header, wait, frame.descriptor)) {
    drop();
    return std::nullopt;
  }
  frame.header.magic = get32(header);
  frame.header.version = get16(header + 4);
  // A number outside the enum passes unchanged, so whoever handles the frame must expect unknown
  // types.
  frame.header.type = static_cast<FrameType>(get16(header + 6));
  frame.header.flags = get32(header + 8);
  frame.header.id = get32(header + 12);
  frame.header.length = get32(header + 16);
  if (frame.header.magic != kReaderMagic || frame.header.version != kReaderProtocolVersion) {
    drop();
    throw ProtocolError("a peer of another protocol or version");
  }
  // Checked before the resize, so a peer's length cannot make this side allocate more than
  // kMaxFramePayload.
  if (frame.header.length > kMaxFramePayload) {
    drop();
    throw ProtocolError("a frame longer than the protocol allows");
  }
  frame.payload.resize(frame.header.length);
  if (frame.header.length > 0 &&
      !receiveAll(socket, frame.payload.data(), frame.header.length, wait, frame.descriptor)) {
    drop();
    return std::nullopt;
  }
  // An unannounced descriptor is closed. The flag without a descriptor is not refused: the frame
  // then holds -1.
  if ((frame.header.flags & kCarriesDescriptor) == 0) drop();
  return frame;
}

PayloadWriter& PayloadWriter::u8(quint8 value) {
  out_.append(static_cast<char>(value));
  return *this;
}

PayloadWriter& PayloadWriter::u32(quint32 value) {
  char at[4];
  put32(at, value);
  out_.append(at, 4);
  return *this;
}

// Low half first. Going through unsigned bits keeps negatives exact: -2 is written as 0xfffffffe,
// then 0xffffffff.
PayloadWriter& PayloadWriter::i64(qint64 value) {
  const auto bits = static_cast<quint64>(value);
  u32(static_cast<quint32>(bits & 0xffffffffu));
  return u32(static_cast<quint32>(bits >> 32));
}

// Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes AC 02. The do
// loop makes zero one 00 byte.
PayloadWriter& PayloadWriter::varint(quint64 value) {
  do {
    quint8 byte = value & 0x7f;
    value >>= 7;
    if (value != 0) byte |= 0x80;
    out_.append(static_cast<char>(byte));
  } while (value != 0);
  return *this;
}

PayloadWriter& PayloadWriter::bytes(QByteArrayView value) {
  varint(static_cast<quint64>(value.size()));
  return tail(value);
}

PayloadWriter& PayloadWriter::tail(QByteArrayView value) {
  out_.append(value.data(), value.size());
  return *this;
}

// Every read passes through here. The result is a view into the reader's data, valid only while
// that data lives. Comparing with what is left, not adding n to at_, cannot overflow.
QByteArrayView PayloadReader::take(qsizetype n) {
  if (n < 0 || n > data_.size() - at_) throw ProtocolError("a payload cut short");
  const QByteArrayView out = data_.sliced(at_, n);
  at_ += n;
  return out;
}

quint8 PayloadReader::u8() { return static_cast<quint8>(take(1)[0]); }

quint32 PayloadReader::u32() { return get32(take(4).data()); }

qint64 PayloadReader::i64() {
  // Two statements fix the order of the reads; inside one expression the halves could be read
  // either way round.
  const quint64 low = u32();
  const quint64 high = u32();
  return static_cast<qint64>(low | (high << 32));
}

quint64 PayloadReader::varint() {
  quint64 value = 0;
  // Shifts 0 to 63 allow ten bytes, enough for 64 bits; a tenth that still says more follow is
  // refused.
  for (int shift = 0; shift < 64; shift += 7) {
    const quint8 byte = u8();
    value |= quint64(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return value;
  }
  throw ProtocolError("a number too long");
}

quint64 PayloadReader::varintAtMost(quint64 most) {
  const quint64 value = varint();
  if (value > most) throw ProtocolError("a number out of range");
  return value;
}

// The bound is computed before the length is read, so it still counts the length's own bytes. It
// keeps the cast from going negative, and take makes the exact check.
QByteArrayView PayloadReader::bytes() { return take(static_cast<qsizetype>(varintAtMost(static_cast<quint64>(data_.size() - at_)))); }

QByteArrayView PayloadReader::tail() { return take(data_.size() - at_); }

}  // namespace core::reader
