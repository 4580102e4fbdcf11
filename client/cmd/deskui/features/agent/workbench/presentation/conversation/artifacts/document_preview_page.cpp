/*
 * Builds a preview page that shows a placeholder at once and swaps in the file's text or a failure
 * message later. A coroutine reads and decodes the file on a worker; for plain text a second
 * worker step also builds the document, which is then handed to the Qt thread. Widgets are touched
 * on the Qt thread only, and the page may be destroyed during either wait, so the coroutine checks
 * for that before using it again. The loaded flag is raised at different points for plain text,
 * Markdown and failures.
 */
#include "features/agent/workbench/presentation/conversation/artifacts/document_preview_page.h"

#include "core/file/outside_file.h"
#include "core/async/worker.h"
#include "core/file/file_utils_service.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/outside_markdown.h"
#include "features/agent/workbench/presentation/conversation/artifacts/artifact_paths.h"
#include "features/agent/workbench/presentation/conversation/conversation_ui.h"
#include "features/agent/workbench/presentation/conversation/markdown/chat_markdown_style.h"
#include "features/tools/convert/domain/format_size.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedLayout>
#include <QStringDecoder>
#include <QTextDocument>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::conversation {

using core::theme::toQColor;

PreviewRead readPreviewText(const QString& path, qint64 cap) {
  // Through the one opener: a pipe or a device is refused before any read; a longer file is read to
  // its cap only.
  const auto file = core::file::OutsideFile::open(path, core::file::kAnyFileSize);
  // One byte beyond the cap is enough to tell a longer file from one that ends exactly there.
  QByteArray bytes = file->bytesAt(0, cap + 1);
  // Asked after the read, so that the check covers the time in which the bytes were taken.
  file->requireUnchanged();
  PreviewRead read;
  if (bytes.size() > cap) {
    bytes.truncate(cap);
    read.truncated = true;
    // Drop a character cut at the cap rather than call the file broken.
    int back = 0;
    while (back < 3 && back < bytes.size() && (static_cast<uchar>(bytes[bytes.size() - 1 - back]) & 0xC0) == 0x80) ++back;
    // Here back counts the continuation bytes at the end, at most 3, and the byte before them is
    // the lead byte. "héllo" with cap 2 leaves 68 C3: back is 0, C3 has its high bit set, one byte
    // is chopped and "h" remains. A final ASCII byte has no high bit and stays.
    if (back < bytes.size() && (static_cast<uchar>(bytes[bytes.size() - 1 - back]) & 0x80)) bytes.chop(back + 1);
  }
  // Stateless makes an unfinished sequence at the end an error; a stateful decoder would hold it
  // back and wait for more input.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  read.text = decoder.decode(bytes);
  if (decoder.hasError()) throw std::runtime_error("not UTF-8");
  return read;
}

namespace {

// A plain file's document, built off the Qt thread: a QPlainTextEdit lays out a block whole when it
// takes one, so a long line is cut into blocks (a 2 MB line held the window for 0.7 s).
struct PlainPreview final {
  std::unique_ptr<QTextDocument> document;
};

// Runs on a worker. home is the thread of the widget that will take the document.
std::shared_ptr<PlainPreview> plainPreviewOf(const QString& text, const QFont& font, QThread* home) {
  auto out = std::make_shared<PlainPreview>();
  out->document = std::make_unique<QTextDocument>();
  QTextDocument& document = *out->document;
  // Turned off before the text goes in, so that cutting the blocks leaves no undo steps behind.
  document.setUndoRedoEnabled(false);
  document.setDefaultFont(font);
  // QPlainTextEdit accepts only a document with this kind of layout.
  document.setDocumentLayout(new QPlainTextDocumentLayout(&document));
  document.setPlainText(text);
  core::widgets::cutLongBlocks(document);
  // Comes last, because a QObject can be pushed to another thread only from the one it lives in,
  // and after this the worker must not touch it.
  document.moveToThread(home);
  return out;
}

}  // namespace

bool DocumentArtifactPreviewPage::canPreview(const ArtifactInfo& artifact) { return canPreviewArtifact(artifact); }

DocumentArtifactPreviewPage::DocumentArtifactPreviewPage(ArtifactInfo artifact, QWidget* parent)
    : QWidget(parent), artifact_(std::move(artifact)) {
  setObjectName(QStringLiteral("document_preview_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  // Adds its bar to the column, so it runs after the layout exists and before the body is added
  // below it. The load starts at the very end, when the stack it fills is ready.
  setupTitleBar();
  body_ = new QWidget(this);
  stack_ = new QStackedLayout(body_);
  auto* pending = textLabel(QStringLiteral("…"), 18, toQColor(core::theme::ThemeContextX::scheme(this).primary), 400, body_);
  pending->setAlignment(Qt::AlignCenter);
  stack_->addWidget(pending);
  column->addWidget(body_, 1);
  (void)load();
}

DocumentArtifactPreviewPage::~DocumentArtifactPreviewPage() = default;

void DocumentArtifactPreviewPage::setupTitleBar() {
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  // The buttons capture copies of these two strings, so they keep acting on the path the page was
  // built with.
  const QString path = artifactOpenPath(artifact_);
  const QString dir = artifactOpenDirPath(artifact_);
  auto* bar = new QWidget(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Spacing::xl, Spacing::mdPlus, Spacing::lg, Spacing::mdPlus);
  const QString title = artifact_.title.isEmpty() ? artifactBaseName(path) : artifact_.title;
  auto* label = textLabel(title, 16, toQColor(scheme.onSurface), 600, bar);
  label->setWordWrap(false);
  label->setAccessibleName(title);
  row->addWidget(label, 1);
  const QColor ink = toQColor(scheme.onSurfaceVariant);
  auto* copy = iconButton("content_copy", text(this, "document.preview.copy_path", "复制路径"), ink, 20, 36, bar);
  connect(copy, &QToolButton::clicked, this, [path] { QGuiApplication::clipboard()->setText(path); });
  auto* folder = iconButton("folder_open", text(this, "document.preview.open_directory", "打开所在目录"), ink, 20, 36, bar);
  // A path such as "/report.md" yields no folder, so there is nothing to open.
  folder->setEnabled(!dir.isEmpty());
  connect(folder, &QToolButton::clicked, this, [dir] { (void)core::file::FileUtilsService::instance().openDirectory(dir); });
  auto* open = iconButton("open_in_new", text(this, "document.preview.open_system_app", "用系统应用打开"), ink, 20, 36, bar);
  connect(open, &QToolButton::clicked, this, [path] { (void)core::file::FileUtilsService::instance().openFile(path); });
  row->addWidget(copy);
  row->addWidget(folder);
  row->addWidget(open);
  // The cast holds because the constructor installs a QVBoxLayout before calling this.
  static_cast<QVBoxLayout*>(layout())->addWidget(bar);
}

QCoro::Task<> DocumentArtifactPreviewPage::load() {
  // Becomes null when the page is deleted during a co_await; members must not be used after one
  // until it has been checked.
  QPointer<DocumentArtifactPreviewPage> self(this);
  const QString path = artifactOpenPath(artifact_);
  std::optional<PreviewRead> read;
  std::shared_ptr<PlainPreview> plain;
  try {
    // Captures only the path, so the worker never reaches into the page.
    auto work = [path] { return readPreviewText(path); };
    read = co_await core::async::runOnWorker(work);
    // Markdown skips this step, as its browser does its own reading. The font and the current
    // thread are evaluated here, before the worker starts, which makes home the page's thread and
    // not the worker's.
    if (self && !previewsAsMarkdown(path)) {
      plain = co_await core::async::runOnWorker(
          [text = read->text, font = monospaceFont(), home = QThread::currentThread()] { return plainPreviewOf(text, font, home); });
    }
  } catch (...) {
    // The first step may have succeeded before the second threw; clearing its result sends both
    // cases to the failure message.
    read.reset();
  }
  if (!self) co_return;
  if (read) {
    showText(*read, plain ? std::move(plain->document) : nullptr);
  } else {
    showFailure(text(this, "document.preview.unreadable", "文件不存在、无权读取或不是 UTF-8 文本"));
    loaded_ = true;
  }
}

// The style hint lets Qt pick another fixed-width font where no family of that name exists. The
// worker's document and the view both use this font, so their measurements agree.
QFont DocumentArtifactPreviewPage::monospaceFont() const {
  QFont mono;
  mono.setFamilies({QStringLiteral("monospace")});
  mono.setStyleHint(QFont::Monospace);
  return mono;
}

void DocumentArtifactPreviewPage::showText(const PreviewRead& read, std::unique_ptr<QTextDocument> plainDocument) {
  const auto& theme = themeOf(this);
  const QString path = artifactOpenPath(artifact_);
  auto* holder = new QWidget(body_);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::none);
  if (read.truncated) {
    const auto& status = core::theme::ThemeContextX::statusVisual(this);
    auto* note = textLabel(text(this, "document.preview.truncated", "文件较大，仅预览前 {size}",
                                {{QStringLiteral("size"), convert_tools::formatSize(kPreviewByteCap)}}),
                           12, toQColor(status.warningText), 400, holder);
    note->setObjectName(QStringLiteral("document_preview_truncated"));
    // Appended to the style textLabel already set, which would otherwise be lost.
    note->setStyleSheet(note->styleSheet() + QStringLiteral("background:%1;padding:6px 12px;").arg(css(status.warningBackground)));
    column->addWidget(note);
  }
  QWidget* view = nullptr;
  if (previewsAsMarkdown(path)) {
    // Links are drawn but never followed; nothing the file names is loaded. Read off the Qt thread,
    // within the limits of outside Markdown (plain text past them).
    auto* browser = new core::widgets::OutsideMarkdownBrowser(holder);
    // The style is built once and captured by value, so the callback holds no reference to the
    // theme.
    browser->setDocumentStyle([style = buildChatMarkdownStyleSheet(theme, false)](QTextDocument& document) {
      applyChatMarkdownStyle(document, style);
    });
    // Connected before showMarkdown, so the signal cannot be missed. Until it arrives the page
    // does not count as loaded, even though the browser is already in the stack.
    connect(browser, &core::widgets::OutsideMarkdownBrowser::markdownShown, this, [this] { loaded_ = true; });
    browser->showMarkdown(read.text);
    view = browser;
  } else {
    auto* plain = new QPlainTextEdit(holder);
    plain->setReadOnly(true);
    plain->setFont(monospaceFont());
    if (plainDocument) {
      // setDocument does not take ownership, so the view becomes the parent and deletes the
      // document with itself. That is why release follows, and why the document had to be moved to
      // this thread first.
      plainDocument->setParent(plain);
      plain->setDocument(plainDocument.release());
    }
    view = plain;
    loaded_ = true;
  }
  view->setObjectName(QStringLiteral("document_preview_body"));
  view->setAccessibleName(artifactBaseName(path));
  // Measured once, when the text arrives: a page 1300 wide limits the view to 980, one 1000 wide
  // sets no limit, and a later resize does not change the choice.
  view->setMaximumWidth(width() >= 1200 ? 980 : QWIDGETSIZE_MAX);
  column->addWidget(view, 1, Qt::AlignHCenter);
  stack_->addWidget(holder);
  // Adding a widget to the stack does not bring it forward; the placeholder would stay in front
  // without this.
  stack_->setCurrentWidget(holder);
}

// Leaves loaded_ alone; load() sets it once the message is in place.
void DocumentArtifactPreviewPage::showFailure(const QString& message) {
  auto* label = textLabel(text(this, "document.preview.read_failed", "无法读取文件：{error}", {{QStringLiteral("error"), message}}),
                          13, toQColor(core::theme::ThemeContextX::statusVisual(this).errorText), 400, body_);
  label->setObjectName(QStringLiteral("document_preview_failed"));
  label->setAlignment(Qt::AlignCenter);
  stack_->addWidget(label);
  stack_->setCurrentWidget(label);
}

}  // namespace features::agent::conversation
