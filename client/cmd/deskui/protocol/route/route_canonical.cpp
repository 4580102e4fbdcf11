/*
 * Rebuilds serialized protobuf messages in one canonical byte form, working from wire bytes and
 * descriptors without parsing into message objects. Reader splits the bytes into fields;
 * encodeInto() gathers their values as a decoder would, then writes them by ascending field
 * number, calling itself for nested messages and going through encodeMapEntry() for maps.
 * sealPreimage() puts a domain tag in front of that form and leaves the digest field out. Failure
 * gives an empty optional, not a partial result. The payload extractors at the end use the same
 * Reader but return the bytes as they came.
 */
#include "protocol/route/route_canonical.h"

#include "vantrel/facade/route/execution_route.pb.h"

#include <google/protobuf/descriptor.h>

#include <algorithm>
#include <map>

namespace protocol::route {

namespace {

namespace gp = google::protobuf;
namespace route_pb = ::vantrel::facade::route;

// The group types exist so that wireTypeOf() can name a group field; Reader::next() refuses both.
enum WireType : int { kVarint = 0, kFixed64 = 1, kDelimited = 2, kStartGroup = 3, kEndGroup = 4, kFixed32 = 5 };

// next() fills either varint or bytes, depending on wireType. The other member keeps whatever an
// earlier field left in it, so look at wireType first.
struct WireField {
  int number = 0;
  int wireType = 0;
  std::uint64_t varint = 0;
  std::string_view bytes;  // fixed or length-delimited payload
};

class Reader {
 public:
  // Keeps pointers into wire and copies nothing, so those bytes must outlive the reader and the
  // views it hands out.
  explicit Reader(std::string_view wire)
      : p_(reinterpret_cast<const unsigned char*>(wire.data())), end_(p_ + wire.size()) {}

  [[nodiscard]] bool atEnd() const { return p_ == end_; }

  // Adds seven bits per byte, lowest first: AC 02 gives 0x2C + (2 << 7) = 300. Padded forms such
  // as 80 00 for zero are accepted and get their shortest form when putVarint() writes them. After
  // false the position has moved, so reading can't be resumed.
  bool varint(std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 70; shift += 7) {
      if (p_ == end_) {
        return false;
      }
      const unsigned char byte = *p_++;
      value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
      if ((byte & 0x80) == 0) {
        return true;
      }
    }
    return false;  // more than ten bytes
  }

  bool take(std::size_t n, std::string_view& out) {
    // Compares with the bytes left rather than forming p_ + n, which could point beyond the
    // buffer.
    if (static_cast<std::size_t>(end_ - p_) < n) {
      return false;
    }
    out = std::string_view(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return true;
  }

  bool next(WireField& field) {
    std::uint64_t tag = 0;
    // A tag is the field number above three bits of wire type: 1A is field 3, type 2. Limiting it
    // to 32 bits keeps the number below 2^29, so the cast to int fits. Field number 0 is illegal
    // in protobuf.
    if (!varint(tag) || tag > 0xFFFFFFFFULL || (tag >> 3) == 0) {
      return false;
    }
    field.number = static_cast<int>(tag >> 3);
    field.wireType = static_cast<int>(tag & 7);
    switch (field.wireType) {
      case kVarint:
        return varint(field.varint);
      case kFixed64:
        return take(8, field.bytes);
      case kFixed32:
        return take(4, field.bytes);
      case kDelimited: {
        std::uint64_t length = 0;
        // The length is compared in 64 bits before the cast; a narrower size_t could cut a huge
        // length down to one that seems to fit.
        return varint(length) && length <= static_cast<std::uint64_t>(end_ - p_) &&
               take(static_cast<std::size_t>(length), field.bytes);
      }
      default:
        return false;  // groups have no canonical form
    }
  }

 private:
  const unsigned char* p_;
  const unsigned char* end_;
};

// Writes the shortest form: 300 becomes AC 02, and zero still takes one byte.
void putVarint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

void putTag(std::string& out, int number, int wireType) {
  putVarint(out, (static_cast<std::uint64_t>(number) << 3) | static_cast<std::uint64_t>(wireType));
}

// The wire type of a single, unpacked value. The default branch covers the int, uint, sint, bool
// and enum types.
int wireTypeOf(gp::FieldDescriptor::Type type) {
  switch (type) {
    case gp::FieldDescriptor::TYPE_FIXED64:
    case gp::FieldDescriptor::TYPE_SFIXED64:
    case gp::FieldDescriptor::TYPE_DOUBLE:
      return kFixed64;
    case gp::FieldDescriptor::TYPE_FIXED32:
    case gp::FieldDescriptor::TYPE_SFIXED32:
    case gp::FieldDescriptor::TYPE_FLOAT:
      return kFixed32;
    case gp::FieldDescriptor::TYPE_STRING:
    case gp::FieldDescriptor::TYPE_BYTES:
    case gp::FieldDescriptor::TYPE_MESSAGE:
      return kDelimited;
    case gp::FieldDescriptor::TYPE_GROUP:
      return kStartGroup;
    default:
      return kVarint;
  }
}

// The value bytes (no tag) of one scalar as the canonical form writes it, from a varint.
std::uint64_t canonicalVarint(gp::FieldDescriptor::Type type, std::uint64_t raw) {
  // Several raw varints can decode to one value, so they are reduced first. A bool sent as 2
  // becomes 1, and an int32 sent as FF FF FF FF 0F becomes the ten-byte form of -1.
  switch (type) {
    case gp::FieldDescriptor::TYPE_BOOL:
      return raw != 0 ? 1 : 0;
    case gp::FieldDescriptor::TYPE_INT32:
    case gp::FieldDescriptor::TYPE_ENUM:
      // The 32-bit value, sign-extended: a negative number takes ten bytes.
      return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(raw)));
    case gp::FieldDescriptor::TYPE_UINT32:
    case gp::FieldDescriptor::TYPE_SINT32:
      // Zig-zag decoding and encoding of the low 32 bits give them back unchanged.
      return static_cast<std::uint32_t>(raw);
    default:
      return raw;
  }
}

void putScalar(std::string& out, gp::FieldDescriptor::Type type, int wireType, std::uint64_t raw,
               std::string_view bytes) {
  // raw counts for varints only, bytes for the other types. Fixed-width values have a single
  // spelling and are copied unchanged.
  if (wireType == kVarint) {
    putVarint(out, canonicalVarint(type, raw));
  } else if (wireType == kDelimited) {
    putVarint(out, bytes.size());
    out.append(bytes);
  } else {
    out.append(bytes);
  }
}

bool isPackable(const gp::FieldDescriptor& field) {
  // Strings, bytes and messages need a length for each element, so they can't share a packed
  // payload.
  const int wt = wireTypeOf(field.type());
  return field.is_repeated() && (wt == kVarint || wt == kFixed32 || wt == kFixed64);
}

// The fields a message holds after decoding, as a decoder would keep them.
struct Held {
  const gp::FieldDescriptor* field = nullptr;
  // Message payloads stay raw until the writing pass, because a later occurrence of a singular
  // message may still be appended.
  std::vector<std::string> values;  // canonical scalar value bytes, or raw message payloads
};

// Declared ahead because a map value can be a message, which leads encodeMapEntry() back here.
bool encodeInto(const gp::Descriptor& type, std::string_view wire, int clearedField, std::string& out);

// Writes the key as text in field 1 and the value in field 2, whatever order they arrived in. An
// int32 key 7 becomes 0A 01 37. keyText goes back to the caller, which uses it to find duplicate
// keys. entry is appended to and must start empty.
bool encodeMapEntry(const gp::FieldDescriptor& mapField, std::string_view payload, std::string& keyText,
                    std::string& entry) {
  const gp::Descriptor& entryType = *mapField.message_type();
  const gp::FieldDescriptor* keyField = entryType.map_key();
  const gp::FieldDescriptor* valueField = entryType.map_value();
  keyText.clear();
  std::optional<WireField> value;
  Reader reader(payload);
  WireField f;
  while (!reader.atEnd()) {
    if (!reader.next(f)) {
      return false;
    }
    const gp::FieldDescriptor* declared = f.number == 1 ? keyField : f.number == 2 ? valueField : nullptr;
    // A map entry has only fields 1 and 2; anything else, or a wrong wire type, rejects the whole
    // message.
    if (declared == nullptr || wireTypeOf(declared->type()) != f.wireType) {
      return false;
    }
    if (f.number == 1) {
      switch (keyField->type()) {
        case gp::FieldDescriptor::TYPE_STRING:
          keyText.assign(f.bytes);
          break;
        case gp::FieldDescriptor::TYPE_BOOL:
          keyText = f.varint != 0 ? "true" : "false";
          break;
        case gp::FieldDescriptor::TYPE_INT32:
        case gp::FieldDescriptor::TYPE_INT64:
        case gp::FieldDescriptor::TYPE_SINT32:
        case gp::FieldDescriptor::TYPE_SINT64:
        case gp::FieldDescriptor::TYPE_SFIXED32:
        case gp::FieldDescriptor::TYPE_SFIXED64:
        case gp::FieldDescriptor::TYPE_UINT32:
        case gp::FieldDescriptor::TYPE_UINT64:
        case gp::FieldDescriptor::TYPE_FIXED32:
        case gp::FieldDescriptor::TYPE_FIXED64:
          // Integer keys are written as their decimal text.
          keyText = std::to_string(static_cast<std::int64_t>(canonicalVarint(keyField->type(), f.varint)));
          break;
        default:
          return false;
      }
    } else {
      // Held until the loop ends, since the key has to be written first. Its bytes still point
      // into payload.
      value = f;
    }
  }
  putTag(entry, 1, kDelimited);
  putVarint(entry, keyText.size());
  entry.append(keyText);
  const int valueWire = wireTypeOf(valueField->type());
  putTag(entry, 2, valueWire);
  if (valueField->type() == gp::FieldDescriptor::TYPE_MESSAGE) {
    std::string nested;
    // An absent message value is encoded from no bytes, giving an empty message of length 0.
    if (!encodeInto(*valueField->message_type(), value ? value->bytes : std::string_view(), 0, nested)) {
      return false;
    }
    putVarint(entry, nested.size());
    entry.append(nested);
  } else if (value) {
    putScalar(entry, valueField->type(), valueWire, value->varint, value->bytes);
  } else if (valueWire == kVarint || valueWire == kDelimited) {
    // One zero byte serves both cases: the varint 0 and the length of an empty string.
    putVarint(entry, 0);  // the default value, written all the same
  } else {
    entry.append(valueWire == kFixed32 ? 4 : 8, '\0');
  }
  return true;
}

// Reads everything before writing anything, because a later field can replace, extend or clear an
// earlier one. clearedField is left out at this level only; nested calls pass 0, which no field
// uses. On false, out may hold part of a message and must be dropped.
bool encodeInto(const gp::Descriptor& type, std::string_view wire, int clearedField, std::string& out) {
  // Ordered by field number, which fixes the output order whatever order the fields arrived in.
  std::map<int, Held> held;
  Reader reader(wire);
  WireField f;
  while (!reader.atEnd()) {
    if (!reader.next(f)) {
      return false;
    }
    const gp::FieldDescriptor* field = type.FindFieldByNumber(f.number);
    if (field == nullptr || field->type() == gp::FieldDescriptor::TYPE_GROUP) {
      return false;  // an unknown field: no canonical form
    }
    // Setting one member of a oneof clears the others.
    if (const gp::OneofDescriptor* oneof = field->containing_oneof()) {
      // The same member seen again is not cleared, so a message member can still merge. A proto3
      // optional field is alone in its oneof, and nothing is removed for it.
      for (int i = 0; i < oneof->field_count(); ++i) {
        if (oneof->field(i) != field) {
          held.erase(oneof->field(i)->number());
        }
      }
    }
    Held& slot = held[f.number];
    slot.field = field;
    const int declaredWire = wireTypeOf(field->type());
    // Packed payloads are split and later written with one tag per element, so both spellings
    // agree: field 3 sent as 1A 02 05 06 or as 18 05 18 06 ends as 18 05 18 06. An empty payload
    // adds no values, and such a field is skipped when writing.
    if (f.wireType == kDelimited && declaredWire != kDelimited && isPackable(*field)) {
      Reader packed(f.bytes);
      while (!packed.atEnd()) {
        std::string value;
        std::uint64_t raw = 0;
        std::string_view bytes;
        const bool ok = declaredWire == kVarint ? packed.varint(raw)
                                                : packed.take(declaredWire == kFixed32 ? 4 : 8, bytes);
        if (!ok) {
          return false;
        }
        putScalar(value, field->type(), declaredWire, raw, bytes);
        slot.values.push_back(std::move(value));
      }
      continue;
    }
    // A decoder would treat a mismatched wire type as an unknown field, and those have no
    // canonical form.
    if (f.wireType != declaredWire) {
      return false;
    }
    if (field->type() == gp::FieldDescriptor::TYPE_MESSAGE) {
      if (field->is_repeated()) {
        slot.values.emplace_back(f.bytes);
      } else {
        // A singular message seen twice is merged, which is decoding the payloads in a row.
        if (slot.values.empty()) {
          slot.values.emplace_back();
        }
        slot.values.front().append(f.bytes);
      }
      continue;
    }
    std::string value;
    putScalar(value, field->type(), declaredWire, f.varint, f.bytes);
    if (!field->is_repeated()) {
      slot.values.clear();  // the last value wins
    }
    slot.values.push_back(std::move(value));
  }

  for (const auto& [number, slot] : held) {
    // The cleared field was read like any other, so broken framing in it has already failed the
    // message.
    if (number == clearedField || slot.values.empty()) {
      continue;
    }
    const gp::FieldDescriptor& field = *slot.field;
    if (field.is_map()) {
      std::map<std::string, std::string> byKey;  // the last entry of a key wins
      for (const auto& payload : slot.values) {
        std::string key;
        std::string entry;
        if (!encodeMapEntry(field, payload, key, entry)) {
          return false;
        }
        byKey[key] = std::move(entry);
      }
      std::vector<std::string> entries;
      for (auto& [key, entry] : byKey) {
        entries.push_back(std::move(entry));
      }
      // Sorts by encoded bytes, not by key. Each entry begins with 0A and the key length, so "b"
      // (0A 01 62) comes before "aa" (0A 02 61 61), while byKey holds them the other way round.
      std::sort(entries.begin(), entries.end());
      for (const auto& entry : entries) {
        putTag(out, number, kDelimited);
        putVarint(out, entry.size());
        out.append(entry);
      }
      continue;
    }
    const int wt = wireTypeOf(field.type());
    for (const auto& value : slot.values) {
      putTag(out, number, wt);
      if (field.type() == gp::FieldDescriptor::TYPE_MESSAGE) {
        // Encoded into its own buffer because the length goes in front, and the canonical length
        // can differ from that of the payload received.
        std::string nested;
        if (!encodeInto(*field.message_type(), value, 0, nested)) {
          return false;
        }
        putVarint(out, nested.size());
        out.append(nested);
      } else {
        out.append(value);
      }
    }
  }
  return true;
}

}  // namespace

// Each kind has its own tag, so equal message bytes under two kinds still give different
// preimages. Changing a text changes every preimage of that kind.
std::string_view sealDomainTag(SealKind kind) {
  switch (kind) {
    case SealKind::candidate: return "vantrel.facade.route.seal.v1/candidate/sha256";
    case SealKind::resourceLimits: return "vantrel.facade.route.seal.v1/resources/sha256";
    case SealKind::authority: return "vantrel.facade.route.seal.v1/authority/sha256";
    case SealKind::decision: return "vantrel.facade.route.seal.v1/decision/sha256";
    case SealKind::receipt: return "vantrel.facade.route.seal.v1/receipt/sha256";
  }
  return {};
}

// receipt leaves the switch for the final return, because a function returning a reference needs a
// result on every path.
const gp::Descriptor& sealedMessage(SealKind kind) {
  switch (kind) {
    case SealKind::candidate: return *route_pb::ExecutionRouteCandidate::descriptor();
    case SealKind::resourceLimits: return *route_pb::ExecutionResourceLimits::descriptor();
    case SealKind::authority: return *route_pb::ExecutionRouteAuthoritySnapshot::descriptor();
    case SealKind::decision: return *route_pb::ExecutionRouteDecision::descriptor();
    case SealKind::receipt: break;
  }
  return *route_pb::ExecutionRouteReceipt::descriptor();
}

// Must stay in step with sealedMessage(): the number is applied to that kind's message, and a
// wrong pairing would drop another field from the preimage.
int sealDigestField(SealKind kind) {
  switch (kind) {
    case SealKind::candidate: return route_pb::ExecutionRouteCandidate::kCandidateSha256FieldNumber;
    case SealKind::resourceLimits: return route_pb::ExecutionResourceLimits::kLimitsSha256FieldNumber;
    case SealKind::authority: return route_pb::ExecutionRouteAuthoritySnapshot::kAuthoritySha256FieldNumber;
    case SealKind::decision: return route_pb::ExecutionRouteDecision::kDecisionSha256FieldNumber;
    case SealKind::receipt: break;
  }
  return route_pb::ExecutionRouteReceipt::kReceiptSha256FieldNumber;
}

std::optional<std::string> canonicalEncoding(const gp::Descriptor& type, std::string_view wire, int clearedField) {
  std::string out;
  // Only a first guess: unpacked elements and sign-extended numbers can make the result longer
  // than the input.
  out.reserve(wire.size());
  if (!encodeInto(type, wire, clearedField, out)) {
    return std::nullopt;
  }
  return out;
}

// Lays out the tag, one zero byte and the canonical message. The digest field is left out because
// it can't take part in its own calculation, so the preimage is the same before and after it is
// filled in.
std::optional<std::string> sealPreimage(SealKind kind, std::string_view wire) {
  const auto canonical = canonicalEncoding(sealedMessage(kind), wire, sealDigestField(kind));
  if (!canonical) {
    return std::nullopt;
  }
  std::string out(sealDomainTag(kind));
  // None of the tags contains a zero byte, so the first one marks where the tag ends. Appending
  // the literal "\0" as a C string would add nothing.
  out.push_back('\0');
  out += *canonical;
  return out;
}

namespace {

// Calls take with the payload of every occurrence of the length-delimited field `number`; false when
// the bytes do not decode or the field arrives with another wire type.
template <class Take>
bool forEachDelimited(std::string_view wire, int number, Take take) {
  // take may already have run when later bytes prove broken, so both callers discard what they
  // gathered on false. Other fields are only stepped over; their numbers and content aren't
  // checked.
  Reader reader(wire);
  WireField f;
  while (!reader.atEnd()) {
    if (!reader.next(f)) {
      return false;
    }
    if (f.number == number) {
      if (f.wireType != kDelimited) {
        return false;
      }
      take(f.bytes);
    }
  }
  return true;
}

}  // namespace

// Joins the payloads of repeated occurrences, which is how protobuf merges a singular message. An
// absent field gives an empty string, the same as an empty message; nullopt means the bytes did
// not decode.
std::optional<std::string> messageFieldBytes(std::string_view wire, int number) {
  std::string merged;
  if (!forEachDelimited(wire, number, [&](std::string_view payload) { merged.append(payload); })) {
    return std::nullopt;
  }
  return merged;
}

// The views point into wire and are valid only as long as its bytes. Elements keep their order,
// and an absent field gives an empty vector.
std::optional<std::vector<std::string_view>> repeatedFieldBytes(std::string_view wire, int number) {
  std::vector<std::string_view> elements;
  if (!forEachDelimited(wire, number, [&](std::string_view payload) { elements.push_back(payload); })) {
    return std::nullopt;
  }
  return elements;
}

}  // namespace protocol::route
