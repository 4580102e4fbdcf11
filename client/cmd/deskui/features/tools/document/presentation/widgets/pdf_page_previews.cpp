/*
 * Renders the pages of one PDF on worker threads and keeps the results that lie near the view.
 * Opening runs a job that yields the page count; from then on a view change or a finished page
 * leads to pump(), which starts the next page or, with none left, a timer that closes the reader.
 * busy_ lets one job at a time use the shared Document. retire() raises generation_, so a job that
 * ends after its document was replaced finds another number and drops its result.
 */
#include "features/tools/document/presentation/widgets/pdf_page_previews.h"

#include "core/async/own_thread.h"
#include "features/tools/document/services/pdf_render.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace features::document_tools {

namespace {

// The plain text of a failure, without the engine's "Exception: ".
QString failureText(const std::exception_ptr& error) {
  const QString text = pdf_engine::errorText(error);
  static const QString engine = QStringLiteral("Exception: ");
  return text.startsWith(engine) ? text.mid(engine.size()) : text;
}

}  // namespace

// What the worker holds of the document: its reader session, used by one job at a time.
struct PdfPagePreviews::Document final {
  explicit Document(QString file) : path(std::move(file)) {}
  const QString path;
  std::atomic<bool> stop{false};
  // Declared after stop, whose address it is given, so it is destroyed first and the flag outlives
  // it.
  std::unique_ptr<pdf_render::PdfPages> pages;
};

namespace {

// Its reader closed off the Qt thread: a close waits for the reader's answer.
void letGoOffThread(std::shared_ptr<void> held) {
  // The reset inside the body puts the release on the worker, wherever the callable itself is
  // destroyed.
  if (held) (void)core::async::runOnOwnThread([held = std::move(held)]() mutable { held.reset(); });
}

}  // namespace

PdfPagePreviews::PdfPagePreviews(QObject* parent) : PdfPagePreviews(Bounds{}, parent) {}

PdfPagePreviews::PdfPagePreviews(Bounds bounds, QObject* parent) : QObject(parent), bounds_(bounds) {}

PdfPagePreviews::~PdfPagePreviews() { retire(); }

void PdfPagePreviews::open(const QString& path) {
  retire();
  document_ = std::make_shared<Document>(path);
  (void)openDocument(generation_);
}

void PdfPagePreviews::clear() { retire(); }

// Shared by open(), clear() and the destructor. view_ is left as it is, so the next document
// starts with the pages last asked for.
void PdfPagePreviews::retire() {
  ++generation_;
  if (document_) {
    // A page still rendering ends at once; its job holds the document and lets it go.
    document_->stop = true;
    // A running job has its own share of the document; only an idle one needs a thread for its
    // close.
    if (!busy_) letGoOffThread(std::move(document_));
    document_.reset();
  }
  busy_ = false;
  readerHeld_ = false;
  count_.reset();
  openFailure_.reset();
  kept_.clear();
  quietTimer_.cancel();
}

void PdfPagePreviews::want(int first, int last, int ahead) {
  // last is not capped here because the count may still be unknown; the loops over pages cap it.
  view_ = {.first = std::max(1, first), .last = last, .ahead = std::max(0, ahead)};
  letGoFarPages();
  reportProgress();
  pump();
}

QImage PdfPagePreviews::image(int page) const {
  const auto it = kept_.constFind(page);
  return it == kept_.cend() ? QImage() : it->image;
}

std::optional<QString> PdfPagePreviews::word(int page) const {
  const auto it = kept_.constFind(page);
  if (it != kept_.cend() && !it->word.isEmpty()) return it->word;
  // After a failed open, pages without a word of their own give that failure.
  return openFailure_;
}

QString PdfPagePreviews::wordKey(int page) const {
  const auto it = kept_.constFind(page);
  return it != kept_.cend() && !it->word.isEmpty() ? it->key : QString();
}

int PdfPagePreviews::waiting() const {
  if (!count_) return 0;
  int out = 0;
  for (int page = view_.first; page <= std::min(view_.last, *count_); ++page) {
    if (!kept_.contains(page)) ++out;
  }
  return out;
}

void PdfPagePreviews::reportProgress() {
  if (!count_) return;
  // View 5 to 8 of a 6-page document counts min(8, 6) - 5 + 1 = 2 pages; a view past the end gives
  // 0 and no signal.
  const int total = std::max(0, std::min(view_.last, *count_) - view_.first + 1);
  if (total > 0) emit progress(total - waiting(), total);
}

// View 5 to 8 with 2 ahead in 9 pages is asked as 5, 6, 7, 8, then 9, then 4 and 3. A page kept
// with only a word counts as done, so a failed page is not tried again while it is kept.
std::optional<int> PdfPagePreviews::nextPage() const {
  if (!count_) return std::nullopt;
  const int count = *count_;
  for (int page = view_.first; page <= std::min(view_.last, count); ++page) {
    if (!kept_.contains(page)) return page;
  }
  for (int page = view_.last + 1; page <= std::min(view_.last + view_.ahead, count); ++page) {
    if (page >= 1 && !kept_.contains(page)) return page;
  }
  for (int page = std::min(view_.first - 1, count); page >= std::max(1, view_.first - view_.ahead); --page) {
    if (!kept_.contains(page)) return page;
  }
  return std::nullopt;
}

void PdfPagePreviews::letGoFarPages() {
  // View 11 to 20 with 8 ahead gives a span of 16, so pages up to 36 stay. The span is at least
  // twice the ahead distance, so a small scroll does not drop what was just rendered ahead.
  const int span = std::max(2 * view_.ahead, view_.last - view_.first + 1);
  const int low = view_.first - span;
  const int high = view_.last + span;
  for (auto it = kept_.begin(); it != kept_.end();) {
    it = it.key() < low || it.key() > high ? kept_.erase(it) : std::next(it);
  }
  if (kept_.size() <= bounds_.mostKept) return;
  const auto distance = [this](int page) {
    return page < view_.first ? view_.first - page : page > view_.last ? page - view_.last : 0;
  };
  std::vector<int> pages(kept_.keyBegin(), kept_.keyEnd());
  // Farthest first, so that the cap reaches pages in view (distance 0) last.
  std::sort(pages.begin(), pages.end(), [&](int a, int b) { return distance(a) > distance(b); });
  for (size_t i = 0; kept_.size() > bounds_.mostKept && i < pages.size(); ++i) kept_.remove(pages[i]);
}

void PdfPagePreviews::pump() {
  // Returning while busy loses nothing: a finished job calls pump() again. Without a count the
  // document is still opening or failed to open.
  if (busy_ || !document_ || !count_) return;
  if (const auto page = nextPage()) {
    quietTimer_.cancel();
    (void)renderPage(generation_, *page);
    return;
  }
  // A running timer is left alone, so the quiet time counts from when the pages ran out, not from
  // the last scroll.
  if (readerHeld_ && !quietTimer_.isActive()) {
    quietTimer_ = core::async::singleShot(bounds_.quiet, [this, generation = generation_] { (void)closeQuietly(generation); });
  }
}

QCoro::Task<> PdfPagePreviews::openDocument(std::uint64_t generation) {
  // Taken before the wait and tested first after it: this object may be gone by then, and
  // generation_ must not be read in that case.
  const auto alive = lifetime_.token();
  busy_ = true;
  struct Opened {
    int count = 0;
    QString failure;
  };
  auto work = [document = document_]() -> Opened {
    try {
      document->pages = std::make_unique<pdf_render::PdfPages>(document->path, &document->stop);
      return {.count = document->pages->count()};
    } catch (...) {
      return {.failure = failureText(std::current_exception())};
    }
  };
  const Opened outcome = co_await core::async::runOnOwnThread(std::move(work));
  if (!alive || generation != generation_) co_return;
  busy_ = false;
  if (!outcome.failure.isEmpty()) {
    openFailure_ = outcome.failure;
    emit openFailed(outcome.failure);
    co_return;
  }
  count_ = outcome.count;
  readerHeld_ = true;
  emit opened(outcome.count);
  reportProgress();
  pump();
}

QCoro::Task<> PdfPagePreviews::renderPage(std::uint64_t generation, int page) {
  const auto alive = lifetime_.token();
  busy_ = true;
  // The bounds are copied and the Document shared, so the worker does not touch this object.
  auto work = [document = document_, page, width = bounds_.width, rows = bounds_.mostRows]() -> Kept {
    try {
      // Opened again after a quiet while.
      if (!document->pages) document->pages = std::make_unique<pdf_render::PdfPages>(document->path, &document->stop);
      return {.image = document->pages->render(page, width, rows)};
    } catch (const pdf_render::PdfPageError& error) {
      return {.word = error.word(), .key = error.key()};
    } catch (...) {
      return {.word = failureText(std::current_exception())};
    }
  };
  Kept rendered = co_await core::async::runOnOwnThread(std::move(work));
  if (!alive || generation != generation_) co_return;
  busy_ = false;
  readerHeld_ = true;
  // The same range as in letGoFarPages(), taken from the view as it is now, after the render.
  const int span = std::max(2 * view_.ahead, view_.last - view_.first + 1);
  // A page the view left meanwhile is not held.
  if (page >= view_.first - span && page <= view_.last + span) {
    kept_.insert(page, std::move(rendered));
    letGoFarPages();
  }
  emit pageChanged(page);
  reportProgress();
  pump();
}

QCoro::Task<> PdfPagePreviews::closeQuietly(std::uint64_t generation) {
  if (busy_ || generation != generation_ || !document_) co_return;
  const auto alive = lifetime_.token();
  // Held through the close so that no render uses pages while the worker resets it; a page asked
  // for meanwhile is started by the pump() at the end. count_ stays, so that page only needs the
  // reader opened again.
  busy_ = true;
  co_await core::async::runOnOwnThread([document = document_] { document->pages.reset(); });
  if (!alive || generation != generation_) co_return;
  busy_ = false;
  readerHeld_ = false;
  pump();
}

}  // namespace features::document_tools
