/*
 * Gives a category id its icon, colours and display text, and plans which tags a small list shows.
 * Everything is computed from the arguments and fixed tables, so the same id looks the same
 * everywhere. The background and border colours are the id's main colour with a lower alpha.
 */
#include "features/knowledge/bases/presentation/categories/category_label_helper.h"

#include "core/utils/stable_hash.h"

#include <QHash>

namespace features::knowledge_base {
namespace {

const QHash<QString, QString>& emoji() {
  static const QHash<QString, QString> table = {
      {"finance", "💰"},       {"legal", "⚖️"},        {"contract", "📝"},    {"technical", "🔧"},
      {"research", "🔬"},      {"medical", "🏥"},      {"education", "📚"},   {"marketing", "📣"},
      {"hr", "👥"},            {"management", "📊"},   {"sales", "🛒"},       {"engineering", "⚙️"},
      {"it", "💻"},            {"science", "🧪"},      {"government", "🏛️"},  {"news", "📰"},
      {"creative", "🎨"},      {"logistics", "🚚"},    {"real_estate", "🏠"}, {"insurance", "🛡️"},
      {"manual", "📖"},        {"report", "📋"},       {"specification", "📐"}, {"correspondence", "✉️"},
      {"minutes", "📝"},       {"other", "📄"},
  };
  return table;
}

constexpr QRgb kPalette[] = {0xFF2196F3, 0xFF4CAF50, 0xFFFF9800, 0xFF9C27B0, 0xFF009688,
                             0xFFE91E63, 0xFF795548, 0xFF607D8B, 0xFFFF5722, 0xFF3F51B5};

QColor withAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

}  // namespace

// Ids are matched exactly, so an unlisted id or one in other case gets the label icon.
QString CategoryLabelHelper::icon(const QString& id) { return emoji().value(id, QStringLiteral("🏷️")); }

QColor CategoryLabelHelper::color(const QString& id) {
  // The divisor must equal the length of kPalette; changing either one gives existing categories
  // other colours.
  return QColor::fromRgba(kPalette[core::utils::fnv1a32(QStringView(id)) % 10]);
}

QString CategoryLabelHelper::translate(const QString& id, const std::optional<core::i18n::I18nService>& texts) {
  // Without a text service the raw id is shown.
  return texts ? texts->trCategory(id) : id;
}

SmallTagListPlan CategoryLabelHelper::smallTagList(const QStringList& ids) {
  SmallTagListPlan plan;
  // Seven ids give five tags and "+2"; with five or fewer the chip stays unset.
  plan.shown = ids.mid(0, 5);
  if (ids.size() > 5) {
    plan.overflowChip = QLatin1Char('+') + QString::number(ids.size() - 5);
  }
  return plan;
}

// Alphas are out of 255, so 20 is about 8 percent.
QColor CategoryLabelHelper::mediumBackground(const QString& id) { return withAlpha(color(id), 20); }
QColor CategoryLabelHelper::smallBackground(const QString& id) { return withAlpha(color(id), 25); }
QColor CategoryLabelHelper::border(const QString& id) { return withAlpha(color(id), 60); }

}  // namespace features::knowledge_base
