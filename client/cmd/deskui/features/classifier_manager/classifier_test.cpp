// The classifier against the fake node agent: the requests it sends (one page of 50 reviews, votes
// as 1 and 2), how answers fail, the category list through an edit whose new submission fails, a
// removal beside a category of another model, the review queue, and the form's checks and models.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "core/async/wait.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/state/state.h"
#include "features/auth/domain/auth_providers.h"
#include "features/classifier_manager/presentation/providers/category_form_state.h"
#include "features/classifier_manager/presentation/providers/classifier_providers.h"
#include "features/classifier_manager/presentation/widgets/review_widgets.h"
#include "testing/scripted_node_agent.h"

namespace features::classifier_manager {
namespace {

constexpr char kService[] = "/vantrel.facade.classifier.ClassifierService/";
QString method(const char* name) { return QString::fromLatin1(kService) + QLatin1String(name); }
QJsonObject rule(const QJsonObject& response, int times = 0) {
  QJsonObject r{{"response", response}};
  if (times > 0) {
    r.insert("times", times);
  }
  return r;
}
QJsonObject label(const char* code, const char* name) { return {{"code", code}, {"name", name}, {"level", 1}}; }
QJsonObject model(const char* provider, const char* id) { return {{"providerId", provider}, {"modelId", id}, {"dimension", 384}}; }

class ClassifierWire : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  void startWith(const QJsonObject& methods) {
    startAgent(methods);
    service = std::make_unique<ClassifierGrpcService>(*connector);
    container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        classifierServiceProvider.overrideWithValue(service.get()),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())});
  }
  QJsonObject body(const char* name, std::size_t index = 0) {
    const auto calls = agent.requests(method(name));
    return index < calls.size() ? calls[index].value("body").toObject() : QJsonObject();
  }
  QList<CategoryEntry> categories() {
    return core::async::blockingWait(container->read(classifierListProvider.future()));
  }
  ClassifierListNotifier& list() { return container->read(classifierListProvider.notifier()); }

  std::unique_ptr<ClassifierGrpcService> service;
  std::unique_ptr<core::state::ProviderContainer> container;
};

template <class Fn>
QString failureOf(Fn&& fn) {
  try {
    core::async::blockingWait(fn());
  } catch (const ClassifierRefusal& refusal) {
    return QStringLiteral("refusal:") + refusal.message();
  } catch (const core::services::CommonPublicFailure& failure) {
    return QStringLiteral("common:") + QString::number(failure.code());
  } catch (const std::exception& e) {
    return QStringLiteral("other:") + QString::fromUtf8(e.what());
  }
  return {};
}

TEST_F(ClassifierWire, RequestsCarryTheFirstPageAndTheVoteNumbers) {
  startWith({{method("ListReviewItems"), QJsonArray{rule({})}},
             {method("VoteReview"), QJsonArray{rule({{"accepted", true}})}},
             {method("ListMyCategories"), QJsonArray{rule({})}}});
  core::async::blockingWait(service->listReviewItems());
  core::async::blockingWait(service->voteReview(true, QStringLiteral("r-1")));
  core::async::blockingWait(service->voteReview(false, QStringLiteral("r-2")));
  core::async::blockingWait(service->listMyCategories());
  EXPECT_EQ(body("ListReviewItems").value("page").toInt(), 1);
  EXPECT_EQ(body("ListReviewItems").value("pageSize").toInt(), 50);
  EXPECT_EQ(body("VoteReview", 0).value("vote").toString(), QStringLiteral("REVIEW_VOTE_APPROVE"));
  EXPECT_EQ(body("VoteReview", 1).value("vote").toString(), QStringLiteral("REVIEW_VOTE_REJECT"));
  EXPECT_EQ(body("VoteReview", 1).value("reviewId").toString(), QStringLiteral("r-2"));
  EXPECT_TRUE(body("ListMyCategories").isEmpty());
}

TEST_F(ClassifierWire, AnswersFailByTheirErrorOrTheirFlagWithTheirOwnMessage) {
  startWith({{method("SubmitCategory"),
              QJsonArray{rule({{"success", false}}, 1), rule({{"success", false}, {"message", "名称重复"}}, 1),
                         rule({{"error", QJsonObject{{"code", "ERROR_CODE_SUCCESS"}}}, {"success", true}}, 1),
                         rule({{"error", QJsonObject{{"code", "ERROR_CODE_NOT_FOUND"}}}, {"success", true}}, 1)}},
             {method("RemoveCategory"), QJsonArray{rule({{"success", false}})}},
             {method("GetReviewItem"), QJsonArray{rule({})}},
             {method("VoteReview"), QJsonArray{rule({{"accepted", false}})}}});
  const auto submit = [this] {
    return service->submitCategory(EmbeddingModelRef{QStringLiteral("p"), QStringLiteral("m"), {}, 384},
                                   {LabelNode{QStringLiteral("c"), QStringLiteral("n"), {}, 1}}, {QStringLiteral("t")}, false);
  };
  EXPECT_EQ(failureOf(submit), QStringLiteral("refusal:分类提交失败"));
  EXPECT_EQ(failureOf(submit), QStringLiteral("refusal:名称重复"));
  EXPECT_EQ(failureOf(submit), QString());
  EXPECT_EQ(failureOf(submit), QStringLiteral("common:1005"));
  EXPECT_EQ(failureOf([this] { return service->removeCategory({}, {QStringLiteral("c")}); }),
            QStringLiteral("refusal:分类删除失败"));
  EXPECT_EQ(failureOf([this] { return service->getReviewItem(QStringLiteral("r-9")); }),
            QStringLiteral("refusal:审核条目不存在"));
  EXPECT_EQ(failureOf([this] { return service->voteReview(true, QStringLiteral("r-9")); }),
            QStringLiteral("refusal:审核投票失败"));
  // A refusal is told as it is, not as the generic internal error.
  EXPECT_EQ(classifierFailureText(std::make_exception_ptr(ClassifierRefusal(QStringLiteral("名称重复")))),
            QStringLiteral("名称重复"));
}

TEST_F(ClassifierWire, AnEditWhoseSubmissionFailsPutsTheOldCategoryBack) {
  const QJsonObject old{{"labels", QJsonArray{label("c-1", "旧标签")}}, {"sampleTexts", QJsonArray{"旧示例"}},
                        {"embeddingModel", model("p", "m")}, {"shared", true}};
  startWith({{method("ListMyCategories"), QJsonArray{rule({{"categories", QJsonArray{old}}})}},
             {method("RemoveCategory"), QJsonArray{rule({{"success", true}})}},
             {method("SubmitCategory"),
              QJsonArray{rule({{"success", false}, {"message", "索引繁忙"}}, 1), rule({{"success", true}})}}});
  ASSERT_EQ(categories().size(), 1);
  const QString failure = failureOf([this] {
    return list().updateCategory(EmbeddingModelRef{QStringLiteral("p"), QStringLiteral("m"), {}, 384}, 0,
                                 {LabelNode{QStringLiteral("c-1"), QStringLiteral("新标签"), {}, 1}},
                                 {QStringLiteral("新示例")}, false);
  });
  EXPECT_EQ(failure, QStringLiteral("refusal:索引繁忙"));
  const auto submits = agent.requests(method("SubmitCategory"));
  ASSERT_EQ(submits.size(), 2u);
  EXPECT_EQ(agent.requests(method("RemoveCategory")).size(), 1u);
  // The second submission is the old category as it was.
  const auto restored = submits[1].value("body").toObject();
  EXPECT_EQ(restored.value("labels").toArray()[0].toObject().value("name").toString(), QStringLiteral("旧标签"));
  EXPECT_EQ(restored.value("sampleTexts").toArray()[0].toString(), QStringLiteral("旧示例"));
  EXPECT_TRUE(restored.value("shareToNetwork").toBool());
  const auto shown = categories();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].labels[0].name, QStringLiteral("旧标签"));
}

TEST_F(ClassifierWire, RemovingKeepsTheSameLabelsOfAnotherModel) {
  const auto entry = [](const char* provider) {
    return QJsonObject{{"labels", QJsonArray{label("c-1", "共享")}}, {"embeddingModel", model(provider, "m")}};
  };
  startWith({{method("ListMyCategories"), QJsonArray{rule({{"categories", QJsonArray{entry("p-a"), entry("p-b")}}})}},
             {method("RemoveCategory"), QJsonArray{rule({{"success", true}})}}});
  ASSERT_EQ(categories().size(), 2);
  core::async::blockingWait(
      list().removeCategory(EmbeddingModelRef{QStringLiteral("p-a"), QStringLiteral("m"), {}, 384}, {QStringLiteral("c-1")}));
  const auto left = categories();
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(left[0].embeddingModel.providerId, QStringLiteral("p-b"));
  EXPECT_EQ(body("RemoveCategory").value("embeddingModel").toObject().value("providerId").toString(), QStringLiteral("p-a"));
}

TEST_F(ClassifierWire, TheReviewQueueIsNewestFirstWithOneItemPerIdAndVotesTakeItemsOff) {
  const auto item = [](const char* id, const char* when, const char* submitter) {
    QJsonObject o{{"reviewId", id}, {"submitterName", submitter}, {"labels", QJsonArray{label("x", "类")}}};
    if (when[0] != 0) {
      o.insert("createdAt", when);
    }
    return o;
  };
  startWith({{method("ListReviewItems"),
              QJsonArray{rule({{"items", QJsonArray{item("a", "2026-01-02T00:00:00Z", "first"), item("b", "", "no time"),
                                                    item("c", "2026-03-01T00:00:00Z", "newest"),
                                                    item("a", "2026-02-01T00:00:00Z", "later a")}}})}},
             {method("GetReviewItem"), QJsonArray{rule({{"item", item("z", "2026-04-01T00:00:00Z", "fetched")}})}},
             {method("VoteReview"), QJsonArray{rule({{"accepted", true}})}}});
  auto& reviews = container->read(reviewItemsProvider.notifier());
  auto listed = core::async::blockingWait(container->read(reviewItemsProvider.future()));
  QStringList order;
  for (const auto& r : listed) {
    order << r.reviewId + u':' + r.submitterName;
  }
  EXPECT_EQ(order, (QStringList{"c:newest", "a:later a", "b:no time"}));
  EXPECT_EQ(core::async::blockingWait(reviews.getById(QStringLiteral("a"))).submitterName, QStringLiteral("later a"));
  EXPECT_TRUE(agent.requests(method("GetReviewItem")).empty());
  EXPECT_EQ(core::async::blockingWait(reviews.getById(QStringLiteral("z"))).submitterName, QStringLiteral("fetched"));
  EXPECT_EQ(container->read(reviewItemsProvider).requireValue().first().reviewId, QStringLiteral("z"));
  core::async::blockingWait(reviews.vote(true, container->read(reviewItemsProvider).requireValue().first()));
  EXPECT_EQ(container->read(reviewItemsProvider).requireValue().size(), 3);
  EXPECT_EQ(container->read(reviewItemsProvider).requireValue().first().reviewId, QStringLiteral("c"));
}

TEST(ClassifierForm, ChecksStopAtTheFirstFailureAndSendOnlyFilledLabelsAndTexts) {
  core::state::ProviderContainer container(
      {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())});
  auto& form = container.read(categoryFormProvider.notifier());
  form.updateLabelName(0, QStringLiteral("   "));
  EXPECT_FALSE(core::async::blockingWait(form.submit(std::nullopt)));
  EXPECT_EQ(container.read(categoryFormProvider).errorMessage, QStringLiteral("请至少填写一个标签名称"));
  form.addLabel();
  form.updateLabelName(1, QStringLiteral("A"));
  EXPECT_FALSE(core::async::blockingWait(form.submit(std::nullopt)));
  EXPECT_EQ(container.read(categoryFormProvider).errorMessage, QStringLiteral("请至少输入一条示例文本"));
  form.updateTextField(0, QStringLiteral("  x  "));
  EXPECT_FALSE(core::async::blockingWait(form.submit(std::nullopt)));
  EXPECT_EQ(container.read(categoryFormProvider).errorMessage, QStringLiteral("请选择文本向量化模型"));
  // Typing keeps the message; choosing a model removes it.
  form.updateTextField(0, QStringLiteral("x "));
  EXPECT_TRUE(container.read(categoryFormProvider).errorMessage.has_value());
  form.setEmbeddingModel(EmbeddingModelRef{QStringLiteral("p"), QStringLiteral("m"), QStringLiteral("P"), 384});
  EXPECT_FALSE(container.read(categoryFormProvider).errorMessage.has_value());
  // Labels keep their codes; a new label's code is a fresh lower-case UUID.
  const auto state = container.read(categoryFormProvider);
  EXPECT_NE(state.labels[0].code, state.labels[1].code);
  EXPECT_EQ(state.labels[0].code, state.labels[0].code.toLower());
  EXPECT_EQ(state.labels[0].code.size(), 36);
}

TEST(ClassifierForm, AcceptedEmbeddingProvidersAndTheirLabels) {
  const auto provider = [](int backend, const char* name, const char* alias, const char* modelName, bool active = true) {
    llm::ProviderDetail p;
    p.providerId = QStringLiteral("id");
    p.backendType = backend;
    p.name = QString::fromUtf8(name);
    p.alias = QString::fromUtf8(alias);
    p.modelName = QString::fromUtf8(modelName);
    p.isActive = active;
    return p;
  };
  struct Row {
    llm::ProviderDetail provider;
    std::optional<int> dimension;
    const char* modelId;
    const char* label;
  };
  const Row rows[] = {
      {provider(1, "E5", "", "Small"), 384, "intfloat/multilingual-e5-small", "E5 - Small"},
      {provider(1, "E5", "Fast", "base"), 768, "intfloat/multilingual-e5-base", "Fast - base"},
      {provider(10, "Ollama", "", "nomic-embed-text"), std::nullopt, "nomic-embed-text", "Ollama - nomic-embed-text"},
      {provider(10, "Ollama", "", "QWEN3-EMBEDDING:0.6B"), 1024, "qwen3-embedding:0.6b", "Ollama - QWEN3-EMBEDDING:0.6B"},
      {provider(10, "Ollama", "", "nomic-embed-text-v2-moe"), 768, "nomic-embed-text-v2-moe:latest", "Ollama - nomic-embed-text-v2-moe"},
      {provider(3, "Other", "", "small"), std::nullopt, "small", "Other - small"},
      {provider(1, "", "", ""), std::nullopt, "", "id"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(classifierModelDimension(row.provider), row.dimension) << row.label;
    EXPECT_EQ(classifierModelId(row.provider), QString::fromUtf8(row.modelId)) << row.label;
    EXPECT_EQ(classifierProviderLabel(row.provider), QString::fromUtf8(row.label));
  }
  auto inactive = provider(1, "E5", "", "small", false);
  EXPECT_TRUE(classifierEmbeddingProviders({inactive, rows[1].provider, rows[2].provider}).size() == 1);
  EXPECT_EQ(embeddingRefFromProvider(rows[1].provider).dimension, 768);
}

TEST(ClassifierReview, TimesReadInLocalTime) {
  qputenv("TZ", "Asia/Shanghai");
  tzset();
  EXPECT_EQ(reviewTimeText(QDateTime(QDate(2024, 3, 5), QTime(1, 7), Qt::UTC)), QStringLiteral("2024-03-05 09:07"));
  EXPECT_EQ((LabelNode{QStringLiteral("c"), QStringLiteral("n"), QStringLiteral("p"), 1}.displayPath()), QStringLiteral("p / n"));
  EXPECT_EQ((EmbeddingModelRef{QStringLiteral("prov"), QStringLiteral(" m "), QStringLiteral("  "), 0}.title()), QStringLiteral("m"));
}

}  // namespace
}  // namespace features::classifier_manager
