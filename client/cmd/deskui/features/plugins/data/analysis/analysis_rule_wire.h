#pragma once

// The mapping between the client's rule patterns and rule editor options and the messages of the
// analysis protocols. Texts travel as UTF-8; a field absent on the wire is an empty text.

#include <optional>

#include "features/plugins/domain/analysis_rule_form_options.h"
#include "features/plugins/domain/analysis_rule_patterns.h"
#include "vantrel/client/plugins/analysis/analysis_extraction_rule.pb.h"
#include "vantrel/facade/analysis/analysis_dictionary.pb.h"

namespace features::plugin_manager::analysis {

[[nodiscard]] vantrel::client::plugins::analysis::AnalysisExtractionRulePattern analysisRulePatternToPb(
    const AnalysisExtractionRulePattern& pattern);
[[nodiscard]] AnalysisExtractionRulePattern analysisRulePatternFromPb(
    const vantrel::client::plugins::analysis::AnalysisExtractionRulePattern& pb);

// The answer's payload; an answer without one carries its text in the content field.
[[nodiscard]] AnalysisAssetPayload analysisAssetPayloadFromResponse(
    const vantrel::facade::analysis::GetFacadeAnalysisAssetContentResponse& response);

// Options sets filed by group: unknown and unspecified groups dropped, a later set of a group wins.
[[nodiscard]] AnalysisRuleFormOptions analysisRuleFormOptionsFromPb(
    const vantrel::facade::analysis::ListAnalysisRuleFormOptionsResponse& response);
[[nodiscard]] std::optional<RuleFormOptionGroup> fromFacadeRuleFormOptionGroup(int group);
[[nodiscard]] vantrel::facade::analysis::AnalysisRuleFormOptionGroup toFacadeRuleFormOptionGroup(
    RuleFormOptionGroup group);

}  // namespace features::plugin_manager::analysis
