// The compute and instance-group packages as a whole: every file of the
// package found by name in a fresh process, with the package's totals of
// enumerations, message types (nested ones and map entries included) and
// services, and no file of the package left out of the name index.
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include "pkg/protoregistry/registry.h"

namespace {

namespace gp = google::protobuf;
namespace reg = pkg::protoregistry;

struct Totals {
  int files = 0;
  int enums = 0;
  int messages = 0;
  int services = 0;
};

void CountMessage(const gp::Descriptor* d, Totals& t) {
  ++t.messages;
  t.enums += d->enum_type_count();
  for (int i = 0; i < d->nested_type_count(); ++i) CountMessage(d->nested_type(i), t);
}

// Looks every file up by its name alone and adds up what it declares.
Totals CountFiles(const std::string& dir, const std::vector<std::string>& stems, const std::string& package) {
  Totals t;
  for (const std::string& stem : stems) {
    const gp::FileDescriptor* file = reg::FindFileByName(dir + stem + ".proto");
    if (file == nullptr) {
      ADD_FAILURE() << "no file " << dir << stem << ".proto";
      continue;
    }
    EXPECT_EQ(file->package(), package) << stem;
    ++t.files;
    t.enums += file->enum_type_count();
    t.services += file->service_count();
    for (int i = 0; i < file->message_type_count(); ++i) CountMessage(file->message_type(i), t);
  }
  return t;
}

// Every indexed message of the package lives in one of the listed files.
void NoOtherFile(const std::string& package, const std::string& dir, const std::vector<std::string>& stems) {
  for (std::string_view name : reg::AllMessageNames()) {
    if (!name.starts_with(package + ".")) continue;
    const std::string_view rest = name.substr(package.size() + 1);
    if (rest.find('.') != std::string_view::npos && !std::isupper(static_cast<unsigned char>(rest[0]))) continue;
    const gp::Descriptor* d = reg::FindMessageTypeByName(name);
    ASSERT_NE(d, nullptr) << name;
    const std::string& file = d->file()->name();
    bool listed = false;
    for (const std::string& stem : stems) listed = listed || file == dir + stem + ".proto";
    EXPECT_TRUE(listed) << name << " is declared in " << file;
  }
}

TEST(ComputePackageSchemasTest, TheComputePackageWhole) {
  const std::string dir = "zarvok/cloud/compute/v1/";
  const std::vector<std::string> stems = {
      "disk", "disk_placement_group", "disk_placement_group_service", "disk_service", "disk_type",
      "disk_type_service", "filesystem", "filesystem_service", "gpu_cluster", "gpu_cluster_service",
      "host_group", "host_group_service", "host_type", "host_type_service", "image", "image_service",
      "instance", "instance_service", "maintenance", "placement_group", "placement_group_service",
      "snapshot", "snapshot_schedule", "snapshot_schedule_service", "snapshot_service", "zone",
      "zone_service"};
  Totals t = CountFiles(dir, stems, "zarvok.cloud.compute.v1");
  EXPECT_EQ(t.files, 27);
  EXPECT_EQ(t.enums, 24);
  EXPECT_EQ(t.messages, 270);
  EXPECT_EQ(t.services, 13);
  NoOtherFile("zarvok.cloud.compute.v1", dir, stems);
}

TEST(ComputePackageSchemasTest, TheInstanceGroupPackageWhole) {
  const std::string dir = "zarvok/cloud/compute/v1/instancegroup/";
  const std::vector<std::string> stems = {"instance_group", "instance_group_service"};
  Totals t = CountFiles(dir, stems, "zarvok.cloud.compute.v1.instancegroup");
  EXPECT_EQ(t.files, 2);
  EXPECT_EQ(t.enums, 15);
  EXPECT_EQ(t.messages, 84);
  EXPECT_EQ(t.services, 1);
  NoOtherFile("zarvok.cloud.compute.v1.instancegroup", dir, stems);
}

}  // namespace
