#include "core/i18n/i18n_service.h"
#include "core/i18n/isolated_name.h"

#include "core/async/wait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace core::i18n {
namespace {

using namespace vantrel::common;

class MapAssets final : public I18nAssetSource {
 public:
  std::map<QString, QByteArray> files;
  bool listFails = false;
  QStringList listAssets() const override {
    if (listFails) {
      throw std::runtime_error("no asset list");
    }
    QStringList paths;
    for (const auto& entry : files) {
      paths.prepend(entry.first);  // not in order: the loader sorts
    }
    return paths;
  }
  std::optional<QByteArray> read(const QString& path) const override {
    const auto it = files.find(path);
    return it == files.end() ? std::nullopt : std::optional(it->second);
  }
};

I18nService load(Language language, const I18nAssetSource& assets) {
  return async::blockingWait(I18nService::load(language, assets));
}

TEST(I18nService, ResolutionChainMostGeneralFirst) {
  EXPECT_EQ(I18nService::resolutionChain(LANGUAGE_ZH_TW), QStringList({"en_US", "zh_CN", "zh_TW"}));
  EXPECT_EQ(I18nService::resolutionChain(LANGUAGE_EN_US), QStringList({"zh_CN", "en_US"}));
}

TEST(I18nService, MergesFallbackChainAndFileOrder) {
  MapAssets assets;
  assets.files = {
      {"assets/i18n/zh_CN/a.json", R"({"only.cn": "简", "both": "简体", "en.missing": "中文回退"})"},
      {"assets/i18n/zh_TW/a.json", R"({"both": "繁體"})"},
      {"assets/i18n/en_US/b.json", R"({"order": "from b", "num": 3, "flag": true})"},
      {"assets/i18n/en_US/a.json", R"({"order": "from a", "empty": ""})"},
      {"assets/i18n/en_US/broken.json", R"({"order": )"},
      {"assets/i18n/en_US/list.json", R"(["order"])"},
      {"assets/i18n/en_US/notes.txt", R"({"order": "txt"})"},
      {"assets/i18n/en_USX/a.json", R"({"order": "other tag"})"},
  };
  const I18nService tw = load(LANGUAGE_ZH_TW, assets);
  EXPECT_EQ(tw.language(), LANGUAGE_ZH_TW);
  EXPECT_EQ(tw.tr("only.cn"), "简");
  EXPECT_EQ(tw.tr("both"), "繁體");

  const I18nService en = load(LANGUAGE_EN_US, assets);
  EXPECT_EQ(en.tr("order"), "from b");
  EXPECT_EQ(en.tr("en.missing", QString("caller")), "中文回退");
  EXPECT_EQ(en.tr("num"), "3");
  EXPECT_EQ(en.tr("flag"), "true");
  EXPECT_EQ(en.tr("empty", QString("fallback")), "");
  EXPECT_EQ(en.tr("nowhere", QString("caller")), "caller");
  EXPECT_EQ(en.tr("nowhere"), "nowhere");
}

TEST(I18nService, FailingAssetListFailsTheLoad) {
  MapAssets assets;
  assets.listFails = true;
  EXPECT_THROW(load(LANGUAGE_ZH_CN, assets), std::runtime_error);
}

TEST(I18nService, Placeholders) {
  const I18nService texts({{"count", "{n} of {n}, {m}"}}, LANGUAGE_EN_US);
  EXPECT_EQ(texts.tr("count", std::nullopt, {{"n", 3}}), "3 of 3, {m}");
  EXPECT_EQ(texts.tr("count"), "{n} of {n}, {m}");
  EXPECT_EQ(texts.tr("count", std::nullopt, {}), "{n} of {n}, {m}");
  // What an argument brings in is not filled again; names match exactly.
  EXPECT_EQ(trWithoutTable("k", QString("{a} {B}"), {{"a", "{b}"}, {"b", 1.5}, {"B", QVariant()}}), "{b} null");
  EXPECT_EQ(trWithoutTable("k", QString("{{a}} {a"), {{"a", 1}}), "{1} {a");
  EXPECT_EQ(trWithoutTable("k", std::nullopt, {{"x", 2.0}}), "k");
  EXPECT_EQ(trWithoutTable("{x}", std::nullopt, {{"x", 2.0}}), "2.0");
  EXPECT_EQ(texts.trCategory("finance"), "finance");
}

// A file name that looks like placeholders stays as it is in every message that names a file,
// whichever argument comes first.
TEST(I18nService, AFileNameWithPlaceholdersStaysAsItIs) {
  const QString file = QStringLiteral("{limit}-{width}.png");
  const struct {
    const char* text;
    I18nArgs args;
    const char* expected;
  } cases[] = {
      {"图片过大（{width}×{height}），最多支持 {limit} 百万像素（{file}）",
       {{"file", file}, {"width", 20000}, {"height", 20000}, {"limit", 300}},
       "图片过大（20000×20000），最多支持 300 百万像素（{limit}-{width}.png）"},
      {"PDF 创建成功，共 {count} 页：{file}", {{"file", QStringLiteral("{count}.pdf")}, {"count", 3}}, "PDF 创建成功，共 3 页：{count}.pdf"},
      {"已导出 {count} 条词条到 {path}", {{"path", QStringLiteral("/tmp/{count}/a.txt")}, {"count", 2}},
       "已导出 2 条词条到 /tmp/{count}/a.txt"},
      {"“{name}”有 {size}，超过单次请求 {limit} 的上限，未发送",
       {{"name", QStringLiteral("{size}{limit}")}, {"size", QStringLiteral("9 MB")}, {"limit", QStringLiteral("8 MB")}},
       "“{size}{limit}”有 9 MB，超过单次请求 8 MB 的上限，未发送"},
      {"正在载入 {file}... {percent}%", {{"file", QStringLiteral("%1 {percent}")}, {"percent", 40}}, "正在载入 %1 {percent}... 40%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fillPlaceholders(QString::fromUtf8(c.text), c.args), QString::fromUtf8(c.expected)) << c.text;
  }
}

// Where each character of the text lands on its line, left to right.
std::vector<qreal> visualPlaces(const QString& text) {
  QTextLayout layout(text);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(100000);
  layout.endLayout();
  std::vector<qreal> places;
  for (int i = 0; i < text.size(); ++i) places.push_back(line.cursorToX(i));
  return places;
}

// A name from outside cannot reorder the message around it: one that could is set apart between
// FSI and PDI (each line on its own, its own stray isolate marks balanced), one that could not
// stays as it is, and numbers are never touched.
TEST(I18nService, AnOutsideNameIsIsolatedFromTheMessageAroundIt) {
  const QString fsi(QChar(0x2068));
  const QString pdi(QChar(0x2069));
  const QString rlo(QChar(0x202E));
  const struct {
    QString name;
    QString filled;  // inside "（…）"
  } cases[] = {
      {QStringLiteral("photo.png"), QStringLiteral("photo.png")},
      {QStringLiteral("报告 2024 (final).pdf"), QStringLiteral("报告 2024 (final).pdf")},
      {QStringLiteral("rtl") + rlo + QStringLiteral("gnp.exe.png"), fsi + QStringLiteral("rtl") + rlo + QStringLiteral("gnp.exe.png") + pdi},
      {QString::fromUtf8("صورة.png"), fsi + QString::fromUtf8("صورة.png") + pdi},
      {QString::fromUtf8("שלום"), fsi + QString::fromUtf8("שלום") + pdi},
      // A PDI of its own would close the isolate early: it is left out.
      {QStringLiteral("a") + pdi + rlo + QStringLiteral("b"), fsi + QStringLiteral("a") + rlo + QStringLiteral("b") + pdi},
      // An isolate it opens is closed before the one around it.
      {QStringLiteral("x") + QChar(0x2067) + QStringLiteral("y"), fsi + QStringLiteral("x") + QChar(0x2067) + QStringLiteral("y") + pdi + pdi},
      // A line break ends every isolate: the line after it is set apart on its own.
      {QStringLiteral("a") + rlo + QStringLiteral("b\nc") + rlo + QStringLiteral("d"),
       fsi + QStringLiteral("a") + rlo + QStringLiteral("b") + pdi + QStringLiteral("\n") + fsi + QStringLiteral("c") + rlo +
           QStringLiteral("d") + pdi},
      {QStringLiteral("a") + rlo + QStringLiteral("b\nplain"), fsi + QStringLiteral("a") + rlo + QStringLiteral("b") + pdi + QStringLiteral("\nplain")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trWithoutTable("k", QStringLiteral("无法读取图片（{file}）"), {{"file", c.name}}),
              QStringLiteral("无法读取图片（") + c.filled + QStringLiteral("）"))
        << c.name.toStdString();
    EXPECT_EQ(isolatedName(isolatedName(c.name)), isolatedName(c.name)) << c.name.toStdString();
  }
  EXPECT_EQ(trWithoutTable("k", QStringLiteral("{n} 条"), {{"n", 3}}), QStringLiteral("3 条"));
  // A message that holds an isolated name is not set apart again when it goes into another.
  const QString inner = trWithoutTable("k", QStringLiteral("文件不存在（{file}）"), {{"file", cases[2].name}});
  EXPECT_EQ(trWithoutTable("k", QStringLiteral("打开失败：{error}"), {{"error", inner}}), QStringLiteral("打开失败：") + inner);

  // As laid out: the closing bracket stays after the whole name, where the bare name pulls it in.
  const QString name = cases[2].name;
  const QString bare = QStringLiteral("无法读取图片（") + name + QStringLiteral("）。");
  const QString filled = trWithoutTable("k", QStringLiteral("无法读取图片（{file}）。"), {{"file", name}});
  const auto closeIsLast = [](const QString& text) {
    const auto places = visualPlaces(text);
    const qsizetype close = text.lastIndexOf(QChar(0xFF09));
    const qsizetype open = text.indexOf(QChar(0xFF08));
    for (qsizetype i = open + 1; i < close; ++i) {
      if (places[i] > places[close]) return false;
    }
    return places[close] < places[close + 1];
  };
  EXPECT_FALSE(closeIsLast(bare));
  EXPECT_TRUE(closeIsLast(filled));
}

// A count of one takes the text's own form for one where the table has it; every other count,
// and a table without that form, the plain text.
TEST(I18nService, ACountOfOneTakesItsOwnForm) {
  const I18nService texts({{"files", "{count} files"}, {"files.one", "{count} file"}, {"runs", "{count} runs"}},
                          LANGUAGE_EN_US);
  const struct {
    const char* key;
    QVariant count;
    const char* expected;
  } cases[] = {{"files", 1, "1 file"},     {"files", 2, "2 files"},   {"files", 0, "0 files"},
               {"files", QString("1"), "1 file"}, {"files", 11, "11 files"}, {"runs", 1, "1 runs"}};
  for (const auto& c : cases) {
    EXPECT_EQ(texts.tr(c.key, std::nullopt, {{"count", c.count}}), c.expected) << c.key << " " << c.count.toString().toStdString();
  }
  EXPECT_EQ(texts.tr("files", std::nullopt, {{"n", 1}}), "{count} files");
}

TEST(I18nService, ShippedTranslationsLoadFromResources) {
  const I18nService tw = async::blockingWait(I18nService::load(LANGUAGE_ZH_TW));
  EXPECT_EQ(tw.tr("settings.language.zh_TW"), "繁體中文");
  EXPECT_EQ(tw.trCategory("finance"), "財務");
  const I18nService en = async::blockingWait(I18nService::load(LANGUAGE_EN_US));
  EXPECT_EQ(en.tr("common.error_guidance.next.wait").left(10), "Next step:");
  // The three shipped languages hold the same keys.
  std::map<QString, QStringList> keysByTag;
  const auto& assets = resourceI18nAssets();
  for (const QString& path : assets.listAssets()) {
    const QString tag = path.section('/', 2, 2);
    const auto object = QJsonDocument::fromJson(*assets.read(path)).object();
    keysByTag[tag] += object.keys();
  }
  ASSERT_EQ(keysByTag.size(), 3u);
  for (auto& entry : keysByTag) {
    entry.second.sort();
  }
  for (const auto& [tag, keys] : keysByTag) {
    EXPECT_EQ(keys.join(' ').toStdString(), keysByTag["zh_CN"].join(' ').toStdString()) << tag.toStdString();
  }
}

}  // namespace
}  // namespace core::i18n
