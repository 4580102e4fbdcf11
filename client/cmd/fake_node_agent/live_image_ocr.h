#pragma once

// The image OCR plugin worker as the demo and the tests meet it behind the node agent: engine and
// queue configurations that keep what the client saves (and reset to their defaults), single and
// batch recognition with results made from the request (lines with boxes, paragraphs, a table and
// a formula when asked for), a progress stream per batch, and metrics that count what was
// recognised, pushed at the interval asked for until the client cancels.
//
// Scenario rules name it per method: {"live": "imageOcr", "options": {...}}. Options:
//   "engineDefaults", "queueDefaults"  the configurations a reset restores (proto JSON)
//   "lines"            the recognised text lines (default: a short receipt)
//   "failWhen"         a file name containing this text fails to recognise
//   "imageDelayMs"     time per image on a batch's progress stream (default 250)

#include <memory>

#include "generic_service.h"
#include "timer_queue.h"

namespace fake_node_agent {

class LiveImageOcr final : public LiveMethods {
 public:
  static constexpr const char* kName = "imageOcr";

  explicit LiveImageOcr(TimerQueue& timers);
  ~LiveImageOcr() override;

  grpc::Status unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                     std::string* reply) override;
  void stream(const std::string& path, const std::string& request, const nlohmann::json& options,
              std::shared_ptr<LiveStreamSink> sink) override;

  struct State;

 private:
  TimerQueue& timers_;
  std::shared_ptr<State> state_;
};

}  // namespace fake_node_agent
