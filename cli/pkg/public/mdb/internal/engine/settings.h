// The settings member of a cluster found by reflection: the engine's version
// table is the members of its settings oneof that the update's spec (or a
// host's) also has. Internal to the templates.
#pragma once

#include <string>
#include <vector>

#include <google/protobuf/message.h>

#include "cli/pkg/public/mdb/internal/engine/engine.h"

namespace cli::public_::mdb::engine::internal {

// A new, empty settings message put into the member of `container` (a
// ConfigSpec, a ConfigHostSpec) that has the name of the member set in the
// cluster's config.
struct NewSettings {
  std::string member;
  google::protobuf::Message* message = nullptr;
};
// Fails with the engine's unsupported-version error when the cluster holds
// no member, or one `container` does not have. An engine with a fixed
// settings path needs no cluster (null).
fendral::errors::Result<NewSettings> SettingsIn(const Engine& engine, const google::protobuf::Message* cluster,
                                                google::protobuf::Message& container);
inline fendral::errors::Result<NewSettings> SettingsIn(const Engine& engine, const google::protobuf::Message& cluster,
                                                       google::protobuf::Message& container) {
  return SettingsIn(engine, &cluster, container);
}

// The version table: the members of the cluster config's settings oneof
// that `container` has too, in declaration order.
std::vector<std::string> Versions(const Engine& engine, const google::protobuf::Descriptor* cluster,
                                  const google::protobuf::Descriptor* container);

// The types of the settings messages SettingsIn may put into a `container`:
// the one at the engine's fixed path, or that of every version's member
// (with a spec_oneof, every member of that oneof of `container`).
std::vector<const google::protobuf::Descriptor*> SettingsTypes(const Engine& engine,
                                                               const google::protobuf::Descriptor* container);

}  // namespace cli::public_::mdb::engine::internal
