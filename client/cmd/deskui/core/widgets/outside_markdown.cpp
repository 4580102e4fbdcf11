#include "core/widgets/outside_markdown.h"

#include <QList>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

namespace core::widgets {

namespace {

// The one name an image of outside Markdown keeps: the document holds its picture, so no other
// name is ever looked up.
const QUrl& placeholderName() {
  static const QUrl name(QStringLiteral("corvane-inert:image"));
  return name;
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

QVariant InertTextDocument::loadResource(int type, const QUrl&) { return placeholderFor(type); }

void setOutsideMarkdown(InertTextDocument& document, const QString& markdown) {
  // plain-text-ok: the one parse of outside Markdown, raw HTML off, on a document that loads nothing
  document.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                 QTextDocument::MarkdownNoHTML));
  replaceNamedImages(document);
}

OutsideMarkdownBrowser::OutsideMarkdownBrowser(QWidget* parent)
    : QTextBrowser(parent), document_(new InertTextDocument(this)) {
  setDocument(document_);
  setReadOnly(true);
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (opener_ && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))) opener_(url);
  });
}

void OutsideMarkdownBrowser::showMarkdown(const QString& markdown) {
  if (document() != document_) setDocument(document_);
  setOutsideMarkdown(*document_, markdown);
}

void OutsideMarkdownBrowser::setWebLinkOpener(std::function<void(const QUrl&)> opener) {
  opener_ = std::move(opener);
  Qt::TextInteractionFlags flags = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
  if (opener_) flags |= Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard;
  setTextInteractionFlags(flags);
}

QVariant OutsideMarkdownBrowser::loadResource(int type, const QUrl&) { return placeholderFor(type); }

}  // namespace core::widgets
