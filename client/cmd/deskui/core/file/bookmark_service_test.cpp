#include "core/file/bookmark_service.h"

#include "core/async/wait.h"
#include "core/persistence/unreadable_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace core::file {
namespace {

class FakeChannel final : public BookmarkChannel {
 public:
  QStringList calls;
  QVariant fromBookmark;
  QVariant direct = true;
  QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override {
    calls.append(method + " " + arguments.value("path", arguments.value("bookmark")).toString());
    if (method == "createBookmark") {
      co_return QVariant("bm:" + arguments.value("path").toString());
    }
    if (method == "startAccess") {
      co_return QVariant(direct);  // a copy: the task would move out of a member
    }
    co_return QVariant(fromBookmark);
  }
};

class BookmarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(MacosBookmarkService::cacheFilePath());
    // Copies an earlier test set aside would be counted by the next one.
    QDir folder = QFileInfo(MacosBookmarkService::cacheFilePath()).dir();
    for (const QString& name : folder.entryList({"macos_bookmarks.corrupt-*.json"}, QDir::Files)) {
      folder.remove(name);
    }
    auto channel = std::make_unique<FakeChannel>();
    channel_ = channel.get();
    service_ = std::make_unique<MacosBookmarkService>(std::move(channel));
  }
  void writeCache(const QByteArray& bytes) {
    QFile file(MacosBookmarkService::cacheFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  bool access(const QString& path) { return async::blockingWait(service_->ensureAccess(path)); }

  FakeChannel* channel_ = nullptr;
  std::unique_ptr<MacosBookmarkService> service_;
};

TEST(PathCovers, WholeComponentsOnly) {
  EXPECT_TRUE(pathCovers("/Users/a/Music", "/Users/a/Music"));
  EXPECT_TRUE(pathCovers("/Users/a/Music", "/Users/a/Music/x.mp3"));
  EXPECT_TRUE(pathCovers("/Users/a/Music/", "/Users/a/Music/x.mp3"));
  EXPECT_FALSE(pathCovers("/Users/a/Music", "/Users/a/Music2/x.mp3"));
  EXPECT_FALSE(pathCovers("", "/x"));
}

TEST_F(BookmarkTest, OpenedFolderCoversItsFilesButNotSiblings) {
  EXPECT_TRUE(access("/Users/a/Music"));
  EXPECT_TRUE(access("/Users/a/Music/x.mp3"));
  EXPECT_EQ(channel_->calls, QStringList({"startAccess /Users/a/Music"}));
  channel_->direct = false;
  EXPECT_FALSE(access("/Users/a/Music2/x.mp3"));
  EXPECT_TRUE(access(""));
}

TEST_F(BookmarkTest, LongestCachedBookmarkWinsAndStaleOneIsRenewed) {
  writeCache(R"({"/v/out": "bm-out", "/v/out/sub": "bm-sub"})");
  channel_->fromBookmark = QVariantMap{{"path", "/v/out/sub"}, {"accessGranted", true}, {"isStale", true}};
  EXPECT_TRUE(access("/v/out/sub/a.wav"));
  EXPECT_EQ(channel_->calls, QStringList({"startAccessFromBookmark bm-sub", "createBookmark /v/out/sub"}));
  QFile file(MacosBookmarkService::cacheFilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
  EXPECT_EQ(saved.value("/v/out/sub").toString(), "bm:/v/out/sub");
  EXPECT_EQ(saved.value("/v/out").toString(), "bm-out");
}

TEST_F(BookmarkTest, RefusedOrMissingAnswerIsFalse) {
  writeCache(R"({"/v": "bm"})");
  channel_->fromBookmark = QVariantMap{{"path", ""}, {"accessGranted", true}};
  EXPECT_FALSE(access("/v/a"));
  channel_->fromBookmark = QVariant();
  EXPECT_FALSE(access("/v/a"));
  EXPECT_TRUE(service_->openPaths().empty());
}

TEST_F(BookmarkTest, BrokenCacheIsReadOnceAndPathsTriedDirectly) {
  writeCache("{not json");
  EXPECT_TRUE(access("/v/a"));
  EXPECT_TRUE(access("/w/b")) << channel_->calls.join(";").toStdString();
  EXPECT_EQ(channel_->calls, QStringList({"startAccess /v/a", "startAccess /w/b"}));
  EXPECT_FALSE(service_->bookmarkFor("/v/a"));
}

// The next save would hold only the new bookmark: the broken cache is kept beside it instead.
TEST_F(BookmarkTest, BrokenCacheIsSetAsideBeforeTheNextSave) {
  persistence::resetSetAsideState();
  int reports = 0;
  persistence::setSetAsideReporter([&reports](const persistence::SetAsideFile&) { ++reports; });
  writeCache(R"({"/v": "bm:/v", "/w": 3})");
  EXPECT_TRUE(access("/v/a"));
  async::blockingWait(service_->createAndSave("/x"));
  EXPECT_EQ(reports, 1);
  const QDir folder = QFileInfo(MacosBookmarkService::cacheFilePath()).dir();
  const QStringList aside = folder.entryList({"macos_bookmarks.corrupt-*.json"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  QFile kept(folder.filePath(aside.first()));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), R"({"/v": "bm:/v", "/w": 3})");
  QFile cache(MacosBookmarkService::cacheFilePath());
  ASSERT_TRUE(cache.open(QIODevice::ReadOnly));
  EXPECT_EQ(QJsonDocument::fromJson(cache.readAll()).object(), QJsonObject({{"/x", "bm:/x"}}));
  QFile::remove(folder.filePath(aside.first()));
  persistence::resetSetAsideState();
}

TEST_F(BookmarkTest, CacheLivesUnderTmpWithoutHome) {
  const QByteArray home = qgetenv("HOME");
  qunsetenv("HOME");
  EXPECT_EQ(MacosBookmarkService::cacheFilePath(), "/tmp/.config/vantrel/macos_bookmarks.json");
  qputenv("HOME", home);
}

}  // namespace
}  // namespace core::file
