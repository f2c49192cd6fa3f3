#include "tests/testcloud/clickhouse_effects.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/testcloud/fields.h"

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

// Where the cluster's dictionaries are: the message that holds the list (null
// when the cluster has none and `make` is false; made present otherwise), the
// list's field, and the index of the one named (-1 when none is).
struct Place {
  gp::Message* holder = nullptr;
  const gp::FieldDescriptor* field = nullptr;
  int index = -1;
};

Place Find(gp::Message* cluster, const std::string& name, bool make) {
  const std::string_view path = kClickhouseDictionaries;
  const size_t dot = path.rfind('.');
  Place at;
  if (!make && MessageAt(*cluster, path.substr(0, dot)) == nullptr) return at;
  at.holder = MutableMessageAt(cluster, path.substr(0, dot));
  if (at.holder == nullptr) return at;
  at.field = at.holder->GetDescriptor()->FindFieldByName(std::string(path.substr(dot + 1)));
  if (at.field == nullptr) at.holder = nullptr;
  const auto* r = at.holder ? at.holder->GetReflection() : nullptr;
  for (int i = 0; r != nullptr && i < r->FieldSize(*at.holder, at.field) && at.index < 0; ++i) {
    if (StringField(r->GetRepeatedMessage(*at.holder, at.field, i), "name") == name) at.index = i;
  }
  return at;
}

grpc::Status NotFound(const std::string& name) {
  return {grpc::StatusCode::NOT_FOUND, "external dictionary " + name + " not found"};
}

const gp::Message& RequestDictionary(const gp::Message& request) {
  return request.GetReflection()->GetMessage(request,
                                             request.GetDescriptor()->FindFieldByName("external_dictionary"));
}

}  // namespace

grpc::Status AddClickhouseDictionary(const gp::Message& request, gp::Message* cluster) {
  const gp::Message& dictionary = RequestDictionary(request);
  const std::string name = StringField(dictionary, "name");
  if (name.empty()) return {grpc::StatusCode::INVALID_ARGUMENT, "the external dictionary has no name"};
  Place at = Find(cluster, name, true);
  if (at.holder == nullptr) return {grpc::StatusCode::INTERNAL, "a cluster cannot hold dictionaries"};
  if (at.index >= 0) return {grpc::StatusCode::ALREADY_EXISTS, "external dictionary " + name + " already exists"};
  at.holder->GetReflection()->AddMessage(at.holder, at.field)->CopyFrom(dictionary);
  return grpc::Status::OK;
}

grpc::Status UpdateClickhouseDictionary(const gp::Message& request, gp::Message* cluster) {
  const gp::Message& given = RequestDictionary(request);
  const std::string name = StringField(given, "name");
  // The fields and oneofs to take, each by its name in the dictionary.
  std::vector<std::string> heads;
  const gp::Descriptor* type = given.GetDescriptor();
  for (std::string path : MaskPaths(request)) {
    if (path == "external_dictionary") {
      heads.clear();
      break;
    }
    if (path.starts_with("external_dictionary.")) path = path.substr(std::string("external_dictionary.").size());
    heads.push_back(path.substr(0, path.find('.')));
    if (type->FindOneofByName(heads.back()) == nullptr && type->FindFieldByName(heads.back()) == nullptr) {
      return {grpc::StatusCode::INVALID_ARGUMENT, "no field " + heads.back() + " in an external dictionary"};
    }
  }
  Place at = Find(cluster, name, false);
  if (at.index < 0) return NotFound(name);
  gp::Message* stored = at.holder->GetReflection()->MutableRepeatedMessage(at.holder, at.field, at.index);
  if (heads.empty()) {
    stored->CopyFrom(given);
    return grpc::Status::OK;
  }
  for (const std::string& head : heads) {
    if (const gp::OneofDescriptor* oneof = type->FindOneofByName(head)) {
      stored->GetReflection()->ClearOneof(stored, oneof);
      if (const auto* held = given.GetReflection()->GetOneofFieldDescriptor(given, oneof)) {
        CopyField(given, stored, held->name());
      }
    } else {
      CopyField(given, stored, head);
    }
  }
  return grpc::Status::OK;
}

grpc::Status RemoveClickhouseDictionary(const gp::Message& request, gp::Message* cluster) {
  const std::string name = StringField(request, "external_dictionary_name");
  Place at = Find(cluster, name, false);
  if (at.index < 0) return NotFound(name);
  const auto* r = at.holder->GetReflection();
  for (int j = at.index; j + 1 < r->FieldSize(*at.holder, at.field); ++j) {
    r->SwapElements(at.holder, at.field, j, j + 1);
  }
  r->RemoveLast(at.holder, at.field);
  return grpc::Status::OK;
}

}  // namespace tests::testcloud
