#pragma once

// Security-scoped bookmarks: a bookmark per user-chosen folder, kept in
// HOME/.config/vantrel/macos_bookmarks.json, so access to that folder (and anything below
// it) can be re-opened in a later run. The native side makes and resolves the bookmarks;
// elsewhere it is absent and direct access succeeds.

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <set>

namespace core::file {

// The method channel "com.vantrel/security_scoped_bookmark".
class BookmarkChannel {
 public:
  virtual ~BookmarkChannel() = default;
  // "createBookmark" {path}, "startAccessFromBookmark" {bookmark}, "startAccess" {path}; may raise.
  virtual QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) = 0;
};

// The platform's channel (on Linux: no bookmarks, direct access granted).
[[nodiscard]] std::unique_ptr<BookmarkChannel> makeBookmarkChannel();

// True when `path` is `covering` or lies below it, by whole path components.
[[nodiscard]] bool pathCovers(const QString& covering, const QString& path);

class MacosBookmarkService final {
 public:
  explicit MacosBookmarkService(std::unique_ptr<BookmarkChannel> channel);
  [[nodiscard]] static MacosBookmarkService& instance();

  // HOME (or "/tmp") + ".config/vantrel/macos_bookmarks.json"; creates the folder.
  [[nodiscard]] static QString cacheFilePath();

  // Stores a new bookmark for the path; never fails.
  QCoro::Task<> createAndSave(QString path);
  // True when the path is accessible in this run.
  QCoro::Task<bool> ensureAccess(QString path);

  [[nodiscard]] const std::set<QString>& openPaths() const { return openPaths_; }
  [[nodiscard]] std::optional<QString> bookmarkFor(const QString& path) const;

 private:
  void loadCacheOnce();
  void saveCache() const;

  std::unique_ptr<BookmarkChannel> channel_;
  std::set<QString> openPaths_;
  std::map<QString, QString> cache_;
  bool cacheRead_ = false;
};

}  // namespace core::file
