/*
 * Builds a single file dialog filter entry, a translated label followed by its patterns in
 * brackets, from a list of bare extensions. The label comes from a fixed table of kinds when one
 * kind covers the whole list, else it is a general one. The translation is looked up through a
 * widget that may first be swapped for a provider scope beneath it.
 */
#include "core/widgets/file_type_filter.h"

#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"

#include <QSet>

#include <algorithm>

namespace core::widgets {

namespace {

struct FileKind final {
  const char* key;
  const char* fallback;
  // Lower case and without a dot: the lookup lowers what it is given before comparing, so an
  // upper-case entry here would never match.
  QSet<QString> extensions;
};

const QList<FileKind>& fileKinds() {
  static const QList<FileKind> kinds{
      {"common.file_filter.pdf", "PDF 文件", {QStringLiteral("pdf")}},
      {"common.file_filter.images", "图片",
       {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"), QStringLiteral("webp"),
        QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("heic"), QStringLiteral("heif"),
        QStringLiteral("ico"), QStringLiteral("svg"), QStringLiteral("avif")}},
      {"common.file_filter.video", "视频",
       {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("mkv"), QStringLiteral("avi"), QStringLiteral("webm"),
        QStringLiteral("flv"), QStringLiteral("wmv"), QStringLiteral("m4v"), QStringLiteral("mpg"), QStringLiteral("mpeg"),
        QStringLiteral("ts")}},
      {"common.file_filter.audio", "音频",
       {QStringLiteral("mp3"), QStringLiteral("wav"), QStringLiteral("flac"), QStringLiteral("aac"), QStringLiteral("ogg"),
        QStringLiteral("m4a"), QStringLiteral("opus"), QStringLiteral("wma")}},
      {"common.file_filter.text", "文本文件",
       {QStringLiteral("txt"), QStringLiteral("md"), QStringLiteral("markdown"), QStringLiteral("csv"), QStringLiteral("json"),
        QStringLiteral("xml"), QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("log"), QStringLiteral("yaml"),
        QStringLiteral("yml"), QStringLiteral("ini"), QStringLiteral("srt"), QStringLiteral("vtt"), QStringLiteral("ass")}},
  };
  return kinds;
}

// A picker over the main window asks outside every scope: the window's own scope sits inside it.
const QWidget* textContext(const QWidget* context) {
  if (context == nullptr || core::state::findScope(context) != nullptr) return context;
  const auto scopes = context->findChildren<core::state::ProviderScope*>();
  // With no scope below either, the widget itself is handed on, so the result is null only for a
  // null context.
  return scopes.isEmpty() ? context : scopes.first();
}

}  // namespace

// Extensions come without a dot, since "*." is put before each. For {"png", "JPG"} the images
// label is followed by "(*.png *.jpg *.PNG *.JPG)"; a mixed-case form such as "*.Png" is not
// listed.
QString fileTypeFilter(const QWidget* context, const QStringList& extensions) {
  // Without this return an empty list would take the first kind's label, as all_of holds for no
  // elements.
  if (extensions.isEmpty()) return {};
  QStringList patterns;
  for (const QString& extension : extensions) patterns << QStringLiteral("*.") + extension.toLower();
  for (const QString& extension : extensions) patterns << QStringLiteral("*.") + extension.toUpper();
  QString key = QStringLiteral("common.file_filter.supported");
  QString fallback = QStringLiteral("支持的文件");
  for (const FileKind& kind : fileKinds()) {
    // One extension outside the kind is enough to rule it out: {"pdf", "png"} keeps the general
    // label.
    const bool all = std::all_of(extensions.cbegin(), extensions.cend(),
                                 [&kind](const QString& e) { return kind.extensions.contains(e.toLower()); });
    if (all) {
      key = QString::fromLatin1(kind.key);
      fallback = QString::fromUtf8(kind.fallback);
      break;
    }
  }
  return core::i18n::tr(textContext(context), key, fallback) + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

}  // namespace core::widgets
