/*
 * Answers OCR plugin calls with results made up from the request and the scenario options; pixels
 * are never read, only the image size in the header. unary() strips the package prefix and picks a
 * branch by method name, while stream() serves repeating metrics and batch progress through timer
 * callbacks. Both work on one shared State behind a mutex. A batch passes through three calls:
 * SubmitBatchTask stores the images, the progress stream recognises them one by one and collects
 * the results, and GetBatchTaskResult hands those out and deletes the batch. Without the progress
 * stream a batch has no results to return.
 */
#include "live_image_ocr.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "proto_json.h"
#include "vantrel/client/plugins/image_ocr/config/engine_config.pb.h"
#include "vantrel/client/plugins/image_ocr/config/queue_config.pb.h"
#include "vantrel/client/plugins/image_ocr/image_metrics_service.pb.h"
#include "vantrel/client/plugins/image_ocr/image_ocr_batch.pb.h"
#include "vantrel/client/plugins/image_ocr/image_ocr_queue.pb.h"
#include "vantrel/client/plugins/image_ocr/image_ocr_service.pb.h"

namespace fake_node_agent {

namespace {

namespace ocr = vantrel::client::plugins::image_ocr;
namespace cfg = vantrel::client::plugins::image_ocr::config;
namespace common = vantrel::client::common;

constexpr const char* kOcrPrefix = "/vantrel.client.plugins.image_ocr.";

// Engine settings for the first unary call and for each reset. An "engineDefaults" object replaces
// the built-in values as a whole: fields it leaves out are not filled in from the values below.
cfg::EngineConfigData defaultEngineConfig(const nlohmann::json& options) {
  if (options.contains("engineDefaults")) {
    return messageFromJson<cfg::EngineConfigData>(options.at("engineDefaults"));
  }
  cfg::EngineConfigData data;
  data.mutable_strategy()->set_default_strategy(cfg::ENGINE_STRATEGY_AUTO);
  data.mutable_fallback()->set_enable_fallback(true);
  data.mutable_fallback()->set_retry_count(3);
  data.mutable_fallback()->set_fallback_timeout_seconds(30);
  auto* f = data.mutable_features();
  f->set_enable_paragraph_parsing(true);
  f->set_enable_table_recognition(true);
  f->set_enable_formula_recognition(true);
  return data;
}

// Works like defaultEngineConfig: "queueDefaults" is taken whole or not at all. metrics() also
// calls this with empty options to get the built-in values.
cfg::QueueConfigData defaultQueueConfig(const nlohmann::json& options) {
  if (options.contains("queueDefaults")) {
    return messageFromJson<cfg::QueueConfigData>(options.at("queueDefaults"));
  }
  cfg::QueueConfigData data;
  data.mutable_capacity()->set_max_queue_size(100);
  data.mutable_capacity()->set_max_concurrency(4);
  data.mutable_timeout()->set_task_timeout_seconds(300);
  data.mutable_memory()->set_enable_memory_limit(true);
  data.mutable_memory()->set_memory_limit_mb(1024);
  return data;
}

// Entries that are not strings are skipped, and an empty outcome falls back to the receipt, so
// callers get at least one line. With the default four lines the table branch in recognise() has
// enough rows to work with.
std::vector<std::string> ocrLines(const nlohmann::json& options) {
  std::vector<std::string> lines;
  for (const auto& line : options.value("lines", nlohmann::json::array())) {
    if (line.is_string()) {
      lines.push_back(line.get<std::string>());
    }
  }
  if (lines.empty()) {
    lines = {"Invoice 2026-0142", "Coffee beans 2 x 48.00", "Milk 1 x 12.50", "Total 108.50"};
  }
  return lines;
}

// The width and height of a PNG or JPEG from its header, else zeros.
std::pair<int, int> ocrImageSize(const std::string& bytes) {
  const auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // In a PNG the width sits at bytes 16 to 19 and the height at 20 to 23, so 24 bytes are the
  // least that can be read. The comparison starts at 1 because the signature's first byte is not a
  // letter.
  if (bytes.size() >= 24 && bytes.compare(1, 3, "PNG") == 0) {
    const auto be32 = [&](std::size_t i) {
      return (byteAt(i) << 24) | (byteAt(i + 1) << 16) | (byteAt(i + 2) << 8) | byteAt(i + 3);
    };
    return {static_cast<int>(be32(16)), static_cast<int>(be32(20))};
  }
  if (bytes.size() > 4 && byteAt(0) == 0xFF && byteAt(1) == 0xD8) {
    std::size_t i = 2;
    // The loop reads up to i + 8, so this bound keeps every access inside the data. A truncated
    // file ends the loop and gives zeros.
    while (i + 9 < bytes.size()) {
      if (byteAt(i) != 0xFF) {
        ++i;
        continue;
      }
      const unsigned marker = byteAt(i + 1);
      const std::size_t length = (byteAt(i + 2) << 8) | byteAt(i + 3);
      // These markers open a frame header, which stores the height before the width; the pair is
      // therefore built from offsets 7 and 8 first, then 5 and 6.
      if (marker >= 0xC0 && marker <= 0xC3) {
        return {(byteAt(i + 7) << 8) | byteAt(i + 8), (byteAt(i + 5) << 8) | byteAt(i + 6)};
      }
      // The stored length counts its own two bytes but not the two marker bytes. A segment at 2
      // with length 16 puts the next marker at 2 + 2 + 16 = 20.
      i += 2 + length;
    }
  }
  return {0, 0};
}

// FNV-1a over the bytes of the name. The same file name gives the same hash on each run, which
// makes the times and confidences in recognise() repeatable. Unsigned arithmetic wraps by
// definition, and the cast keeps bytes above 127 from being sign-extended.
unsigned ocrNameHash(const std::string& name) {
  unsigned h = 2166136261u;
  for (const char c : name) {
    h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return h;
}

}  // namespace

// Everything the calls and the streams share. It is held by shared_ptr because timer callbacks
// keep using it after stream() has returned.
struct LiveImageOcr::State {
  struct BatchImage {
    std::string id;
    std::string filename;
    std::string bytes;
  };
  struct Batch {
    std::vector<BatchImage> images;
    ocr::OcrOptions options;
    // SubmitBatchTask overwrites this with the request's value, so the default does not decide how
    // a submitted batch behaves.
    bool continueOnError = true;
    // Filled by the progress stream in image order, one entry per recognised image, failed ones
    // included.
    std::vector<ocr::ImageOcrResult> results;
  };

  // Guards the members below. recognise() and metrics() do not lock it themselves, and it is not
  // recursive, so they must be called with it held and must not take it again.
  std::mutex mutex;
  // Both configurations stay empty until the first unary call fills them from that call's options.
  std::optional<cfg::EngineConfigData> engine;
  std::optional<cfg::QueueConfigData> queue;
  std::map<std::string, Batch> batches;
  int nextBatch = 1;
  int processing = 0;
  std::int64_t successes = 0;
  std::int64_t failures = 0;
  std::int64_t chars = 0;
  // One entry per successful image; failures add nothing here, so the averages and percentiles
  // describe successes only.
  std::vector<std::int64_t> times;
  // Sum of the per-image average confidences, to be divided by successes.
  double confidenceSum = 0;
  // Finish times of successes and failures alike. Entries older than a minute are dropped only
  // when metrics() runs.
  std::vector<std::chrono::steady_clock::time_point> recent;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  // Recognises one image; counts it. Caller holds the mutex.
  ocr::ImageOcrResult recognise(const std::string& id, const std::string& filename, const std::string& bytes,
                                const ocr::OcrOptions& options, const nlohmann::json& rule) {
    ocr::ImageOcrResult out;
    out.set_image_id(id);
    const unsigned hash = ocrNameHash(filename);
    // Gives 120 to 519 ms, depending on size and name. An image of 2048000 bytes with hash % 97 =
    // 10 gives (2000 + 10) % 400 = 10, so 130 ms. The value is only reported; nothing waits for
    // it.
    const std::int64_t time = 120 + static_cast<std::int64_t>((bytes.size() / 1024 + hash % 97) % 400);
    out.set_processing_time_ms(time);
    // Unset and AUTO are answered with one concrete engine; any other choice is echoed back.
    out.set_engine_used(options.engine_type() == ocr::OCR_ENGINE_TYPE_UNSPECIFIED ||
                                options.engine_type() == ocr::OCR_ENGINE_TYPE_AUTO
                            ? ocr::OCR_ENGINE_TYPE_PADDLE_OCR
                            : options.engine_type());
    const std::string failWhen = rule.value("failWhen", std::string());
    // The check for an empty failWhen is needed because find() with an empty string matches every
    // file name. An image without bytes fails whatever its name. Time and engine are already set
    // at this point, so a failed result carries them too.
    if ((!failWhen.empty() && filename.find(failWhen) != std::string::npos) || bytes.empty()) {
      out.set_status(ocr::OCR_TASK_STATUS_FAILED);
      out.mutable_error()->set_code(common::ERROR_CODE_PROCESSING_FAILED);
      out.mutable_error()->set_message("image is too blurry to read: " + filename);
      ++failures;
      recent.push_back(std::chrono::steady_clock::now());
      return out;
    }
    out.set_status(ocr::OCR_TASK_STATUS_COMPLETED);
    auto* result = out.mutable_result();
    const auto lines = ocrLines(rule);
    // An unrecognised format gives 0 by 0 and does not fail the image.
    const auto [width, height] = ocrImageSize(bytes);
    std::string full;
    double sum = 0;
    // The extremes start at the opposite ends of the scale, so the first line replaces both.
    double low = 1;
    double high = 0;
    int characters = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      auto* line = result->add_lines();
      line->set_line_index(static_cast<int>(i));
      line->set_text(lines[i]);
      const double confidence = 0.62 + static_cast<double>((hash >> (i % 16)) % 38) / 100.0;
      line->set_confidence(confidence);
      line->set_detected_language("zh");
      if (options.return_bounding_boxes()) {
        auto* box = line->mutable_bounding_box();
        box->set_x(32);
        // Lines are 36 apart and 28 high, leaving a gap of 8: the first box starts at y 24, the
        // second at 60. The width is 11 per byte of text, so ten bytes make 110.
        box->set_y(24 + static_cast<int>(i) * 36);
        box->set_width(static_cast<int>(lines[i].size()) * 11);
        box->set_height(28);
        // The corners go round the box from its origin: (x, y), then along the width, then down
        // the height, then back to x.
        for (const auto& [px, py] : {std::pair{box->x(), box->y()}, std::pair{box->x() + box->width(), box->y()},
                                     std::pair{box->x() + box->width(), box->y() + box->height()},
                                     std::pair{box->x(), box->y() + box->height()}}) {
          auto* point = box->add_points();
          point->set_x(px);
          point->set_y(py);
        }
      }
      // The newline goes before each line but the first, so the full text has no trailing newline.
      full += (i > 0 ? "\n" : "") + lines[i];
      sum += confidence;
      low = std::min(low, confidence);
      high = std::max(high, confidence);
      characters += static_cast<int>(lines[i].size());
    }
    result->set_full_text(full);
    for (std::size_t i = 0; i < lines.size(); i += 2) {
      auto* paragraph = result->add_paragraphs();
      paragraph->set_paragraph_index(static_cast<int>(i / 2));
      paragraph->set_text(lines[i] + (i + 1 < lines.size() ? "\n" + lines[i + 1] : ""));
      paragraph->add_line_indices(static_cast<int>(i));
      paragraph->set_confidence(result->lines(static_cast<int>(i)).confidence());
      paragraph->set_paragraph_type(i == 0 ? "title" : "text");
    }
    // The first line is treated as a heading and left out of the table, so three lines are needed
    // for two rows. The four default lines give three rows, the first holding the "Coffee beans"
    // line and "1".
    if (options.enable_table_recognition() && lines.size() >= 3) {
      auto* table = result->add_tables();
      table->set_table_index(0);
      table->set_caption("Items");
      table->set_row_count(static_cast<int>(lines.size()) - 1);
      table->set_col_count(2);
      for (std::size_t r = 1; r < lines.size(); ++r) {
        auto* row = table->add_rows();
        for (int c = 0; c < 2; ++c) {
          auto* cell = row->add_cells();
          cell->set_text(c == 0 ? lines[r] : std::to_string(r));
          cell->set_row_index(static_cast<int>(r) - 1);
          cell->set_col_index(c);
        }
      }
      table->set_confidence(0.88);
    }
    if (options.enable_formula_recognition()) {
      auto* formula = result->add_formulas();
      formula->set_formula_index(0);
      formula->set_latex("\\mathrm{Total} = \\sum_{i} p_i q_i");
      formula->set_plain_text("Total = sum of price times quantity");
      formula->set_confidence(0.91);
      formula->set_is_inline(false);
    }
    auto* info = result->mutable_image_info();
    info->set_width(width);
    info->set_height(height);
    info->set_size_bytes(static_cast<std::int64_t>(bytes.size()));
    auto* stats = result->mutable_statistics();
    stats->set_total_chars(characters);
    stats->set_total_lines(static_cast<int>(lines.size()));
    // The counts are read back from the result, so this has to come after the paragraphs, tables
    // and formulas have been added.
    stats->set_total_paragraphs(result->paragraphs_size());
    stats->set_total_tables(result->tables_size());
    stats->set_total_formulas(result->formulas_size());
    stats->set_avg_confidence(lines.empty() ? 0 : sum / static_cast<double>(lines.size()));
    stats->set_min_confidence(lines.empty() ? 0 : low);
    stats->set_max_confidence(high);
    stats->add_detected_languages("zh");
    stats->add_detected_languages("en");
    // Only the success path gets here. These totals must change together, since metrics() divides
    // confidenceSum by successes.
    ++successes;
    chars += characters;
    times.push_back(time);
    confidenceSum += stats->avg_confidence();
    recent.push_back(std::chrono::steady_clock::now());
    return out;
  }

  // Builds a snapshot from the counters. It also prunes recent, so the caller must hold the mutex
  // even though this looks like a plain read.
  ocr::GetMetricsResponse metrics() {
    ocr::GetMetricsResponse out;
    const auto now = std::chrono::steady_clock::now();
    recent.erase(
        std::remove_if(recent.begin(), recent.end(), [&](auto t) { return now - t > std::chrono::minutes(1); }),
        recent.end());
    // A metrics stream can run before any unary call has stored a queue configuration. The
    // built-in values are then used for this answer and not stored.
    const auto& q = queue ? *queue : defaultQueueConfig({});
    auto* m = out.mutable_queue();
    m->set_pending_tasks(0);
    m->set_processing_tasks(processing);
    m->set_max_concurrency(q.capacity().max_concurrency());
    m->set_current_concurrency(std::min(processing, q.capacity().max_concurrency()));
    // The cast comes before the multiplication because 2048 MiB is already 2147483648 bytes, one
    // more than a signed 32-bit integer holds.
    m->set_memory_limit_bytes(static_cast<std::int64_t>(q.memory().memory_limit_mb()) * 1048576);
    // An invented footprint of 48 MiB plus 64 MiB per task in progress. With no task that is 48
    // MiB, or 48 / 1024 = 0.046875 of the default limit; a limit of zero gives a utilization of 0
    // instead of a division by zero.
    m->set_queue_memory_bytes(static_cast<std::int64_t>(48 + processing * 64) * 1048576);
    m->set_memory_utilization(q.memory().memory_limit_mb() > 0
                                  ? static_cast<double>(48 + processing * 64) / q.memory().memory_limit_mb()
                                  : 0);
    // After the pruning above, recent covers one minute, so 30 entries give 0.5 per second. The
    // divisor stays 60 even when the state is younger than that.
    m->set_images_per_second(static_cast<double>(recent.size()) / 60.0);
    auto* p = out.mutable_processing();
    p->set_total_images_processed(successes + failures);
    p->set_success_count(successes);
    p->set_failed_count(failures);
    p->set_total_chars_recognized(chars);
    // Sorts a copy, which leaves times in order of arrival.
    auto sorted = times;
    std::sort(sorted.begin(), sorted.end());
    // Takes the element at q times the count, rounded down, and no further than the last. With
    // four times, p50 reads index 2 and p90 index 3 (from 3.6). The parameter q hides the queue
    // configuration of the same name.
    const auto at = [&](double q) {
      return sorted.empty() ? 0.0
                            : static_cast<double>(
                                  sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(q * sorted.size()))]);
    };
    double total = 0;
    for (const auto t : sorted) {
      total += static_cast<double>(t);
    }
    p->set_avg_processing_time_ms(sorted.empty() ? 0 : total / static_cast<double>(sorted.size()));
    p->set_p50_processing_time_ms(at(0.5));
    p->set_p90_processing_time_ms(at(0.9));
    p->set_p95_processing_time_ms(at(0.95));
    p->set_p99_processing_time_ms(at(0.99));
    p->set_avg_confidence(successes > 0 ? confidenceSum / static_cast<double>(successes) : 0);
    p->set_last_minute_count(static_cast<int>(recent.size()));
    auto* process = out.mutable_process();
    process->set_pid(::getpid());
    process->set_name("image_ocr_worker");
    // The uptime starts from 3 h 25 min, so a State created just now reports 12300 seconds.
    process->mutable_uptime()->set_seconds(std::chrono::duration_cast<std::chrono::seconds>(now - started).count() +
                                           3 * 3600 + 25 * 60);
    return out;
  }
};

// The streams copy this pointer into their timer callbacks, so the State lives as long as any of
// them.
LiveImageOcr::LiveImageOcr(TimerQueue& timers) : timers_(timers), state_(std::make_shared<State>()) {}

LiveImageOcr::~LiveImageOcr() = default;

grpc::Status LiveImageOcr::unary(const std::string& path, const std::string& request, const nlohmann::json& options,
                                 std::string* reply) {
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test. "/vantrel.client.plugins.image_ocr.config.EngineConfigService/GetConfig" becomes
  // "config.EngineConfigService/GetConfig"; a path without the prefix is compared as it is.
  const std::string method =
      path.rfind(kOcrPrefix, 0) == 0 ? path.substr(std::char_traits<char>::length(kOcrPrefix)) : path;
  // Held for the whole call, so each method sees and changes the state in one piece, including the
  // calls to recognise() and metrics().
  std::lock_guard lock(state_->mutex);
  // Only the first unary call's options set the starting configurations. Different defaults in a
  // later call take effect only through ResetConfig.
  if (!state_->engine) {
    state_->engine = defaultEngineConfig(options);
  }
  if (!state_->queue) {
    state_->queue = defaultQueueConfig(options);
  }
  if (method == "config.EngineConfigService/GetConfig") {
    cfg::GetEngineConfigResponse out;
    *out.mutable_config() = *state_->engine;
    out.SerializeToString(reply);
  } else if (method == "config.EngineConfigService/UpdateConfig") {
    cfg::UpdateEngineConfigRequest in;
    in.ParseFromString(request);
    // Replaces the stored configuration whole; fields missing from the request are not merged with
    // the old ones.
    state_->engine = in.config();
    cfg::UpdateEngineConfigResponse out;
    out.set_success(true);
    out.SerializeToString(reply);
  } else if (method == "config.EngineConfigService/ResetConfig") {
    state_->engine = defaultEngineConfig(options);
    cfg::ResetEngineConfigResponse out;
    out.set_success(true);
    out.SerializeToString(reply);
  } else if (method == "config.QueueConfigService/GetConfig") {
    cfg::GetQueueConfigResponse out;
    *out.mutable_config() = *state_->queue;
    out.SerializeToString(reply);
  } else if (method == "config.QueueConfigService/UpdateConfig") {
    cfg::UpdateQueueConfigRequest in;
    in.ParseFromString(request);
    // The client leaves the priority strategy out: the stored one stays.
    const auto priority = state_->queue->capacity().priority_strategy();
    // This assignment overwrites the whole configuration, which is why the priority is read before
    // it and put back after it.
    state_->queue = in.config();
    state_->queue->mutable_capacity()->set_priority_strategy(priority);
    cfg::UpdateQueueConfigResponse out;
    out.set_success(true);
    out.SerializeToString(reply);
  } else if (method == "config.QueueConfigService/ResetConfig") {
    state_->queue = defaultQueueConfig(options);
    cfg::ResetQueueConfigResponse out;
    out.set_success(true);
    out.SerializeToString(reply);
  } else if (method == "ImageOcrService/RecognizeImage") {
    ocr::RecognizeImageRequest in;
    in.ParseFromString(request);
    auto result = state_->recognise(in.request_id(), in.filename(), in.image_data(), in.options(), options);
    ocr::RecognizeImageResponse out;
    out.set_request_id(in.request_id());
    // recognise() sets either an error or a result. A failed image is still answered with an OK
    // status, with the error inside the reply.
    if (result.has_error()) {
      *out.mutable_error() = result.error();
    } else {
      *out.mutable_result() = result.result();
    }
    out.set_processing_time_ms(result.processing_time_ms());
    out.set_engine_used(result.engine_used());
    out.SerializeToString(reply);
  } else if (method == "ImageBatchService/SubmitBatchTask") {
    ocr::SubmitBatchTaskRequest in;
    in.ParseFromString(request);
    // The counter only goes up, so the id of a deleted batch is not given out again.
    const std::string id = "ocr-batch-" + std::to_string(state_->nextBatch++);
    State::Batch batch;
    for (const auto& image : in.images()) {
      batch.images.push_back({image.image_id(), image.filename(), image.image_data()});
    }
    batch.options = in.default_options();
    batch.continueOnError = in.continue_on_error();
    ocr::SubmitBatchTaskResponse out;
    out.set_batch_id(id);
    // The size must be read before the batch is moved into the map on the next line.
    out.set_accepted_count(static_cast<int>(batch.images.size()));
    state_->batches[id] = std::move(batch);
    out.SerializeToString(reply);
  } else if (method == "ImageBatchService/GetBatchTaskResult") {
    ocr::GetBatchTaskResultRequest in;
    in.ParseFromString(request);
    const auto found = state_->batches.find(in.batch_id());
    if (found == state_->batches.end()) {
      return {grpc::NOT_FOUND, "fake node agent: no batch " + in.batch_id()};
    }
    ocr::GetBatchTaskResultResponse out;
    out.set_batch_id(in.batch_id());
    // Copies what the progress stream has collected so far, which may be nothing or only part of
    // the batch. The batch is deleted afterwards, so a second call for the same id gets NOT_FOUND,
    // and a progress stream still running ends at its next step.
    for (const auto& result : found->second.results) {
      *out.add_image_results() = result;
    }
    // The bytes are no longer needed once the results are out.
    state_->batches.erase(found);
    out.SerializeToString(reply);
  } else if (method == "ImageMetricsService/GetMetrics") {
    state_->metrics().SerializeToString(reply);
  } else if (method == "ImageQueueService/GetQueueStatus") {
    // Reuses the metrics snapshot, so both methods report the same queue figures for the same
    // state.
    const auto m = state_->metrics();
    ocr::GetQueueStatusResponse out;
    auto* q = out.mutable_queue();
    q->set_processing_tasks(m.queue().processing_tasks());
    q->set_max_concurrency(m.queue().max_concurrency());
    q->set_current_concurrency(m.queue().current_concurrency());
    q->set_memory_limit_bytes(m.queue().memory_limit_bytes());
    q->set_current_memory_bytes(m.queue().queue_memory_bytes());
    q->set_memory_usage_percent(m.queue().memory_utilization());
    q->set_is_accepting_tasks(true);
    out.SerializeToString(reply);
  } else {
    return {grpc::UNIMPLEMENTED, "fake node agent: the OCR worker has no " + path};
  }
  return grpc::Status::OK;
}

void LiveImageOcr::stream(const std::string& path, const std::string& request, const nlohmann::json& options,
                          std::shared_ptr<LiveStreamSink> sink) {
  const std::string method =
      path.rfind(kOcrPrefix, 0) == 0 ? path.substr(std::char_traits<char>::length(kOcrPrefix)) : path;
  auto state = state_;
  if (method == "ImageMetricsService/SubscribeMetrics") {
    ocr::SubscribeMetricsRequest in;
    in.ParseFromString(request);
    // A missing or negative interval becomes 2000 ms, and anything shorter than 200 is raised to
    // it: 0 gives 2000, 50 gives 200, 5000 stays.
    const auto interval = std::chrono::milliseconds(std::max(200, in.interval_ms() > 0 ? in.interval_ms() : 2000));
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [this, state, sink, interval, weak = std::weak_ptr<std::function<void()>>(tick)] {
      // Not scheduling again is what ends the chain: the last strong reference to the function
      // goes with the timer callback.
      if (!sink->open()) {
        return;
      }
      std::string bytes;
      {
        // The lock covers only building the snapshot; sending happens after it is released, so a
        // slow client does not hold up other calls.
        std::lock_guard lock(state->mutex);
        state->metrics().SerializeToString(&bytes);
      }
      sink->send(bytes);
      // The function holds only a weak reference to itself, as a strong one would be a cycle that
      // is never freed. The strong reference lives in the pending timer callback.
      if (const auto next = weak.lock()) {
        timers_.schedule(interval, [next] { (*next)(); });
      }
    };
    // The chain keeps itself alive until the client leaves.
    timers_.schedule(std::chrono::milliseconds(0), [tick] { (*tick)(); });
    return;
  }
  if (method != "ImageBatchService/SubscribeBatchTaskProgress") {
    sink->finish(grpc::Status(grpc::UNIMPLEMENTED, "fake node agent: the OCR worker has no stream " + path));
    return;
  }
  ocr::SubscribeBatchTaskProgressRequest in;
  in.ParseFromString(request);
  const std::string id = in.batch_id();
  std::size_t count = 0;
  {
    std::lock_guard lock(state->mutex);
    const auto found = state->batches.find(id);
    if (found == state->batches.end()) {
      sink->finish(grpc::Status(grpc::NOT_FOUND, "fake node agent: no batch " + id));
      return;
    }
    // Submitted images are not changed later, so this count stays right for the whole stream, even
    // though the lock is released in between.
    count = found->second.images.size();
  }
  const auto delay = std::chrono::milliseconds(options.value("imageDelayMs", 250));
  // Captures the id and the count by value because the timer callbacks use it after stream() has
  // returned.
  const auto event = [id, count](ocr::ProgressEventType type, std::size_t done) {
    ocr::BatchTaskProgressEvent e;
    e.set_batch_id(id);
    e.set_event_type(type);
    e.set_total_count(static_cast<int>(count));
    e.set_completed_count(static_cast<int>(done));
    // An empty batch counts as complete, which avoids dividing zero by zero. One of four images
    // done gives 0.25.
    e.set_overall_progress(count == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(count));
    return e;
  };
  const auto send = [sink](const ocr::BatchTaskProgressEvent& e) {
    std::string bytes;
    e.SerializeToString(&bytes);
    sink->send(bytes);
  };
  // Sent at once, while the first image starts one delay later. With two images and 250 ms: image
  // 0 starts at 250 and is done at 500, image 1 starts at 500 and is done at 750, directly
  // followed by the completed event.
  send(event(ocr::PROGRESS_EVENT_TYPE_STARTED, 0));
  // One image after another: started, then its outcome one delay later; then the end.
  auto step = std::make_shared<std::function<void(std::size_t)>>();
  *step = [this, state, sink, id, count, delay, options, event, send,
           weak = std::weak_ptr<std::function<void(std::size_t)>>(step)](std::size_t index) {
    if (!sink->open()) {
      return;
    }
    std::lock_guard lock(state->mutex);
    // The batch is looked up again at each step because GetBatchTaskResult may have deleted it
    // between two timers. The stream then ends with OK and no completed event.
    auto found = state->batches.find(id);
    if (found == state->batches.end()) {
      sink->finish(grpc::Status::OK);
      return;
    }
    auto& batch = found->second;
    // Reached after the last image, and straight away for an empty batch.
    if (index >= count) {
      send(event(ocr::PROGRESS_EVENT_TYPE_COMPLETED, count));
      sink->finish(grpc::Status::OK);
      return;
    }
    const auto& image = batch.images[index];
    // The completed count is index here, as this image is not done yet; its outcome event below
    // reports index + 1.
    auto started = event(ocr::PROGRESS_EVENT_TYPE_IMAGE_STARTED, index);
    started.set_current_image_id(image.id);
    send(started);
    ++state->processing;
    auto result = state->recognise(image.id, image.filename, image.bytes, batch.options, options);
    --state->processing;
    // Stored as soon as it is known, one delay before the client hears of it, so a client that
    // waits for the completed event finds all the results in place.
    batch.results.push_back(result);
    const bool failed = result.has_error();
    auto done =
        event(failed ? ocr::PROGRESS_EVENT_TYPE_IMAGE_FAILED : ocr::PROGRESS_EVENT_TYPE_IMAGE_COMPLETED, index + 1);
    *done.mutable_completed_result() = result;
    // Whoever runs this step holds a strong reference, and the callback below takes over with its
    // own, which keeps the chain alive across the delay.
    const auto next = weak.lock();
    // The next step locks the mutex again, so it must run from the timer, after this step has
    // returned and released it.
    timers_.schedule(delay,
                     [send, done, sink, next, index, failed, stop = failed && !batch.continueOnError, event, count] {
                       if (!sink->open()) {
                         return;
                       }
                       send(done);
                       // A failure in a batch that does not continue on errors ends here. The
                       // remaining images are not recognised, the earlier results can still be
                       // fetched, and the status is OK because the event itself carries the error.
                       if (stop) {
                         send(event(ocr::PROGRESS_EVENT_TYPE_ERROR, index + 1));
                         sink->finish(grpc::Status::OK);
                         return;
                       }
                       if (next) {
                         (*next)(index + 1);
                       }
                       (void)failed;
                       (void)count;
                     });
  };
  // The callback's copy of step is what keeps the function alive once stream() returns.
  timers_.schedule(delay, [step] { (*step)(0); });
}

}  // namespace fake_node_agent
