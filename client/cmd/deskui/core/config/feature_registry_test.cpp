/*
 * Checks the registry through its public calls: that it is complete and its keys are well formed,
 * that text lookup is exact, and that chosen rows carry the expected texts.
 */
#include "core/config/feature_registry.h"

#include <gtest/gtest.h>

#include <QSet>

namespace core::config {
namespace {

TEST(FeatureRegistry, EveryIdentifierHasItsRowWithKeysMadeFromItsName) {
  const auto& registry = FeatureRegistry::instance();
  // The literal count is deliberately separate from kFeatureIdCount, so adding or removing a
  // feature means updating it here.
  ASSERT_EQ(registry.features().size(), 135u);
  QSet<QString> names;
  for (int i = 0; i < kFeatureIdCount; ++i) {
    const auto id = static_cast<FeatureId>(i);
    const FeatureInfo& row = registry.feature(id);
    EXPECT_EQ(row.id, id);
    const QString name = featureIdName(id);
    names.insert(name);
    EXPECT_EQ(row.nameKey, "feature." + name + ".name");
    EXPECT_EQ(row.descriptionKey, "feature." + name + ".description");
    EXPECT_FALSE(row.name.isEmpty()) << name.toStdString();
  }
  // The set drops repeats, so an equal count proves that no two identifiers share a key, which the
  // compile-time order check does not cover.
  EXPECT_EQ(names.size(), kFeatureIdCount);
}

TEST(FeatureRegistry, LookupByKeyIsExact) {
  const auto& registry = FeatureRegistry::instance();
  const auto resize = registry.getFeatureByKey("imageResize");
  // Has to be an ASSERT: the lines below dereference the optional, which is undefined when it is
  // empty.
  ASSERT_TRUE(resize.has_value());
  EXPECT_EQ(resize->name, QString::fromUtf8("调整大小"));
  EXPECT_EQ(resize->description, QString::fromUtf8("调整图片尺寸"));
  EXPECT_EQ(resize->category, "image");
  // Near misses by case and by a trailing space, then an empty and an unknown key.
  for (const char* key : {"ImageResize", "", "imageresize", "imageResize ", "noSuchFeature"}) {
    EXPECT_FALSE(registry.getFeatureByKey(key).has_value()) << key;
  }
}

TEST(FeatureRegistry, NamesOtherPartsShow) {
  const auto& registry = FeatureRegistry::instance();
  struct Case {
    FeatureId id;
    const char* name;
    const char* category;
  };
  for (const Case& c : {Case{FeatureId::knowledgeBaseManage, "知识库管理", "knowledge"},
                        Case{FeatureId::lanShare, "LAN 共享", "network"},
                        Case{FeatureId::voiceProduction, "语音制作", "voice"},
                        Case{FeatureId::translation, "文本翻译", "ai"},
                        Case{FeatureId::classifier, "文本分类器", "analysis"},
                        Case{FeatureId::gifToVideo, "GIF 转视频", "video"},
                        Case{FeatureId::novelDubbing, "小说配音", "voice"}}) {
    EXPECT_EQ(registry.feature(c.id).name, QString::fromUtf8(c.name));
    EXPECT_EQ(registry.feature(c.id).category, c.category);
  }
  // llmChat's description differs from its name, so mixing up the two fields would show here.
  EXPECT_EQ(registry.feature(FeatureId::llmChat).description, QString::fromUtf8("AI 对话、Agent 运行和工具调用能力"));
}

}  // namespace
}  // namespace core::config
