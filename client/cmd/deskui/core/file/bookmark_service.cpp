#include "core/file/bookmark_service.h"

#include "core/log/log.h"
#include "core/persistence/save_file.h"
#include "core/persistence/unreadable_file.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace core::file {
namespace {

void print(const QString& text) { log::debugPrint(text); }

QString failureText(const std::exception& e) { return QString::fromUtf8(e.what()); }

// Linux has no sandbox: nothing to bookmark, and direct access always works.
class DirectAccessChannel final : public BookmarkChannel {
 public:
  QCoro::Task<QVariant> invoke(QString method, QVariantMap) override {
    if (method == QLatin1String("startAccess")) {
      co_return QVariant(true);
    }
    co_return QVariant();
  }
};

}  // namespace

std::unique_ptr<BookmarkChannel> makeBookmarkChannel() { return std::make_unique<DirectAccessChannel>(); }

bool pathCovers(const QString& covering, const QString& path) {
  if (covering.isEmpty()) {
    return false;
  }
  if (path == covering) {
    return true;
  }
  const QString base = covering.endsWith(QLatin1Char('/')) ? covering : covering + QLatin1Char('/');
  return path.startsWith(base);
}

MacosBookmarkService::MacosBookmarkService(std::unique_ptr<BookmarkChannel> channel) : channel_(std::move(channel)) {}

MacosBookmarkService& MacosBookmarkService::instance() {
  static MacosBookmarkService service(makeBookmarkChannel());
  return service;
}

QString MacosBookmarkService::cacheFilePath() {
  const QString home = qEnvironmentVariableIsSet("HOME") ? qEnvironmentVariable("HOME") : QStringLiteral("/tmp");
  const QString folder = QDir(home).filePath(QStringLiteral(".config/vantrel"));
  QDir().mkpath(folder);
  return QDir(folder).filePath(QStringLiteral("macos_bookmarks.json"));
}

std::optional<QString> MacosBookmarkService::bookmarkFor(const QString& path) const {
  std::optional<QString> best;
  qsizetype bestLength = -1;
  for (const auto& [cached, bookmark] : cache_) {
    if (pathCovers(cached, path) && cached.size() > bestLength) {
      best = bookmark;
      bestLength = cached.size();
    }
  }
  return best;
}

void MacosBookmarkService::loadCacheOnce() {
  if (cacheRead_) {
    return;
  }
  cacheRead_ = true;  // a failed read is not retried in this run
  const QString path = cacheFilePath();
  try {
    QFile file(path);
    if (!file.exists()) {
      return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
      throw std::runtime_error("cannot read the bookmark cache");
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
      throw std::runtime_error("the bookmark cache is not a JSON object");
    }
    std::map<QString, QString> next;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (!it.value().isString()) {
        throw std::runtime_error("a bookmark is not text");
      }
      next[it.key()] = it.value().toString();
    }
    cache_ = std::move(next);
  } catch (const std::exception& e) {
    print(QStringLiteral("[Bookmark] 加载缓存失败: ") + failureText(e));
    // The next save would replace the user's bookmarks with the new one alone: keep them aside.
    persistence::setAsideUnreadableFile(path, failureText(e));
  }
}

void MacosBookmarkService::saveCache() const {
  QJsonObject object;
  for (const auto& [path, bookmark] : cache_) {
    object.insert(path, bookmark);
  }
  const QString path = cacheFilePath();
  if (!persistence::mayReplaceFile(path)) {
    print(QStringLiteral("[Bookmark] 保存缓存失败: ") + QStringLiteral("an unreadable cache is in the way"));
    return;
  }
  if (!persistence::saveFileAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Compact))) {
    print(QStringLiteral("[Bookmark] 保存缓存失败"));
  }
}

QCoro::Task<> MacosBookmarkService::createAndSave(QString path) {
  if (path.isEmpty()) {
    co_return;
  }
  try {
    const QVariantMap arguments{{QStringLiteral("path"), path}};
    const QVariant answer = co_await channel_->invoke(QStringLiteral("createBookmark"), arguments);
    const QString bookmark = answer.toString();
    if (!bookmark.isEmpty()) {
      loadCacheOnce();
      cache_[path] = bookmark;
      saveCache();
      print(QStringLiteral("[Bookmark] 已保存: ") + path);
    }
  } catch (const std::exception& e) {
    print(QStringLiteral("[Bookmark] 创建失败 (") + path + QStringLiteral("): ") + failureText(e));
  }
}

QCoro::Task<bool> MacosBookmarkService::ensureAccess(QString path) {
  if (path.isEmpty()) {
    co_return true;
  }
  for (const QString& open : openPaths_) {
    if (pathCovers(open, path)) {
      co_return true;
    }
  }
  loadCacheOnce();
  const auto bookmark = bookmarkFor(path);
  if (!bookmark) {
    print(QStringLiteral("[Bookmark] 未找到 bookmark: ") + path + QStringLiteral("，尝试直接访问"));
    try {
      const QVariantMap arguments{{QStringLiteral("path"), path}};
      const QVariant answer = co_await channel_->invoke(QStringLiteral("startAccess"), arguments);
      const bool granted = answer.typeId() == QMetaType::Bool && answer.toBool();
      if (granted) {
        openPaths_.insert(path);
      }
      co_return granted;
    } catch (...) {
    }
    co_return false;
  }
  std::optional<QString> staleRenewal;
  try {
    const QVariantMap arguments{{QStringLiteral("bookmark"), *bookmark}};
    const QVariant answer = co_await channel_->invoke(QStringLiteral("startAccessFromBookmark"), arguments);
    if (!answer.isValid() || answer.isNull()) {
      co_return false;
    }
    const QVariantMap map = answer.toMap();
    const QString resolved = map.value(QStringLiteral("path")).toString();
    const bool granted = map.value(QStringLiteral("accessGranted")).toBool();
    const bool stale = map.value(QStringLiteral("isStale")).toBool();
    if (!granted || resolved.isEmpty()) {
      co_return false;
    }
    openPaths_.insert(resolved);
    print(QStringLiteral("[Bookmark] 访问恢复: ") + resolved + QStringLiteral(" (stale=") +
          (stale ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')'));
    if (stale) {
      staleRenewal = resolved;
    }
  } catch (const std::exception& e) {
    print(QStringLiteral("[Bookmark] startFromBookmark 失败: ") + failureText(e));
    co_return false;
  }
  if (staleRenewal) {
    co_await createAndSave(*staleRenewal);
  }
  co_return true;
}

}  // namespace core::file
