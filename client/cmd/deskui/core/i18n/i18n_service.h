#pragma once

// The translation table of one language: texts by dotted key, merged from the translation
// files of the language's fallback chain (most general first), with the caller's fallback
// text for every key that no file holds.

#include "core/i18n/language.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace core::i18n {

// Placeholder arguments in the caller's order: {"n", 3} fills "{n}".
using I18nArgs = std::vector<std::pair<QString, QVariant>>;

// Where translation files come from: a list of asset paths ("assets/i18n/en_US/common.json")
// and their bytes.
class I18nAssetSource {
 public:
  virtual ~I18nAssetSource() = default;
  // Raises when the list cannot be read; that fails the load.
  [[nodiscard]] virtual QStringList listAssets() const = 0;
  // None when the file cannot be read.
  [[nodiscard]] virtual std::optional<QByteArray> read(const QString& path) const = 0;
};

// The files compiled into the program's Qt resources (":/assets/i18n/...").
[[nodiscard]] const I18nAssetSource& resourceI18nAssets();

// Fills every "{name}" that has an argument in one pass; text an argument brings in is kept as it is.
[[nodiscard]] QString fillPlaceholders(QString text, const I18nArgs& args);
// The text form of an argument: "null" for a null value, numbers as the client prints them.
[[nodiscard]] QString argumentText(const QVariant& value);

class I18nService final {
 public:
  I18nService() = default;
  I18nService(QHash<QString, QString> table, Language language)
      : table_(std::make_shared<const QHash<QString, QString>>(std::move(table))), language_(language) {}

  // Builds the table of `language` from the files of its resolution chain.
  [[nodiscard]] static QCoro::Task<I18nService> load(Language language,
                                                     const I18nAssetSource& assets = resourceI18nAssets());
  // The resource tags in merge order: the fallback chain reversed, repeats dropped.
  [[nodiscard]] static QStringList resolutionChain(Language language);

  // The table's text (even when empty), else the fallback, else the key; then placeholders.
  [[nodiscard]] QString tr(const QString& key, const std::optional<QString>& fallback = std::nullopt,
                           const I18nArgs& args = {}) const;
  // Key "file.category." + id, the id itself as fallback.
  [[nodiscard]] QString trCategory(const QString& id) const;

  [[nodiscard]] Language language() const { return language_; }
  [[nodiscard]] const QHash<QString, QString>& table() const;

  // Same language and the same table object (tables are immutable and replaced, never edited).
  bool operator==(const I18nService& other) const {
    return language_ == other.language_ && table_ == other.table_;
  }

 private:
  std::shared_ptr<const QHash<QString, QString>> table_;
  Language language_ = core::i18n::LANGUAGE_ZH_CN;
};

// The lookup when no table is at hand: the fallback (or the key) with placeholders filled.
[[nodiscard]] QString trWithoutTable(const QString& key, const std::optional<QString>& fallback = std::nullopt,
                                     const I18nArgs& args = {});

}  // namespace core::i18n
