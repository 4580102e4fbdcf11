/*
 * Picks the notice document to show for a plugin, shortens its subject hash and decodes its text,
 * and provides the service and the list of installed notices.
 */
#include "features/settings/domain/plugin_notices.h"

#include <QStringDecoder>

namespace features::settings {

// Tries the exact file name first, then the first Markdown file whatever the case of its ending,
// then the first document. Only an empty bundle gives nothing.
std::optional<InstalledPluginNoticeDocumentView> primaryNoticeDocument(const InstalledPluginNoticeBundleView& bundle) {
  if (bundle.documents.isEmpty()) {
    return std::nullopt;
  }
  for (const auto& document : bundle.documents) {
    if (document.relativePath == QLatin1String("THIRD-PARTY-NOTICES-NVIDIA.md")) {
      return document;
    }
  }
  for (const auto& document : bundle.documents) {
    if (document.relativePath.toLower().endsWith(QLatin1String(".md"))) {
      return document;
    }
  }
  return bundle.documents.first();
}

QString shortNoticeSubject(const QString& subjectSha256) { return subjectSha256.left(12); }

QString decodeNoticeText(const QByteArray& utf8) {
  // Stateless makes a sequence cut off at the end count as an error instead of waiting for more
  // bytes.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Decoding happens on conversion to QString, so hasError means something only after this line;
  // auto would postpone it.
  QString text = decoder.decode(utf8);
  if (decoder.hasError()) {
    throw PluginNoticeFormatError("Plugin notice is not valid UTF-8");
  }
  return text;
}

}  // namespace features::settings

namespace features::settings {

const core::state::Provider<std::shared_ptr<PluginNoticeService>> pluginNoticeServiceProvider(
    [](core::state::Ref&) { return makeGrpcPluginNoticeService(); }, {.name = "pluginNoticeServiceProvider"});

const core::state::FutureProvider<QList<InstalledPluginNoticeBundleView>> installedPluginNoticesProvider(
    [](core::state::Ref& ref) -> QCoro::Task<QList<InstalledPluginNoticeBundleView>> {
      const auto service = ref.watch(pluginNoticeServiceProvider);
      co_return co_await service->listNotices();
    },
    {.name = "installedPluginNoticesProvider", .autoDispose = true, .sessionScoped = true});

}  // namespace features::settings
