/*
 * Serializes messages in a repeatable byte form, compares them by it, and tells failure codes from
 * the rest.
 */
#include "protocol/common/wire.h"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message_lite.h>

#include "vantrel/client/common/error.pb.h"

namespace protocol::common {

QByteArray deterministicBytes(const google::protobuf::MessageLite& message) {
  std::string out;
  {
    // The streams must be destroyed before out is read: they write into its spare space and trim
    // it to the real length only when they close.
    google::protobuf::io::StringOutputStream stream(&out);
    google::protobuf::io::CodedOutputStream coded(&stream);
    coded.SetSerializationDeterministic(true);
    message.SerializeToCodedStream(&coded);
  }
  return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

bool sameEncoding(const google::protobuf::MessageLite& a, const google::protobuf::MessageLite& b) {
  return deterministicBytes(a) == deterministicBytes(b);
}

bool isFailureCode(const vantrel::client::common::Error& error) {
  // An unset code counts as no failure, just like success.
  return error.code() != vantrel::client::common::ERROR_CODE_UNSPECIFIED &&
         error.code() != vantrel::client::common::ERROR_CODE_SUCCESS;
}

}  // namespace protocol::common
