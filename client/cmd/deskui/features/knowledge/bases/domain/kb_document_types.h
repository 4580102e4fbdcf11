#pragma once

// The node agent's catalogue of document types, grouped by domain, with its texts in several
// languages; a knowledge base stores the value of one of them.

#include "core/i18n/language.h"
#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace features::knowledge_base {

using LocalizedTexts = std::vector<std::pair<core::i18n::Language, QString>>;

struct DocumentTypeItem final {
  QString value;
  LocalizedTexts labels;
  LocalizedTexts descriptions;
  QString icon;

  // The value when no text fits.
  [[nodiscard]] QString label(core::i18n::Language language) const {
    return core::i18n::resolveLocalizedText(labels, language, value);
  }
  [[nodiscard]] QString description(core::i18n::Language language) const {
    return core::i18n::resolveLocalizedText(descriptions, language);
  }
  bool operator==(const DocumentTypeItem&) const = default;
};

struct DocumentDomainGroup final {
  QString domain;
  LocalizedTexts labels;
  QString icon;
  // In the node agent's order.
  QList<DocumentTypeItem> types;

  [[nodiscard]] QString title(core::i18n::Language language) const {
    return core::i18n::resolveLocalizedText(labels, language, domain);
  }
  bool operator==(const DocumentDomainGroup&) const = default;
};

class KBConstantsGateway {
 public:
  virtual ~KBConstantsGateway() = default;
  virtual QCoro::Task<QList<DocumentDomainGroup>> listDocumentTypes() = 0;
};

[[nodiscard]] std::shared_ptr<KBConstantsGateway> makeGrpcKBConstantsGateway();

extern const core::state::Provider<std::shared_ptr<KBConstantsGateway>> kbConstantsGatewayProvider;

// Read once and kept.
extern const core::state::FutureProvider<QList<DocumentDomainGroup>> documentTypeGroupsProvider;

}  // namespace features::knowledge_base
