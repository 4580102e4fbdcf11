#include "core/widgets/outside_markdown.h"

#include "core/async/clock.h"
#include "core/async/event_loop.h"
#include "core/log/log.h"
#include "core/reader/markdown_read.h"
#include "core/widgets/outside_markdown_tree.h"

#include <QList>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextImageFormat>
#include <QUrl>

#include <memory>

namespace core::widgets {

namespace {

const QUrl& placeholderName() { return outsideImagePlaceholderName(); }

const core::log::TaggedLogger& markdownLog() {
  static const core::log::TaggedLogger log(QStringLiteral("OutsideMarkdown"));
  return log;
}

QVariant placeholderFor(int type) {
  if (type == QTextDocument::ImageResource) return outsideImagePlaceholder();
  return {};
}

struct NamedImage {
  int position = 0;
  int length = 0;
  QTextImageFormat format;
};

// Every image fragment, found before the document changes under the walk.
QList<NamedImage> namedImagesOf(const QTextDocument& document) {
  QList<NamedImage> out;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      const QTextCharFormat format = fragment.charFormat();
      if (format.isImageFormat()) out.append({fragment.position(), fragment.length(), format.toImageFormat()});
    }
  }
  return out;
}

// The alt text in the image's place, keeping the image's character format (its anchor, where the
// importer kept one: Qt 6.4's keeps none around an image); without one the placeholder, under the
// one name the document holds itself.
void replaceNamedImages(QTextDocument& document) {
  const QList<NamedImage> images = namedImagesOf(document);
  if (images.isEmpty()) return;
  document.addResource(QTextDocument::ImageResource, placeholderName(), outsideImagePlaceholder());
  QTextCursor cursor(&document);
  cursor.beginEditBlock();
  // From the end, so that the positions found before stay right.
  for (auto i = images.size(); i-- > 0;) {
    const NamedImage& image = images[i];
    const QString alt = image.format.property(QTextFormat::ImageAltText).toString().trimmed();
    cursor.setPosition(image.position);
    cursor.setPosition(image.position + image.length, QTextCursor::KeepAnchor);
    if (alt.isEmpty()) {
      QTextImageFormat placeholder = image.format;
      placeholder.setName(placeholderName().toString());
      placeholder.clearProperty(QTextFormat::ImageWidth);
      placeholder.clearProperty(QTextFormat::ImageHeight);
      cursor.setCharFormat(placeholder);
      continue;
    }
    QTextCharFormat text = image.format;
    for (const int property : {int(QTextFormat::ObjectType), int(QTextFormat::ImageName), int(QTextFormat::ImageAltText),
                               int(QTextFormat::ImageTitle), int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight),
                               int(QTextFormat::ImageQuality)}) {
      text.clearProperty(property);
    }
    QString replacement;
    for (int k = 0; k < image.length; ++k) replacement += alt;  // adjacent equal images share one fragment
    cursor.insertText(replacement, text);
  }
  cursor.endEditBlock();
}

}  // namespace

QImage outsideImagePlaceholder() {
  static const QImage picture = [] {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor grey(128, 128, 128, 170);
    painter.setPen(QPen(grey, 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(grey);
    painter.drawPolygon(QPolygonF({QPointF(3.5, 12), QPointF(7, 7.5), QPointF(9.5, 10), QPointF(11, 8.5), QPointF(13, 12)}));
    painter.drawEllipse(QPointF(11, 5.5), 1.2, 1.2);
    return image;
  }();
  return picture;
}

InertTextDocument::InertTextDocument(QObject* parent) : QTextDocument(parent) {
  // Its own provider, so that an application-wide default one is never asked either; answering
  // nothing leaves every lookup to loadResource below, which knows the resource's type.
  setResourceProvider([](const QUrl&) { return QVariant(); });
}

InertTextDocument* InertTextDocument::clone(QObject* parent) const {
  auto* copy = new InertTextDocument(parent);
  copy->setUndoRedoEnabled(false);
  copy->setDefaultFont(defaultFont());
  copy->setDefaultTextOption(defaultTextOption());
  copy->setDefaultStyleSheet(defaultStyleSheet());
  copy->setIndentWidth(indentWidth());
  copy->setPageSize(pageSize());
  copy->setMetaInformation(QTextDocument::DocumentTitle, metaInformation(QTextDocument::DocumentTitle));
  QTextCursor(copy).insertFragment(QTextDocumentFragment(this));
  copy->rootFrame()->setFrameFormat(rootFrame()->frameFormat());
  replaceNamedImages(*copy);
  copy->setUndoRedoEnabled(isUndoRedoEnabled());
  return copy;
}

QVariant InertTextDocument::loadResource(int type, const QUrl&) { return placeholderFor(type); }

OutsideMarkdownRefused::OutsideMarkdownRefused(OutsideMarkdownRefusal refusal, const QString& cause)
    : std::runtime_error(cause.toStdString()), refusal_(refusal) {}

void setOutsideMarkdown(InertTextDocument& document, const QString& markdown, const std::atomic<bool>* abandoned) {
  // A run of thousands of characters without a space (in a table cell, which is never cut) wraps
  // anywhere, as plain text does: a 95,000-character cell held the window for over a second.
  QTextOption wrap = document.defaultTextOption();
  wrap.setWrapMode(plainWrapModeFor(markdown));
  document.setDefaultTextOption(wrap);
  // Parsed by the reader process, raw HTML as text; built here on a document that loads nothing.
  const core::reader::MarkdownTreeRead read = core::reader::readMarkdownTree(markdown.toUtf8(), {.stop = abandoned});
  if (read.refusal) {
    throwIfOutsideMarkdownAbandoned(abandoned);
    switch (*read.refusal) {
      case core::reader::ReadRefusal::tooBig:
      case core::reader::ReadRefusal::ended:
        throw OutsideMarkdownRefused(OutsideMarkdownRefusal::tooLarge, read.cause);
      case core::reader::ReadRefusal::busy:
        throw OutsideMarkdownRefused(OutsideMarkdownRefusal::busy, read.cause);
      case core::reader::ReadRefusal::died:
      case core::reader::ReadRefusal::broke:
      case core::reader::ReadRefusal::unavailable:
        throw OutsideMarkdownRefused(OutsideMarkdownRefusal::unreadable, read.cause);
    }
  }
  try {
    buildOutsideMarkdown(document, read.tree, read.bounds, abandoned);
  } catch (const core::reader::MalformedMarkdownTree& malformed) {
    throw OutsideMarkdownRefused(OutsideMarkdownRefusal::unreadable, QString::fromUtf8(malformed.what()));
  }
}

OutsideMarkdownBrowser::OutsideMarkdownBrowser(QWidget* parent)
    : QTextBrowser(parent), document_(new InertTextDocument(this)) {
  // Its first read finds its reader started.
  core::reader::warmMarkdownReaders();
  QTextBrowser::setDocument(document_);
  setReadOnly(true);
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (opener_ && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) opener_(url);
  });
  // A document the browser takes whole (a text shown plain, or after a resize) is laid out in later
  // turns, a step at a time: a view that follows the end moves there once the layout rests, since
  // showing the end of a document still being laid out makes each paint lay out the next, larger
  // step at once. One that does not goes back to where it was as far as the document reaches.
  QScrollBar* bar = verticalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar] {
    if (!followsEnd_ || !atEnd_) {
      if (!adjusting_ && bar->value() < keptScroll_ && keptScroll_ <= bar->maximum()) keepPlace();
      return;
    }
    followTimer_ = core::async::singleShot(core::async::Duration(40), [this, bar] {
      if (!followsEnd_ || !atEnd_) return;
      adjusting_ = true;
      bar->setValue(bar->maximum());
      adjusting_ = false;
    });
  });
  connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
    if (adjusting_) return;
    atEnd_ = value >= bar->maximum();
    keptScroll_ = value;
  });
}

OutsideMarkdownBrowser::~OutsideMarkdownBrowser() = default;

void OutsideMarkdownBrowser::showMarkdown(const QString& markdown) {
  if (asked_ && markdown == markdown_) return;
  asked_ = true;
  markdown_ = markdown;
  ++run_;
  lastChange_ = core::async::elapsed();
  startRead();
}

void OutsideMarkdownBrowser::setDocumentStyle(std::function<void(QTextDocument&)> style) { style_ = std::move(style); }

bool OutsideMarkdownBrowser::addPlainEnd() {
  if (!refusal_ || !shownText_ || markdown_.size() <= shownText_->size() || !markdown_.startsWith(*shownText_)) return false;
  // A piece per turn, so that the browser lays out what is added in small steps.
  const qsizetype end = plainPieceEnd(markdown_, shownText_->size(), kPlainAddedAtOnce, kPlainLinesAddedAtOnce);
  QString added = markdown_.mid(shownText_->size(), end - shownText_->size());
  added.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QTextCursor at(document_);
  at.movePosition(QTextCursor::End);
  const int from = at.position();
  at.insertText(added);
  // The text grows at its end: only the last paragraph can have grown past a block's worth.
  for (QTextBlock block = document_->findBlock(from); block.isValid(); block = block.next()) {
    block = cutLongBlock(*document_, block);
  }
  shownText_ = markdown_.left(end);
  displayedRun_ = run_;
  if (end < markdown_.size()) {
    startQueued_ = true;
    core::async::afterFrame(this, [self = QPointer<OutsideMarkdownBrowser>(this)] {
      if (!self) return;
      self->startQueued_ = false;
      self->startRead();
    });
    return true;
  }
  shownRun_ = run_;
  emit markdownShown();
  return true;
}

void OutsideMarkdownBrowser::startRead() {
  if (startQueued_ || run_ == shownRun_ || run_ == readingRun_ || (assembly_.running() && run_ == assemblyRun_)) return;
  // A text shown plain that grows stays plain: the new end is added to what is shown, so that
  // neither a read nor a layout starts again from the top.
  if (addPlainEnd()) return;
  const auto now = core::async::elapsed();
  // Twice the last read's time at least while the text changes: a text that takes long to read is
  // read less often. Once it rests, at once.
  const auto rested = lastChange_ + kReadInterval;
  const auto due = std::min(rested, lastStart_ + std::max(kReadInterval, 2 * lastReadTook_));
  if (now < due) {
    readTimer_ = core::async::singleShot(due - now, [this] { startRead(); });
    return;
  }
  if (reads_ > 0) {
    // One at a time: the end of the running read starts the next. Rested, the newest does not wait
    // for a read of a text it replaced: that one is given up and its reader ended. A read the newest
    // continues goes on (its end shows meanwhile, or past its budget makes the rest plain).
    if (now < rested) {
      readTimer_ = core::async::singleShot(rested - now, [this] { startRead(); });
    } else if (giveUp_ && !markdown_.startsWith(readingText_)) {
      giveUp_->store(true);
    }
    return;
  }
  readTimer_.cancel();
  lastStart_ = now;
  ++reads_;
  readingRun_ = run_;
  readingText_ = markdown_;
  giveUp_ = std::make_shared<std::atomic<bool>>(false);
  OutsideMarkdownOptions options = outsideMarkdownOptionsFor(this);
  options.font = font();
  options.style = style_;
  options.plainAtOnceChars = kPlainAddedAtOnce;
  options.plainAtOnceLines = kPlainLinesAddedAtOnce;
  const auto budget = std::clamp(lastChange_ + kOutsideMarkdownReadBudget - now, std::chrono::milliseconds(kLeastReadBudget),
                                 std::chrono::milliseconds(kOutsideMarkdownReadBudget));
  [](QPointer<OutsideMarkdownBrowser> self, std::uint64_t run, QString text, OutsideMarkdownOptions options,
     std::chrono::milliseconds started, std::shared_ptr<std::atomic<bool>> giveUp, core::async::Duration budget) -> QCoro::Task<> {
    std::optional<OutsideMarkdownRead> read;
    bool givenUp = false;
    try {
      read = co_await readOutsideMarkdownOnWorker(text, std::move(options), giveUp, budget);
    } catch (const OutsideMarkdownAbandoned&) {
      givenUp = true;
    } catch (...) {
      markdownLog().w(QStringLiteral("read failed"), core::log::LogError::of(std::current_exception()));
    }
    if (!self) co_return;
    if (!givenUp) self->lastReadTook_ = core::async::elapsed() - started;
    self->readDone(run, text, std::move(read), givenUp);
  }(this, run_, markdown_, std::move(options), now, giveUp_, budget);
}

void OutsideMarkdownBrowser::readDone(std::uint64_t run, const QString& text, std::optional<OutsideMarkdownRead> read,
                                      bool givenUp) {
  --reads_;
  giveUp_.reset();
  readingText_.clear();
  if (run == readingRun_) readingRun_ = 0;
  // Given up for a newer text: nothing of it shows.
  if (givenUp) {
    startRead();
    return;
  }
  const bool newest = run == run_;
  // Never over a newer read, nor for a text that another replaced.
  if (run > displayedRun_ && (newest || markdown_.startsWith(text))) {
    displayedRun_ = run;
    if (read && !read->refusal) {
      assemble(run, text, std::move(*read));
    } else if (read) {
      // A text shown plain in part is on show once the rest is added.
      if (newest && read->textRead == text.size()) shownRun_ = run;
      show(std::move(read->document), read->refusal, text.left(read->textRead));
    } else {
      // Nothing could be read: the line says so, in place of a text that would be stale.
      if (newest) shownRun_ = run;
      auto plain = std::make_unique<InertTextDocument>();
      plain->setPlainText(outsideMarkdownRefusalLine(this, OutsideMarkdownRefusal::tooLarge));
      show(std::move(plain), OutsideMarkdownRefusal::tooLarge, std::nullopt);
    }
  }
  startRead();
}

namespace {

// What a document sets for all its text: a change to one lays the whole document out again.
bool sameLook(const QTextDocument& a, const QTextDocument& b) {
  const QTextOption x = a.defaultTextOption();
  const QTextOption y = b.defaultTextOption();
  return a.defaultFont() == b.defaultFont() && x.wrapMode() == y.wrapMode() && x.alignment() == y.alignment() &&
         x.flags() == y.flags() && x.tabStopDistance() == y.tabStopDistance() && x.textDirection() == y.textDirection() &&
         a.indentWidth() == b.indentWidth() && a.rootFrame()->frameFormat() == b.rootFrame()->frameFormat();
}

void takeLook(const QTextDocument& from, QTextDocument& to) {
  to.setDefaultFont(from.defaultFont());
  to.setDefaultTextOption(from.defaultTextOption());
  to.setIndentWidth(from.indentWidth());
  to.rootFrame()->setFrameFormat(from.rootFrame()->frameFormat());
}

}  // namespace

void OutsideMarkdownBrowser::assemble(std::uint64_t run, const QString& text, OutsideMarkdownRead read) {
  QTextDocument& source = *read.document;
  if (!assembled_ || source.isEmpty() || !sameLook(*document_, source)) {
    auto fresh = std::make_unique<InertTextDocument>();
    fresh->setUndoRedoEnabled(false);
    takeLook(source, *fresh);
    takeDocument(std::move(fresh));
    assembled_ = true;
  }
  refusal_.reset();
  assemblyRun_ = run;
  assemblyText_ = text;
  const auto until = core::async::elapsed() + kStepsTurn;
  adjusting_ = true;
  const qsizetype added = assembly_.start(*document_, shownPieces_, std::move(read.document), std::move(read.pieces));
  adjusting_ = false;
  stepAssembly(until, added);
}

void OutsideMarkdownBrowser::stepAssembly(std::chrono::milliseconds until, qsizetype added) {
  adjusting_ = true;
  while (assembly_.running() && added < kCharsPerTurn && core::async::elapsed() < until) {
    added += assembly_.step(std::min(kCharsPerStep, kCharsPerTurn - added));
  }
  adjusting_ = false;
  keepPlace();
  if (assembly_.running()) {
    if (stepQueued_) return;
    stepQueued_ = true;
    core::async::afterFrame(this, [self = QPointer<OutsideMarkdownBrowser>(this)] {
      if (!self) return;
      self->stepQueued_ = false;
      self->stepAssembly(core::async::elapsed() + kStepsTurn, 0);
    });
    return;
  }
  if (assemblyRun_ == 0) return;
  shownText_ = assemblyText_;
  if (assemblyRun_ == run_) shownRun_ = run_;
  assemblyRun_ = 0;
  emit markdownShown();
}

void OutsideMarkdownBrowser::keepPlace() {
  QScrollBar* bar = verticalScrollBar();
  const int wanted = followsEnd_ && atEnd_ ? bar->maximum() : std::min(keptScroll_, bar->maximum());
  if (bar->value() == wanted) return;
  adjusting_ = true;
  bar->setValue(wanted);
  adjusting_ = false;
}

void OutsideMarkdownBrowser::takeDocument(std::unique_ptr<QTextDocument> document) {
  QScrollBar* bar = verticalScrollBar();
  const int kept = bar->value();
  const bool atEnd = kept >= bar->maximum();
  QTextDocument* previous = document_;
  document_ = document.release();
  document_->setParent(this);
  assembly_.cancel();
  assembled_ = false;
  shownPieces_.clear();
  adjusting_ = true;
  // The wrap of the document's text (the browser would impose its own on the document it takes).
  setWordWrapMode(document_->defaultTextOption().wrapMode());
  QTextBrowser::setDocument(document_);
  atEnd_ = atEnd;
  keptScroll_ = kept;
  bar->setValue(std::min(kept, bar->maximum()));
  adjusting_ = false;
  if (previous != document_) delete previous;
}

void OutsideMarkdownBrowser::show(std::unique_ptr<QTextDocument> document, std::optional<OutsideMarkdownRefusal> refusal,
                                  std::optional<QString> text) {
  takeDocument(std::move(document));
  refusal_ = refusal;
  shownText_ = std::move(text);
  assemblyRun_ = 0;
  // Shown in part: markdownShown follows once the rest is added.
  if (refusal_ && shownText_ && shownText_->size() < markdown_.size() && markdown_.startsWith(*shownText_) &&
      shownRun_ != run_) {
    return;
  }
  emit markdownShown();
}

bool OutsideMarkdownBrowser::setDocument(QTextDocument* document) {
  if (document == nullptr) document = new InertTextDocument(this);
  if (document == document_) return true;
  if (document->parent() != nullptr && document->parent() != this) {
    markdownLog().w(QStringLiteral("refused a document another object owns"));
    return false;
  }
  // Reads still running would replace it.
  asked_ = false;
  markdown_.clear();
  shownRun_ = displayedRun_ = ++run_;
  replaceNamedImages(*document);
  document->setResourceProvider([](const QUrl&) { return QVariant(); });
  show(std::unique_ptr<QTextDocument>(document), std::nullopt, std::nullopt);
  return true;
}

void OutsideMarkdownBrowser::setFollowsEnd(bool follows) { followsEnd_ = follows; }

void OutsideMarkdownBrowser::setWebLinkOpener(std::function<void(const QUrl&)> opener) {
  opener_ = std::move(opener);
  Qt::TextInteractionFlags flags = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
  if (opener_) flags |= Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;
  setTextInteractionFlags(flags);
}

QVariant OutsideMarkdownBrowser::loadResource(int type, const QUrl&) { return placeholderFor(type); }

void OutsideMarkdownBrowser::paintEvent(QPaintEvent* event) {
  QTextBrowser::paintEvent(event);
  // Where QTextEdit draws its document.
  const QScrollBar* across = horizontalScrollBar();
  const QPoint offset(isRightToLeft() ? across->maximum() - across->value() : across->value(), verticalScrollBar()->value());
  QPainter painter(viewport());
  painter.translate(-offset);
  drawOutsideListNumbers(painter, *document_, QRectF(event->rect().translated(offset)), palette());
}

}  // namespace core::widgets
