#pragma once

// The pages of one PDF as a preview grid shows them: rendered in the PDF reader one at a time and
// only near the view (those in view first, in reading order, then those just past it), kept while
// they stay near it, a bounded set, so that a document of any length holds a few screens of
// pictures; a page scrolled back to after it was let go is rendered again. A page that gives no
// picture keeps its word. The document stays open in its reader while pages are asked, is closed
// after a quiet while and opened again on the next ask. Qt thread only.

#include "core/async/clock.h"
#include "core/async/lifetime.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace features::document_tools {

class PdfPagePreviews final : public QObject {
  Q_OBJECT

 public:
  struct Bounds {
    // The picture's width, and its rows: a tile shows a page's top.
    int width = 150;
    int mostRows = 300;
    // Pages held at once, pictures and words.
    int mostKept = 240;
    core::async::Duration quiet = std::chrono::seconds(30);
  };
  explicit PdfPagePreviews(QObject* parent = nullptr);
  PdfPagePreviews(Bounds bounds, QObject* parent);
  ~PdfPagePreviews() override;

  // Starts on a document; what the last one had is let go (a page of it still rendering ends).
  void open(const QString& path);
  void clear();
  // The pages in view (1-based, first to last) and how many to have ready on each side of them.
  void want(int first, int last, int ahead);

  // The reader's page count once the document opened.
  [[nodiscard]] std::optional<int> count() const { return count_; }
  [[nodiscard]] const std::optional<QString>& openFailure() const { return openFailure_; }
  // A page's picture (null while it has none), or why it has none.
  [[nodiscard]] QImage image(int page) const;
  [[nodiscard]] std::optional<QString> word(int page) const;
  // The text key the page's word is shown by in the reader's language; empty when it has none.
  [[nodiscard]] QString wordKey(int page) const;
  // Pages held now, and pages in view still without a picture or a word.
  [[nodiscard]] int kept() const { return int(kept_.size()); }
  [[nodiscard]] int waiting() const;
  // A page is being read now (or the document opened or closed).
  [[nodiscard]] bool isReading() const { return busy_; }
  [[nodiscard]] const Bounds& bounds() const { return bounds_; }

 signals:
  void opened(int count);
  void openFailed(const QString& text);
  void pageChanged(int page);
  // Pages in view that have a picture or a word, of those in view.
  void progress(int done, int total);

 private:
  struct Document;
  struct Kept {
    QImage image;
    QString word;
    QString key;  // the word's text key, if it has one
  };
  struct View {
    int first = 0;
    int last = -1;
    int ahead = 0;
  };

  QCoro::Task<> openDocument(std::uint64_t generation);
  QCoro::Task<> renderPage(std::uint64_t generation, int page);
  QCoro::Task<> closeQuietly(std::uint64_t generation);
  void pump();
  [[nodiscard]] std::optional<int> nextPage() const;
  void letGoFarPages();
  void retire();
  void reportProgress();

  Bounds bounds_;
  std::shared_ptr<Document> document_;
  std::uint64_t generation_ = 0;
  bool busy_ = false;
  // The document may be open in a reader (it is closed after a quiet while).
  bool readerHeld_ = false;
  std::optional<int> count_;
  std::optional<QString> openFailure_;
  QHash<int, Kept> kept_;
  View view_;
  core::async::Timer quietTimer_;
  core::async::Lifetime lifetime_;
};

}  // namespace features::document_tools
