#include <google/protobuf/descriptor.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <latch>
#include <set>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pkg/protoregistry/registry.h"
#include "zarvok/cloud/compute/v1/disk_service.pb.h"
#include "zarvok/cloud/compute/v1/instance_service.pb.h"
#include "zarvok/cloud/dns/v1/dns_zone_service.pb.h"
#include "zarvok/cloud/iam/v1/service_account_service.pb.h"
#include "zarvok/cloud/resourcemanager/v1/folder_service.pb.h"
#include "zarvok/cloud/sample/v1/sample.pb.h"
#include "zarvok/cloud/storage/v1/bucket_service.pb.h"
#include "zarvok/cloud/vpc/v1/subnet_service.pb.h"

namespace pkg::protoregistry {
namespace {

namespace pb = ::google::protobuf;

constexpr char kInventoryFile[] = "zarvok/cloud/sample/v1/inventory.proto";
constexpr char kItem[] = "zarvok.cloud.sample.v1.InventoryItem";

// The name of what a lookup of `name` as `kind` found; empty when nothing.
std::string Resolve(Kind kind, const std::string& name) {
  switch (kind) {
    case Kind::kMessage: {
      auto* d = FindMessageTypeByName(name);
      return d ? d->full_name() : "";
    }
    case Kind::kEnum: {
      auto* d = FindEnumTypeByName(name);
      return d ? d->full_name() : "";
    }
    case Kind::kService: {
      auto* d = FindServiceByName(name);
      return d ? d->full_name() : "";
    }
    case Kind::kExtension: {
      auto* d = FindExtensionByName(name);
      return d ? d->full_name() : "";
    }
    case Kind::kFile: {
      auto* d = FindFileByName(name);
      return d ? d->name() : "";
    }
  }
  return "";
}

// In a process of its own, since any lookup elsewhere registers the file for
// good: inventory.proto is referenced by no code, so it is absent from the
// pool until the first lookup by name, which brings it and its imports in.
TEST(ProtoRegistryDeathTest, UnreferencedFileRegistersOnFirstLookup) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const pb::DescriptorPool* pool = pb::DescriptorPool::generated_pool();
        const bool at_start = pool->FindFileByName(kInventoryFile) != nullptr ||
                              pool->FindMessageTypeByName(kItem) != nullptr;
        const pb::Descriptor* item = FindMessageTypeByName(kItem);
        const bool after = item != nullptr && pool->FindMessageTypeByName(kItem) == item &&
                           pool->FindFileByName("zarvok/cloud/sample/v1/sample.proto") != nullptr;
        std::fprintf(stderr, "registered at start-up: %d, then: %d\n", at_start, after);
        std::_Exit(at_start || !after ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "registered at start-up: 0, then: 1");
}

TEST(ProtoRegistryTest, UnreferencedMessageHasItsFields) {
  const pb::Descriptor* item = FindMessageTypeByName(kItem);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->file()->name(), kInventoryFile);
  ASSERT_EQ(item->field_count(), 6);
  const pb::FieldDescriptor* sample = item->FindFieldByName("sample");
  ASSERT_NE(sample, nullptr);
  EXPECT_EQ(sample->number(), 2);
  EXPECT_EQ(sample->message_type()->full_name(), "zarvok.cloud.sample.v1.Sample");
  EXPECT_EQ(sample->message_type()->FindFieldByName("created_at")->message_type()->full_name(),
            "google.protobuf.Timestamp");
  EXPECT_TRUE(item->FindFieldByName("tags")->is_map());
  const pb::FieldDescriptor* note = item->FindFieldByName("note");
  EXPECT_EQ(note->containing_oneof()->name(), "placement");
  EXPECT_TRUE(note->options().GetExtension(zarvok::cloud::sample::v1::sensitive));
  EXPECT_FALSE(sample->options().GetExtension(zarvok::cloud::sample::v1::sensitive));
  EXPECT_EQ(item->FindFieldByName("state")->enum_type()->FindValueByName("RETIRED")->number(), 2);
}

TEST(ProtoRegistryTest, FindsEachKindAndRejectsOthers) {
  struct Case {
    std::string name;
    Kind kind;
    bool found;
  };
  const std::vector<Case> cases = {
      {"zarvok.cloud.sample.v1.InventoryItem.Location", Kind::kMessage, true},  // nested
      {"zarvok.cloud.sample.v1.InventoryItem.State", Kind::kEnum, true},        // nested enum
      {"zarvok.cloud.sample.v1.Colour", Kind::kEnum, true},
      {"zarvok.cloud.sample.v1.InventoryService", Kind::kService, true},
      {kInventoryFile, Kind::kFile, true},
      {"google.protobuf.Timestamp", Kind::kMessage, true},  // from libprotobuf, not indexed
      {"google/protobuf/timestamp.proto", Kind::kFile, true},
      {"zarvok.cloud.sample.v1.sensitive", Kind::kExtension, true},
      {"zarvok.cloud.sample.v1.Colour", Kind::kMessage, false},  // right name, wrong kind
      {"zarvok.cloud.sample.v1.InventoryItem", Kind::kService, false},
      {"zarvok.cloud.sample.v1", Kind::kMessage, false},  // a package is not a type
      {"zarvok.cloud.sample.v1.Nope", Kind::kMessage, false},
      {".zarvok.cloud.sample.v1.Sample", Kind::kMessage, false},
      {"", Kind::kMessage, false},
      {"zarvok/cloud/sample/v1/nope.proto", Kind::kFile, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Resolve(c.kind, c.name), c.found ? c.name : "") << c.name;
  }
}

TEST(ProtoRegistryTest, FindsMethodsByFullNameAndPath) {
  const pb::MethodDescriptor* list = FindMethodByName("zarvok.cloud.sample.v1.InventoryService.List");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->output_type()->full_name(), "zarvok.cloud.sample.v1.ListInventoryResponse");
  EXPECT_EQ(FindMethodByName("/zarvok.cloud.sample.v1.InventoryService/List"), list);
  for (const char* bad : {"zarvok.cloud.sample.v1.InventoryService.Delete", "/zarvok.cloud.sample.v1.InventoryService",
                          "/nope/List", "List", ""}) {
    EXPECT_EQ(FindMethodByName(bad), nullptr) << bad;
  }
}

TEST(ProtoRegistryTest, PrototypeIsTheGeneratedDefaultInstance) {
  EXPECT_EQ(Prototype("zarvok.cloud.sample.v1.Sample"), &zarvok::cloud::sample::v1::Sample::default_instance());
  EXPECT_EQ(Prototype("zarvok.cloud.sample.v1.Nope"), nullptr);

  // A message of the unreferenced file, filled through reflection, survives a
  // round trip into a dynamic message built from the same descriptor.
  const pb::Message* prototype = Prototype("zarvok.cloud.sample.v1.InventoryItem.Location");
  ASSERT_NE(prototype, nullptr);
  std::unique_ptr<pb::Message> location(prototype->New());
  const pb::Descriptor* d = location->GetDescriptor();
  location->GetReflection()->SetString(location.get(), d->FindFieldByName("zone_id"), "zone-a");
  location->GetReflection()->SetInt32(location.get(), d->FindFieldByName("shelf"), 7);

  pb::DynamicMessageFactory factory;
  std::unique_ptr<pb::Message> dynamic(factory.GetPrototype(d)->New());
  ASSERT_TRUE(dynamic->ParseFromString(location->SerializeAsString()));
  EXPECT_EQ(dynamic->ShortDebugString(), "zone_id: \"zone-a\" shelf: 7");
}

TEST(ProtoRegistryTest, EnsureRegisteredServesThePoolDirectly) {
  EXPECT_TRUE(EnsureRegistered("zarvok.cloud.sample.v1.ListInventoryRequest"));
  EXPECT_NE(pb::DescriptorPool::generated_pool()->FindMessageTypeByName("zarvok.cloud.sample.v1.ListInventoryRequest"),
            nullptr);
  EXPECT_FALSE(EnsureRegistered("zarvok.cloud.sample.v1.Nope"));
}

// A self-check over the whole index: every name in it resolves to a
// descriptor of that very name, and the lists come sorted.
TEST(ProtoRegistryTest, EveryIndexedNameResolves) {
  std::vector<std::string_view> messages = AllMessageNames();
  EXPECT_TRUE(std::is_sorted(messages.begin(), messages.end()));
  EXPECT_NE(std::find(messages.begin(), messages.end(), kItem), messages.end());
  for (std::string_view name : messages) {
    const pb::Descriptor* d = FindMessageTypeByName(name);
    ASSERT_NE(d, nullptr) << name;
    EXPECT_EQ(d->full_name(), name);
  }
  for (std::string_view name : AllNames(Kind::kEnum)) EXPECT_NE(FindEnumTypeByName(name), nullptr) << name;
  for (std::string_view name : AllNames(Kind::kService)) EXPECT_NE(FindServiceByName(name), nullptr) << name;
  for (std::string_view name : AllNames(Kind::kExtension)) EXPECT_NE(FindExtensionByName(name), nullptr) << name;
  for (std::string_view name : AllNames(Kind::kFile)) {
    const pb::FileDescriptor* file = FindFileByName(name);
    ASSERT_NE(file, nullptr) << name;
    EXPECT_EQ(file->name(), name);
  }
}

// Lookups by name and a generated class's own descriptor() register the same
// file at once from several threads; each must see one and the same
// descriptor. In a process of its own, so that the file is really new.
TEST(ProtoRegistryDeathTest, ConcurrentFirstUseAgrees) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::vector<const pb::Descriptor*> seen(8);
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); ++i) {
          threads.emplace_back([&seen, i] {
            seen[i] = i % 2 == 0 ? FindMessageTypeByName("zarvok.cloud.sample.v1.Sample.Label")
                                 : zarvok::cloud::sample::v1::Sample_Label::descriptor();
          });
        }
        for (auto& t : threads) t.join();
        const bool agree = seen[0] != nullptr && std::count(seen.begin(), seen.end(), seen[0]) == 8;
        std::fprintf(stderr, "agree: %d\n", agree);
        std::_Exit(agree ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "agree: 1");
}

}  // namespace
}  // namespace pkg::protoregistry

namespace pkg::protoregistry {
namespace {

// Table registration names a class's message without registering its file.
TEST(ProtoRegistryDeathTest, FullNameOfClassRegistersNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string top = FullNameOfClass(typeid(zarvok::cloud::sample::v1::Sample));
        const std::string nested = FullNameOfClass(typeid(zarvok::cloud::sample::v1::Sample_Label));
        const bool registered =
            pb::DescriptorPool::generated_pool()->FindFileByName("zarvok/cloud/sample/v1/sample.proto") != nullptr;
        std::fprintf(stderr, "%s %s %d %s\n", top.c_str(), nested.c_str(), registered,
                     FullNameOfClass(typeid(int)).empty() ? "none" : "?");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "zarvok.cloud.sample.v1.Sample zarvok.cloud.sample.v1.Sample.Label 0 none");
}

}  // namespace
}  // namespace pkg::protoregistry

namespace pkg::protoregistry {
namespace {

// Every message type reachable from `d`, each with its prototype: the lazy
// building of imported files and the factory's first look at a type.
void Walk(const pb::Descriptor* d, std::set<const pb::Descriptor*>* seen) {
  if (d == nullptr || !seen->insert(d).second) return;
  const pb::Message* prototype = pb::MessageFactory::generated_factory()->GetPrototype(d);
  if (prototype == nullptr) std::_Exit(3);
  for (int i = 0; i < d->field_count(); ++i) {
    const pb::FieldDescriptor* field = d->field(i);
    (void)field->enum_type();
    Walk(field->message_type(), seen);
  }
  for (int i = 0; i < d->nested_type_count(); ++i) Walk(d->nested_type(i), seen);
}

// Generated classes of files that import others, first used at once from
// several threads of a fresh process, while the others walk what theirs
// reach: registering one file must never run while another thread reads the
// pool or the factory. Several processes, as a crash only shows now and then.
TEST(ProtoRegistryDeathTest, ConcurrentFirstUseOfDifferentFiles) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<std::function<const pb::Descriptor*()>> first_uses = {
      [] { return zarvok::cloud::compute::v1::ListInstancesResponse::descriptor(); },
      [] { return zarvok::cloud::compute::v1::ListDisksResponse::descriptor(); },
      [] { return zarvok::cloud::vpc::v1::ListSubnetsResponse::descriptor(); },
      [] { return zarvok::cloud::dns::v1::ListDnsZonesResponse::descriptor(); },
      [] { return zarvok::cloud::iam::v1::ListServiceAccountsResponse::descriptor(); },
      [] { return zarvok::cloud::resourcemanager::v1::ListFoldersResponse::descriptor(); },
      [] { return zarvok::cloud::storage::v1::ListBucketsResponse::descriptor(); },
      [] { return FindMessageTypeByName("zarvok.cloud.compute.v1.CreateInstanceRequest"); },
  };
  for (int run = 0; run < 8; ++run) {
    EXPECT_EXIT(
        {
          std::latch start(static_cast<std::ptrdiff_t>(first_uses.size()));
          std::vector<std::thread> threads;
          for (const auto& first_use : first_uses) {
            threads.emplace_back([&start, &first_use] {
              start.arrive_and_wait();
              std::set<const pb::Descriptor*> seen;
              Walk(first_use(), &seen);
              if (seen.size() < 2) std::_Exit(5);
            });
          }
          for (auto& t : threads) t.join();
          std::fprintf(stderr, "walked\n");
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "walked")
        << "run " << run;
  }
}

}  // namespace
}  // namespace pkg::protoregistry
