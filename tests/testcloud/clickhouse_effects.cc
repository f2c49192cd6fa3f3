/*
 * Carries out the add, update and remove calls for dictionaries on a stored cluster message, all
 * through reflection. Each call finds the cluster's dictionary list through the same helper and
 * edits it in place; add alone creates the settings around the list. An update follows the
 * request's mask by whole top-level fields.
 */
#include "tests/testcloud/clickhouse_effects.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/reflection.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/testcloud/fields.h"
#include "tests/testcloud/named_parts.h"

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

// The cluster's dictionaries; `make` makes the settings that hold them
// present, else a cluster without them has an empty list.
NamedList Dictionaries(gp::Message* cluster, bool make) {
  // The path is cut at its last dot: for "a.b.c" the holder is the message at "a.b" and the list
  // is its field "c".
  const std::string_view path = kClickhouseDictionaries;
  const size_t dot = path.rfind('.');
  gp::Message* holder = nullptr;
  if (make || MessageAt(*cluster, path.substr(0, dot)) != nullptr) {
    holder = MutableMessageAt(cluster, path.substr(0, dot));
  }
  return NamedList(holder, path.substr(dot + 1), "external dictionary");
}

const gp::Message& RequestDictionary(const gp::Message& request) {
  return request.GetReflection()->GetMessage(request,
                                             request.GetDescriptor()->FindFieldByName("external_dictionary"));
}

}  // namespace

grpc::Status AddClickhouseDictionary(const gp::Message& request, gp::Message* cluster) {
  return Dictionaries(cluster, true).Add(RequestDictionary(request));
}

grpc::Status UpdateClickhouseDictionary(const gp::Message& request, gp::Message* cluster) {
  const gp::Message& given = RequestDictionary(request);
  const std::string name = StringField(given, "name");
  // The fields and oneofs to take, each by its name in the dictionary.
  std::vector<std::string> heads;
  const gp::Descriptor* type = given.GetDescriptor();
  for (std::string path : MaskPaths(request)) {
    // The bare path means the whole dictionary. It drops the names gathered so far, and empty
    // `heads` lead to a full replacement, as an empty mask does.
    if (path == "external_dictionary") {
      heads.clear();
      break;
    }
    if (path.starts_with("external_dictionary.")) path = path.substr(std::string("external_dictionary.").size());
    // Only the first part counts: "external_dictionary.layout.x" and "layout" both take all of
    // `layout`.
    heads.push_back(path.substr(0, path.find('.')));
    // Names are checked before the stored dictionary is touched, so an unknown one leaves it
    // unchanged.
    if (type->FindOneofByName(heads.back()) == nullptr && type->FindFieldByName(heads.back()) == nullptr) {
      return {grpc::StatusCode::INVALID_ARGUMENT, "no field " + heads.back() + " in an external dictionary"};
    }
  }
  NamedList dictionaries = Dictionaries(cluster, false);
  gp::Message* stored = dictionaries.Find(name);
  if (stored == nullptr) return dictionaries.NotFound(name);
  if (heads.empty()) {
    stored->CopyFrom(given);
    return grpc::Status::OK;
  }
  for (const std::string& head : heads) {
    if (const gp::OneofDescriptor* oneof = type->FindOneofByName(head)) {
      // Cleared first, so a oneof that the mask names but the request leaves unset ends up unset
      // in the store too.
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
  return Dictionaries(cluster, false).Remove(StringField(request, "external_dictionary_name"));
}

}  // namespace tests::testcloud
