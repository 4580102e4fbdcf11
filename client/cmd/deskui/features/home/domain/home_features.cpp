/*
 * Supplies the home page's fixed card and step tables and computes filtering, layout widths, step
 * status and navigation targets from plain arguments. A row of the step table ties a card to a
 * stage; its status comes from that stage's own flag and, when the flag is unset, from the first
 * stage the progress has not reached. Targets are route strings, with query parameters added
 * through the router's builder. Apart from the two tables, built once on first use, the functions
 * keep no state.
 */
#include "features/home/domain/home_features.h"

#include "core/router/location.h"

#include <algorithm>
#include <cmath>

namespace features::home {

using first_task::FirstTaskProgress;
using first_task::FirstTaskStage;

const QList<HomeFeature>& homeFeatures() {
  // Adding, removing or moving a row also changes what home_test.cpp expects: it counts eight
  // cards and compares their locations in this order.
  static const QList<HomeFeature> features = {
      {"folder_special", "home.feature.processor", "文件处理", "home.feature.processor.desc",
       "批量整理、重命名与处理本地文件", "/file-processor", HomeAccent::warning},
      {"image", "home.feature.image", "图片工具", "home.feature.image.desc", "调整、压缩、转换与识别图片",
       "/image-tools", HomeAccent::info},
      {"article", "home.feature.document", "文档工具", "home.feature.document.desc", "PDF 与 Office 文档的转换和处理",
       "/document-tools", HomeAccent::tertiary},
      {"smart_display", "home.feature.video", "视频工具", "home.feature.video.desc", "剪辑、转换、字幕与音频处理",
       "/video-tools", HomeAccent::error},
      {"swap_horiz", "home.feature.convert", "格式转换", "home.feature.convert.desc", "图片、音频与文档格式互转",
       "/convert", HomeAccent::success},
      {"smart_toy", "home.feature.llm", "AI 工作台", "home.feature.llm.desc", "AI 对话、Agent 运行和工具调用",
       "/llm", HomeAccent::primary},
      {"local_library", "home.feature.knowledge", "知识库", "home.feature.knowledge.desc",
       "导入资料，检索并基于资料提问", "/knowledge-base", HomeAccent::secondary},
      {"settings", "nav.settings", "设置", "settings.title", "应用设置", "/settings", HomeAccent::neutral},
  };
  return features;
}

bool homeFeatureMatches(const QString& query, const QString& title, const QString& description) {
  if (query.isEmpty()) {
    return true;
  }
  // Both sides are lower-cased, so "pdf" and "PDF" find the same cards. One matching text is
  // enough: the document tools are found through their description.
  const QString q = query.toLower();
  return title.toLower().contains(q) || description.toLower().contains(q);
}

QString homeToolsTitle(const QString& query, const QString& searchText, const QString& moreToolsText) {
  if (query.isEmpty()) {
    return moreToolsText;
  }
  return searchText + QStringLiteral(" \u201C") + query + QStringLiteral("\u201D");
}

GridGeometry homeFeatureGridGeometry(double width) {
  const bool wide = width >= 1600;
  const double maxExtent = wide ? 400 : 320;
  const double ratio = wide ? 1.6 : 1.4;
  // The gap is added to the extent before dividing and the quotient is rounded up: 1000 / 340 is
  // 2.94, so 3 columns; 1700 / 420 is 4.05, so 5. The lower bound of 1 keeps a width of 0 from
  // causing a division by zero below.
  const int columns = std::max(1, static_cast<int>(std::ceil(width / (maxExtent + kHomeGridSpacing))));
  // Three columns have two gaps between them, so a width of 1000 gives (1000 - 40) / 3 = 320. A
  // negative result becomes 0.
  const double tileWidth = std::max(0.0, (width - (columns - 1) * kHomeGridSpacing) / columns);
  return {columns, tileWidth, tileWidth / ratio};
}

int readinessItemColumns(double contentWidth) {
  if (contentWidth >= 840) return 3;
  if (contentWidth >= 420) return 2;
  return 1;
}

// 500 * 0.32 = 160 is raised to 220, 800 gives 256, and 2000 gives 640, which is cut to 320.
double homeSearchFieldWidth(double available) { return std::clamp(available * 0.32, 220.0, 320.0); }

const QList<FirstTaskStep>& firstTaskSteps() {
  // The stages of the rows must differ: the status rule compares them with the single stage of the
  // progress, so at most one step is current.
  static const QList<FirstTaskStep> steps = {
      {1, "home_core_import", "import", "create_new_folder", "home.core.import.title", "导入你的资料",
       "home.core.import.description", "创建知识库，选择文件或文件夹开始导入。", "home.core.import.action", "开始导入",
       first_task::FirstTaskStage::importFiles},
      {2, "home_core_search", "search", "manage_search", "home.core.search.title", "搜索已有资料",
       "home.core.search.description", "导入完成后，用关键词快速找到文件和原文。", "home.core.search.action",
       "搜索资料", first_task::FirstTaskStage::searchFiles},
      {3, "home_core_ask", "ask", "auto_awesome", "home.core.ask.title", "基于资料提问", "home.core.ask.description",
       "在 AI 工作台中选择知识库，获得带来源的回答。", "home.core.ask.action", "打开 AI 工作台",
       first_task::FirstTaskStage::askAi},
      {4, "home_core_save_result", "save", "save_alt", "home.core.save.title", "保存生成结果",
       "home.core.save.description", "打开已完成的对话，点击顶部“保存结果”；文件写入成功后才算完成。",
       "home.core.save.action", "前往保存结果", first_task::FirstTaskStage::saveResult},
  };
  return steps;
}

bool firstTaskStepDone(const first_task::FirstTaskProgress& progress, first_task::FirstTaskStage stage) {
  switch (stage) {
    case first_task::FirstTaskStage::importFiles: return progress.importSubmitted;
    case first_task::FirstTaskStage::searchFiles: return progress.searchSucceeded;
    case first_task::FirstTaskStage::askAi: return progress.aiAnswerSucceeded;
    case first_task::FirstTaskStage::saveResult: return progress.resultSaved;
    // None of the step rows has this stage; the answer is true once all four flags are set.
    case first_task::FirstTaskStage::completed: return progress.completed();
  }
  return false;
}

FirstTaskStepStatus firstTaskStepStatus(const first_task::FirstTaskProgress& progress, const FirstTaskStep& step) {
  if (firstTaskStepDone(progress, step.stage)) {
    return FirstTaskStepStatus::completed;
  }
  // Only steps with an unset flag come this far. With just the search flag set, the progress
  // stands at importFiles: step 1 is current, step 2 completed, steps 3 and 4 pending.
  return progress.stage() == step.stage ? FirstTaskStepStatus::current : FirstTaskStepStatus::pending;
}

QString firstTaskStepLocation(const FirstTaskStep& step, const QString& examplePrompt) {
  switch (step.stage) {
    case first_task::FirstTaskStage::importFiles: return QStringLiteral("/knowledge-base");
    case first_task::FirstTaskStage::searchFiles: return QStringLiteral("/file-index");
    case first_task::FirstTaskStage::askAi:
      return core::router::buildLocation(QStringLiteral("/llm"), {{QStringLiteral("prompt"), examplePrompt}});
    case first_task::FirstTaskStage::saveResult:
    // Saving starts from a finished conversation, so it opens the same page as asking, but without
    // a prompt.
    case first_task::FirstTaskStage::completed: break;
  }
  return QStringLiteral("/llm");
}

QString readinessConfigureLocation(bool requiresAuthentication) {
  if (!requiresAuthentication) {
    return QStringLiteral("/settings");
  }
  // The builder escapes both values: the return target goes out as %2Fsettings, and the blank in
  // the feature name as a plus sign.
  return core::router::buildLocation(QStringLiteral("/auth/required"),
                                     {{QStringLiteral("returnTo"), QStringLiteral("/settings")},
                                      {QStringLiteral("featureName"), QStringLiteral("AI 服务")}});
}

}  // namespace features::home
