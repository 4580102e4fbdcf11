/*
 * Accepts calls to any gRPC method through one generic callback service and keeps each open until
 * the test or the client ends it. CreateReactor starts a Call, which registers itself through
 * arrived and then keeps reading; end finishes it, and OnDone takes it out of held_ through done.
 * The server's mutex_ guards held_ and methods_, and changed_ wakes waitForCalls and failAll after
 * a change to either.
 */
#include "features/plugins/testing/held_call_server.h"

#include <grpcpp/generic/async_generic_service.h>

namespace features::plugin_manager::testing {

// One held call: it reads whatever the client sends and answers nothing until ended. It owns
// itself until gRPC is done with it; the server holds it weakly.
class HeldCallServer::Call final : public grpc::ServerGenericBidiReactor {
 public:
  static Call* start(HeldCallServer& owner, const std::string& method) {
    auto call = std::shared_ptr<Call>(new Call(owner));
    // The call points at itself, so it outlives this function's shared_ptr; OnDone breaks the
    // cycle.
    call->self_ = call;
    owner.arrived(call, method);
    call->StartRead(&call->in_);
    return call.get();
  }

  // Ends the call once, whichever comes first: the test or the client giving up.
  void end(const grpc::Status& status) {
    // A reactor may be finished only once, and failAll and OnCancel can run on different threads,
    // so ended_ is tested and set under one lock.
    const std::lock_guard lock(mutex_);
    if (!ended_) {
      ended_ = true;
      Finish(status);
    }
  }

  void OnReadDone(bool ok) override {
    const std::lock_guard lock(mutex_);
    // ok is false once the client has no more to send; reading stops then, but the call stays
    // open.
    if (ok && !ended_) {
      StartRead(&in_);
    }
  }
  void OnCancel() override { end(grpc::Status::CANCELLED); }
  void OnDone() override {
    // Held in a local so that this call still exists while done runs.
    const auto keep = std::move(self_);
    owner_.done(this);
  }

 private:
  explicit Call(HeldCallServer& owner) : owner_(owner) {}

  HeldCallServer& owner_;
  std::shared_ptr<Call> self_;
  std::mutex mutex_;
  bool ended_ = false;
  grpc::ByteBuffer in_;
};

class HeldCallServer::Service final : public grpc::CallbackGenericService {
 public:
  explicit Service(HeldCallServer& owner) : owner_(owner) {}
  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* context) override {
    return Call::start(owner_, context->method());
  }

 private:
  HeldCallServer& owner_;
};

HeldCallServer::HeldCallServer() : service_(std::make_unique<Service>(*this)) {
  grpc::ServerBuilder builder;
  builder.RegisterCallbackGenericService(service_.get());
  server_ = builder.BuildAndStart();
}

HeldCallServer::~HeldCallServer() {
  // The deadline is now, so calls still held are cancelled and end through OnCancel.
  server_->Shutdown(std::chrono::system_clock::now());
  server_->Wait();
}

std::shared_ptr<grpc::Channel> HeldCallServer::channel() { return server_->InProcessChannel(grpc::ChannelArguments()); }

void HeldCallServer::arrived(const std::shared_ptr<Call>& call, const std::string& method) {
  {
    const std::lock_guard lock(mutex_);
    held_[call.get()] = call;
    methods_.push_back(method);
  }
  changed_.notify_all();
}

void HeldCallServer::done(Call* call) {
  {
    const std::lock_guard lock(mutex_);
    held_.erase(call);
  }
  changed_.notify_all();
}

bool HeldCallServer::waitForCalls(int count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // methods_ never shrinks, so ended calls count too: after two calls have come and failed, a
  // count of 3 waits for one more.
  return changed_.wait_for(lock, limit, [&] { return static_cast<int>(methods_.size()) >= count; });
}

int HeldCallServer::calls() const {
  const std::lock_guard lock(mutex_);
  return static_cast<int>(methods_.size());
}

std::vector<std::string> HeldCallServer::methods() const {
  const std::lock_guard lock(mutex_);
  return methods_;
}

void HeldCallServer::failAll(const grpc::Status& status) {
  // Ending a call leads to done, which locks mutex_, so the calls are collected first and ended
  // after the lock is released. The strong references also keep their addresses from being reused
  // while held_ is searched for them below.
  std::vector<std::shared_ptr<Call>> ending;
  {
    const std::lock_guard lock(mutex_);
    for (const auto& [raw, weak] : held_) {
      if (auto call = weak.lock()) {
        ending.push_back(std::move(call));
      }
    }
  }
  for (const auto& call : ending) {
    call->end(status);
  }
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::seconds(10), [&] {
    for (const auto& call : ending) {
      if (held_.count(call.get()) != 0) {
        return false;
      }
    }
    return true;
  });
}

}  // namespace features::plugin_manager::testing
