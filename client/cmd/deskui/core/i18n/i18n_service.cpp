#include "core/i18n/i18n_service.h"

#include "core/i18n/isolated_name.h"

#include "core/utils/number_text.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace core::i18n {
namespace {

class ResourceAssets final : public I18nAssetSource {
 public:
  QStringList listAssets() const override {
    QStringList paths;
    QDirIterator it(QStringLiteral(":/assets/i18n"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      paths.append(it.next().mid(2));  // without ":/"
    }
    return paths;
  }
  std::optional<QByteArray> read(const QString& path) const override {
    QFile file(QStringLiteral(":/") + path);
    if (!file.open(QIODevice::ReadOnly)) {
      return std::nullopt;
    }
    return file.readAll();
  }
};

// A file's members as texts; none for anything that is not a JSON object.
std::optional<QHash<QString, QString>> parseTable(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    return std::nullopt;
  }
  QHash<QString, QString> table;
  const QJsonObject object = document.object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    const QJsonValue v = it.value();
    QString text;
    if (v.isString()) {
      text = v.toString();
    } else if (v.isBool()) {
      text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    } else if (v.isDouble()) {
      const double d = v.toDouble();
      text = d == double(qint64(d)) && std::abs(d) < 9.0e15 ? QString::number(qint64(d)) : utils::formatDouble(d);
    } else if (v.isNull()) {
      text = QStringLiteral("null");
    } else {
      const QJsonDocument nested = v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject());
      text = QString::fromUtf8(nested.toJson(QJsonDocument::Compact));
    }
    table.insert(it.key(), text);
  }
  return table;
}

const QHash<QString, QString>& emptyTable() {
  static const QHash<QString, QString> empty;
  return empty;
}

}  // namespace

const I18nAssetSource& resourceI18nAssets() {
  static const ResourceAssets assets;
  return assets;
}

QString argumentText(const QVariant& value) {
  if (!value.isValid() || value.isNull()) {
    return QStringLiteral("null");
  }
  switch (value.typeId()) {
    case QMetaType::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
      return utils::formatDouble(value.toDouble());
    default:
      return value.toString();
  }
}

namespace {

constexpr char16_t kFirstStrongIsolate = 0x2068;
constexpr char16_t kPopDirectionalIsolate = 0x2069;

bool startsIsolate(QChar::Direction d) {
  return d == QChar::DirLRI || d == QChar::DirRLI || d == QChar::DirFSI;
}

// A character that, outside every isolate, can reorder the text beside it.
bool movesItsSurroundings(QChar::Direction d) {
  switch (d) {
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirAN:
    case QChar::DirLRE:
    case QChar::DirRLE:
    case QChar::DirLRO:
    case QChar::DirRLO:
    case QChar::DirPDF:
      return true;
    default:
      return false;
  }
}

bool needsIsolation(QStringView name) {
  int depth = 0;
  for (qsizetype i = 0; i < name.size(); ++i) {
    const char32_t code = QChar::isHighSurrogate(name[i].unicode()) && i + 1 < name.size()
                              ? QChar::surrogateToUcs4(name[i], name[i + 1])
                              : name[i].unicode();
    if (code > 0xFFFF) ++i;
    const auto d = QChar::direction(code);
    if (startsIsolate(d)) {
      ++depth;
    } else if (d == QChar::DirPDI) {
      if (depth == 0) return true;  // it would close an isolate around the name
      --depth;
    } else if (d == QChar::DirB) {
      if (depth > 0) return true;  // a line break ends the isolate early
    } else if (depth == 0 && movesItsSurroundings(d)) {
      return true;
    }
  }
  return depth > 0;
}

// One line of a name between FSI and PDI: a PDI of its own that has nothing to close is left out,
// and an isolate it opens is closed before the last PDI. Embeddings and overrides it opens end with
// that PDI.
void appendIsolatedLine(QString& out, QStringView line) {
  if (!needsIsolation(line)) {
    out += line;
    return;
  }
  out += QChar(kFirstStrongIsolate);
  int depth = 0;
  for (const QChar c : line) {
    const auto d = c.direction();
    if (startsIsolate(d)) {
      ++depth;
    } else if (d == QChar::DirPDI) {
      if (depth == 0) continue;
      --depth;
    }
    out += c;
  }
  out += QString(depth, QChar(kPopDirectionalIsolate));
  out += QChar(kPopDirectionalIsolate);
}

}  // namespace

QString isolatedName(const QString& name) {
  if (!needsIsolation(name)) return name;
  QString out;
  out.reserve(name.size() + 4);
  qsizetype start = 0;
  for (qsizetype i = 0; i < name.size(); ++i) {
    // A paragraph break ends every isolate: each line is set apart on its own.
    if (name[i].direction() == QChar::DirB) {
      appendIsolatedLine(out, QStringView(name).mid(start, i - start));
      out += name[i];
      start = i + 1;
    }
  }
  appendIsolatedLine(out, QStringView(name).mid(start));
  return out;
}

QString fillPlaceholders(QString text, const I18nArgs& args) {
  if (args.empty()) return text;
  // One pass over the text: what an argument brings in (a file or peer name) is never read as a
  // placeholder itself.
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    const qsizetype open = text.indexOf(QLatin1Char('{'), i);
    if (open < 0) break;
    out += QStringView(text).mid(i, open - i);
    const qsizetype close = text.indexOf(QLatin1Char('}'), open + 1);
    const auto name = close < 0 ? QStringView() : QStringView(text).mid(open + 1, close - open - 1);
    const auto arg = close < 0 ? args.end() : std::find_if(args.begin(), args.end(), [&](const auto& a) { return a.first == name; });
    if (arg == args.end()) {
      out += QLatin1Char('{');
      i = open + 1;
      continue;
    }
    // A name brought in from outside must not reorder the message around it.
    out += arg->second.typeId() == QMetaType::QString ? isolatedName(arg->second.toString()) : argumentText(arg->second);
    i = close + 1;
  }
  out += QStringView(text).mid(i);
  return out;
}

QStringList I18nService::resolutionChain(Language language) {
  auto chain = AppLanguageX::fallbackChain(language);
  std::reverse(chain.begin(), chain.end());
  QStringList tags;
  for (const Language l : chain) {
    const QString tag = AppLanguageX::resourceTag(l);
    if (!tags.contains(tag)) {
      tags.append(tag);
    }
  }
  return tags;
}

QCoro::Task<I18nService> I18nService::load(Language language, const I18nAssetSource& assets) {
  const QStringList all = assets.listAssets();
  QHash<QString, QString> table;
  for (const QString& tag : resolutionChain(language)) {
    const QString prefix = QStringLiteral("assets/i18n/") + tag + QLatin1Char('/');
    QStringList selected;
    for (const QString& path : all) {
      if (path.startsWith(prefix) && path.endsWith(QLatin1String(".json"))) {
        selected.append(path);
      }
    }
    // Code-unit order of the whole path, so the file that sorts last wins within a tag.
    std::sort(selected.begin(), selected.end(),
              [](const QString& a, const QString& b) { return QStringView(a).compare(b, Qt::CaseSensitive) < 0; });
    for (const QString& path : selected) {
      const auto bytes = assets.read(path);
      if (!bytes) {
        continue;
      }
      if (const auto parsed = parseTable(*bytes)) {
        for (auto it = parsed->begin(); it != parsed->end(); ++it) {
          table.insert(it.key(), it.value());
        }
      }
    }
  }
  co_return I18nService(std::move(table), language);
}

const QHash<QString, QString>& I18nService::table() const { return table_ ? *table_ : emptyTable(); }

namespace {

// Whether the text counts exactly one thing: its "count" argument is 1.
bool countsOneThing(const I18nArgs& args) {
  return std::any_of(args.begin(), args.end(), [](const auto& arg) {
    return arg.first == QLatin1String("count") && argumentText(arg.second) == QLatin1String("1");
  });
}

}  // namespace

QString I18nService::tr(const QString& key, const std::optional<QString>& fallback, const I18nArgs& args) const {
  const auto& t = table();
  // A language that says "1 file" but "2 files" keeps the form for one under "<key>.one".
  auto it = countsOneThing(args) ? t.constFind(key + QStringLiteral(".one")) : t.constEnd();
  if (it == t.constEnd()) {
    it = t.constFind(key);
  }
  QString text = it != t.constEnd() ? it.value() : fallback.value_or(key);
  return args.empty() ? text : fillPlaceholders(std::move(text), args);
}

QString I18nService::trCategory(const QString& id) const { return tr(QStringLiteral("file.category.") + id, id); }

QString trWithoutTable(const QString& key, const std::optional<QString>& fallback, const I18nArgs& args) {
  QString text = fallback.value_or(key);
  return args.empty() ? text : fillPlaceholders(std::move(text), args);
}

}  // namespace core::i18n
