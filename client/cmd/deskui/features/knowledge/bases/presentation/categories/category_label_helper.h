#pragma once

// Document-category tags of knowledge-base files: emoji, palette colour and translated name
// of a category id, and which tags a small list shows.

#include "core/i18n/i18n_service.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace features::knowledge_base {

struct SmallTagListPlan final {
  QStringList shown;     // at most the first five ids
  QString overflowChip;  // "+N" for the ids not shown; empty when all are shown
};

class CategoryLabelHelper final {
 public:
  CategoryLabelHelper() = delete;

  // The emoji of the id; "🏷️" for an id outside the table.
  [[nodiscard]] static QString icon(const QString& id);
  // A palette entry chosen by a stable hash of the id (the same id always gets the same colour).
  [[nodiscard]] static QColor color(const QString& id);
  // "file.category." + id through the table; the id itself without one.
  [[nodiscard]] static QString translate(const QString& id, const std::optional<core::i18n::I18nService>& texts);
  [[nodiscard]] static SmallTagListPlan smallTagList(const QStringList& ids);
  // Tag colours: background, border (alpha out of 255) and text.
  [[nodiscard]] static QColor mediumBackground(const QString& id);
  [[nodiscard]] static QColor smallBackground(const QString& id);
  [[nodiscard]] static QColor border(const QString& id);

  // The tag widgets; built by CategoryTagWidgets, which holds their layout rules.
  [[nodiscard]] static QWidget* buildMediumTag(const QWidget* context, const QString& id,
                                               const std::optional<core::i18n::I18nService>& texts = std::nullopt);
  [[nodiscard]] static QWidget* buildSmallTag(const QWidget* context, const QString& id,
                                              const std::optional<core::i18n::I18nService>& texts = std::nullopt);
  [[nodiscard]] static QWidget* buildMediumTagList(const QWidget* context, const QStringList& ids,
                                                   const std::optional<core::i18n::I18nService>& texts = std::nullopt);
  [[nodiscard]] static QWidget* buildSmallTagList(const QWidget* context, const QStringList& ids,
                                                  const std::optional<core::i18n::I18nService>& texts = std::nullopt);
};

}  // namespace features::knowledge_base
