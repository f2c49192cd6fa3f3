#include "tests/testcloud/dataproc_effects.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/field_mask.pb.h>
#include <google/protobuf/message.h>

#include <memory>
#include <string>
#include <string_view>

#include "tests/testcloud/fields.h"

namespace tests::testcloud {

namespace gp = google::protobuf;

namespace {

constexpr std::string_view kSpecHadoop = "config_spec.hadoop";

}  // namespace

grpc::Status DataprocConfigFromSpec(const gp::Message& request, gp::Message* cluster) {
  const gp::Message* spec = MessageAt(request, "config_spec");
  gp::Message* config = MutableMessageAt(cluster, "config");
  if (config == nullptr) return {grpc::StatusCode::INTERNAL, "no config in " + cluster->GetDescriptor()->full_name()};
  if (spec == nullptr) return grpc::Status::OK;
  CopyField(*spec, config, "version_id");
  CopyField(*spec, config, "hadoop");
  return grpc::Status::OK;
}

grpc::Status DataprocHadoopFromUpdate(const gp::Message& request, gp::Message* cluster) {
  const auto* mask_field = request.GetDescriptor()->FindFieldByName("update_mask");
  if (mask_field == nullptr) return {grpc::StatusCode::INTERNAL, "no update_mask in the request"};
  gp::FieldMask mask;
  mask.CopyFrom(request.GetReflection()->GetMessage(request, mask_field));
  for (const std::string& path : mask.paths()) {
    if (!path.starts_with(kSpecHadoop) || (path.size() > kSpecHadoop.size() && path[kSpecHadoop.size()] != '.')) {
      continue;
    }
    gp::Message* hadoop = MutableMessageAt(cluster, "config.hadoop");
    if (hadoop == nullptr) return {grpc::StatusCode::INTERNAL, "no config.hadoop in the cluster"};
    std::unique_ptr<gp::Message> unset(hadoop->New());
    const gp::Message* from = MessageAt(request, kSpecHadoop);
    if (from == nullptr) from = unset.get();
    if (path.size() == kSpecHadoop.size()) {
      hadoop->CopyFrom(*from);
    } else {
      CopyField(*from, hadoop, path.substr(kSpecHadoop.size() + 1));
    }
  }
  return grpc::Status::OK;
}

}  // namespace tests::testcloud
