/*
 * Keeps the category form as whole state values: an edit copies the current state, changes the
 * copy and hands it to setState. Submitting drops blank rows, checks what is left and passes it to
 * the category list's notifier, which talks to the service; a failure comes back as an exception
 * and ends up as the form's message. The free functions at the end decide which embedding
 * providers may be chosen, by bringing a model name to one full form and looking it up in a fixed
 * table.
 */
#include "features/classifier_manager/presentation/providers/category_form_state.h"

#include <QUuid>

#include "features/classifier_manager/presentation/providers/classifier_providers.h"

namespace features::classifier_manager {

namespace {

constexpr int kBackendLocalE5 = 1;
constexpr int kBackendOllama = 10;

struct ClassifierModelRow {
  int backend;
  const char* model;
  int dimension;
};
// Doubles as the list of accepted models: a backend and name pair without a row has no dimension
// and is not offered. Names must be lower case here, because the id they are compared with is
// lower-cased.
constexpr ClassifierModelRow kClassifierModels[] = {
    {kBackendLocalE5, "intfloat/multilingual-e5-small", 384},
    {kBackendLocalE5, "intfloat/multilingual-e5-base", 768},
    {kBackendLocalE5, "intfloat/multilingual-e5-large", 1024},
    {kBackendOllama, "nomic-embed-text:v1.5", 768},
    {kBackendOllama, "nomic-embed-text-v2-moe:latest", 768},
    {kBackendOllama, "qwen3-embedding:0.6b", 1024},
    {kBackendOllama, "embeddinggemma:300m", 768},
};

}  // namespace

// The code is made on the client before anything is saved. Renaming goes through copyWith, which
// keeps it, so a label's code stays the same however often its name changes.
LabelFormState LabelFormState::create() {
  return {QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), QString(), QString(), 1};
}

// Starts with one blank label and one blank text, so there is a row to type in; the remove methods
// never take the last one.
CategoryFormState CategoryFormState::initial() { return {{LabelFormState::create()}, {QString()}, std::nullopt, false, false, std::nullopt}; }

void CategoryFormNotifier::reset() { setState(CategoryFormState::initial()); }

void CategoryFormNotifier::loadForEdit(const CategoryEntry& entry) {
  CategoryFormState next;
  for (const auto& label : entry.labels) {
    // The stored codes are carried over, so an edited label is sent back under the code it already
    // had.
    next.labels.append({label.code, label.name, label.parentCode, label.level});
  }
  next.sampleTexts = entry.sampleTexts;
  next.embeddingModel = entry.embeddingModel;
  next.shared = entry.shared;
  setState(next);
}

void CategoryFormNotifier::addLabel() {
  auto next = state();
  next.labels.append(LabelFormState::create());
  setState(next);
}

void CategoryFormNotifier::removeLabel(int index) {
  auto next = state();
  // The last row stays: with one label left, index 0 returns here and the state is not touched.
  if (next.labels.size() <= 1 || index < 0 || index >= next.labels.size()) {
    return;
  }
  next.labels.removeAt(index);
  setState(next);
}

void CategoryFormNotifier::updateLabelName(int index, const QString& name) {
  auto next = state();
  if (index < 0 || index >= next.labels.size()) {
    return;
  }
  next.labels[index] = next.labels[index].copyWith(name);
  setState(next);
}

void CategoryFormNotifier::addTextField() {
  auto next = state();
  next.sampleTexts.append(QString());
  setState(next);
}

void CategoryFormNotifier::removeTextField(int index) {
  auto next = state();
  if (next.sampleTexts.size() <= 1 || index < 0 || index >= next.sampleTexts.size()) {
    return;
  }
  next.sampleTexts.removeAt(index);
  setState(next);
}

void CategoryFormNotifier::updateTextField(int index, const QString& text) {
  auto next = state();
  if (index < 0 || index >= next.sampleTexts.size()) {
    return;
  }
  next.sampleTexts[index] = text;
  setState(next);
}

void CategoryFormNotifier::setEmbeddingModel(const EmbeddingModelRef& model) {
  auto next = state();
  next.embeddingModel = model;
  // A new model choice also clears the message; label and text edits leave it until the next
  // submit.
  next.errorMessage.reset();
  setState(next);
}

void CategoryFormNotifier::setShared(bool shared) {
  auto next = state();
  next.shared = shared;
  setState(next);
}

// Rethrows to pick the text by exception type. For a lost edit the text is built from the cause
// inside it, the failure of the save itself.
QString CategoryFormNotifier::submitFailureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const CategoryNotListed&) {
    return classifierText(ref(), QStringLiteral("classifier.form.notListed"),
                          QStringLiteral("该分类已不在列表中，修改未发送；请关闭后重新添加"));
  } catch (const CategoryEditLost& lost) {
    return classifierText(ref(), QStringLiteral("classifier.form.editLost"),
                          QStringLiteral("修改未保存，原分类也未能恢复：{error}"),
                          {{QStringLiteral("error"), classifierFailureText(lost.cause())}});
  } catch (...) {
    return classifierFailureText(failure);
  }
}

// The original is taken by value, so it lives in the coroutine's frame and outlasts the caller's
// copy while the calls are awaited.
QCoro::Task<bool> CategoryFormNotifier::submit(std::optional<CategoryEntry> original) {
  auto current = state();
  QList<LabelNode> labels;
  for (const auto& label : current.labels) {
    // Labels with a blank name are skipped without a message: rows named "A", " " and "B" send two
    // labels.
    if (label.isValid()) {
      labels.append(label.toLabelNode());
    }
  }
  // Writes back the snapshot taken at the start. That loses no input, since it is used only before
  // the first co_await.
  auto fail = [&](const char* key, const char* fallback) {
    current.errorMessage = classifierText(ref(), QString::fromLatin1(key), QString::fromUtf8(fallback));
    setState(current);
  };
  if (labels.isEmpty()) {
    fail("classifier.validation.label_required", "请至少填写一个标签名称");
    co_return false;
  }
  QStringList texts;
  for (const auto& text : current.sampleTexts) {
    if (!text.trimmed().isEmpty()) {
      texts.append(text.trimmed());
    }
  }
  if (texts.isEmpty()) {
    fail("classifier.validation.sample_required", "请至少输入一条示例文本");
    co_return false;
  }
  if (!current.embeddingModel || !current.embeddingModel->isValid()) {
    fail("classifier.validation.embedding_required", "请选择文本向量化模型");
    co_return false;
  }
  const EmbeddingModelRef model = *current.embeddingModel;
  current.isSubmitting = true;
  current.errorMessage.reset();
  setState(current);
  // Taken before suspending, because the notifier can go away while the service answers; later
  // state changes ask it first.
  auto alive = token();
  auto& list = ref().read(classifierListProvider.notifier());
  try {
    if (original) {
      co_await list.updateCategory(model, *original, labels, texts, current.shared);
    } else {
      co_await list.addCategory(model, labels, texts, current.shared);
    }
  } catch (...) {
    if (alive.isAlive()) {
      // Input typed meanwhile stays: only the flag and the message change.
      auto kept = state();
      kept.isSubmitting = false;
      kept.errorMessage = submitFailureText(std::current_exception());
      setState(kept);
    }
    co_return false;
  }
  if (alive.isAlive()) {
    // A saved form goes back to its blank start. The result is true even if the notifier is gone,
    // since the category was saved.
    setState(CategoryFormState::initial());
  }
  co_return true;
}

// For the local backend " E5-Small " becomes "e5-small" and then "intfloat/multilingual-e5-small";
// a full name passes through unchanged. For Ollama only the one name below gains its tag, so a
// bare "nomic-embed-text" stays as it is and matches no table row.
QString classifierModelId(const agent::ProviderDetail& provider) {
  QString name = provider.modelName.trimmed().toLower();
  if (provider.backendType == kBackendLocalE5) {
    for (const char* size : {"small", "base", "large"}) {
      const QString s = QString::fromLatin1(size);
      if (name == QStringLiteral("e5-") + s || name == QStringLiteral("multilingual-e5-") + s || name == s) {
        return QStringLiteral("intfloat/multilingual-e5-") + s;
      }
    }
  } else if (provider.backendType == kBackendOllama && name == QStringLiteral("nomic-embed-text-v2-moe")) {
    return QStringLiteral("nomic-embed-text-v2-moe:latest");
  }
  return name;
}

std::optional<int> classifierModelDimension(const agent::ProviderDetail& provider) {
  const QString model = classifierModelId(provider);
  for (const auto& row : kClassifierModels) {
    // Backend and name must both match: "nomic-embed-text:v1.5" gives 768 under Ollama and nothing
    // under the local backend.
    if (row.backend == provider.backendType && model == QLatin1String(row.model)) {
      return row.dimension;
    }
  }
  return std::nullopt;
}

QList<agent::ProviderDetail> classifierEmbeddingProviders(const QList<agent::ProviderDetail>& providers) {
  QList<agent::ProviderDetail> accepted;
  for (const auto& provider : providers) {
    if (provider.isActive && !provider.providerId.trimmed().isEmpty() && classifierModelDimension(provider)) {
      accepted.append(provider);
    }
  }
  return accepted;
}

// A non-blank alias wins over the name. Name "Local" with model "e5-small" reads "Local -
// e5-small"; without a name the model stands alone, and without either the provider id is shown.
QString classifierProviderLabel(const agent::ProviderDetail& provider) {
  const QString name = (provider.alias.trimmed().isEmpty() ? provider.name : provider.alias).trimmed();
  const QString model = provider.modelName.trimmed();
  if (!model.isEmpty()) {
    return name.isEmpty() ? model : name + QStringLiteral(" - ") + model;
  }
  return name.isEmpty() ? provider.providerId : name;
}

// The dimension is 0 for a model outside the table, which cannot happen for providers that came
// through classifierEmbeddingProviders.
EmbeddingModelRef embeddingRefFromProvider(const agent::ProviderDetail& provider) {
  return {provider.providerId, classifierModelId(provider), classifierProviderLabel(provider),
          classifierModelDimension(provider).value_or(0)};
}

}  // namespace features::classifier_manager

namespace features::classifier_manager {

const core::state::NotifierProvider<CategoryFormNotifier> categoryFormProvider({.name = "categoryFormProvider"});

}  // namespace features::classifier_manager
