// For tests of the key=value specifications of instance commands: one use of
// a spec flag parsed, its resolvers run against a test cloud, and the request
// message it gives as JSON (or the error, prefixed with the flag as the
// commands report it).
//
//   diskspec::AttachDisk disk;
//   EXPECT_EQ(Outcome("attach-disk", "disk-name=data", [&](auto fs) { disk.BindFlags(common::SpecFlags(fs)); },
//                     [&] { return disk.Parse("folder-1"); }),
//             R"({"mode":"READ_WRITE","disk_id":"disk-1"})");
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include "cli/pkg/keyvalue/flag_set.h"
#include "cli/pkg/public/compute/common/spec.h"
#include "tests/support/cloud_sdk.h"

namespace oru::testing {

class SpecCloudTest : public CloudClientsTest {
 protected:
  // Stores a named object of a compute or VPC kind in a folder.
  template <class M>
  void Seed(const std::string& service, const std::string& id, const std::string& name,
            const std::string& folder_id = "folder-1") {
    auto m = std::make_unique<M>();
    m->set_id(id);
    m->set_name(name);
    m->set_folder_id(folder_id);
    cloud_->Put(service, std::move(m));
  }

  // `bind` declares a spec's keys on a fresh key=value set; `text` is parsed
  // into it, then `parse` runs.
  // The outcome: the message after resolution as JSON with proto field names,
  // "error: " and the parse error prefixed with "flag --<flag>:", or
  // "resolve: " and the resolution error.
  template <class Bind, class Parse>
  std::string Outcome(std::string_view flag, const std::string& text, Bind bind, Parse parse) {
    auto fs = std::make_shared<cli::keyvalue::FlagSet>();
    bind(fs);
    if (auto err = fs->Parse(text)) return "parse: " + fendral::errors::TextOf(err);
    return Resolved(flag, parse());
  }

  template <class M>
  std::string Resolved(std::string_view flag, fendral::errors::Result<cli::public_::compute::common::ParsedSpec<M>> r) {
    cli::public_::compute::common::ParsedSpecs<M> all;
    if (auto err = cli::public_::compute::common::AppendParsed(flag, std::move(r), all)) {
      return "error: " + fendral::errors::TextOf(err);
    }
    std::vector<sdk::Resolver*> pointers;
    for (auto& resolver : all.resolvers) pointers.push_back(resolver.get());
    if (!pointers.empty()) {
      if (auto err = sdk_->Resolve(ctx_, pointers)) return "resolve: " + fendral::errors::TextOf(err);
    }
    return Json(*all.specs.at(0));
  }

  static std::string Json(const google::protobuf::Message& m) {
    std::string out;
    google::protobuf::util::JsonPrintOptions options;
    options.preserve_proto_field_names = true;
    (void)google::protobuf::util::MessageToJsonString(m, &out, options);
    return out;
  }
};

}  // namespace oru::testing
