// The classifier against the fake node agent: the requests it sends (one page of 50 reviews, votes
// as 1 and 2), how answers fail and what the user reads then, the category list through an edit
// whose new submission fails, a removal of codes another model shares, the review queue and its
// vote, and the form's checks and models.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <utility>

#include "core/async/completer.h"
#include "core/async/wait.h"
#include "core/connection/fake_node_agent_process.h"
#include "core/connection/node_agent_connector.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/state/state.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/classifier_manager/data/services/classifier_grpc_service.h"
#include "features/classifier_manager/presentation/pages/classifier_management_page.h"
#include "features/classifier_manager/presentation/providers/category_form_state.h"
#include "features/classifier_manager/presentation/providers/classifier_providers.h"
#include "features/classifier_manager/presentation/widgets/category_form_dialog.h"
#include "testing/scoped_time_zone.h"
#include "features/classifier_manager/presentation/widgets/review_widgets.h"
#include "testing/dialog_hold.h"
#include "testing/failing_calls.h"
#include "testing/scripted_node_agent.h"

namespace features::classifier_manager {
namespace {

// Prefix of the full gRPC method path. The same path keys the scripted answers and looks up the
// recorded requests, so both sides go through method().
constexpr char kService[] = "/vantrel.facade.classifier.ClassifierService/";
QString method(const char* name) { return QString::fromLatin1(kService) + QLatin1String(name); }
// One scripted answer. Rules of a method are used in order: one with times answers that many calls
// and then gives way to the next, while one without it goes on answering. Zero therefore leaves
// the key out instead of writing a count.
QJsonObject rule(const QJsonObject& response, int times = 0) {
  QJsonObject r{{"response", response}};
  if (times > 0) {
    r.insert("times", times);
  }
  return r;
}
QJsonObject label(const char* code, const char* name) { return {{"code", code}, {"name", name}, {"level", 1}}; }
// The dimension is fixed at 384, matching the EmbeddingModelRef values the tests pass for the same
// provider and model.
QJsonObject model(const char* provider, const char* id) { return {{"providerId", provider}, {"modelId", id}, {"dimension", 384}}; }

// Runs the real gRPC service against the scripted agent process, with the providers on top. Tests
// can look at both ends: what the container shows and what the agent recorded.
class ClassifierWire : public deskui_testing::ScriptedNodeAgentTest {
 protected:
  // The agent comes first because the service is built on its connector, and the service before
  // the container that is handed its raw pointer. The empty i18n service makes the built-in texts
  // appear, which the expectations compare, and the fixed status keeps the user signed in without
  // an auth gateway.
  void startWith(const QJsonObject& methods) {
    startAgent(methods);
    service = std::make_unique<ClassifierGrpcService>(*connector);
    container = std::make_unique<core::state::ProviderContainer>(std::vector<core::state::Override>{
        classifierServiceProvider.overrideWithValue(service.get()),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
        features::auth::authStatusProvider.overrideWithValue(features::auth::AuthStatus{true, QStringLiteral("u1"), {}, {}})});
  }
  // An index past the recorded requests gives an empty object, so a missing call shows up as a
  // failed comparison (0 or an empty string) and not as an access out of range.
  QJsonObject body(const char* name, std::size_t index = 0) {
    const auto calls = agent.requests(method(name));
    return index < calls.size() ? calls[index].value("body").toObject() : QJsonObject();
  }
  // Waits for the list's future, so a load in progress is finished before the entries are
  // compared.
  QList<CategoryEntry> categories() {
    return core::async::blockingWait(container->read(classifierListProvider.future()));
  }
  ClassifierListNotifier& list() { return container->read(classifierListProvider.notifier()); }

  // The container holds a plain pointer to the service. Declared in this order, the container is
  // destroyed first at the end of a test.
  std::unique_ptr<ClassifierGrpcService> service;
  std::unique_ptr<core::state::ProviderContainer> container;
};

// Turns the outcome of a call into one comparable string: a prefix for the kind of failure plus
// its message or code, or an empty string on success. It takes a function and not a task, so an
// exception thrown while making the call is caught as well. The two specific types are caught
// before std::exception, which would otherwise hide the kind.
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
  // Pages count from 1, so the first page is sent as 1 and not 0. The recorded body gives the vote
  // by its enum name, which shows that true maps to approve and false to reject.
  EXPECT_EQ(body("ListReviewItems").value("page").toInt(), 1);
  EXPECT_EQ(body("ListReviewItems").value("pageSize").toInt(), 50);
  EXPECT_EQ(body("VoteReview", 0).value("vote").toString(), QStringLiteral("REVIEW_VOTE_APPROVE"));
  EXPECT_EQ(body("VoteReview", 1).value("vote").toString(), QStringLiteral("REVIEW_VOTE_REJECT"));
  EXPECT_EQ(body("VoteReview", 1).value("reviewId").toString(), QStringLiteral("r-2"));
  EXPECT_TRUE(body("ListMyCategories").isEmpty());
}

TEST_F(ClassifierWire, AnswersFailByTheirErrorOrTheirFlagWithTheirOwnMessage) {
  // The four submission answers are used up one per call, so the order of the checks below
  // matters: a bare refusal, a refusal with a message, an error object whose code means success,
  // and a real error code beside success: true.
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
  // Without a message the service supplies its own text for the operation; with one, as in the
  // next call, the agent's message is kept in the refusal.
  EXPECT_EQ(failureOf(submit), QStringLiteral("refusal:分类提交失败"));
  EXPECT_EQ(failureOf(submit), QStringLiteral("refusal:名称重复"));
  // An error object alone is not a failure: its code says success and the flag is true, so the
  // call completes.
  EXPECT_EQ(failureOf(submit), QString());
  // The error code wins over success: true in the same answer, and it arrives as the common
  // failure type instead of a refusal.
  EXPECT_EQ(failureOf(submit), QStringLiteral("common:1005"));
  EXPECT_EQ(failureOf([this] { return service->removeCategory({}, {QStringLiteral("c")}); }),
            QStringLiteral("refusal:分类删除失败"));
  // The answer carries no item. The service reports that as a refusal, so a caller does not
  // receive a blank review.
  EXPECT_EQ(failureOf([this] { return service->getReviewItem(QStringLiteral("r-9")); }),
            QStringLiteral("refusal:审核条目不存在"));
  EXPECT_EQ(failureOf([this] { return service->voteReview(true, QStringLiteral("r-9")); }),
            QStringLiteral("refusal:审核投票失败"));
  // What the user reads of a refusal is the public text of a plain failure, never the node agent's words.
  EXPECT_EQ(classifierFailureText(std::make_exception_ptr(ClassifierRefusal(QStringLiteral("名称重复")))),
            core::services::publicErrorMessage(std::make_exception_ptr(std::runtime_error("x"))));
}

TEST_F(ClassifierWire, AnEditWhoseSubmissionFailsPutsTheOldCategoryBack) {
  const QJsonObject old{{"labels", QJsonArray{label("c-1", "旧标签")}}, {"sampleTexts", QJsonArray{"旧示例"}},
                        {"embeddingModel", model("p", "m")}, {"shared", true}};
  // The first submission is refused and every later one accepted. The edit's own submission
  // therefore fails and the one that puts the old category back goes through. Without the second
  // rule the restore would fail too, which is a different case tested further down.
  startWith({{method("ListMyCategories"), QJsonArray{rule({{"categories", QJsonArray{old}}})}},
             {method("RemoveCategory"), QJsonArray{rule({{"success", true}})}},
             {method("SubmitCategory"),
              QJsonArray{rule({{"success", false}, {"message", "索引繁忙"}}, 1), rule({{"success", true}})}}});
  ASSERT_EQ(categories().size(), 1);
  const QString failure = failureOf([this] {
    return list().updateCategory(EmbeddingModelRef{QStringLiteral("p"), QStringLiteral("m"), {}, 384}, categories()[0],
                                 {LabelNode{QStringLiteral("c-1"), QStringLiteral("新标签"), {}, 1}},
                                 {QStringLiteral("新示例")}, false);
  });
  // The caller sees why its edit failed, even though the restoring call after it succeeded.
  EXPECT_EQ(failure, QStringLiteral("refusal:索引繁忙"));
  const auto submits = agent.requests(method("SubmitCategory"));
  // An edit is a removal followed by a submission. One removal and two submissions mean: old
  // category out, new one refused, old one back in.
  ASSERT_EQ(submits.size(), 2u);
  EXPECT_EQ(agent.requests(method("RemoveCategory")).size(), 1u);
  // The second submission is the old category as it was.
  const auto restored = submits[1].value("body").toObject();
  EXPECT_EQ(restored.value("labels").toArray()[0].toObject().value("name").toString(), QStringLiteral("旧标签"));
  EXPECT_EQ(restored.value("sampleTexts").toArray()[0].toString(), QStringLiteral("旧示例"));
  // The edit asked for unshared and the old category was shared, so true here shows that the
  // second submission was built from the old entry and not from the edit.
  EXPECT_TRUE(restored.value("shareToNetwork").toBool());
  const auto shown = categories();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_EQ(shown[0].labels[0].name, QStringLiteral("旧标签"));
}

TEST_F(ClassifierWire, RemovingDropsEveryEntrySharingACodeWhateverItsModel) {
  const auto entry = [](const char* provider) {
    return QJsonObject{{"labels", QJsonArray{label("c-1", "共享")}}, {"embeddingModel", model(provider, "m")}};
  };
  // The list would still answer with both entries if it were read again, so the empty list below
  // shows that the notifier drops them itself after the removal.
  startWith({{method("ListMyCategories"), QJsonArray{rule({{"categories", QJsonArray{entry("p-a"), entry("p-b")}}})}},
             {method("RemoveCategory"), QJsonArray{rule({{"success", true}})}}});
  ASSERT_EQ(categories().size(), 2);
  core::async::blockingWait(
      list().removeCategory(EmbeddingModelRef{QStringLiteral("p-a"), QStringLiteral("m"), {}, 384}, {QStringLiteral("c-1")}));
  // Both entries carry code c-1 under different providers. Removal goes by code, so the p-b entry
  // leaves the list too, although the single request names only p-a.
  EXPECT_TRUE(categories().isEmpty());
  EXPECT_EQ(agent.requests(method("RemoveCategory")).size(), 1u);
  EXPECT_EQ(body("RemoveCategory").value("embeddingModel").toObject().value("providerId").toString(), QStringLiteral("p-a"));
}

TEST_F(ClassifierWire, TheReviewQueueIsNewestFirstWithOneItemPerIdAndVotesTakeItemsOff) {
  // An empty time leaves createdAt out of the answer altogether, which is how the tests get an
  // item without a time.
  const auto item = [](const char* id, const char* when, const char* submitter) {
    QJsonObject o{{"reviewId", id}, {"submitterName", submitter}, {"labels", QJsonArray{label("x", "类")}}};
    if (when[0] != 0) {
      o.insert("createdAt", when);
    }
    return o;
  };
  // An item without a time reads as the epoch in local time, so the zone has to be fixed for the
  // text to be predictable: midnight UTC on 1970-01-01 is 08:00 in Shanghai.
  qputenv("TZ", "Asia/Shanghai");
  tzset();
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
  // Four items become three. The id a comes twice and the February one wins over the January one;
  // c from March leads, and b, which has no time, sorts last as the epoch.
  EXPECT_EQ(order, (QStringList{"c:newest", "a:later a", "b:no time"}));
  EXPECT_EQ(reviewTimeText(listed[0].createdAt), QStringLiteral("2026-03-01 00:00"));
  EXPECT_EQ(reviewTimeText(listed[2].createdAt), QStringLiteral("1970-01-01 08:00"));
  // An item already in the queue is answered from it. The check after this one confirms that no
  // GetReviewItem request was sent.
  EXPECT_EQ(core::async::blockingWait(reviews.getById(QStringLiteral("a"))).submitterName, QStringLiteral("later a"));
  EXPECT_TRUE(agent.requests(method("GetReviewItem")).empty());
  EXPECT_EQ(core::async::blockingWait(reviews.getById(QStringLiteral("z"))).submitterName, QStringLiteral("fetched"));
  // An item that is not in the queue is fetched and added in its place by time; z is from April,
  // so it comes before c.
  EXPECT_EQ(container->read(reviewItemsProvider).requireValue().first().reviewId, QStringLiteral("z"));
  core::async::blockingWait(reviews.vote(true, container->read(reviewItemsProvider).requireValue().first()));
  // The queue held four items with z, and the accepted vote takes z off, which leaves three with c
  // at the front again.
  EXPECT_EQ(container->read(reviewItemsProvider).requireValue().size(), 3);
  EXPECT_EQ(container->read(reviewItemsProvider).requireValue().first().reviewId, QStringLiteral("c"));
}

TEST_F(ClassifierWire, ARefusedVoteAsksForARetryAndKeepsTheItem) {
  // The first vote is refused with a message and every later vote gets an error code. The two
  // rounds of the loop thus go through both kinds of failure with the same button.
  startWith({{method("ListReviewItems"), QJsonArray{rule({{"items", QJsonArray{QJsonObject{{"reviewId", "r-1"}}}}})}},
             {method("VoteReview"), QJsonArray{rule({{"accepted", false}, {"message", "已投过票"}}, 1),
                                               rule({{"error", QJsonObject{{"code", "ERROR_CODE_INTERNAL_ERROR"}}}})}}});
  QStringList errors;
  auto sub = container->listen(core::feedback::appFeedbackProvider,
                               [&](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                 // Only notices of error severity are collected, so the count
                                 // after each round is exactly the number of failures reported.
                                 if (e && e->severity == core::feedback::AppFeedbackSeverity::error) {
                                   errors << e->message;
                                 }
                               });
  const auto listed = core::async::blockingWait(container->read(reviewItemsProvider.future()));
  ASSERT_EQ(listed.size(), 1);
  QWidget host;
  core::state::attachScope(host, *container);
  auto* content = new ReviewDetailContent(listed[0], &host, &host);
  // A refusal with the node agent's own words, then a response error: the same request to retry.
  for (int round = 0; round < 2; ++round) {
    content->approveButton()->click();
    // The vote starts within the click, so the flag is already set before any event runs. Waiting
    // for it to fall again is then a reliable sign that the answer has been handled.
    EXPECT_TRUE(content->voting());
    ASSERT_TRUE(core::connection::testing::spinUntil([&] { return !content->voting(); }));
    ASSERT_EQ(errors.size(), round + 1);
    // The same public text in both rounds shows that the agent's own message from the first answer
    // does not reach the user.
    EXPECT_EQ(errors.back(), QStringLiteral("Operation failed, please retry"));
    EXPECT_TRUE(content->approveButton()->isEnabled());
    // The result label is for a completed vote; after a failure it stays hidden and the button can
    // be pressed again.
    EXPECT_TRUE(content->resultLabel()->isHidden());
  }
  EXPECT_EQ(container->read(reviewItemsProvider).requireValue().size(), 1);
}

// Each step repairs exactly one missing input and submits again, so each message shows which check
// came next: label name, then example text, then embedding model. No classifier service is
// overridden, as each submission here ends in a failed check.
TEST(ClassifierForm, ChecksStopAtTheFirstFailureAndSendOnlyFilledLabelsAndTexts) {
  core::state::ProviderContainer container(
      {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())});
  auto& form = container.read(categoryFormProvider.notifier());
  // A name made only of spaces counts as empty.
  form.updateLabelName(0, QStringLiteral("   "));
  EXPECT_FALSE(core::async::blockingWait(form.submit(std::nullopt)));
  EXPECT_EQ(container.read(categoryFormProvider).errorMessage, QStringLiteral("请至少填写一个标签名称"));
  // Label 0 is still blank when label 1 gets a name. The next message is about texts, so one named
  // label is enough to pass the first check.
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
  // 36 characters are the 32 hex digits and 4 hyphens of a UUID written without braces.
  EXPECT_EQ(state.labels[0].code.size(), 36);
}

TEST(ClassifierForm, AcceptedEmbeddingProvidersAndTheirLabels) {
  // Only the fields that the helpers depend on vary between rows. The provider id is the same for
  // each row, which is why the last row's label is "id".
  const auto provider = [](int backend, const char* name, const char* alias, const char* modelName, bool active = true) {
    agent::ProviderDetail p;
    p.providerId = QStringLiteral("id");
    p.backendType = backend;
    p.name = QString::fromUtf8(name);
    p.alias = QString::fromUtf8(alias);
    p.modelName = QString::fromUtf8(modelName);
    p.isActive = active;
    return p;
  };
  struct Row {
    agent::ProviderDetail provider;
    std::optional<int> dimension;
    const char* modelId;
    const char* label;
  };
  // Rows 1 and 2 map short names to full model ids whatever their case, and an alias replaces the
  // name in the label. For backend 10 the id is lower-cased and a listed model brings its
  // dimension. Backend 3 keeps "small" as it is and gets no dimension, so the short names depend
  // on the backend. With name, alias and model empty, the label falls back to the provider id.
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
  // Of the three, the inactive one is dropped although its model is known, and nomic-embed-text is
  // dropped because it has no dimension. Only the active provider with a known dimension is
  // offered.
  EXPECT_TRUE(classifierEmbeddingProviders({inactive, rows[1].provider, rows[2].provider}).size() == 1);
  EXPECT_EQ(embeddingRefFromProvider(rows[1].provider).dimension, 768);
}

TEST(ClassifierReview, TimesReadFromTheirOwnFields) {
  const deskui_testing::ScopedTimeZone zone("Asia/Shanghai");
  // A sent time is UTC and reads as such, in any zone; a missing one is the epoch as local time.
  EXPECT_EQ(reviewTimeText(QDateTime(QDate(2024, 3, 5), QTime(9, 7), Qt::UTC)), QStringLiteral("2024-03-05 09:07"));
  // The UTC time above keeps its 09:07 and does not turn into 17:07, while this epoch is built as
  // local time and shows the zone's offset.
  EXPECT_EQ(reviewTimeText(QDateTime::fromMSecsSinceEpoch(0, Qt::LocalTime)), QStringLiteral("1970-01-01 08:00"));
  EXPECT_EQ((LabelNode{QStringLiteral("c"), QStringLiteral("n"), QStringLiteral("p"), 1}.displayPath()), QStringLiteral("p / n"));
  // The blank provider name is left out of the title and the model id is trimmed, so neither stray
  // spaces nor an empty part appear.
  EXPECT_EQ((EmbeddingModelRef{QStringLiteral("prov"), QStringLiteral(" m "), QStringLiteral("  "), 0}.title()), QStringLiteral("m"));
}

// The classifier's calls held by the test: each waits until failAll (the list answers at once).
class HeldClassifier final : public ClassifierGrpcService {
 public:
  explicit HeldClassifier(core::connection::NodeAgentConnector& connector) : ClassifierGrpcService(connector) {}

  // Answering at once gives the category panel a card to act on, while the calls that a test wants
  // to interrupt stay pending.
  QCoro::Task<QList<CategoryEntry>> listMyCategories() override {
    co_return QList<CategoryEntry>{CategoryEntry{{LabelNode{QStringLiteral("c-1"), QStringLiteral("新闻"), {}, 1}},
                                                 {QStringLiteral("t")},
                                                 {QStringLiteral("p"), QStringLiteral("m"), {}, 384},
                                                 false}};
  }
  QCoro::Task<> submitCategory(EmbeddingModelRef, QList<LabelNode>, QStringList, bool) override { co_await held(); }
  QCoro::Task<> removeCategory(EmbeddingModelRef, QStringList) override { co_await held(); }
  QCoro::Task<QList<ReviewItem>> listReviewItems() override { co_return QList<ReviewItem>{}; }
  QCoro::Task<ReviewItem> getReviewItem(QString) override {
    co_await held();
    co_return ReviewItem{};
  }
  QCoro::Task<> voteReview(bool, QString) override { co_await held(); }

  [[nodiscard]] int waiting() const { return static_cast<int>(calls.size()); }
  // The pending calls are moved out before any is completed. Completing one can resume code that
  // makes another call, and adding to the vector during the loop would invalidate it; such a new
  // call stays pending instead.
  void failAll() {
    const auto ending = std::exchange(calls, {});
    for (const auto& call : ending) {
      call->completeError(std::make_exception_ptr(ClassifierRefusal(QStringLiteral("held"))));
    }
  }

 private:
  // Each call gets its own completer, kept in the list until failAll, so several calls can be
  // pending together and waiting() can count them.
  core::async::detail::OutcomeAwaiter<void> held() {
    calls.push_back(std::make_shared<core::async::Completer<void>>());
    return calls.back()->wait();
  }
  std::vector<std::shared_ptr<core::async::Completer<void>>> calls;
};

// Dialogs are windows of their own and not found below the panel that opened them, so the search
// goes through all top-level widgets. The first match wins, which is why tests end the dialogs
// they opened before the next lookup.
template <class T>
T* topLevelChild(const QString& name) {
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* w = top->findChild<T*>(name)) {
      return w;
    }
  }
  return nullptr;
}

TEST(ClassifierForm, AddedAndRemovedFieldsLeaveTheOtherRowsAndWhatIsTyped) {
  QTemporaryDir data;
  // The connector is there because the service's constructor takes one. No agent is started in
  // this test, and the overridden calls do not use it.
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(data.path()));
  HeldClassifier service(connector);
  core::state::ProviderContainer container(std::vector<core::state::Override>{
      classifierServiceProvider.overrideWithValue(static_cast<ClassifierGrpcService*>(&service)),
      core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())});
  QWidget host;
  core::state::attachScope(host, container);
  auto* form = new CategoryFormContent(std::nullopt, &host);
  host.show();
  // Several rounds are needed because handling one event can post another. Deferred deletions are
  // sent explicitly, since processEvents outside a running event loop does not deliver them and
  // removed rows would seem to be still alive.
  const auto settle = [] {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  settle();
  // A QPointer shows whether this very widget survives. Comparing texts alone would also pass if
  // the row were rebuilt with the same content.
  QPointer<QLineEdit> first = form->labelFields().at(0);
  first->setFocus();
  QTest::keyClicks(first, QStringLiteral("ab"));
  form->findChild<QPushButton*>(QStringLiteral("classifier_form_add_label"))->click();
  settle();
  ASSERT_EQ(form->labelFields().size(), 2);
  EXPECT_TRUE(first && first->text() == QStringLiteral("ab"));
  QPointer<QLineEdit> second = form->labelFields().at(1);
  // setText does not emit textEdited, so the form's state is not told through that signal. If
  // removing the first row rewrote the others from the state, "cd" would be lost.
  second->setText(QStringLiteral("cd"));
  auto* removeFirst = form->findChild<QToolButton*>(QStringLiteral("classifier_form_remove_label_0"));
  ASSERT_TRUE(removeFirst && removeFirst->isVisibleTo(form));
  removeFirst->click();
  settle();
  EXPECT_FALSE(first);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->text(), QStringLiteral("cd"));
  // Object names follow the position, so the surviving row takes over index 0 after the removal.
  EXPECT_EQ(second->objectName(), QStringLiteral("classifier_form_label_0"));
  // A form keeps at least one label row: with one left, its remove button exists but is not shown.
  EXPECT_FALSE(form->findChild<QToolButton*>(QStringLiteral("classifier_form_remove_label_0"))->isVisibleTo(form));

  QPointer<QPlainTextEdit> text = form->textFields().at(0);
  text->setPlainText(QStringLiteral("比赛"));
  text->setFocus();
  form->findChild<QPushButton*>(QStringLiteral("classifier_form_add_text"))->click();
  settle();
  ASSERT_EQ(form->textFields().size(), 2);
  EXPECT_TRUE(text && text->toPlainText() == QStringLiteral("比赛"));
  // The accessible name counts from 1, so the field at index 1 is announced as number 2.
  EXPECT_EQ(form->textFields().at(1)->accessibleName(), QStringLiteral("输入示例文本 2"));
}

TEST(ClassifierLifetime, AViewClosedWhileItsCallIsHeldTouchesNothingWhenTheCallFails) {
  QTemporaryDir data;
  core::connection::NodeAgentConnector connector(core::connection::nodeAgentFilesIn(data.path()));
  HeldClassifier service(connector);
  core::state::ProviderContainer container(std::vector<core::state::Override>{
      classifierServiceProvider.overrideWithValue(static_cast<ClassifierGrpcService*>(&service)),
      core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
      features::auth::authStatusProvider.overrideWithValue(features::auth::AuthStatus{true, QStringLiteral("u1"), {}, {}})});
  // Collects every notice whatever its severity, because after its view is gone a call should
  // report neither an error nor a success.
  QStringList shown;
  auto sub = container.listen(core::feedback::appFeedbackProvider, [&](const std::optional<core::feedback::AppFeedbackEvent>& e) {
    if (e) {
      shown << e->message;
    }
  });
  QWidget host;
  core::state::attachScope(host, container);
  host.show();
  const auto settle = [] {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
    }
  };
  // open builds the view, and start brings it to the point where its call is pending. start stays
  // empty for a view that makes its call as soon as it opens.
  struct Case {
    const char* name;
    std::function<QWidget*()> open;
    std::function<void(QWidget*)> start;
  };
  const ReviewItem item{QStringLiteral("r-1"), QStringLiteral("张三"), {}, {}, {}, QDateTime::currentDateTimeUtc()};
  const std::vector<Case> cases{
      {"category removal", [&] { return new CategoryListPanel(&host); },
       [&](QWidget* view) {
         settle();
         auto* menu = view->findChild<QToolButton*>(QStringLiteral("classifier_category_menu_0"));
         ASSERT_NE(menu, nullptr);
         auto* actions = menu->findChild<QMenu*>();
         ASSERT_NE(actions, nullptr);
         // Action 0 of the menu edits and action 1 removes. Removal first asks in a dialog of its
         // own, which is why the confirm button is looked up among the top-level widgets.
         actions->actions().at(1)->trigger();
         settle();
         auto* confirm = topLevelChild<QPushButton>(QStringLiteral("classifier_delete_confirm"));
         ASSERT_NE(confirm, nullptr);
         confirm->click();
       }},
      {"category form", [&] { return new CategoryFormContent(std::nullopt, &host); },
       [&](QWidget* view) {
         // All three required inputs are filled in first; otherwise the form's own checks would
         // stop the submission and no call would be pending.
         auto& form = container.read(categoryFormProvider.notifier());
         form.updateLabelName(0, QStringLiteral("体育"));
         form.updateTextField(0, QStringLiteral("比赛"));
         form.setEmbeddingModel(EmbeddingModelRef{QStringLiteral("p"), QStringLiteral("m"), {}, 384});
         static_cast<CategoryFormContent*>(view)->confirmButton()->click();
       }},
      {"review opened from its id", [&] { return new ReviewItemPanel(QStringLiteral("r-9"), &host); }, {}},
      {"review vote", [&] { return new ReviewDetailContent(item, &host, &host); },
       [](QWidget* view) { static_cast<ReviewDetailContent*>(view)->approveButton()->click(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* view = c.open();
    view->show();
    settle();
    if (c.start) {
      c.start(view);
    }
    // The case is meaningful only if the call has really reached the service; deleting the view
    // earlier would test nothing.
    ASSERT_TRUE(core::connection::testing::spinUntil([&] { return service.waiting() > 0; }));
    shown.clear();
    // The order matters: the view goes first, then the call fails. The code waiting for the answer
    // thus resumes with its widget already destroyed and has to notice that before it touches the
    // widget or posts a notice.
    delete view;
    service.failAll();
    settle();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
  }
  // The removal case can leave its confirmation dialog behind. Ending every dialog keeps it out of
  // later lookups by name.
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(top)) {
      dialog->done(0);
    }
  }
}

// The categories the test holds, answered as they are when read.
class HeldCategories final : public ClassifierGateway {
 public:
  // Returned as const, the list can only be copied, so the held categories are still there for the
  // next read.
  QCoro::Task<QList<CategoryEntry>> listMyCategories() override { co_return std::as_const(categories); }
  // Held (when `hold` is set) until answer() names its first label; one named in `refused` then fails.
  QCoro::Task<> submitCategory(EmbeddingModelRef, QList<LabelNode> labels, QStringList, bool) override {
    // Calls are told apart by the name of their first label; value(0) gives an empty name for an
    // empty list instead of reading out of range.
    const QString name = labels.value(0).name;
    if (hold) {
      auto gate = std::make_shared<core::async::Completer<void>>();
      held.emplace_back(name, gate);
      co_await gate->wait();
    }
    // Looked up after the gate opens, so what counts is the refused list at the time of the
    // answer. A refused call throws before the next line, and submitted therefore holds accepted
    // submissions only.
    if (refused.contains(name)) throw std::runtime_error("索引繁忙");
    submitted << labels;
  }
  QCoro::Task<> removeCategory(EmbeddingModelRef, QStringList) override { co_return; }
  QCoro::Task<QList<ReviewItem>> listReviewItems() override { co_return QList<ReviewItem>{}; }
  QCoro::Task<ReviewItem> getReviewItem(QString) override { co_return ReviewItem{}; }
  QCoro::Task<> voteReview(bool, QString) override { co_return; }
  void answer(const QString& name) {
    // The gate is copied and its entry erased before it is completed. Completing it may resume a
    // form that submits again and adds to held, which would invalidate the iterator.
    const auto at = std::find_if(held.begin(), held.end(), [&](const auto& h) { return h.first == name; });
    ASSERT_NE(at, held.end()) << name.toStdString();
    auto gate = at->second;
    held.erase(at);
    gate->complete();
  }
  QList<CategoryEntry> categories;
  // Off by default, so submissions complete without waiting unless a test wants to look at the
  // state in between.
  bool hold = false;
  QStringList refused;
  std::vector<std::pair<QString, std::shared_ptr<core::async::Completer<void>>>> held;
  QList<QList<LabelNode>> submitted;
};

// The category list over a held gateway, signed in, with a way to open 编辑 on a listed category.
struct CategoryPanelHost {
  explicit CategoryPanelHost(HeldCategories& gateway)
      : container(std::vector<core::state::Override>{
            classifierServiceProvider.overrideWithValue(static_cast<ClassifierGateway*>(&gateway)),
            core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
            features::auth::authStatusProvider.overrideWithValue(
                features::auth::AuthStatus{true, QStringLiteral("u1"), {}, {}})}) {
    // The scope is attached before the panel is created, so the panel finds the container as soon
    // as it needs a provider.
    core::state::attachScope(host, container);
    panel = new CategoryListPanel(&host);
    host.show();
    settle();
  }
  // Both halves are needed: the rounds of events let loads and dialogs finish, and the explicit
  // deferred deletes destroy closed dialogs, which is what the checks on QPointers rely on.
  static void settle() {
    for (int i = 0; i < 6; ++i) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The form of the dialog that 编辑 on the category at `at` opens; none when either is missing.
  CategoryFormContent* edit(int at) {
    auto* button = panel->findChild<QToolButton*>(QStringLiteral("classifier_category_menu_%1").arg(at));
    if (button == nullptr) return nullptr;
    // Action 0 is the edit entry. The form is searched for after the events have run, since it
    // belongs to a dialog that opens outside the panel.
    button->findChild<QMenu*>()->actions().at(0)->trigger();
    settle();
    return topLevelChild<CategoryFormContent>(QStringLiteral("classifier_form"));
  }
  // Declared before host, so host and the panel in it are destroyed while the container they read
  // from still exists.
  core::state::ProviderContainer container;
  QWidget host;
  CategoryListPanel* panel = nullptr;
};

// An entry listed without example texts shows one empty field; what is typed there is what 确定 sends.
TEST(ClassifierForm, TheEmptyFieldShownForAnEntryWithoutTextsIsTheOneSent) {
  HeldCategories gateway;
  CategoryEntry entry;
  entry.labels = {LabelNode{QStringLiteral("c-1"), QStringLiteral("体育"), {}, 1}};
  entry.embeddingModel = EmbeddingModelRef{QStringLiteral("p"), QStringLiteral("m"), {}, 384};
  gateway.categories = {entry};
  CategoryPanelHost page(gateway);
  QPointer<CategoryFormContent> form = page.edit(0);
  ASSERT_TRUE(form);
  // The entry has no texts, yet the form offers one field to type in; with none, the required
  // example could not be given without adding a row first.
  ASSERT_EQ(form->textFields().size(), 1);
  form->textFields().at(0)->setPlainText(QStringLiteral("比赛结果"));
  form->confirmButton()->click();
  page.settle();
  // The form accepts a submission only with an example text. That it was sent and the dialog
  // closed shows that the typed text reached the form's state.
  EXPECT_FALSE(form);
  ASSERT_EQ(gateway.submitted.size(), 1);
  EXPECT_EQ(gateway.submitted.last(), entry.labels);
}

// A dialog ended under its save (Escape holds it, its window's end does not), then 编辑 on another
// category: the first save's end, taken or refused, before or during the second one's save,
// neither resets nor blames the second dialog, and its 确定 sends what its own fields show.
TEST(ClassifierForm, EachDialogKeepsItsOwnFormWhenAnEarlierOnesSaveEnds) {
  // Two flags give four rounds: the first save accepted or refused, and its answer arriving before
  // or during the second save.
  for (const bool firstRefused : {false, true}) {
    for (const bool endsDuringSecondSave : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "refused " << firstRefused << ", during " << endsDuringSecondSave);
      HeldCategories gateway;
      const auto category = [](const char* code, const char* name) {
        CategoryEntry entry;
        entry.labels = {LabelNode{QString::fromUtf8(code), QString::fromUtf8(name), {}, 1}};
        entry.sampleTexts = {QStringLiteral("示例")};
        entry.embeddingModel = EmbeddingModelRef{QStringLiteral("p"), QStringLiteral("m"), {}, 384};
        return entry;
      };
      gateway.categories = {category("a-1", "体育"), category("b-1", "财经")};
      // From here on each submission waits for answer(), which lets the test choose when the first
      // dialog's save ends.
      gateway.hold = true;
      // Only the new name is refused. Putting the old category back under its old name is then
      // accepted.
      if (firstRefused) gateway.refused << QStringLiteral("新闻");
      CategoryPanelHost page(gateway);
      const auto settle = &CategoryPanelHost::settle;
      const auto edit = [&](int at, const QString& name) -> CategoryFormContent* {
        auto* form = page.edit(at);
        if (form == nullptr) return nullptr;
        auto* field = form->labelFields().at(0);
        field->setText(name);
        // setText alone changes the field without the signal that marks typing, so it is emitted
        // by hand for the form to take over the new name.
        emit field->textEdited(name);
        return form;
      };
      // Read through the form's own scope: each dialog has a separate form state, and reading it
      // from the page's container would not tell them apart.
      const auto stateOf = [](CategoryFormContent* form) { return core::state::findScope(form)->read(categoryFormProvider); };

      QPointer<CategoryFormContent> first = edit(0, QStringLiteral("新闻"));
      ASSERT_TRUE(first);
      first->confirmButton()->click();
      settle();
      // The removal is not held by this gateway, so the one waiting call is the submission of the
      // new name.
      ASSERT_EQ(gateway.held.size(), 1u);
      // Escape leaves a saving dialog open; the dialog can still be ended under its save.
      QTest::keyClick(first->window(), Qt::Key_Escape);
      settle();
      ASSERT_TRUE(first);
      EXPECT_TRUE(first->window()->isVisible());
      // done() ends the dialog directly, unlike Escape, which a saving dialog ignores. The form is
      // destroyed while its save is still waiting.
      qobject_cast<QDialog*>(first->window())->done(QDialog::Rejected);
      settle();
      ASSERT_FALSE(first);

      QPointer<CategoryFormContent> second = edit(1, QStringLiteral("金融"));
      ASSERT_TRUE(second);
      // In half of the rounds two saves are pending together, and the first one's answer then
      // arrives while the second form is submitting.
      if (endsDuringSecondSave) {
        second->confirmButton()->click();
        settle();
      }
      gateway.answer(QStringLiteral("新闻"));
      settle();
      if (firstRefused) {
        // A refused edit submits the old category again. That call is held too, under the old
        // name, and without this answer the first save would never end.
        gateway.answer(QStringLiteral("体育"));  // the old category put back
        settle();
      }
      ASSERT_TRUE(second);
      EXPECT_EQ(second->labelFields().at(0)->text(), QStringLiteral("金融"));
      EXPECT_EQ(stateOf(second).labels.value(0).name, QStringLiteral("金融"));
      // The second form is submitting exactly when it was pressed itself; the end of the first
      // save must neither clear that flag nor set it.
      EXPECT_EQ(stateOf(second).isSubmitting, endsDuringSecondSave);
      EXPECT_FALSE(stateOf(second).errorMessage.has_value());
      EXPECT_FALSE(second->findChild<QLabel*>(QStringLiteral("classifier_form_error"))->isVisibleTo(second));
      // In the other rounds the second save has not started yet, so it is pressed now. From here
      // on all four rounds are alike.
      if (!endsDuringSecondSave) {
        second->confirmButton()->click();
        settle();
      }
      gateway.answer(QStringLiteral("金融"));
      settle();
      ASSERT_FALSE(gateway.submitted.isEmpty());
      // The last entry is compared and not the count, because the first save also leaves one: the
      // new name when accepted, the restored old one when refused. Code b-1 shows that the second
      // dialog saved its own category.
      EXPECT_EQ(gateway.submitted.last(), (QList<LabelNode>{LabelNode{QStringLiteral("b-1"), QStringLiteral("金融"), {}, 1}}));
      EXPECT_FALSE(second);  // saved, so closed
      EXPECT_TRUE(gateway.held.empty());
    }
  }
}

// 编辑 from the list, 确定 with the node agent held, then the list's page closed (the dialog stays
// above the window) or its whole window closed (the dialog and the form's own scope go with it):
// Escape, a click outside and the window's close leave the saving dialog as it is, and the answer,
// kept or refused, resumes the form's save into nothing that is gone and tells no page that went.
TEST(ClassifierForm, ADialogWhoseOwnerClosedDuringItsHeldSaveTakesTheAnswerSafely) {
  // The four rounds combine what was closed, only the list's page or its whole window, with how
  // the save was answered.
  for (const bool windowClosed : {false, true}) {
    for (const bool refused : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (windowClosed ? "window closed" : "page closed") << (refused ? ", refused" : ", kept"));
      HeldCategories gateway;
      CategoryEntry entry;
      entry.labels = {LabelNode{QStringLiteral("a-1"), QStringLiteral("体育"), {}, 1}};
      entry.sampleTexts = {QStringLiteral("示例")};
      entry.embeddingModel = EmbeddingModelRef{QStringLiteral("p"), QStringLiteral("m"), {}, 384};
      gateway.categories = {entry};
      gateway.hold = true;
      if (refused) gateway.refused << QStringLiteral("新闻");
      CategoryPanelHost page(gateway);
      // Counts every notice, so the check after the answer can show that nothing was reported to a
      // page that no longer exists.
      int told = 0;
      auto sub = page.container.listen(core::feedback::appFeedbackProvider,
                                       [&](const std::optional<core::feedback::AppFeedbackEvent>& e) { told += e ? 1 : 0; });
      // The list in a window of its own, which the second round closes.
      auto* window = new QWidget;
      window->resize(900, 700);
      core::state::attachScope(*window, page.container);
      QPointer<CategoryListPanel> owner = new CategoryListPanel(window);
      window->show();
      page.settle();
      owner->findChild<QToolButton*>(QStringLiteral("classifier_category_menu_0"))->findChild<QMenu*>()->actions().at(0)->trigger();
      page.settle();
      // Form and dialog are held as QPointers, because whether each still exists after the close
      // is part of what is checked.
      QPointer<CategoryFormContent> form = topLevelChild<CategoryFormContent>(QStringLiteral("classifier_form"));
      ASSERT_TRUE(form);
      QPointer<QDialog> dialog = qobject_cast<QDialog*>(form->window());
      ASSERT_TRUE(dialog);
      form->labelFields().at(0)->setText(QStringLiteral("新闻"));
      emit form->labelFields().at(0)->textEdited(QStringLiteral("新闻"));
      form->confirmButton()->click();
      page.settle();
      ASSERT_EQ(gateway.held.size(), 1u);
      EXPECT_EQ(deskui_testing::dismissalsThatEnded(dialog), QStringList());
      ASSERT_TRUE(form);
      // Notices from opening and saving are left out of the comparison; only those after the owner
      // closed matter.
      const int toldBefore = told;

      deskui_testing::closeOwner(windowClosed, window, owner);
      page.settle();
      EXPECT_EQ(bool(form), !windowClosed) << "the dialog stays above the window while the window stays";
      gateway.answer(QStringLiteral("新闻"));
      page.settle();
      // As in the test above, a refusal is followed by a second held submission under the old
      // name, which has to be answered for the save to end.
      if (refused) {
        gateway.answer(QStringLiteral("体育"));  // the old category put back
        page.settle();
      }
      page.settle();
      // One entry in every round, since a refused submission is not recorded: the new name when it
      // was kept, the old one when it was put back.
      ASSERT_EQ(gateway.submitted.size(), 1);
      EXPECT_EQ(gateway.submitted.last().value(0).name, refused ? QStringLiteral("体育") : QStringLiteral("新闻"));
      EXPECT_EQ(told, toldBefore) << "no page that went is told of the answer";
      if (!windowClosed && refused) {
        // The dialog that stays keeps what was typed and says why it was not saved.
        ASSERT_TRUE(form);
        EXPECT_EQ(form->labelFields().at(0)->text(), QStringLiteral("新闻"));
        EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("classifier_form_error"))->isVisibleTo(form));
        EXPECT_TRUE(form->confirmButton()->isEnabled());
        // With no save running any more, the dialog accepts a dismissal again. This is the one
        // round where it would otherwise remain open.
        dialog->reject();
        page.settle();
      }
      EXPECT_FALSE(form) << "a kept save closes the dialog, wherever its owner went";
      // When only the page was closed, its window is still there and has to be deleted here.
      if (!windowClosed) delete window;
      page.settle();
    }
  }
}

// A reload that changes one card, drops another and adds a third keeps the card in focus, its
// focus and the list's scroll; a category gone above moves the card up a place, and its menu
// still acts on the category it shows.
TEST(CategoryList, AReloadKeepsTheFocusedCardAndTheScrollAndActsOnWhatItShows) {
  HeldCategories gateway;
  const auto category = [](int n, int samples) {
    CategoryEntry entry;
    entry.labels = {LabelNode{QStringLiteral("c-%1").arg(n), QStringLiteral("分类%1").arg(n), {}, 1}};
    for (int i = 0; i < samples; ++i) entry.sampleTexts << QStringLiteral("示例");
    entry.embeddingModel = EmbeddingModelRef{QStringLiteral("p"), QStringLiteral("m"), {}, 384};
    return entry;
  };
  // Twelve cards in a panel 420 pixels high do not fit, so the list has something to scroll.
  for (int n = 0; n < 12; ++n) gateway.categories << category(n, 1);
  core::state::ProviderContainer container(std::vector<core::state::Override>{
      classifierServiceProvider.overrideWithValue(static_cast<ClassifierGateway*>(&gateway)),
      core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
      features::auth::authStatusProvider.overrideWithValue(features::auth::AuthStatus{true, QStringLiteral("u1"), {}, {}})});
  const auto settle = [] {
    for (int i = 0; i < 6; ++i) {
      QCoreApplication::processEvents();
    }
  };
  QWidget host;
  core::state::attachScope(host, container);
  auto* panel = new CategoryListPanel(&host);
  host.resize(700, 420);
  panel->resize(700, 420);
  host.show();
  settle();
  auto* scroll = panel->findChild<QScrollArea*>(QStringLiteral("classifier_category_list"));
  ASSERT_NE(scroll, nullptr);
  // Card 8 is far enough down to need scrolling and has cards above and below it that can be
  // removed.
  QPointer<QToolButton> menu = panel->findChild<QToolButton*>(QStringLiteral("classifier_category_menu_8"));
  ASSERT_TRUE(menu);
  QPointer<QWidget> card = panel->findChild<QWidget*>(QStringLiteral("classifier_category_tile_8"));
  menu->setFocus();
  scroll->ensureWidgetVisible(menu);
  settle();
  const int at = scroll->verticalScrollBar()->value();
  // With the bar at 0, an unchanged position after the reload would prove nothing.
  ASSERT_GT(at, 0);
  // Hidden labels are skipped, so a label that a card keeps but does not show is not taken for
  // visible text.
  const auto cardTexts = [&card] {
    QStringList texts;
    for (auto* label : card->findChildren<QLabel*>()) {
      if (label->isVisibleTo(card) && !label->text().isEmpty()) texts << label->text();
    }
    return texts;
  };
  ASSERT_TRUE(cardTexts().contains(QStringLiteral("1 条示例")));

  // Card 8 changes in place, entry 10 goes and a new one is added at the end. The count stays at
  // twelve, so a list that compared only counts would miss the change.
  gateway.categories[8].sampleTexts << QStringLiteral("又一条");
  gateway.categories[8].shared = true;
  gateway.categories.removeAt(10);
  gateway.categories << category(20, 3);
  container.invalidate(classifierListProvider);
  settle();
  // The pointers are still set only if the reload updated the existing card. A rebuilt card could
  // show the same text but would have lost the focus.
  ASSERT_TRUE(menu);
  ASSERT_TRUE(card);
  EXPECT_TRUE(menu->hasFocus());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), at);
  EXPECT_TRUE(cardTexts().contains(QStringLiteral("2 条示例"))) << cardTexts().join(u'|').toStdString();
  EXPECT_TRUE(cardTexts().contains(QStringLiteral("已共享")));
  EXPECT_NE(panel->findChild<QToolButton*>(QStringLiteral("classifier_category_menu_11")), nullptr);
  // The former entry 11 moved up to place 10. Exactly one button with that name shows that the
  // dropped card did not leave its own behind.
  EXPECT_EQ(panel->findChildren<QToolButton*>(QStringLiteral("classifier_category_menu_10")).size(), 1);

  gateway.categories.removeAt(0);
  container.invalidate(classifierListProvider);
  settle();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->hasFocus());
  // With entry 0 gone, the category c-8 stands at index 7, and the same button now carries that
  // index in its name.
  EXPECT_EQ(menu->objectName(), QStringLiteral("classifier_category_menu_7"));
  menu->findChild<QMenu*>()->actions().at(0)->trigger();
  settle();
  auto* form = topLevelChild<CategoryFormContent>(QStringLiteral("classifier_form"));
  ASSERT_NE(form, nullptr);
  ASSERT_FALSE(form->labelFields().isEmpty());
  // The menu moved to index 7 but still opens category 8. A menu that had kept its old index would
  // edit a different category here.
  EXPECT_EQ(form->labelFields().at(0)->text(), QStringLiteral("分类8"));
  for (auto* top : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QDialog*>(top)) {
      dialog->done(0);
    }
  }
  settle();
}

// The review queue the test holds, answered as it is when read.
class HeldReviews final : public ClassifierGateway {
 public:
  QCoro::Task<QList<CategoryEntry>> listMyCategories() override { co_return QList<CategoryEntry>{}; }
  QCoro::Task<> submitCategory(EmbeddingModelRef, QList<LabelNode>, QStringList, bool) override { co_return; }
  QCoro::Task<> removeCategory(EmbeddingModelRef, QStringList) override { co_return; }
  QCoro::Task<QList<ReviewItem>> listReviewItems() override { co_return std::as_const(reviews); }
  QCoro::Task<ReviewItem> getReviewItem(QString) override { co_return ReviewItem{}; }
  QCoro::Task<> voteReview(bool, QString) override { co_return; }
  QList<ReviewItem> reviews;
};

// Each read of the review queue is held with the queue as it was when asked, until the test answers it.
class HeldReviewReads final : public ClassifierGateway {
 public:
  QCoro::Task<QList<CategoryEntry>> listMyCategories() override { co_return QList<CategoryEntry>{}; }
  QCoro::Task<> submitCategory(EmbeddingModelRef, QList<LabelNode>, QStringList, bool) override { co_return; }
  QCoro::Task<> removeCategory(EmbeddingModelRef, QStringList) override { co_return; }
  QCoro::Task<QList<ReviewItem>> listReviewItems() override {
    // The queue is copied before the wait, so the answer is what the queue was when asked. This is
    // what lets the test deliver outdated answers.
    const QList<ReviewItem> asked = reviews;
    auto gate = std::make_shared<core::async::Completer<void>>();
    reads.push_back(gate);
    co_await gate->wait();
    co_return QList<ReviewItem>(asked);
  }
  QCoro::Task<ReviewItem> getReviewItem(QString) override { co_return ReviewItem{}; }
  QCoro::Task<> voteReview(bool, QString id) override {
    // The vote takes effect at once in the held queue, while reads already under way keep the copy
    // that still has the item.
    reviews.removeIf([&](const ReviewItem& r) { return r.reviewId == id; });
    co_return;
  }
  QList<ReviewItem> reviews;
  std::vector<std::shared_ptr<core::async::Completer<void>>> reads;
};

// A read of the queue overtaken by a newer one or by a vote changes nothing, in whichever order
// the answers come: the queue shows the newest read, and a voted item does not come back.
TEST(ReviewQueue, AnOvertakenReadIsNotApplied) {
  const auto review = [](const char* id) {
    ReviewItem item;
    item.reviewId = QString::fromLatin1(id);
    return item;
  };
  const auto ids = [](const QList<ReviewItem>& items) {
    QStringList out;
    for (const auto& item : items) out << item.reviewId;
    return out;
  };
  // The same steps run in both orders, because applying whichever answer comes last would pass in
  // one order and fail in the other.
  for (const bool newestFirst : {false, true}) {
    SCOPED_TRACE(newestFirst ? "newest answers first" : "oldest answers first");
    HeldReviewReads gateway;
    gateway.reviews = {review("r-1"), review("r-2")};
    core::state::ProviderContainer container(std::vector<core::state::Override>{
        classifierServiceProvider.overrideWithValue(static_cast<ClassifierGateway*>(&gateway)),
        core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>())});
    // Listening starts the first load and keeps the provider in use, so its read is already
    // waiting on the next line.
    auto listening = container.listen(reviewItemsProvider, [](const auto&) {});
    ASSERT_EQ(gateway.reads.size(), 1u);
    gateway.reads.front()->complete();
    gateway.reads.clear();
    auto& queue = container.read(reviewItemsProvider.notifier());
    ASSERT_EQ(ids(container.read(reviewItemsProvider).requireValue()), (QStringList{"r-1", "r-2"}));

    // Two reads, the queue changing between them.
    auto older = queue.refresh();
    // The older read has copied r-1 and r-2, and the newer one will also see r-3. The two answers
    // can therefore be told apart in the queue.
    gateway.reviews.append(review("r-3"));
    auto newer = queue.refresh();
    ASSERT_EQ(gateway.reads.size(), 2u);
    // The gates are moved to a copy and the list cleared, so the read made during the vote below
    // is the only one counted.
    auto held = gateway.reads;
    gateway.reads.clear();
    if (newestFirst) std::reverse(held.begin(), held.end());
    for (const auto& gate : held) gate->complete();
    core::async::blockingWait(std::move(older));
    core::async::blockingWait(std::move(newer));
    // When the older answer comes last it lacks r-3, so the item still being there shows that the
    // outdated answer was dropped.
    EXPECT_EQ(ids(container.read(reviewItemsProvider).requireValue()), (QStringList{"r-1", "r-2", "r-3"}));

    // A vote while a read is on its way.
    auto reading = queue.refresh();
    core::async::blockingWait(queue.vote(true, review("r-1")));
    // One waiting read means that the vote did not ask for the queue again. That read was copied
    // before the vote and still contains r-1.
    ASSERT_EQ(gateway.reads.size(), 1u);
    gateway.reads.front()->complete();
    core::async::blockingWait(std::move(reading));
    EXPECT_EQ(ids(container.read(reviewItemsProvider).requireValue()), (QStringList{"r-2", "r-3"}));
  }
}

// A refresh that changes one review, drops another and adds a third keeps the tile in focus, its
// focus and the queue's scroll, and the changed tile says its new sample count.
TEST(ReviewQueue, ARefreshKeepsTheFocusedTileAndTheScrollAndShowsTheChange) {
  HeldReviews gateway;
  const auto review = [](int n, int samples) {
    ReviewItem item;
    item.reviewId = QStringLiteral("r-%1").arg(n);
    item.submitterName = QStringLiteral("提交者%1").arg(n);
    item.labels = {LabelNode{QStringLiteral("c-%1").arg(n), QStringLiteral("分类%1").arg(n), {}, 1}};
    for (int i = 0; i < samples; ++i) item.sampleTexts << QStringLiteral("示例");
    item.embeddingModel = EmbeddingModelRef{QStringLiteral("p"), QStringLiteral("m"), {}, 384};
    // Each review is a minute older than the one before. The queue shows the newest first, so its
    // order matches the numbers and r-8 stands at index 8.
    item.createdAt = QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC).addSecs(-60 * n);
    return item;
  };
  for (int n = 0; n < 12; ++n) gateway.reviews << review(n, 1);
  core::state::ProviderContainer container(std::vector<core::state::Override>{
      classifierServiceProvider.overrideWithValue(static_cast<ClassifierGateway*>(&gateway)),
      core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>()),
      features::auth::authStatusProvider.overrideWithValue(features::auth::AuthStatus{true, QStringLiteral("u1"), {}, {}})});
  const auto settle = [] {
    for (int i = 0; i < 6; ++i) {
      QCoreApplication::processEvents();
    }
  };
  QWidget host;
  core::state::attachScope(host, container);
  auto* panel = new ReviewItemPanel(std::nullopt, &host);
  host.resize(700, 420);
  panel->resize(700, 420);
  host.show();
  settle();
  auto* scroll = panel->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // Tiles are named by review id and not by position, unlike the category cards, so the name stays
  // valid when others are dropped.
  QPointer<QWidget> tile = panel->findChild<QWidget*>(QStringLiteral("classifier_review_tile_r-8"));
  ASSERT_TRUE(tile);
  tile->setFocus();
  scroll->ensureWidgetVisible(tile);
  settle();
  const int at = scroll->verticalScrollBar()->value();
  // As with the categories, the scroll has to be away from the top for its preservation to mean
  // something.
  ASSERT_GT(at, 0);
  const auto tileTexts = [&tile] {
    QStringList texts;
    for (auto* label : tile->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) texts << label->text();
    }
    return texts;
  };
  ASSERT_TRUE(tileTexts().contains(QStringLiteral("1 条示例")));

  // The same three changes as for the category list: one more sample on r-8, r-10 removed, and
  // r-20 added, which is the oldest and goes to the end.
  gateway.reviews[8].sampleTexts << QStringLiteral("又一条");
  gateway.reviews.removeAt(10);
  gateway.reviews << review(20, 3);
  auto refresh = container.read(reviewItemsProvider.notifier()).refresh();
  (void)refresh;
  settle();
  // The tile has to be the same widget; only then do its focus and its changed text show an update
  // in place.
  ASSERT_TRUE(tile);
  EXPECT_TRUE(tile->hasFocus());
  EXPECT_EQ(scroll->verticalScrollBar()->value(), at);
  EXPECT_TRUE(tileTexts().contains(QStringLiteral("2 条示例"))) << tileTexts().join(u'|').toStdString();
  EXPECT_NE(panel->findChild<QWidget*>(QStringLiteral("classifier_review_tile_r-20")), nullptr);
  const auto gone = panel->findChild<QWidget*>(QStringLiteral("classifier_review_tile_r-10"));
  // Deferred deletions are not sent by this test's settle, so a dropped tile may still exist. It
  // is enough that it is gone or no longer shown.
  EXPECT_TRUE(gone == nullptr || !gone->isVisibleTo(panel));
}

// One of two categories is edited while the node agent takes neither the new one nor the old one
// back: the list is read again without it, and a second 保存 of the form still open over it sends
// nothing, least of all a removal of the category now in its place.
TEST_F(ClassifierWire, AnEditWhoseCategoryIsNoLongerListedIsRefusedAndTouchesNoOther) {
  const auto category = [](const char* code, const char* name) {
    return QJsonObject{{"labels", QJsonArray{label(code, name)}}, {"sampleTexts", QJsonArray{"示例"}},
                       {"embeddingModel", model("p", "m")}};
  };
  const auto settle = [] {
    for (int i = 0; i < 5; ++i) {
      QCoreApplication::processEvents();
    }
  };
  // The whole sequence is repeated for each kind of failing answer that the shared helper
  // supplies, with the scripted agent started anew each time.
  for (const auto& failing :
       deskui_testing::failingRules(QJsonObject{{"success", false}, {"message", "索引繁忙"}}, QJsonObject{})) {
    SCOPED_TRACE(failing.name);
    QJsonObject bothSubmissions = failing.rule;
    // Twice covers the edit and the attempt to put the old category back. The rule after it
    // accepts, so a wrongly sent third submission would go through and show in the count at the
    // end.
    bothSubmissions.insert("times", 2);
    // The first read lists both categories, and every later one lists only b-1, as if a-1 had been
    // lost between its removal and the failed restore.
    startWith({{method("ListMyCategories"),
                QJsonArray{rule({{"categories", QJsonArray{category("a-1", "体育"), category("b-1", "财经")}}}, 1),
                           rule({{"categories", QJsonArray{category("b-1", "财经")}}})}},
               {method("RemoveCategory"), QJsonArray{rule({{"success", true}})}},
               {method("SubmitCategory"), QJsonArray{bothSubmissions, rule({{"success", true}})}}});
    // The journal outlives a restart: each case counts from where it starts.
    const auto lists = agent.requests(method("ListMyCategories")).size();
    const auto removals = agent.requests(method("RemoveCategory")).size();
    const auto submits = agent.requests(method("SubmitCategory")).size();
    QStringList notices;
    auto sub = container->listen(core::feedback::appFeedbackProvider,
                                 [&](const std::optional<core::feedback::AppFeedbackEvent>& e) {
                                   if (e) {
                                     notices << e->message;
                                   }
                                 });
    QWidget host;
    core::state::attachScope(host, *container);
    auto* panel = new CategoryListPanel(&host);
    host.show();
    // The panel loads from a separate process, so the test waits until the second card exists
    // instead of running a fixed number of events.
    ASSERT_TRUE(core::connection::testing::spinUntil(
        [&] { return panel->findChild<QToolButton*>(QStringLiteral("classifier_category_menu_1")) != nullptr; }));
    auto* menu = panel->findChild<QToolButton*>(QStringLiteral("classifier_category_menu_0"))->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    menu->actions().at(0)->trigger();
    settle();
    auto* form = topLevelChild<CategoryFormContent>(QStringLiteral("classifier_form"));
    ASSERT_NE(form, nullptr);
    auto* name = form->labelFields().at(0);
    name->setText(QStringLiteral("新闻"));
    // As in the tests above, the signal for typing has to be emitted by hand after setText.
    emit name->textEdited(name->text());
    form->confirmButton()->click();
    ASSERT_TRUE(core::connection::testing::spinUntil([&] {
      // Two reads since the start are the first load and the reload after the failed restore. The
      // form must also have stopped submitting, or the second press below would be ignored as a
      // repeated one.
      return agent.requests(method("ListMyCategories")).size() == lists + 2 &&
             !core::state::findScope(form)->read(categoryFormProvider).isSubmitting;
    }));
    settle();
    auto* said = form->findChild<QLabel*>(QStringLiteral("classifier_form_error"));
    ASSERT_NE(said, nullptr);
    EXPECT_TRUE(said->text().startsWith(QStringLiteral("修改未保存，原分类也未能恢复"))) << said->text().toStdString();

    // Pressed again at once, while the list may still be read again: refused all the same.
    form->confirmButton()->click();
    settle();
    ASSERT_TRUE(core::connection::testing::spinUntil([&] { return categories().size() == 1; }));
    // The message has changed from the failed save to the refusal, so the second press was handled
    // and not just ignored.
    EXPECT_EQ(said->text(), QStringLiteral("该分类已不在列表中，修改未发送；请关闭后重新添加"));
    const auto removed = agent.requests(method("RemoveCategory"));
    ASSERT_EQ(removed.size(), removals + 1);
    // The only removal of this round names a-1; the category that took its place was not touched.
    EXPECT_EQ(removed.back().value("body").toObject().value("labelCodes").toArray(), QJsonArray{"a-1"});
    // Two submissions, the edit and the restore. The second press added none.
    EXPECT_EQ(agent.requests(method("SubmitCategory")).size(), submits + 2);
    EXPECT_FALSE(notices.contains(QStringLiteral("分类修改成功")));
    ASSERT_EQ(categories().size(), 1);
    EXPECT_EQ(categories()[0].labels[0].name, QStringLiteral("财经"));
    // The refused form is still open, and it has to go before the next round looks for a form by
    // the same name.
    for (auto* top : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<QDialog*>(top)) {
        dialog->done(0);
      }
    }
    settle();
  }
}

}  // namespace
}  // namespace features::classifier_manager
