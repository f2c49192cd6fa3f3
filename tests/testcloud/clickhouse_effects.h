// How the test cloud keeps a ClickHouse cluster's external dictionaries: in
// the stored cluster's user settings, changed by the effect functions that
// the effect table's kCustom rows of the three dictionary methods name, and
// listed from there (the store's inner-list row).
#pragma once

#include <grpcpp/support/status.h>

#include <string_view>

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

namespace tests::testcloud {

// Where a stored cluster keeps its dictionaries.
inline constexpr std::string_view kClickhouseDictionaries = "config.clickhouse.config.user_config.dictionaries";

// CreateExternalDictionary: the request's dictionary joins the cluster's;
// ALREADY_EXISTS when one of its name is there, INVALID_ARGUMENT without a name.
grpc::Status AddClickhouseDictionary(const google::protobuf::Message& request, google::protobuf::Message* cluster);
// UpdateExternalDictionary: the dictionary of the request's dictionary's name
// takes the fields its mask names (paths with or without the leading
// "external_dictionary."; a oneof's name takes the option held), all of them
// under an empty mask; NOT_FOUND for a name the cluster lacks.
grpc::Status UpdateClickhouseDictionary(const google::protobuf::Message& request, google::protobuf::Message* cluster);
// DeleteExternalDictionary: the dictionary of external_dictionary_name goes;
// NOT_FOUND for a name the cluster lacks.
grpc::Status RemoveClickhouseDictionary(const google::protobuf::Message& request, google::protobuf::Message* cluster);

}  // namespace tests::testcloud
