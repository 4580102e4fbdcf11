// Worker answers as plain field trees.

#include "features/plugins/data/analysis/analysis_field_tree.h"

#include <gtest/gtest.h>

#include <functional>

#include "vantrel/client/plugins/analysis/analysis_chunk.pb.h"
#include "vantrel/client/plugins/analysis/analysis_tokenize.pb.h"
#include "vantrel/facade/analysis/analysis_dictionary.pb.h"

namespace features::plugin_manager::analysis {
namespace {

namespace treepb = ::vantrel::client::plugins::analysis;
using Kind = AnalysisFieldNode::Kind;

// The tree in a compact form: name=value, messages in braces, lists in brackets; each scalar
// tagged with its kind (i integer, r real, t text, b boolean).
QString shape(const AnalysisFieldNode& node) {
  QStringList parts;
  for (const auto& child : node.children) {
    parts.append((child.name.isEmpty() ? QString() : child.name + u'=') + shape(child));
  }
  switch (node.kind) {
    case Kind::message:
      return u'{' + parts.join(u',') + u'}';
    case Kind::list:
      return u'[' + parts.join(u',') + u']';
    case Kind::integer:
      return QStringLiteral("i:") + node.text;
    case Kind::real:
      return QStringLiteral("r:") + node.text;
    case Kind::text:
      return QStringLiteral("t:") + node.text;
    case Kind::boolean:
      return QStringLiteral("b:") + node.text;
  }
  return {};
}

TEST(AnalysisFieldTree, SetFieldsInNumberOrderWithTheirPrintedValues) {
  struct Case {
    const char* name;
    std::function<AnalysisFieldNode()> tree;
    const char* expected;
  };
  const std::vector<Case> cases{
      {"empty", [] { return analysisFieldTree(treepb::ChunkSplitResponse{}); }, "{}"},
      {"nested and repeated",
       [] {
         treepb::ChunkSplitResponse r;
         r.set_processing_time_us(42);
         r.add_chunks()->set_content("一");
         auto* second = r.add_chunks();
         second->set_index(1);
         second->set_end_offset(-3);
         r.set_detected_language("zh");
         r.mutable_error()->set_message("m");
         return analysisFieldTree(r);
       },
       "{1={2=t:m},2=[{2=t:一},{1=i:1,4=i:-3}],3=t:zh,4=t:42}"},
      {"enum numbers, unknown ones too, reals and booleans",
       [] {
         treepb::Token token;
         token.set_token_type(treepb::TOKEN_TYPE_SYMBOL);
         token.set_weight(0.1F);
         token.set_is_stopword(true);
         token.add_synonyms("a");
         token.add_synonyms("b");
         treepb::TokenizeResponse r;
         *r.add_tokens() = token;
         r.add_tokens()->set_token_type(static_cast<treepb::TokenType>(99));
         return analysisFieldTree(r);
       },
       "{2=[{5=b:true,6=r:0.1,7=i:6,8=[t:a,t:b]},{7=i:99}]}"},
      {"bytes and a whole real",
       [] {
         ::vantrel::facade::analysis::ExportDictionaryResponse r;
         r.set_content_chunk("词\n");
         r.set_done(true);
         r.set_exported_count(7);
         return analysisFieldTree(r);
       },
       "{2=t:词\n,3=b:true,4=i:7}"},
      {"requests too", [] {
         treepb::TokenizeRequest r;
         r.add_features(treepb::AnalysisFeature(2));
         r.set_max_token_length(2147483647);
         return analysisFieldTree(r);
       },
       "{7=i:2147483647,8=[i:2]}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shape(c.tree()), QString::fromUtf8(c.expected)) << c.name;
  }
}

TEST(AnalysisFieldTree, RealsKeepTheirValueBesideThePrintedText) {
  treepb::Keyword keyword;
  keyword.set_score(0.123456789F);
  treepb::Entity entity;
  entity.set_score(3.0F);
  const auto score = analysisFieldTree(keyword).children.value(0);
  EXPECT_EQ(score.kind, Kind::real);
  // The float's own shortest digits, not those of its double widening.
  EXPECT_DOUBLE_EQ(score.number, 0.1234568);
  EXPECT_EQ(score.text, QStringLiteral("0.1234568"));
  const auto whole = analysisFieldTree(entity).children.value(0);
  EXPECT_EQ(whole.text, QStringLiteral("3"));
  EXPECT_EQ(whole.name, QStringLiteral("6"));
}

}  // namespace
}  // namespace features::plugin_manager::analysis
