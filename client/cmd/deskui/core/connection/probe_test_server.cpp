/*
 * Answers probe calls inside the test process and records what arrives. Every call first passes
 * through the service's begin, which tells the owning server about it and attaches the metadata.
 * It then finishes on the context's default reactor, or runs on a heap-allocated reactor that
 * drives itself from gRPC's callbacks and deletes itself in OnDone. Those reactors report
 * cancellations back to the server, whose mutex guards the counters and whose condition variable
 * wakes waiting tests.
 */
#include "core/connection/probe_test_server.h"

#include "google/rpc/status.pb.h"

namespace core::connection::testing {

using corvane::testing::ProbeReply;
using corvane::testing::ProbeRequest;

namespace {

// The whole google.rpc.Status travels serialised as the third argument, the error details, which
// is where statusDetails looks for it.
grpc::Status permissionDenied() {
  google::rpc::Status details;
  details.set_code(grpc::StatusCode::PERMISSION_DENIED);
  details.set_message("denied");
  ProbeReply detail;
  detail.set_text("detail");
  details.add_details()->PackFrom(detail);
  return {grpc::StatusCode::PERMISSION_DENIED, "denied", details.SerializeAsString()};
}

// An answer that finishes once, whichever comes first: its own end, a failure, or the client
// giving up (which the server counts).
template <class Reactor>
class EndsOnce : public Reactor {
 public:
  // Only a reference is kept, so the server must outlive every reactor.
  explicit EndsOnce(ProbeTestServer& owner) : owner_(owner) {}

  // The cancel is counted before end looks at ended_, so one that arrives after the answer has
  // finished still counts.
  void OnCancel() override {
    owner_.noteCancel();
    end(grpc::Status::CANCELLED);
  }
  // The last callback gRPC makes on a reactor. Deleting here requires that the object was made
  // with new and that nothing uses it afterwards.
  void OnDone() override { delete this; }

 protected:
  // gRPC accepts one Finish per call, and OnCancel can run at the same time as a read or write
  // callback. The lock lets the first caller's status win and drops later ones.
  void end(const grpc::Status& status) {
    const std::lock_guard lock(mutex_);
    if (!ended_) {
      ended_ = true;
      this->Finish(status);
    }
  }

 private:
  ProbeTestServer& owner_;
  std::mutex mutex_;
  bool ended_ = false;
};

// A unary answer that waits for the client to give up.
class HeldUnary final : public EndsOnce<grpc::ServerUnaryReactor> {
 public:
  using EndsOnce::EndsOnce;
};

// Sends one reply at a time, each write's completion starting the next. With number 2 the client
// gets index 0, then index 1, then the end that the text selects.
class Replies final : public EndsOnce<grpc::ServerWriteReactor<ProbeReply>> {
 public:
  // The request is copied because next reads it again after every write.
  Replies(ProbeTestServer& owner, const ProbeRequest& request) : EndsOnce(owner), request_(request) { next(); }

  void OnWriteDone(bool ok) override {
    if (ok) {
      next();
    }
  }

 private:
  void next() {
    // A number of zero or less sends no replies and goes straight to the ending. The reply is a
    // member because it must stay alive until OnWriteDone.
    if (sent_ < request_.number()) {
      reply_.set_text(request_.text());
      reply_.set_index(sent_++);
      StartWrite(&reply_);
    } else if (request_.text() == "fail") {
      end({grpc::StatusCode::UNAUTHENTICATED, "sign in"});
    } else if (request_.text() != "hold") {
      end(grpc::Status::OK);
    }
  }

  ProbeRequest request_;
  ProbeReply reply_;
  int sent_ = 0;
};

// Keeps a single read outstanding and builds the answer in its own members, writing to the reply
// only when the client has finished sending.
class Collector final : public EndsOnce<grpc::ServerReadReactor<ProbeRequest>> {
 public:
  Collector(ProbeTestServer& owner, ProbeReply* reply) : EndsOnce(owner), reply_(reply) { StartRead(&request_); }

  void OnReadDone(bool ok) override {
    if (!ok) {
      reply_->set_text(text_);
      reply_->set_number(count_);
      end(grpc::Status::OK);
      return;
    }
    if (request_.text() == "fail") {
      end({grpc::StatusCode::INVALID_ARGUMENT, "bad item"});
      return;
    }
    // The separator depends on the count, not on whether text_ is empty, so an empty first item
    // followed by "b" gives ",b" with count 2.
    text_ += (count_++ == 0 ? "" : ",") + request_.text();
    StartRead(&request_);
  }

 private:
  ProbeReply* reply_;
  ProbeRequest request_;
  std::string text_;
  int count_ = 0;
};

// Reads and writes strictly alternate: the next read starts only once the echo is written, so one
// request and one reply buffer are enough.
class Echo final : public EndsOnce<grpc::ServerBidiReactor<ProbeRequest, ProbeReply>> {
 public:
  explicit Echo(ProbeTestServer& owner) : EndsOnce(owner) { StartRead(&request_); }

  void OnReadDone(bool ok) override {
    if (!ok) {
      end(grpc::Status::OK);
      return;
    }
    if (request_.text() == "fail") {
      end({grpc::StatusCode::ABORTED, "aborted"});
      return;
    }
    reply_.set_text(request_.text());
    reply_.set_index(count_++);
    StartWrite(&reply_);
  }
  void OnWriteDone(bool ok) override {
    if (ok) {
      StartRead(&request_);
    }
  }

 private:
  ProbeRequest request_;
  ProbeReply reply_;
  int count_ = 0;
};

}  // namespace

class ProbeTestServer::Service final : public corvane::testing::ProbeService::CallbackService {
 public:
  Service(ProbeTestServer& owner, std::string name) : owner_(owner), name_(std::move(name)) {}

  grpc::ServerUnaryReactor* Unary(grpc::CallbackServerContext* context, const ProbeRequest* request,
                                  ProbeReply* reply) override {
    begin(context);
    if (request->text() == "hold") {
      return new HeldUnary(owner_);
    }
    // The context owns this reactor, so it is not deleted here. It does not report to noteCancel
    // either; among unary calls only held ones can add to the cancellation count.
    auto* reactor = context->DefaultReactor();
    if (request->text() == "fail") {
      reactor->Finish(permissionDenied());
      return reactor;
    }
    reply->set_text(request->text());
    reply->set_number(request->number());
    const auto& headers = context->client_metadata();
    if (const auto probe = headers.find("x-probe"); probe != headers.end()) {
      // Metadata values are not null-terminated, so the string is built from pointer and length.
      // Only the text is replaced; the echoed number stays.
      reply->set_text(std::string(probe->second.data(), probe->second.size()));
    }
    reactor->Finish(grpc::Status::OK);
    return reactor;
  }

  grpc::ServerWriteReactor<ProbeReply>* ServerStream(grpc::CallbackServerContext* context,
                                                     const ProbeRequest* request) override {
    begin(context);
    return new Replies(owner_, *request);
  }

  grpc::ServerReadReactor<ProbeRequest>* ClientStream(grpc::CallbackServerContext* context,
                                                      ProbeReply* reply) override {
    begin(context);
    return new Collector(owner_, reply);
  }

  grpc::ServerBidiReactor<ProbeRequest, ProbeReply>* BidiStream(grpc::CallbackServerContext* context) override {
    begin(context);
    return new Echo(owner_);
  }

 private:
  // Must run before a reactor is created: Replies starts writing in its constructor, and initial
  // metadata has to be in place before the first write.
  void begin(grpc::CallbackServerContext* context) {
    owner_.noteCall(context);
    context->AddInitialMetadata("x-server", name_);
    context->AddTrailingMetadata("x-trailer", "done");
  }

  ProbeTestServer& owner_;
  std::string name_;
};

// The server starts in the body, when the mutex and counters that a call touches are already
// initialised. No listening port is added, so clients get in through channel().
ProbeTestServer::ProbeTestServer(std::string name)
    : name_(std::move(name)), service_(std::make_unique<Service>(*this, name_)) {
  grpc::ServerBuilder builder;
  builder.RegisterService(service_.get());
  server_ = builder.BuildAndStart();
}

ProbeTestServer::~ProbeTestServer() {
  // A deadline of now cancels calls still open instead of waiting for them; a held call would
  // otherwise never end. Their OnCancel still uses the mutex and counters, which exist until this
  // body returns.
  server_->Shutdown(std::chrono::system_clock::now());
  server_->Wait();
}

std::shared_ptr<grpc::Channel> ProbeTestServer::channel() { return server_->InProcessChannel(grpc::ChannelArguments()); }

void ProbeTestServer::noteCall(grpc::CallbackServerContext* context) {
  const std::lock_guard lock(mutex_);
  ++calls_;
  // Waiters cannot continue until the lock is released, so a test returning from waitForCalls also
  // sees the time left stored below.
  changed_.notify_all();
  const auto deadline = context->deadline();
  // gRPC reports a call without a deadline as the largest time point. Otherwise a 5000 ms deadline
  // that took 20 ms to arrive is stored as about 4980 ms.
  if (deadline == std::chrono::system_clock::time_point::max()) {
    lastTimeLeft_.reset();
  } else {
    lastTimeLeft_ =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::system_clock::now());
  }
}

void ProbeTestServer::noteCancel() {
  {
    const std::lock_guard lock(mutex_);
    ++cancellations_;
  }
  changed_.notify_all();
}

// Counts from the server's construction, not from this call, so a total already reached returns
// true at once. False means the limit passed first.
bool ProbeTestServer::waitForCancellations(int count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return cancellations_ >= count; });
}

bool ProbeTestServer::waitForCalls(int count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return calls_ >= count; });
}

int ProbeTestServer::cancellations() const {
  const std::lock_guard lock(mutex_);
  return cancellations_;
}

std::optional<std::chrono::milliseconds> ProbeTestServer::lastTimeLeft() const {
  const std::lock_guard lock(mutex_);
  return lastTimeLeft_;
}

}  // namespace core::connection::testing
