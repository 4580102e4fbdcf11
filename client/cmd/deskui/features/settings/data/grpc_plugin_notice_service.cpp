/*
 * Lists the notice documents of installed plugins and reads single ones over the plugin gRPC
 * service. listNotices returns ids, paths and digests but no text; the caller hands a bundle and
 * one of its documents back to readNotice, which uses those digests both to ask for the text and
 * to check the answer.
 */
#include "features/plugins/data/plugin_grpc_service.h"
#include "features/settings/domain/plugin_notices.h"

namespace features::settings {

namespace {

using features::plugin_manager::PluginGrpcService;

class GrpcPluginNoticeService final : public PluginNoticeService {
 public:
  explicit GrpcPluginNoticeService(PluginGrpcService& service) : service_(&service) {}

  QCoro::Task<QList<InstalledPluginNoticeBundleView>> listNotices() override {
    const auto response = co_await service_->listInstalledPluginNotices();
    QList<InstalledPluginNoticeBundleView> bundles;
    for (const auto& bundle : response.bundles()) {
      InstalledPluginNoticeBundleView view;
      view.id = QString::fromStdString(bundle.id());
      view.subjectSha256 = QString::fromStdString(bundle.subject_sha256());
      for (const auto& document : bundle.documents()) {
        view.documents.append(
            {QString::fromStdString(document.relative_path()), QString::fromStdString(document.sha256())});
      }
      bundles.append(view);
    }
    co_return bundles;
  }

  // Both views are taken by value because document.sha256 is read again after the co_await, when a
  // caller's own object could be gone.
  QCoro::Task<QString> readNotice(InstalledPluginNoticeBundleView bundle,
                                  InstalledPluginNoticeDocumentView document) override {
    const auto response = co_await service_->readInstalledPluginNotice(bundle.id, bundle.subjectSha256,
                                                                       document.relativePath, document.sha256);
    // A reply that states another digest than the listed one, letter case included, is rejected
    // before its text is decoded.
    if (QString::fromStdString(response.sha256()) != document.sha256) {
      throw PluginNoticeFormatError("Plugin notice digest changed");
    }
    co_return decodeNoticeText(QByteArray::fromStdString(response.utf8_content()));
  }

 private:
  // Borrowed: the service must outlive this object and its running tasks.
  PluginGrpcService* service_;
};

}  // namespace

std::shared_ptr<PluginNoticeService> makeGrpcPluginNoticeService() {
  return std::make_shared<GrpcPluginNoticeService>(PluginGrpcService::instance());
}

}  // namespace features::settings
