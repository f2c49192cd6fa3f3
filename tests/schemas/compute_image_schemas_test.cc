// The compute schemas of disk types, host types, filesystems and images: every
// name registered with its wire numbers and options, the rules where they
// differ from the common ones, the log masks of the operation lists, and one
// call of every service through its generated client.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "google/api/annotations.pb.h"
#include "pkg/genutil/masked_field.h"
#include "pkg/genutil/validate.h"
#include "pkg/logutil/hide_message.h"
#include "pkg/protoregistry/registry.h"
#include "sdk/sdk.h"
#include "tests/support/cloud_sdk.h"
#include "tests/testcloud/test_cloud.h"
#include "zarvok/cloud/api/operation.pb.h"
#include "zarvok/cloud/api/tools/options.pb.h"
#include "zarvok/cloud/compute/v1/disk_type_service.oru.pb.h"
#include "zarvok/cloud/compute/v1/filesystem_service.oru.pb.h"
#include "zarvok/cloud/compute/v1/host_type_service.oru.pb.h"
#include "zarvok/cloud/compute/v1/image_service.oru.pb.h"
#include "zarvok/cloud/iam/v1/key_service.pb.h"

namespace {

namespace reg = pkg::protoregistry;
namespace compute = zarvok::cloud::compute::v1;
namespace gp = google::protobuf;
using pkg::genutil::Mask;
using pkg::genutil::MaskedField;
using pkg::genutil::Violations;

// Messages (nested ones and map entries included) and enums of a file.
void CountTypes(const gp::Descriptor* d, int& messages, int& enums) {
  // Counts the message itself and then its nested ones, so a caller passes only top-level
  // messages. Both counters are added to and never reset. The enums a file declares outside
  // messages are not seen here, so the caller must start enums at file->enum_type_count(). For
  // image.proto the walk gives Image, Image.LabelsEntry and Os, 3 messages, and the enums
  // Image.Status and Os.Type.
  ++messages;
  enums += d->enum_type_count();
  for (int i = 0; i < d->nested_type_count(); ++i) CountTypes(d->nested_type(i), messages, enums);
}

TEST(ComputeImageSchemas, EveryNameIsRegistered) {
  const std::string v1 = "zarvok.cloud.compute.v1.";
  // Looked up by file name first, in a process that has not touched the types.
  struct File {
    // One row per proto file. A null service means that the file must declare none, and methods is
    // then not read. The message counts include map entries and add up to 40, as many as the names
    // listed further down, so a new message changes both places.
    const char* name;
    int enums, messages;
    const char* service;
    int methods;
  };
  for (const File& f : std::vector<File>{
           {"disk_type.proto", 0, 1, nullptr, 0},
           {"disk_type_service.proto", 0, 3, "DiskTypeService", 2},
           {"filesystem.proto", 1, 2, nullptr, 0},
           {"filesystem_service.proto", 0, 13, "FilesystemService", 9},
           {"host_type.proto", 0, 1, nullptr, 0},
           {"host_type_service.proto", 0, 3, "HostTypeService", 2},
           {"image.proto", 2, 3, nullptr, 0},
           {"image_service.proto", 0, 14, "ImageService", 10},
       }) {
    const std::string path = std::string("zarvok/cloud/compute/v1/") + f.name;
    const auto* file = reg::FindFileByName(path);
    // Stops the test here, since the lines below dereference the descriptor.
    ASSERT_NE(file, nullptr) << path;
    // Enums declared at file level are counted first; CountTypes adds those inside messages.
    int messages = 0, enums = file->enum_type_count();
    for (int i = 0; i < file->message_type_count(); ++i) CountTypes(file->message_type(i), messages, enums);
    EXPECT_EQ(messages, f.messages) << path;
    EXPECT_EQ(enums, f.enums) << path;
    EXPECT_EQ(file->service_count(), f.service ? 1 : 0) << path;
    if (f.service) {
      const auto* s = reg::FindServiceByName(v1 + f.service);
      ASSERT_NE(s, nullptr) << f.service;
      EXPECT_EQ(s->method_count(), f.methods) << f.service;
    }
  }
  for (const char* n :
       {"DiskType", "GetDiskTypeRequest", "ListDiskTypesRequest", "ListDiskTypesResponse", "HostType",
        "GetHostTypeRequest", "ListHostTypesRequest", "ListHostTypesResponse", "Filesystem",
        "Filesystem.LabelsEntry", "GetFilesystemRequest", "ListFilesystemsRequest", "ListFilesystemsResponse",
        "CreateFilesystemRequest", "CreateFilesystemRequest.LabelsEntry", "CreateFilesystemMetadata",
        "UpdateFilesystemRequest", "UpdateFilesystemRequest.LabelsEntry", "UpdateFilesystemMetadata",
        "DeleteFilesystemRequest", "DeleteFilesystemMetadata", "ListFilesystemOperationsRequest",
        "ListFilesystemOperationsResponse", "Image", "Image.LabelsEntry", "Os", "GetImageRequest",
        "GetImageLatestByFamilyRequest", "ListImagesRequest", "ListImagesResponse", "CreateImageRequest",
        "CreateImageRequest.LabelsEntry", "CreateImageMetadata", "UpdateImageRequest",
        "UpdateImageRequest.LabelsEntry", "UpdateImageMetadata", "DeleteImageRequest", "DeleteImageMetadata",
        "ListImageOperationsRequest", "ListImageOperationsResponse"}) {
    EXPECT_NE(reg::FindMessageTypeByName(v1 + n), nullptr) << n;
    // Map entry types are looked up as descriptors only. No prototype is asked for them, as
    // protobuf generates them to back the labels map fields.
    if (!std::string(n).ends_with("LabelsEntry")) EXPECT_NE(reg::Prototype(v1 + n), nullptr) << n;
  }
  struct Enum {
    const char* name;
    // Value names in declaration order. The loop below also takes the position as the expected
    // number, so READY at index 2 must have number 2.
    std::vector<std::string> values;
  };
  const std::vector<std::string> lifecycle = {"STATUS_UNSPECIFIED", "CREATING", "READY", "ERROR", "DELETING"};
  for (const Enum& e : std::vector<Enum>{{"Filesystem.Status", lifecycle},
                                         {"Image.Status", lifecycle},
                                         {"Os.Type", {"TYPE_UNSPECIFIED", "LINUX", "WINDOWS"}}}) {
    const auto* d = reg::FindEnumTypeByName(v1 + e.name);
    ASSERT_NE(d, nullptr) << e.name;
    std::vector<std::string> values;
    for (int i = 0; i < d->value_count(); ++i) {
      // Ties number to position: a gap, an alias or a reordered value fails here even if the names
      // still match.
      EXPECT_EQ(d->value(i)->number(), i) << e.name;
      values.push_back(d->value(i)->name());
    }
    EXPECT_EQ(values, e.values) << e.name;
  }
}

// Field numbers in declaration order.
std::vector<int> Numbers(const gp::Descriptor* d) {
  // Follows declaration order and does not sort, so moving a field in the proto changes the result
  // even when its number stays the same.
  std::vector<int> out;
  for (int i = 0; i < d->field_count(); ++i) out.push_back(d->field(i)->number());
  return out;
}

// The numbers, oneofs and method options that the wire and the tools rely on.
TEST(ComputeImageSchemas, WireNumbersAndMethodOptions) {
  EXPECT_EQ(Numbers(compute::Image::descriptor()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  // 13 to 16 are neither used nor reserved.
  const auto* create = compute::CreateImageRequest::descriptor();
  // The last field jumps from 12 to 17. Renumbering it to 13 would close the gap but break
  // messages already encoded with 17.
  EXPECT_EQ(Numbers(create), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17}));
  EXPECT_EQ(create->reserved_range_count(), 0);
  const auto* source = create->FindOneofByName("source");
  ASSERT_NE(source, nullptr);
  // An ASSERT, because field(3) below is valid only if the oneof has at least four members.
  ASSERT_EQ(source->field_count(), 4);
  EXPECT_EQ(source->field(3)->name(), "uri");
  // os describes the image whatever its source is, so it must stay outside the oneof: setting a
  // member of a oneof clears the other members.
  EXPECT_EQ(create->FindFieldByName("os")->containing_oneof(), nullptr);
  EXPECT_EQ(Numbers(compute::UpdateImageRequest::descriptor()), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(compute::UpdateImageRequest::descriptor()->FindFieldByName("labels")->number(), 6);
  EXPECT_EQ(Numbers(compute::CreateFilesystemRequest::descriptor()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(compute::ListDiskTypesRequest::descriptor()->FindFieldByName("page_size")->number(), 1);
  EXPECT_EQ(compute::ListHostTypesRequest::descriptor()->FindFieldByName("page_token")->number(), 2);
  EXPECT_EQ(compute::HostType::descriptor()->FindFieldByName("disk_size")->number(), 5);

  auto method = [](const std::string& path) {
    // Takes the call path with its leading slash, "/package.Service/Method". EXPECT is used
    // because gtest's ASSERT macros return void and do not compile in a lambda that returns a
    // pointer.
    const auto* m = reg::FindMethodByName(path);
    EXPECT_NE(m, nullptr) << path;
    return m;
  };
  const std::string v1 = "/zarvok.cloud.compute.v1.";
  auto operation = [&](const std::string& path) {
    // The lambda returns by value, so callers get their own copy of the option message.
    return method(v1 + path)->options().GetExtension(zarvok::cloud::api::operation);
  };
  auto http = [&](const std::string& path) { return method(v1 + path)->options().GetExtension(google::api::http); };
  EXPECT_EQ(http("ImageService/GetLatestByFamily").get(), "/compute/v1/images:latestByFamily");
  EXPECT_EQ(http("DiskTypeService/Get").get(), "/compute/v1/diskTypes/{disk_type_id}");
  EXPECT_EQ(http("HostTypeService/List").get(), "/compute/v1/hostTypes");
  EXPECT_EQ(http("FilesystemService/Update").patch(), "/compute/v1/filesystems/{filesystem_id}");
  EXPECT_EQ(http("FilesystemService/Update").body(), "*");
  // The accessor ends in an underscore because delete is a C++ keyword.
  EXPECT_EQ(http("ImageService/Delete").delete_(), "/compute/v1/images/{image_id}");
  // The option holds type names as plain text, and they are compared as text. A short name such as
  // "Image" and a full one such as "google.protobuf.Empty" must therefore match the proto's
  // spelling exactly.
  EXPECT_EQ(operation("ImageService/Create").metadata(), "CreateImageMetadata");
  EXPECT_EQ(operation("ImageService/Create").response(), "Image");
  EXPECT_EQ(operation("FilesystemService/Delete").response(), "google.protobuf.Empty");
  // Both services must declare the access binding calls alike. UpdateAccessBindings carries the
  // tools option that skips the http_verb lint, while SetAccessBindings must not carry the tools
  // option at all.
  for (const char* service : {"FilesystemService", "ImageService"}) {
    const std::string s = service;
    EXPECT_EQ(operation(s + "/SetAccessBindings").metadata(), "access.SetAccessBindingsMetadata");
    EXPECT_EQ(operation(s + "/UpdateAccessBindings").metadata(), "access.UpdateAccessBindingsMetadata");
    EXPECT_EQ(operation(s + "/UpdateAccessBindings").response(), "access.AccessBindingsOperationResult");
    EXPECT_TRUE(method(v1 + s + "/UpdateAccessBindings")
                    ->options()
                    .GetExtension(zarvok::cloud::api::tools::method)
                    .lint_skip()
                    .http_verb());
    EXPECT_FALSE(method(v1 + s + "/SetAccessBindings")->options().HasExtension(zarvok::cloud::api::tools::method));
  }
}

// "path: message" for every violation, in order.
std::vector<std::string> Found(const gp::Message& m, std::shared_ptr<const Mask> mask = nullptr) {
  // Collects every violation instead of stopping at the first, which lets the rows below expect
  // several at once. The order is part of the result, since callers compare whole vectors. A null
  // mask leaves no field out of the check.
  Violations v;
  pkg::genutil::Validate(m, MaskedField::Root(std::move(mask)), v);
  std::vector<std::string> out;
  for (const auto& d : v.Details()) out.push_back(d.field + ": " + d.description);
  return out;
}

// One byte per letter, so here the character count and the byte count are the same.
std::string Letters(int n) { return std::string(n, 'a'); }

// The string has n characters but 2n bytes. Cyrillic(50) is 100 bytes long and passes a limit of
// 50, which shows that the length rules count characters and not bytes.
std::string Cyrillic(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "\xD0\x96";  // two bytes each
  return s;
}

// One row of a rule table. what is printed on a mismatch, make builds the message, and want lists
// the expected violations in order; an empty want means that the message passes. An empty mask
// stands for no mask, so a row cannot express a mask without paths. The default lets rows leave
// the mask out.
struct Case {
  const char* what;
  std::function<std::unique_ptr<gp::Message>()> make;
  std::vector<std::string> want;
  std::vector<std::string> mask = {};
};

// Builds a message from empty. M must be given by the caller, as it cannot be deduced from a
// lambda, and it also fixes the type behind the rows' auto& parameter. fill is captured by copy,
// so the returned function can outlive the call and yields a new message each time.
template <typename M>
std::function<std::unique_ptr<gp::Message>()> Make(std::function<void(M&)> fill) {
  return [fill] {
    auto m = std::make_unique<M>();
    fill(*m);
    return m;
  };
}

void RunCases(const std::vector<Case>& cases) {
  // Mismatches are reported with EXPECT, so one failing row does not hide those after it.
  for (const auto& c : cases) {
    auto m = c.make();
    EXPECT_EQ(Found(*m, c.mask.empty() ? nullptr : Mask::FromPaths(c.mask)), c.want) << c.what;
  }
}

// The empty first alternative lets an empty name pass. Otherwise a name has 1 to 63 characters:
// the first letter, then optionally up to 61 in the middle and a last one that is not a hyphen.
// "a" passes and "fs-" fails.
const std::string kName = "Field does not match the pattern /|[a-z]([-a-z0-9]{0,61}[a-z0-9])?/";
// Unlike the name, a non-empty family needs at least 3 characters, since the middle part takes 1
// to 61: "ab" fails. The longest is 1 + 61 + 1 = 63.
const std::string kFamily = "Field does not match the pattern /|[a-z][-a-z0-9]{1,61}[a-z0-9]/";
// The doubled backslash is one backslash in the message, where it only escapes the @. A backslash
// itself is not allowed in a key, as the "a\\b" row below shows.
const std::string kLabelKey = "Field does not match the pattern /[a-z][-_./\\@0-9a-z]*/";
// The star lets an empty value pass; a key needs at least its first letter.
const std::string kLabelValue = "Field does not match the pattern /[-_./\\@0-9a-z]*/";
const std::string kOneOf = "One of the options must be selected";
// The bounds are 4 MiB (2^22) and 4 TiB (2^42) in bytes, both inclusive.
const std::string kMinDiskSize = "Value must be in the range of 4194304 to 4398046511104";

// The two kinds of type differ on purpose in these rows: a disk type id of 200 letters passes,
// while a host type id stops at 50.
TEST(ComputeImageSchemas, DiskAndHostTypeRules) {
  RunCases({
      {"disk type id: required, no length bound",
       Make<compute::GetDiskTypeRequest>([](auto& r) { r.set_disk_type_id(Letters(200)); }), {}},
      {"empty disk type id", Make<compute::GetDiskTypeRequest>([](auto&) {}), {"disk_type_id: Field is required"}},
      {"disk types: page size and token, in that order",
       Make<compute::ListDiskTypesRequest>([](auto& r) {
         // One above each limit, 1000 and 100. Both are reported, so the first violation does not
         // end the check.
         r.set_page_size(1001);
         r.set_page_token(Letters(101));
       }),
       {"page_size: Value must be less than or equal to 1000", "page_token: Length must be less than or equal to 100"}},
      {"disk types: a mask naming only the token",
       Make<compute::ListDiskTypesRequest>([](auto& r) { r.set_page_size(1001); }), {}, {"page_token"}},
      {"host types: an empty list request passes", Make<compute::ListHostTypesRequest>([](auto&) {}), {}},
      {"host types: negative page size passes",
       Make<compute::ListHostTypesRequest>([](auto& r) { r.set_page_size(-1); }), {}},
      {"host type id: 50 two-byte letters pass",
       Make<compute::GetHostTypeRequest>([](auto& r) { r.set_host_type_id(Cyrillic(50)); }), {}},
      {"host type id of 51", Make<compute::GetHostTypeRequest>([](auto& r) { r.set_host_type_id(Letters(51)); }),
       {"host_type_id: Length must be less than or equal to 50"}},
      {"host type id outside the mask", Make<compute::GetHostTypeRequest>([](auto&) {}), {}, {"page_size"}},
  });
}

// The required rule sees only the zero value of a plain field: an unset size is reported as
// missing.
TEST(ComputeImageSchemas, FilesystemRules) {
  RunCases({
      {"create: the three required fields, in order",
       Make<compute::CreateFilesystemRequest>([](auto&) {}),
       {"folder_id: Field is required", "zone_id: Field is required", "size: Field is required"}},
      {"create: negative size, empty name, type and block size pass",
       Make<compute::CreateFilesystemRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         r.set_zone_id("zone-a");
         // Not zero, so it counts as present, and no range rule on size rejects it.
         r.set_size(-1);
       }),
       {}},
      {"create: type id of 51",
       Make<compute::CreateFilesystemRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         r.set_zone_id("zone-a");
         r.set_size(1);
         r.set_type_id(Letters(51));
       }),
       {"type_id: Length must be less than or equal to 50"}},
      // The labels' size rule is spelt with its package beside a field
      // named size: it must still be read.
      {"create: 65 labels",
       Make<compute::CreateFilesystemRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         r.set_zone_id("zone-a");
         r.set_size(1);
         // The keys k0 to k64 are distinct, as equal ones would merge in the map and lower the
         // count. Each key and value fits its own pattern, so the only violation is 65 elements
         // against 64.
         for (int i = 0; i < 65; ++i) (*r.mutable_labels())["k" + std::to_string(i)] = "v";
       }),
       {"labels: Number of elements must be less than or equal to 64"}},
      {"update: 65 labels", Make<compute::UpdateFilesystemRequest>([](auto& r) {
         // The id is set so that its required rule adds nothing to the expected list.
         r.set_filesystem_id("fs-1");
         for (int i = 0; i < 65; ++i) (*r.mutable_labels())["k" + std::to_string(i)] = "v";
       }),
       {"labels: Number of elements must be less than or equal to 64"}},
      {"update: label keys and values",
       Make<compute::UpdateFilesystemRequest>([](auto& r) {
         r.set_filesystem_id("fs-1");
         auto& labels = *r.mutable_labels();
         // The empty key breaks two key rules, length and pattern, and its path is plain "labels"
         // as there is no key to show. "Env" fails on its capital, at "labels[Env]". The third key
         // is valid and only its value "A" fails. The last entry fails twice: its key has a
         // backslash and its value has 64 letters. Value violations carry no key in their path.
         // The expected order is the byte order of the keys, which is also the order used here.
         labels[""] = "ok";
         labels["Env"] = "ok";
         labels["a@b./_-1"] = "A";
         labels["a\\b"] = Letters(64);
       }),
       {"labels: Length must be in the range of 1 to 63", "labels: " + kLabelKey, "labels[Env]: " + kLabelKey,
        "labels: " + kLabelValue, "labels[a\\b]: " + kLabelKey,
        "labels: Length must be less than or equal to 63"}},
      {"update: only the id; size 0 and no mask pass",
       Make<compute::UpdateFilesystemRequest>([](auto& r) { r.set_filesystem_id("fs-1"); }), {}},
      {"update: a mask naming only labels skips the id", Make<compute::UpdateFilesystemRequest>([](auto&) {}), {},
       {"labels"}},
      {"update name ending in a hyphen", Make<compute::UpdateFilesystemRequest>([](auto& r) {
         r.set_filesystem_id("fs-1");
         // The last character must be a letter or digit, so the optional tail of the pattern
         // cannot match.
         r.set_name("fs-");
       }),
       {"name: " + kName}},
      {"list: filter and order", Make<compute::ListFilesystemsRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         // 1001 and 101 are each one character over the limit.
         r.set_filter(Letters(1001));
         r.set_order_by(Letters(101));
       }),
       {"filter: Length must be less than or equal to 1000", "order_by: Length must be less than or equal to 100"}},
      {"operations: empty id", Make<compute::ListFilesystemOperationsRequest>([](auto&) {}),
       {"filesystem_id: Field is required"}},
  });
}

// The smallest image request that passes every rule, so that a row can change one thing and see
// only its own violation. The minimum disk size sits exactly on the lower bound.
compute::CreateImageRequest GoodCreate() {
  compute::CreateImageRequest r;
  r.set_folder_id("folder-1");
  r.set_min_disk_size(4194304);
  // Setting a oneof member selects it even when the value is empty, so this satisfies the source
  // rule.
  r.set_uri("");
  return r;
}

// Like Make, but starts from a valid message. base is captured by copy and copied again for each
// message made, so rows can share one base and no change leaks into another row.
template <typename M>
std::function<std::unique_ptr<gp::Message>()> From(M base, std::function<void(M&)> change) {
  return [base, change] {
    auto m = std::make_unique<M>(base);
    change(*m);
    return m;
  };
}

TEST(ComputeImageSchemas, ImageRules) {
  // Shared base of the create rows. With a mask, a source counts only if the mask names it: with
  // image_id set and a mask of disk_id alone, the oneof is reported as not selected.
  const auto create = GoodCreate();
  RunCases({
      {"an empty uri is a selected source", From<compute::CreateImageRequest>(create, [](auto&) {}), {}},
      {"no source", From<compute::CreateImageRequest>(create, [](auto& r) { r.clear_source(); }),
       {"source: " + kOneOf}},
      {"the set source's own rule, at its own path",
       From<compute::CreateImageRequest>(create, [](auto& r) { r.set_disk_id(Letters(51)); }),
       {"disk_id: Length must be less than or equal to 50"}},
      {"a mask naming another source than the set one",
       From<compute::CreateImageRequest>(create, [](auto& r) { r.set_image_id("image-1"); }), {"source: " + kOneOf},
       {"disk_id"}},
      {"a mask naming only name skips the source",
       From<compute::CreateImageRequest>(create,
                                         [](auto& r) {
                                           // Without the mask, the missing source and folder would
                                           // be reported as well; only the bad name may show up.
                                           r.clear_source();
                                           r.clear_folder_id();
                                           r.set_name("a-");
                                         }),
       {"name: " + kName},
       {"name"}},
      {"minimum disk size: both bounds pass",
       From<compute::CreateImageRequest>(create, [](auto& r) { r.set_min_disk_size(4398046511104); }), {}},
      {"minimum disk size: 0 has no presence and fails",
       From<compute::CreateImageRequest>(create, [](auto& r) { r.set_min_disk_size(0); }),
       {"min_disk_size: " + kMinDiskSize}},
      {"minimum disk size: above the upper bound",
       From<compute::CreateImageRequest>(create, [](auto& r) { r.set_min_disk_size(4398046511105); }),
       {"min_disk_size: " + kMinDiskSize}},
      {"minimum disk size in an update",
       Make<compute::UpdateImageRequest>([](auto& r) {
         r.set_image_id("image-1");
         // One below the lower bound: the update has the same range as the create request.
         r.set_min_disk_size(4194303);
       }),
       {"min_disk_size: " + kMinDiskSize}},
      {"product ids: each element, any count",
       From<compute::CreateImageRequest>(create,
                                         [](auto& r) {
                                           // The rule applies to each element and the path gives
                                           // its index. The empty id and the one of 50 letters
                                           // pass, so only index 2 is reported.
                                           r.add_product_ids("");
                                           r.add_product_ids(Letters(50));
                                           r.add_product_ids(Letters(51));
                                         }),
       {"product_ids[2]: Length must be less than or equal to 50"}},
      {"family and name patterns; a one-letter name passes",
       From<compute::CreateImageRequest>(create,
                                         [](auto& r) {
                                           // Both values are short, but only the family has a
                                           // minimum of 3 characters.
                                           r.set_name("a");
                                           r.set_family("ab");
                                         }),
       {"family: " + kFamily}},
      {"latest by family: empty family passes, folder required",
       Make<compute::GetImageLatestByFamilyRequest>([](auto&) {}), {"folder_id: Field is required"}},
      {"latest by family: 63 characters pass",
       Make<compute::GetImageLatestByFamilyRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         r.set_family(Letters(63));
       }),
       {}},
      {"latest by family: 64 characters",
       Make<compute::GetImageLatestByFamilyRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         r.set_family(Letters(64));
       }),
       {"family: " + kFamily}},
      {"latest by family: a family starting with a digit",
       Make<compute::GetImageLatestByFamilyRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         r.set_family("1abc");
       }),
       {"family: " + kFamily}},
      {"get: 50 two-byte letters pass",
       Make<compute::GetImageRequest>([](auto& r) { r.set_image_id(Cyrillic(50)); }), {}},
      {"delete: empty id", Make<compute::DeleteImageRequest>([](auto&) {}), {"image_id: Field is required"}},
      {"list: page size 1001", Make<compute::ListImagesRequest>([](auto& r) {
         r.set_folder_id("folder-1");
         r.set_page_size(1001);
       }),
       {"page_size: Value must be less than or equal to 1000"}},
  });
  // Nothing of the replies or the resource is checked.
  compute::ListImagesResponse listed;
  // Capitals and spaces would break the name pattern of the requests.
  listed.add_images()->set_name("Not A Name");
  EXPECT_TRUE(Found(listed).empty());
}

TEST(ComputeImageSchemas, OperationListsAreMasked) {
  // An operation whose response carries a secret, and plain metadata.
  zarvok::cloud::operation::Operation op;
  compute::CreateImageMetadata metadata;
  metadata.set_image_id("image-1");
  op.mutable_metadata()->PackFrom(metadata);
  zarvok::cloud::iam::v1::CreateKeyResponse secret;
  secret.set_private_key("PRIVATE");
  op.mutable_response()->PackFrom(secret);
  // Kept as bytes, to prove below that masking the response leaves the metadata exactly as it was.
  const std::string metadata_before = op.metadata().SerializeAsString();
  compute::ListImageOperationsResponse images;
  compute::ListFilesystemOperationsResponse filesystems;
  // The two list types share only the Message base, so their fields are reached by name through
  // reflection.
  for (gp::Message* list : std::vector<gp::Message*>{&images, &filesystems}) {
    const auto* f = list->GetDescriptor()->FindFieldByName("operations");
    // Each list gets its own copy, so masking the first one leaves op unchanged for the second.
    list->GetReflection()->AddMessage(list, f)->CopyFrom(op);
    list->GetReflection()->SetString(list, list->GetDescriptor()->FindFieldByName("next_page_token"), "2");
    // True means that something was hidden; the messages without secrets below must return false.
    EXPECT_TRUE(pkg::logutil::HideSensitive(list));
    // The cast holds because the lists are generated classes, whose elements are generated
    // Operation objects.
    const auto& masked =
        static_cast<const zarvok::cloud::operation::Operation&>(list->GetReflection()->GetRepeatedMessage(*list, f, 0));
    zarvok::cloud::iam::v1::CreateKeyResponse inner;
    // The response is packed in an Any, so the masker has to look inside it. Unpacking must still
    // work afterwards: the type stays the same and only the secret is replaced.
    ASSERT_TRUE(masked.response().UnpackTo(&inner)) << list->GetTypeName();
    EXPECT_EQ(inner.private_key(), "*** hidden ***") << list->GetTypeName();
    EXPECT_EQ(masked.metadata().SerializeAsString(), metadata_before) << list->GetTypeName();
  }
  // An ordinary string beside the masked operations must survive.
  EXPECT_EQ(images.next_page_token(), "2");

  // Resources, their lists and the requests go to the log as they are.
  compute::Image image;
  // With a single label, map order cannot make the two serialized forms below differ.
  image.set_name("image-1");
  (*image.mutable_labels())["env"] = "prod";
  compute::ListFilesystemsResponse listed;
  listed.add_filesystems()->set_name("fs-1");
  compute::CreateImageRequest request = GoodCreate();
  // Replaces the empty uri of GoodCreate with a real value, to show that it is logged in full.
  request.set_uri("https://storage/images/a.qcow2");
  compute::HostType host_type;
  host_type.set_id("host-type-1");
  for (gp::Message* m : std::vector<gp::Message*>{&image, &listed, &request, &host_type}) {
    const std::string before = m->SerializeAsString();
    EXPECT_FALSE(pkg::logutil::HideSensitive(m)) << m->GetTypeName();
    EXPECT_EQ(m->SerializeAsString(), before) << m->GetTypeName();
  }
}

// Adds to the shared fixture a way to get a generated client from the SDK under test.
class ComputeImageClientsTest : public oru::testing::CloudClientsTest {
 protected:
  template <typename C>
  C Client() {
    // A client generated for another service id fails to compile here, before any call is made.
    static_assert(C::kServiceId == std::string_view("compute"));
    return sdk_->ServiceClient<C>();
  }
};

TEST_F(ComputeImageClientsTest, DiskAndHostTypes) {
  for (const char* id : {"network-hdd", "network-ssd", "network-nvme"}) {
    auto type = std::make_unique<compute::DiskType>();
    type->set_id(id);
    type->add_zone_ids("zone-a");
    // Stored under the full service name. Ownership moves to the test cloud, so each round builds
    // a new object.
    cloud_->Put("zarvok.cloud.compute.v1.DiskTypeService", std::move(type));
  }
  compute::ListDiskTypesRequest list;
  // Three types are stored and two are taken, so the limit has to come from Take and not from the
  // end of the data.
  auto types = Client<compute::DiskTypeServiceClient>().DiskTypeIterator(ctx_, list).Take(2);
  ASSERT_TRUE(types.ok()) << fendral::errors::TextOf(types.error());
  ASSERT_EQ(types->size(), 2u);
  EXPECT_EQ((*types)[1].id(), "network-ssd");
  // The request left page_size at 0; the iterator filled it in from the limit of 2 and did not ask
  // for more than it needs.
  EXPECT_EQ(Sent<compute::ListDiskTypesRequest>("/zarvok.cloud.compute.v1.DiskTypeService/List").page_size(), 2);

  auto host = std::make_unique<compute::HostType>();
  host->set_id("host-type-1");
  host->set_cores(96);
  // 768 GiB in bytes. It does not fit in 32 bits, so a narrowed field would show up in the
  // comparison below.
  host->set_memory(824633720832);
  cloud_->Put("zarvok.cloud.compute.v1.HostTypeService", std::move(host));
  compute::GetHostTypeRequest get;
  get.set_host_type_id("host-type-1");
  auto got = Client<compute::HostTypeServiceClient>().Get(ctx_, get);
  ASSERT_TRUE(got.ok()) << fendral::errors::TextOf(got.error());
  EXPECT_EQ(got->memory(), 824633720832);
  compute::ListHostTypesRequest hosts;
  // Larger than the one stored host type, so the first page can hold the full result.
  hosts.set_page_size(10);
  auto all = Client<compute::HostTypeServiceClient>().HostTypeIterator(ctx_, hosts).TakeAll();
  ASSERT_TRUE(all.ok()) << fendral::errors::TextOf(all.error());
  EXPECT_EQ(all->size(), 1u);
}

TEST_F(ComputeImageClientsTest, Filesystems) {
  compute::CreateFilesystemRequest create;
  create.set_folder_id("folder-1");
  create.set_name("fs-1");
  create.set_zone_id("zone-a");
  // 10 GiB, also beyond 32 bits.
  create.set_size(10737418240);
  create.set_block_size(4096);
  auto op = Client<compute::FilesystemServiceClient>().Create(ctx_, create);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  compute::Filesystem made;
  // The operation comes back with the filesystem already in its response, so there is no polling
  // before unpacking.
  ASSERT_TRUE(op->response().UnpackTo(&made));
  EXPECT_EQ(made.size(), 10737418240);
  EXPECT_EQ(made.block_size(), 4096);
  // The request has no id, so this one was assigned by the test cloud.
  EXPECT_FALSE(made.id().empty());

  compute::ListFilesystemsRequest list;
  list.set_folder_id("folder-1");
  // Relies on the Create call above: the test puts no filesystem into the cloud by hand.
  auto listed = Client<compute::FilesystemServiceClient>().FilesystemIterator(ctx_, list).TakeAll();
  ASSERT_TRUE(listed.ok()) << fendral::errors::TextOf(listed.error());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].name(), "fs-1");
  EXPECT_EQ(Sent<compute::ListFilesystemsRequest>("/zarvok.cloud.compute.v1.FilesystemService/List").folder_id(),
            "folder-1");
}

TEST_F(ComputeImageClientsTest, Images) {
  // One path serves both the handler and the lookup of the recorded request, so the two cannot
  // drift apart.
  const std::string latest = "/zarvok.cloud.compute.v1.ImageService/GetLatestByFamily";
  cloud_->SetHandler(latest, [](const tests::testcloud::RecordedCall&, tests::testcloud::Reply& reply) {
    // The reply hands out a base message. The cast is right only because this method answers with
    // an Image; a handler for another method must cast to that method's reply type.
    auto* image = static_cast<compute::Image*>(reply.Add());
    image->set_id("image-2");
    image->set_family("base-os");
    image->mutable_os()->set_type(compute::Os::LINUX);
    return grpc::Status::OK;
  });
  compute::GetImageLatestByFamilyRequest by_family;
  by_family.set_folder_id("folder-1");
  by_family.set_family("base-os");
  auto image = Client<compute::ImageServiceClient>().GetLatestByFamily(ctx_, by_family);
  ASSERT_TRUE(image.ok()) << fendral::errors::TextOf(image.error());
  EXPECT_EQ(image->id(), "image-2");
  EXPECT_EQ(image->os().type(), compute::Os::LINUX);
  // The call is recorded even when a handler answers it, so the request can be checked as it
  // arrived.
  auto sent = Sent<compute::GetImageLatestByFamilyRequest>(latest);
  EXPECT_EQ(sent.folder_id(), "folder-1");
  EXPECT_EQ(sent.family(), "base-os");

  compute::CreateImageRequest create = GoodCreate();
  create.set_name("image-1");
  create.set_pooled(true);
  auto op = Client<compute::ImageServiceClient>().Create(ctx_, create);
  ASSERT_TRUE(op.ok()) << fendral::errors::TextOf(op.error());
  compute::Image made;
  ASSERT_TRUE(op->response().UnpackTo(&made));
  EXPECT_TRUE(made.pooled());
  // Comes from GoodCreate and must reach the created image unchanged.
  EXPECT_EQ(made.min_disk_size(), 4194304);
  // The uri is empty but still selected. A set oneof member is written to the wire even at its
  // default value, so the server can tell it from no source.
  EXPECT_TRUE(Sent<compute::CreateImageRequest>("/zarvok.cloud.compute.v1.ImageService/Create").has_uri());
}

}  // namespace
