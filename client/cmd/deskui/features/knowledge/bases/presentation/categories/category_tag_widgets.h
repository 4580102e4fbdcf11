#pragma once

// Widgets of document-category tags: one chip (emoji and translated name) and the wrapping
// rows of a file's tags.

#include "core/i18n/i18n_service.h"

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace features::knowledge_base {

struct CategoryTagWidgets final {
  CategoryTagWidgets() = delete;

  // `context` gives the theme in effect; the returned widget has no parent.
  [[nodiscard]] static QWidget* buildMediumTag(const QWidget* context, const QString& id,
                                               const std::optional<core::i18n::I18nService>& texts = std::nullopt);
  [[nodiscard]] static QWidget* buildSmallTag(const QWidget* context, const QString& id,
                                              const std::optional<core::i18n::I18nService>& texts = std::nullopt);
  // Every id, 8 px apart.
  [[nodiscard]] static QWidget* buildMediumTagList(const QWidget* context, const QStringList& ids,
                                                   const std::optional<core::i18n::I18nService>& texts = std::nullopt);
  // The first five ids and a "+N" chip for the rest, 4 px apart. The chip is named "overflowChip".
  [[nodiscard]] static QWidget* buildSmallTagList(const QWidget* context, const QStringList& ids,
                                                  const std::optional<core::i18n::I18nService>& texts = std::nullopt);
};

}  // namespace features::knowledge_base
