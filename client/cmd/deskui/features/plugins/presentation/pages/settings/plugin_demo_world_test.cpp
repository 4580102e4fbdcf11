// The demo run's plugins tell one story: what the installed list, each page's status badge and the
// live watch say of a plugin's run state, and what its Model tab lists beside the models its other
// tabs name (the worker's own model list, the model in its configuration, the model of an answer).
// The answers are read from the demo's scenario files the way the fake node agent picks them.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace features::plugin_manager {
namespace {

QString method(const char* service, const char* name) {
  return QStringLiteral("/vantrel.%1/%2").arg(QLatin1String(service), QLatin1String(name));
}
const char* const kStatus = "client.plugins.management.PluginManagementStatusService";

// The value at a path of member names ("status/runStatus").
QJsonValue at(const QJsonObject& object, const char* path) {
  QJsonValue value = object;
  for (const auto& name : QString::fromLatin1(path).split(QLatin1Char('/'))) {
    value = value.toObject().value(name);
  }
  return value;
}
QString text(const QJsonObject& object, const char* path) { return at(object, path).toString(); }
QJsonArray list(const QJsonObject& object, const char* path) { return at(object, path).toArray(); }

// The scenario's rules per method: demo.json's, then each fragment's in name order; a fragment's
// "first" rules go ahead of those loaded before it.
class DemoWorld {
 public:
  DemoWorld() {
    const QDir dir(QStringLiteral(PLUGIN_DEMO_SCENARIO_DIR));
    load(dir.filePath(QStringLiteral("demo.json")));
    const QDir fragments(dir.filePath(QStringLiteral("demo.d")));
    for (const auto& name : fragments.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
      load(fragments.filePath(name));
    }
  }

  // The rule that answers the request first; rules that wait for a state flag are skipped.
  [[nodiscard]] QJsonObject rule(const QString& path, const QJsonObject& request = {}) const {
    for (const auto& value : rules_.value(path)) {
      const QJsonObject candidate = value.toObject();
      if (at(candidate, "whenState").toObject().isEmpty() &&
          holds(at(candidate, "match/request").toObject(), request)) {
        return candidate;
      }
    }
    return {};
  }

  // The answer of a unary rule; a kept record's answer is that of its seed record the request
  // names (the first when the rule keys none), a plugin model list's is the models it starts with.
  [[nodiscard]] QJsonObject answer(const QString& path, const QJsonObject& request = {}) const {
    const QJsonObject found = rule(path, request);
    if (text(found, "live") == QStringLiteral("pluginModels")) {
      return {{QStringLiteral("models"), list(found, "options/models")}};
    }
    if (text(found, "live") != QStringLiteral("store")) {
      return at(found, "response").toObject();
    }
    const QJsonArray seed = list(found, "options/seed");
    QJsonObject item = seed.first().toObject();
    const QString key = text(found, "options/key").mid(1);
    const QString keyIn = at(found, "options/keyIn").isString() ? text(found, "options/keyIn").mid(1) : key;
    for (const auto& record : seed) {
      if (!key.isEmpty() && record.toObject().value(key) == request.value(keyIn)) item = record.toObject();
    }
    QJsonObject reply = at(found, "options/reply").toObject();
    for (auto it = reply.begin(); it != reply.end(); ++it) {
      const QString pointer = it.value().toString();
      if (pointer.startsWith(QStringLiteral("$item/"))) {
        it.value() = item.value(pointer.mid(6));
      }
    }
    return reply;
  }

 private:
  static bool holds(const QJsonObject& wanted, const QJsonObject& request) {
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
      if (request.value(it.key()) != it.value()) {
        return false;
      }
    }
    return true;
  }

  void load(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QJsonObject methods = at(QJsonDocument::fromJson(file.readAll()).object(), "methods").toObject();
    for (auto it = methods.begin(); it != methods.end(); ++it) {
      QJsonArray& rules = rules_[it.key()];
      QJsonArray ahead;
      for (const auto& value : it.value().toArray()) {
        (value.toObject().value(QStringLiteral("first")).toBool() ? ahead : rules).append(value);
      }
      for (const auto& value : rules) {
        ahead.append(value);
      }
      rules = ahead;
    }
  }

  QHash<QString, QJsonArray> rules_;
};

QJsonObject byWorker(const QString& workerType) { return {{QStringLiteral("workerType"), workerType}}; }

// A list as one comparable text, in sorted order.
std::string sorted(QStringList ids) {
  ids.sort();
  return ids.join(QLatin1Char(',')).toStdString();
}

QString modelIdOf(const QJsonValue& entry) { return text(entry.toObject(), "definition/modelId"); }

QStringList modelIdsOf(const QJsonArray& entries) {
  QStringList ids;
  for (const auto& entry : entries) {
    ids << modelIdOf(entry);
  }
  return ids;
}

// What a plugin's tabs other than Model say of its models: the worker's list (an instance, debug or
// config tab shows it whole), the models it names as in use, a picker's choices and the snapshots
// of its run status.
struct WorkerModels {
  bool lists = false;
  QStringList listed;
  QStringList inUse;
  QStringList offered;
  QJsonArray reported;
};

WorkerModels workerModelsOf(const DemoWorld& world, const QString& workerType, const QJsonObject& status) {
  WorkerModels out;
  const auto listedBy = [&](const char* service) {
    out.lists = true;
    out.listed = modelIdsOf(list(world.answer(method(service, "GetModels")), "models"));
  };
  const auto named = [&](const char* service, const char* name, const char* field) {
    out.inUse << text(world.answer(method(service, name)), field);
  };
  const QString type = workerType.mid(QStringLiteral("WORKER_TYPE_").size());
  if (type == QStringLiteral("TTS")) {
    listedBy("client.plugins.tts.TTSService");
  } else if (type == QStringLiteral("ASR")) {
    listedBy("client.plugins.asr.ASRService");
  } else if (type == QStringLiteral("TRANSLATION")) {
    listedBy("client.plugins.translation.TranslationService");
  } else if (type == QStringLiteral("DIARIZATION")) {
    listedBy("client.plugins.diarization.DiarizationService");
    named("client.plugins.diarization.DiarizationService", "ExtractEmbedding", "modelName");
  } else if (type == QStringLiteral("TEXT_EMBEDDING")) {
    named("client.plugins.text_embedding.TextEmbeddingService", "GetProviderInfo", "provider/modelName");
    named("client.plugins.text_embedding.TextEmbeddingService", "TextEmbed", "modelName");
    // The config tab's model picker: the node agent's local embedding runtime.
    const QJsonObject runtime = world.answer(method("facade.llm.ProviderModelService", "ListRuntimeModels"));
    for (const auto& model : list(runtime, "models")) {
      out.offered << text(model.toObject(), "modelId");
    }
  } else if (type == QStringLiteral("IMAGE_EMBEDDING")) {
    named("client.plugins.image_embedding.ImageEmbeddingService", "GetProviderInfo", "provider/modelName");
    named("client.plugins.image_embedding.ImageEmbeddingService", "ImageEmbed", "modelName");
  } else if (type == QStringLiteral("RERANK")) {
    // The config tab lists the models of the run status.
    out.lists = true;
    out.reported = list(status, "models");
    out.listed = modelIdsOf(out.reported);
    named("client.plugins.rerank.RerankService", "Rerank", "modelId");
  }
  return out;
}

bool installed(const QJsonValue& entry) {
  static const QSet<QString> absent{QStringLiteral("MODEL_RUNTIME_STATUS_NOT_INSTALLED"),
                                    QStringLiteral("MODEL_RUNTIME_STATUS_DOWNLOADING"),
                                    QStringLiteral("MODEL_RUNTIME_STATUS_ERROR")};
  return !absent.contains(text(entry.toObject(), "runtime/status"));
}

bool active(const QJsonValue& entry) { return at(entry.toObject(), "runtime/isActive").toBool(); }

// Latin words of a plugin's name ("Rerank Qwen3-0.6B": Rerank, Qwen3, 0.6B).
QStringList nameWords(const QString& name) {
  QStringList words;
  for (const auto& word : name.split(QRegularExpression(QStringLiteral("[^A-Za-z0-9.]+")), Qt::SkipEmptyParts)) {
    if (word.size() >= 2) {
      words << word;
    }
  }
  return words;
}

TEST(PluginDemoWorld, EachInstalledPluginHasOneRunStateInTheListTheLookupAndTheWatch) {
  const DemoWorld world;
  const QJsonObject listing = world.answer(method(kStatus, "ListInstalledPlugins"));
  QHash<QString, QString> listedRuntime;
  for (const auto& entry : list(listing, "runtimeStatuses")) {
    listedRuntime.insert(text(entry.toObject(), "workerType"), text(entry.toObject(), "status/runStatus"));
  }
  QHash<QString, QString> stated;
  for (const auto& value : list(listing, "plugins")) {
    const QString workerType = text(value.toObject(), "info/workerType");
    const QString runStatus = text(value.toObject(), "runStatus");
    SCOPED_TRACE(workerType.toStdString());
    stated.insert(workerType, runStatus);
    const QJsonObject looked = world.answer(method(kStatus, "GetPluginStatus"), byWorker(workerType));
    EXPECT_EQ(text(looked, "status/runStatus").toStdString(), runStatus.toStdString());
    EXPECT_EQ(listedRuntime.value(workerType, runStatus).toStdString(), runStatus.toStdString());
  }
  for (const auto& event : list(world.rule(method(kStatus, "WatchPluginStatus")), "stream")) {
    const QJsonObject message = at(event.toObject(), "message").toObject();
    const QString workerType = text(message, "workerType");
    EXPECT_EQ(text(message, "currentStatus").toStdString(), stated.value(workerType).toStdString())
        << workerType.toStdString();
  }
}

TEST(PluginDemoWorld, EachModelTabListsTheModelsItsOtherTabsNameAndTheOneInUseIsActive) {
  const DemoWorld world;
  const QJsonArray plugins = list(world.answer(method(kStatus, "ListInstalledPlugins")), "plugins");
  ASSERT_FALSE(plugins.isEmpty());
  for (const auto& value : plugins) {
    const QJsonObject info = at(value.toObject(), "info").toObject();
    const QString workerType = text(info, "workerType");
    // The text analysis plugin has a model tab of its own; the local model has no page.
    if (workerType == QStringLiteral("WORKER_TYPE_ANALYSIS") || workerType == QStringLiteral("WORKER_TYPE_LLM")) {
      continue;
    }
    SCOPED_TRACE(text(info, "pluginId").toStdString());
    const QJsonObject status =
        at(world.answer(method(kStatus, "GetPluginStatus"), byWorker(workerType)), "status").toObject();
    const WorkerModels worker = workerModelsOf(world, workerType, status);
    const QJsonObject listed = world.answer(
        method("client.plugins.management.PluginModelManagementService", "ListPluginModels"), byWorker(workerType));
    const QJsonArray catalogue = list(listed, "models");
    if (catalogue.isEmpty()) {
      ADD_FAILURE() << "no models";
      continue;
    }
    QHash<QString, QJsonValue> byId;
    QStringList installedPrimary;
    QStringList activeIds;
    for (const auto& entry : catalogue) {
      byId.insert(modelIdOf(entry), entry);
      if (text(entry.toObject(), "definition/role") == QStringLiteral("MODEL_ROLE_PRIMARY") && installed(entry)) {
        installedPrimary << modelIdOf(entry);
      }
      if (active(entry)) {
        activeIds << modelIdOf(entry);
      }
    }
    // (The live list derives its activeModelIds from these flags.)
    EXPECT_FALSE(activeIds.isEmpty());
    // The worker's own list counts what the Model tab has installed.
    if (worker.lists) {
      EXPECT_EQ(sorted(worker.listed), sorted(installedPrimary));
    }
    for (const auto& id : worker.inUse) {
      EXPECT_TRUE(activeIds.contains(id)) << "in use but not active: " << id.toStdString();
    }
    for (const auto& id : worker.offered) {
      EXPECT_TRUE(byId.contains(id) && installed(byId.value(id))) << "offered but not installed: " << id.toStdString();
    }
    for (const auto& entry : worker.reported) {
      EXPECT_EQ(active(entry), active(byId.value(modelIdOf(entry)))) << modelIdOf(entry).toStdString();
    }
    // The name a user reads fits a model in use.
    const QStringList words = nameWords(text(info, "name"));
    const bool fits = words.isEmpty() || std::any_of(activeIds.begin(), activeIds.end(), [&](const QString& id) {
                        const QString shown = text(byId.value(id).toObject(), "definition/displayName");
                        return std::any_of(words.begin(), words.end(), [&](const QString& word) {
                          return shown.contains(word, Qt::CaseInsensitive) || id.contains(word, Qt::CaseInsensitive);
                        });
                      });
    EXPECT_TRUE(fits) << text(info, "name").toStdString() << " names none of " << sorted(activeIds);
  }
}

TEST(PluginDemoWorld, TheTextAnalysisInstancesAndLanguageDetectionUseModelsItsModelTabHas) {
  const DemoWorld world;
  const auto byModelId = [&](const char* name) {
    QHash<QString, QJsonObject> models;
    const QJsonObject answer = world.answer(method("client.plugins.analysis.AnalysisModelService", name));
    for (const auto& model : list(answer, "models")) {
      models.insert(text(model.toObject(), "modelId"), model.toObject());
    }
    return models;
  };
  const auto spacy = byModelId("ListModels");
  const auto fastText = byModelId("ListFastTextModels");
  const QString instances = method("client.plugins.analysis.AnalysisInstanceService", "GetInstanceStatus");
  const QJsonObject live = at(world.rule(instances), "options").toObject();
  for (const auto& value : list(live, "instances")) {
    if (text(value.toObject(), "status") != QStringLiteral("SPACY_INSTANCE_STATUS_ERROR")) {
      const QString model = text(value.toObject(), "modelName");
      EXPECT_TRUE(at(spacy.value(model), "isInstalled").toBool()) << "instance of " << model.toStdString();
    }
  }
  const QJsonObject config =
      at(world.rule(method("client.plugins.analysis.AnalysisConfigService", "GetRuntimeConfig")), "options/config")
          .toObject();
  for (const QString& model : {text(config, "langDetect/model"), text(config, "models/fasttextModelId")}) {
    EXPECT_TRUE(at(fastText.value(model), "isActive").toBool()) << model.toStdString();
  }
}

}  // namespace
}  // namespace features::plugin_manager
