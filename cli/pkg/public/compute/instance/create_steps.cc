#include "cli/pkg/public/compute/instance/create_steps.h"

#include <fmt/format.h>

#include <functional>
#include <string_view>

#include "api/pkg/yamlutil/node.h"
#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/compute/disk/size.h"
#include "cli/pkg/public/compute/instance/instance.h"
#include "cli/pkg/public/compute/instance/names.h"
#include "cli/pkg/public/compute/oslogin/certificate.h"
#include "cli/pkg/public/metadata/metadata.h"
#include "cli/pkg/public/metadata/public_key.h"
#include "fendral/errors/wrapper.h"
#include "pkg/protojson/utf8.h"
#include "sdk/gen/compute/compute.h"
#include "sdk/gen/vpc/vpc.h"
#include "zarvok/cloud/compute/v1/disk_service.oru.pb.h"
#include "zarvok/cloud/compute/v1/image_service.oru.pb.h"
#include "zarvok/cloud/vpc/v1/subnet_service.oru.pb.h"

namespace cli::public_::compute::instance {
namespace {

// The key as one item of a YAML list, on one line: as it is where the YAML
// writer leaves it plain, else double-quoted with escapes, so that every
// YAML reader takes it back as the same text.
std::string KeyItem(std::string_view key) {
  auto scalar = [](const api::yamlutil::Node& node) {
    std::string text = api::yamlutil::EmitYAML(node, {.indent = 2});
    text.pop_back();  // the document's line end
    return text;
  };
  std::string plain = scalar(api::yamlutil::Node::String(key));
  if (plain == key) return plain;
  return scalar(api::yamlutil::Node::Scalar(std::string(key), api::yamlutil::Node::Tag::kStr,
                                            api::yamlutil::Node::Style::kDoubleQuoted));
}

// Whether some line of the text (ended by a line feed or a carriage return)
// reads as a public key an authorized_keys file takes.
bool HoldsPublicKey(std::string_view text) {
  while (true) {
    const size_t end = text.find_first_of("\r\n");
    if (oslogin::ParseAuthorizedKey(text.substr(0, end)).ok()) return true;
    if (end == std::string_view::npos) return false;
    text.remove_prefix(end + 1);
  }
}

}  // namespace

Result<std::string> ExecuteSSHKeyTemplate(const std::string& ssh_key) {
  auto failed = [](std::string cause) {
    return clierrors::WithMessage(fendral::errors::Plain(std::move(cause)),
                                  "failed to execute user-data template for --ssh-key flag");
  };
  // The key stands as one item of a YAML list, followed by the line ends it
  // was read with: as it is where YAML reads it back as the same text, else
  // in double quotes. More than one line (several keys, or YAML of its own)
  // cannot be one item.
  std::string_view text = ssh_key;
  const size_t last = text.find_last_not_of("\r\n");
  const std::string_view key = last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
  if (key.find_first_of("\r\n") != std::string_view::npos) {
    return failed("the key file holds more than one line; give the one public key to authorise");
  }
  if (!pkg::protojson::ValidUTF8(key)) return failed("the key file is not UTF-8 text");
  const std::string item = KeyItem(key);
  return "#cloud-config\n"
         "datasource:\n"
         " Ec2:\n"
         "  strict_id: false\n"
         "ssh_pwauth: no\n"
         "users:\n"
         "- name: oru-user\n"
         "  sudo: ALL=(ALL) NOPASSWD:ALL\n"
         "  shell: /bin/bash\n"
         "  ssh_authorized_keys:\n"
         "  - " +
         item + std::string(text.substr(key.size())) + "\n";
}

Result<std::map<std::string, std::string>> ParseMetadata(const std::map<std::string, std::string>& values,
                                                         const std::map<std::string, std::string>& files,
                                                         const std::string& ssh_key_path) {
  const google::protobuf::FieldDescriptor* fills = v1::CreateInstanceRequest::descriptor()->FindFieldByName("metadata");
  ORU_ASSIGN_OR_RETURN(metadata::Metadata joined, metadata::JoinInstanceMetadata(values, files, {.fills = fills}));
  if (ssh_key_path.empty()) return joined;
  ORU_ASSIGN_OR_RETURN(std::string key,
                       metadata::LoadFlagFileText({.flag = "ssh-key", .path = ssh_key_path, .fills = fills},
                                                  pkg::fs::InputKind::kKeyOrCertificate));
  ORU_RETURN_IF_ERROR(
      metadata::RefusePrivateKey(key, {.flag = "ssh-key", .path = ssh_key_path, .exposure = metadata::kOnTheInstance}));
  // A file with no line that reads as a public key (an empty one,
  // /dev/null, prose, a comment, a key whose body is not one) authorises no
  // one: the instance would take no sign-in at all.
  if (!HoldsPublicKey(key)) {
    return clierrors::Newf("--ssh-key file '{}' holds no key; give the public key to authorise", ssh_key_path);
  }
  ORU_ASSIGN_OR_RETURN(std::string user_data, ExecuteSSHKeyTemplate(key));
  for (const char* conflict : {"user-data", "ssh-keys"}) {
    if (joined.count(conflict)) {
      return clierrors::Newf("--ssh-key flag conflicts with {} metadata key. Please add your ssh key to {} manually",
                             conflict, conflict);
    }
  }
  joined["user-data"] = user_data;
  joined["ssh-keys"] = "oru-user:" + key;
  return joined;
}

Result<v1::NetworkInterfaceSpec> DeduceNetworkInterface(const pkg::context::Context& ctx, sdk::SDK& sdk,
                                                         const std::string& folder_id, const std::string& zone_id,
                                                         const std::string& public_address, bool public_ip) {
  zarvok::cloud::vpc::v1::ListSubnetsRequest request;
  request.set_folder_id(folder_id);
  request.set_page_size(100);
  ORU_ASSIGN_OR_RETURN(auto reply, sdk.VPC().Subnet().List(ctx, request));
  const zarvok::cloud::vpc::v1::Subnet* found = nullptr;
  for (const auto& subnet : reply.subnets()) {
    if (subnet.zone_id() != zone_id) continue;
    if (found != nullptr) {
      return clierrors::Newf(
          "there are more than one subnets in zone '{}' in folder with id '{}'.\nPlease choose subnet using "
          "--network-interface flag",
          zone_id, folder_id);
    }
    found = &subnet;
  }
  if (found == nullptr) {
    const std::string& bin = buildtype::GetParams().BinName;
    return clierrors::Newf(
        "there are no subnets in zone '{0}' in folder with id '{1}'. You can create one by running the following "
        "command:\n\n\t{3} vpc subnet create --name <SUBNET_NAME> --network-name <NETWORK_NAME> --zone '{2}' "
        "--range <CIDR>\n\nIf you don't have a network you can create it by running the following command:\n\n\t{3} "
        "vpc network create --name <NETWORK_NAME>",
        zone_id, folder_id, zone_id, bin);
  }
  v1::NetworkInterfaceSpec spec;
  spec.set_subnet_id(found->id());
  v1::PrimaryAddressSpec* v4 = spec.mutable_primary_v4_address_spec();
  if (!public_address.empty()) {
    v4->mutable_one_to_one_nat_spec()->set_address(public_address);
  } else if (public_ip) {
    v4->mutable_one_to_one_nat_spec()->set_ip_version(v1::IPV4);
  }
  return spec;
}

Error SetSizesOfCreatedDisks(const pkg::context::Context& ctx, sdk::SDK& sdk,
                             const std::vector<v1::AttachedDiskSpec*>& specs) {
  std::vector<std::function<Error()>> tasks;
  for (v1::AttachedDiskSpec* spec : specs) {
    if (!spec->has_disk_spec() || spec->disk_spec().size() != 0) continue;
    v1::AttachedDiskSpec::DiskSpec* disk = spec->mutable_disk_spec();
    // Each task writes only the size of its own disk.
    if (disk->source_case() == v1::AttachedDiskSpec::DiskSpec::kImageId) {
      tasks.push_back([&ctx, &sdk, disk]() -> Error {
        ORU_ASSIGN_OR_RETURN(int64_t size, disk::SizeFromImage(ctx, sdk, disk->image_id()));
        disk->set_size(size);
        return nullptr;
      });
    } else if (disk->source_case() == v1::AttachedDiskSpec::DiskSpec::kSnapshotId) {
      tasks.push_back([&ctx, &sdk, disk]() -> Error {
        ORU_ASSIGN_OR_RETURN(int64_t size, disk::SizeFromSnapshot(ctx, sdk, disk->snapshot_id()));
        disk->set_size(size);
        return nullptr;
      });
    } else {
      disk->set_size(disk::DefaultSize);
    }
  }
  if (tasks.empty()) return nullptr;
  return fendral::errors::CombineGoroutines(std::move(tasks));
}

Error ValidateCOIDisk(const pkg::context::Context& ctx, sdk::SDK& sdk, const std::string& disk_id) {
  if (disk_id.empty()) return nullptr;
  v1::GetDiskRequest disk_request;
  disk_request.set_disk_id(disk_id);
  ORU_ASSIGN_OR_RETURN(v1::Disk disk, sdk.Compute().Disk().Get(ctx, disk_request));
  if (disk.source_case() != v1::Disk::kSourceImageId || disk.source_image_id().empty()) return ErrNotCOI();
  v1::GetImageRequest image_request;
  image_request.set_image_id(disk.source_image_id());
  ORU_ASSIGN_OR_RETURN(v1::Image image, sdk.Compute().Image().Get(ctx, image_request));
  if (image.family() != "container-optimized-image" && image.family() != "container-optimized-image-gpu") {
    return ErrNotCOI();
  }
  return nullptr;
}

}  // namespace cli::public_::compute::instance
