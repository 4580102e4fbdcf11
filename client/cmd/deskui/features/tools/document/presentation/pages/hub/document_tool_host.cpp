/*
 * Holds the page of one tool and connects it to the app's state. Nothing is built in the
 * constructor: attachedToScope first completes the services with the active space, then asks the
 * tool table for the page, and shows a placeholder when it gets none. For the signing and
 * verification tools, updateView then keeps a shared space object current, which the page holds
 * too.
 */
#include "features/tools/document/presentation/pages/hub/document_tool_host.h"

#include "core/services/active_space_providers.h"
#include "core/theme/spacing.h"
#include "core/widgets/feature_placeholder.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/tools/document/presentation/pages/node_agent/pdf_space_signature_page.h"
#include "features/tools/document/presentation/widgets/document_tool_page.h"

#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::document_tools {

DocumentToolHost::DocumentToolHost(QString toolId, DocumentToolServices services, QWidget* parent)
    : ConsumerWidget(parent), toolId_(std::move(toolId)), services_(std::move(services)) {
  setObjectName(QStringLiteral("document_tool_host"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  scheduleUpdate();  // attaches at once when made inside a scope
}

void DocumentToolHost::attachedToScope() {
  // The recognition tool keeps the space of its opening; the signing pages follow the active one.
  if (services_.spaceId.isEmpty()) {
    // An id given by the caller is kept; only an empty one is filled from the active space.
    services_.spaceId = read(features::identity::activeSpaceIdProvider);
  }
  // A space supplied by the caller is left alone and not followed. followsSpace_ goes up only for
  // one made here.
  if (!services_.space && (toolId_ == u"sign_pdf_space" || toolId_ == u"verify_pdf_space")) {
    const QString id = normalizeSpaceId(services_.spaceId);
    services_.space = std::make_shared<DocumentSpace>(id, spaceNameOf(read(core::services::workspaceListProvider), id));
    followsSpace_ = true;
  }
  // The services must be complete by now, since the page takes its space from them while it is
  // built.
  QWidget* page = buildDocumentToolPage(this, toolId_, services_);
  if (page == nullptr) {
    // Reached only through a hand-made location: the catalogue opens known tools alone.
    page = new QWidget(this);
    core::widgets::setUpFeaturePlaceholder(
        page, {.icon = QStringLiteral("description"),
               .titleKey = QStringLiteral("document_tools.title"),
               .titleFallback = QStringLiteral("文档工具"),
               .descriptionKey = QStringLiteral("document_tools.full.unknown_tool_hint"),
               .descriptionFallback = QStringLiteral("这个工具还不能打开。"),
               .detail = toolId_});
  }
  page_ = page;
  layout()->addWidget(page);
  // The placeholder is a plain widget, so the cast gives null and no back signal is connected.
  if (auto* tool = qobject_cast<DocumentToolPage*>(page)) {
    connect(tool, &DocumentToolPage::backRequested, this, &DocumentToolHost::backRequested);
  }
}

void DocumentToolHost::updateView() {
  // Also guards the pointer below: services_.space is known to be set only when followsSpace_ is.
  if (!followsSpace_) return;
  // Watching both the id and the list means a switch of space and a renamed one each run this
  // again.
  const QString id = normalizeSpaceId(watch(features::identity::activeSpaceIdProvider));
  // Changes the object in place, so the page sharing it sees the new space without being rebuilt.
  services_.space->set(id, spaceNameOf(watch(core::services::workspaceListProvider), id));
}

}  // namespace features::document_tools
