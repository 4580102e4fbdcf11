#include "features/plugins/data/analysis/analysis_field_tree.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <cmath>
#include <vector>

namespace features::plugin_manager::analysis {

namespace {

namespace treepb = ::google::protobuf;
using Kind = AnalysisFieldNode::Kind;

AnalysisFieldNode numberNode(Kind kind, double value) {
  AnalysisFieldNode node;
  node.kind = kind;
  node.number = value;
  node.text = std::floor(value) == value && std::abs(value) < 1e15 ? QString::number(static_cast<long long>(value))
                                                                    : QString::number(value, 'g', 9);
  return node;
}

AnalysisFieldNode textNode(QString value) {
  AnalysisFieldNode node;
  node.kind = Kind::text;
  node.text = std::move(value);
  return node;
}

AnalysisFieldNode messageNode(const treepb::Message& message);

// One value of a field: index is the item of a repeated field, else -1.
AnalysisFieldNode valueNode(const treepb::Message& message, const treepb::FieldDescriptor* field, int index) {
  const auto* r = message.GetReflection();
  const bool repeated = index >= 0;
  switch (field->cpp_type()) {
    case treepb::FieldDescriptor::CPPTYPE_INT32:
      return numberNode(Kind::integer, repeated ? r->GetRepeatedInt32(message, field, index) : r->GetInt32(message, field));
    case treepb::FieldDescriptor::CPPTYPE_UINT32:
      return numberNode(Kind::integer, repeated ? r->GetRepeatedUInt32(message, field, index) : r->GetUInt32(message, field));
    case treepb::FieldDescriptor::CPPTYPE_INT64:
      return textNode(QString::number(repeated ? r->GetRepeatedInt64(message, field, index) : r->GetInt64(message, field)));
    case treepb::FieldDescriptor::CPPTYPE_UINT64:
      return textNode(
          QString::number(repeated ? r->GetRepeatedUInt64(message, field, index) : r->GetUInt64(message, field)));
    case treepb::FieldDescriptor::CPPTYPE_FLOAT:
      return numberNode(
          Kind::real, QString::number(repeated ? r->GetRepeatedFloat(message, field, index) : r->GetFloat(message, field), 'g', 7)
              .toDouble());
    case treepb::FieldDescriptor::CPPTYPE_DOUBLE:
      return numberNode(Kind::real, repeated ? r->GetRepeatedDouble(message, field, index) : r->GetDouble(message, field));
    case treepb::FieldDescriptor::CPPTYPE_BOOL: {
      AnalysisFieldNode node;
      node.kind = Kind::boolean;
      node.boolean = repeated ? r->GetRepeatedBool(message, field, index) : r->GetBool(message, field);
      node.text = node.boolean ? QStringLiteral("true") : QStringLiteral("false");
      return node;
    }
    case treepb::FieldDescriptor::CPPTYPE_ENUM:
      return numberNode(Kind::integer, repeated ? r->GetRepeatedEnumValue(message, field, index) : r->GetEnumValue(message, field));
    case treepb::FieldDescriptor::CPPTYPE_STRING:
      return textNode(QString::fromStdString(repeated ? r->GetRepeatedString(message, field, index)
                                                      : r->GetString(message, field)));
    case treepb::FieldDescriptor::CPPTYPE_MESSAGE:
      return messageNode(repeated ? r->GetRepeatedMessage(message, field, index) : r->GetMessage(message, field));
  }
  return {};
}

AnalysisFieldNode messageNode(const treepb::Message& message) {
  AnalysisFieldNode node;
  node.kind = Kind::message;
  std::vector<const treepb::FieldDescriptor*> fields;
  message.GetReflection()->ListFields(message, &fields);
  for (const auto* field : fields) {
    AnalysisFieldNode child;
    if (field->is_repeated()) {
      child.kind = Kind::list;
      const int size = message.GetReflection()->FieldSize(message, field);
      for (int i = 0; i < size; ++i) {
        child.children.append(valueNode(message, field, i));
      }
    } else {
      child = valueNode(message, field, -1);
    }
    child.name = QString::number(field->number());
    node.children.append(std::move(child));
  }
  return node;
}

}  // namespace

AnalysisFieldNode analysisFieldTree(const google::protobuf::Message& message) { return messageNode(message); }

}  // namespace features::plugin_manager::analysis
