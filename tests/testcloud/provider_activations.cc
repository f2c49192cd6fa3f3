/*
 * Remembers which providers each folder has activated and lists them back. A hook on Activate
 * records the name, and a handler on ListActivated fills the reply from the same record, which
 * both callbacks own jointly and guard with its mutex.
 */
#include "tests/testcloud/provider_activations.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "tests/testcloud/fields.h"

namespace tests::testcloud {

namespace gp = google::protobuf;

void KeepProviderActivations(TestCloud& cloud, const std::string& service, const std::string& name_field,
                             const std::string& names_field) {
  struct Activated {
    std::mutex mu;
    std::map<std::string, std::vector<std::string>> by_folder;
  };
  // Shared ownership is needed because this function returns long before the callbacks run.
  auto activated = std::make_shared<Activated>();
  const std::string prefix = "/" + service + "/";
  cloud.SetHook(prefix + "Activate", [activated, name_field](const RecordedCall& call) {
    const std::string name = StringField(call.request(), name_field);
    std::lock_guard lock(activated->mu);
    auto& names = activated->by_folder[StringField(call.request(), "folder_id")];
    // A repeated name keeps its first place: activating a, b, a lists a, b.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  });
  cloud.SetHandler(prefix + "ListActivated", [activated, names_field](const RecordedCall& call, Reply& reply) {
    const std::string folder = StringField(call.request(), "folder_id");
    gp::Message* out = reply.Add();
    const gp::FieldDescriptor* names = out->GetDescriptor()->FindFieldByName(names_field);
    if (names == nullptr) return grpc::Status(grpc::StatusCode::INTERNAL, "no field " + names_field);
    if (const auto* f = out->GetDescriptor()->FindFieldByName("folder_id")) {
      out->GetReflection()->SetString(out, f, folder);
    }
    std::lock_guard lock(activated->mu);
    // A folder with no activations gets an empty entry here, so the answer is OK with an empty
    // list, not an error.
    for (const auto& name : activated->by_folder[folder]) out->GetReflection()->AddString(out, names, name);
    return grpc::Status::OK;
  });
}

}  // namespace tests::testcloud
