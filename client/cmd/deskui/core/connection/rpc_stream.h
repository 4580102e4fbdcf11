#pragma once

#include "core/connection/rpc_call.h"
#include "core/connection/stream_key.h"

#include <grpcpp/support/client_callback.h>

#include <deque>
#include <functional>
#include <memory>

namespace core::connection {

class RpcStub;

template <class Resp>
struct StreamHandlers final {
  // Each message, in the order the server sent them; the next one is read after this returns.
  std::function<void(Resp)> onMessage;
  // Exactly once, after the last message, unless the stream was cancelled first.
  std::function<void(const RpcStatus&)> onFinished;
  // A handler that throws ends the call: the exception is logged, no message follows, and
  // onFinished reports the cancellation.
};

template <class Resp>
struct ClientStreamHandlers final {
  // Exactly once with the server's one answer, unless the stream was cancelled first.
  std::function<void(RpcResult<Resp>)> onFinished;
  // Each time every queued message has gone out, while the writing side is open: the owner may
  // write its next message then, so that a long upload is produced as the call takes it.
  std::function<void()> onDrained;
};

namespace detail {

class StreamControl {
 public:
  virtual ~StreamControl() = default;
  virtual void stop() = 0;
  [[nodiscard]] virtual bool finished() const = 0;
};

template <class Req>
class StreamWriter : public StreamControl {
 public:
  virtual bool write(Req message) = 0;
  virtual void writesDone() = 0;
};

// Every streaming call runs on one bidirectional reactor; the other kinds differ only in how many
// messages each side sends, which the wire does not distinguish.
//
// Threads: gRPC's callbacks only move data and hand it to the Qt thread; every decision (next
// read, next write, delivery, cancellation) is taken there. Two holds (one per direction) keep
// the call alive between a callback and the Qt thread's next step, so no operation is ever started
// on a finished call. Only a stub makes one, and it starts only with the key of its watch base.
template <class Req, class Resp>
class StreamReactor final : public grpc::ClientBidiReactor<Req, Resp>,
                            public StreamWriter<Req>,
                            public std::enable_shared_from_this<StreamReactor<Req, Resp>> {
 public:
  void setOnDrained(std::function<void()> onDrained) { onDrained_ = std::move(onDrained); }
  // Once the owner is gone the call is cancelled at its next event and no handler runs again, as
  // if its context object had been destroyed.
  void setOwner(CallOwner owner) { owner_ = std::move(owner); }

  void start(const StreamKey& /*key*/, const std::shared_ptr<grpc::ChannelInterface>& channel,
             const CallOptions& options) {
    LoopRelay::ensure();
    if (ownerGone(owner_)) {
      stopped_ = true;
    }
    if (!channel || stopped_) {
      writesClosed_ = true;
      LoopRelay::post([self = this->shared_from_this()] { self->finish(grpc::Status(), false); });
      return;
    }
    channel_ = channel;
    prepareContext(context_, options);
    watch_.watch(options.context, [weak = this->weak_from_this()] {
      if (const auto self = weak.lock()) {
        self->stop();
      }
    });
    grpc::internal::ClientCallbackReaderWriterFactory<Req, Resp>::Create(
        channel.get(), grpc::internal::RpcMethod(path_, grpc::internal::RpcMethod::BIDI_STREAMING), &context_, this);
    self_ = this->shared_from_this();
    started_ = true;
    this->AddMultipleHolds(2);
    reading_ = true;
    this->StartRead(&incoming_);
    this->StartCall();
    pump();
  }

  bool write(Req message) override {
    if (writesClosed_) {
      return false;
    }
    queue_.push_back(std::move(message));
    pump();
    return true;
  }

  void writesDone() override {
    if (writesClosed_) {
      return;
    }
    writesClosed_ = true;
    pump();
  }

  void stop() override {
    if (stopped_) {
      return;
    }
    stopped_ = true;
    // The handlers stay until the end: stop() may run from inside one of them.
    if (started_) {
      context_.TryCancel();
    }
    closeWrites();
  }

  [[nodiscard]] bool finished() const override { return finished_; }

  // gRPC threads.
  void OnReadDone(bool ok) override {
    if (ok) {
      LoopRelay::post([self = this->shared_from_this(), message = std::move(incoming_)]() mutable {
        self->readDone(true, std::move(message));
      });
    } else {
      LoopRelay::post([self = this->shared_from_this()] { self->readDone(false, Resp()); });
    }
  }
  void OnWriteDone(bool ok) override {
    LoopRelay::post([self = this->shared_from_this(), ok] { self->writeDone(ok); });
  }
  void OnWritesDoneDone(bool /*ok*/) override {
    LoopRelay::post([self = this->shared_from_this()] {
      self->writing_ = false;
      self->releaseWriteHold();
    });
  }
  void OnDone(const grpc::Status& status) override {
    LoopRelay::post([self = std::move(self_), status]() { self->finish(status, true); });
  }

 private:
  friend class core::connection::RpcStub;
  StreamReactor(std::shared_ptr<AccessEventObserver> observer, const char* path, bool singleResponse,
                std::function<void(Resp)> onMessage, std::function<void(const RpcStatus&)> onFinished)
      : observer_(std::move(observer)),
        path_(path),
        singleResponse_(singleResponse),
        onMessage_(std::move(onMessage)),
        onFinished_(std::move(onFinished)) {}

  void pump() {
    if (!started_ || writing_ || writeHoldReleased_) {
      return;
    }
    if (stopped_) {
      releaseWriteHold();
      return;
    }
    if (!queue_.empty()) {
      outgoing_ = std::move(queue_.front());
      queue_.pop_front();
      writing_ = true;
      this->StartWrite(&outgoing_);
    } else if (writesClosed_) {
      writing_ = true;
      this->StartWritesDone();
    }
  }

  void readDone(bool ok, Resp message) {
    reading_ = false;
    stopIfOwnerGone();
    if (ok) {
      ++received_;
      if (!stopped_ && !handlerFailed_ && onMessage_ &&
          !runHandler(path_, [&] { onMessage_(std::move(message)); })) {
        // The owner missed a message: end the call, so that it learns so from a CANCELLED finish
        // instead of reading on with a gap.
        handlerFailed_ = true;
        context_.TryCancel();
        closeWrites();
      }
      if (!stopped_ && !handlerFailed_) {
        incoming_.Clear();
        reading_ = true;
        this->StartRead(&incoming_);
        return;
      }
      releaseReadHold();
      return;
    }
    releaseReadHold();
    // The server has ended the call: nothing written from now on can arrive.
    closeWrites();
  }

  void closeWrites() {
    writesClosed_ = true;
    queue_.clear();
    if (!writing_) {
      releaseWriteHold();
    }
  }

  void writeDone(bool ok) {
    writing_ = false;
    stopIfOwnerGone();
    if (!ok) {
      writesClosed_ = true;
      queue_.clear();
      releaseWriteHold();
      return;
    }
    if (queue_.empty() && !writesClosed_ && !stopped_ && onDrained_) {
      runHandler(path_, onDrained_);
    }
    pump();
  }

  void releaseReadHold() {
    if (!readHoldReleased_) {
      readHoldReleased_ = true;
      this->RemoveHold();
    }
  }
  void releaseWriteHold() {
    if (started_ && !writeHoldReleased_) {
      writeHoldReleased_ = true;
      this->RemoveHold();
    }
  }

  void stopIfOwnerGone() {
    if (ownerGone(owner_)) {
      stop();
    }
  }

  void finish(grpc::Status status, bool sent) {
    finished_ = true;
    if (ownerGone(owner_)) {
      stopped_ = true;
    }
    RpcStatus result;
    if (sent) {
      result.status = std::move(status);
      collectMetadata(context_, result);
      if (singleResponse_ && result.ok() && received_ == 0) {
        result.status = grpc::Status(grpc::StatusCode::INTERNAL, "no response message");
      }
    } else {
      result = channelMissingStatus();
    }
    watch_.release();
    auto onFinished = std::move(onFinished_);
    onMessage_ = nullptr;
    onFinished_ = nullptr;
    if (stopped_) {
      return;
    }
    if (sent) {
      notifyObserver(observer_.get(), path_, result.status);
    }
    if (onFinished) {
      runHandler(path_, [&] { onFinished(result); });
    }
  }

  const std::shared_ptr<AccessEventObserver> observer_;
  const char* const path_;
  const bool singleResponse_;
  std::function<void(Resp)> onMessage_;
  std::function<void(const RpcStatus&)> onFinished_;
  std::function<void()> onDrained_;
  CallOwner owner_;

  // Outlives the context: gRPC's callback threads belong to the channels.
  std::shared_ptr<grpc::ChannelInterface> channel_;
  grpc::ClientContext context_;
  ContextWatch watch_;
  // Keeps the reactor alive from the start of the call to its end on gRPC's side.
  std::shared_ptr<StreamReactor> self_;
  Resp incoming_;
  Req outgoing_;
  std::deque<Req> queue_;
  int received_ = 0;
  bool started_ = false;
  bool reading_ = false;
  bool writing_ = false;
  bool writesClosed_ = false;
  bool readHoldReleased_ = false;
  bool writeHoldReleased_ = false;
  bool stopped_ = false;
  bool handlerFailed_ = false;
  bool finished_ = false;
};

}  // namespace detail

// A call that answers with a stream of messages. Destroying it cancels the call; after cancel()
// no handler runs again.
class ServerStream final {
 public:
  explicit ServerStream(std::shared_ptr<detail::StreamControl> call) : call_(std::move(call)) {}
  ServerStream(const ServerStream&) = delete;
  ServerStream& operator=(const ServerStream&) = delete;
  ~ServerStream() { call_->stop(); }

  void cancel() { call_->stop(); }
  // True once the final status has reached the Qt thread (also after cancel()).
  [[nodiscard]] bool isFinished() const { return call_->finished(); }

 private:
  std::shared_ptr<detail::StreamControl> call_;
};

// A call to which the client writes a stream of messages (client- and bidirectional streaming).
// Writes are queued and go out one after another in order. Destroying it cancels the call; after
// cancel() no handler runs again.
template <class Req>
class OutgoingStream final {
 public:
  explicit OutgoingStream(std::shared_ptr<detail::StreamWriter<Req>> call) : call_(std::move(call)) {}
  OutgoingStream(const OutgoingStream&) = delete;
  OutgoingStream& operator=(const OutgoingStream&) = delete;
  ~OutgoingStream() { call_->stop(); }

  // False once writesDone(), cancel() or the end of the call closed the writing side.
  bool write(Req message) { return call_->write(std::move(message)); }
  // Half-closes after the queued writes have gone out.
  void writesDone() { call_->writesDone(); }
  void cancel() { call_->stop(); }
  [[nodiscard]] bool isFinished() const { return call_->finished(); }

 private:
  std::shared_ptr<detail::StreamWriter<Req>> call_;
};

template <class Req>
using ClientStream = OutgoingStream<Req>;
template <class Req>
using BidiStream = OutgoingStream<Req>;

}  // namespace core::connection
