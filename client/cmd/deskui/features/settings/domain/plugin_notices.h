#pragma once

// The third-party notice documents that arrive with installed plugin runtimes: the bundles the
// node agent lists, and the text of one document, checked against the digest it was listed with.

#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace features::settings {

struct InstalledPluginNoticeDocumentView final {
  QString relativePath;
  QString sha256;
  bool operator==(const InstalledPluginNoticeDocumentView&) const = default;
};

struct InstalledPluginNoticeBundleView final {
  QString id;
  QString subjectSha256;
  QList<InstalledPluginNoticeDocumentView> documents;  // in the order received
  bool operator==(const InstalledPluginNoticeBundleView&) const = default;
};

// A notice whose digest or encoding is not what was listed.
class PluginNoticeFormatError final : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PluginNoticeService {
 public:
  virtual ~PluginNoticeService() = default;
  // Failures of the call propagate.
  virtual QCoro::Task<QList<InstalledPluginNoticeBundleView>> listNotices() = 0;
  // Fails with PluginNoticeFormatError "Plugin notice digest changed" when the node agent answers
  // another digest than listed, and for text that is not valid UTF-8.
  virtual QCoro::Task<QString> readNotice(InstalledPluginNoticeBundleView bundle,
                                          InstalledPluginNoticeDocumentView document) = 0;
};

// Over the process-wide plugin management wrapper.
[[nodiscard]] std::shared_ptr<PluginNoticeService> makeGrpcPluginNoticeService();

extern const core::state::Provider<std::shared_ptr<PluginNoticeService>> pluginNoticeServiceProvider;

// The notice bundles of the plugins the signed-in profile installed; a failure is the future's
// error. They belong to the session: signed out none is listed.
extern const core::state::FutureProvider<QList<InstalledPluginNoticeBundleView>> installedPluginNoticesProvider;

// The document the open button shows: "THIRD-PARTY-NOTICES-NVIDIA.md" exactly, else the first
// Markdown file (extension in any case), else the first document; none without documents.
[[nodiscard]] std::optional<InstalledPluginNoticeDocumentView> primaryNoticeDocument(
    const InstalledPluginNoticeBundleView& bundle);
// The subject digest as shown: at most its first 12 characters.
[[nodiscard]] QString shortNoticeSubject(const QString& subjectSha256);
// Strict UTF-8; PluginNoticeFormatError for malformed bytes.
[[nodiscard]] QString decodeNoticeText(const QByteArray& utf8);

}  // namespace features::settings
