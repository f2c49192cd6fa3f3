// storage bucket update: one Update call whose mask names exactly the
// settings given, in a fixed order; and the JSON examples it prints instead
// when asked for a skeleton.
#include <chrono>
#include <map>
#include <optional>

#include <google/protobuf/struct.pb.h>
#include <google/protobuf/util/json_util.h>
#include <google/protobuf/wrappers.pb.h>

#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/cmdcommon/flag_file.h"
#include "cli/pkg/cmdcommon/request_loader.h"
#include "cli/pkg/flags/binding.h"
#include "cli/pkg/flags/enum_flags.h"
#include "cli/pkg/flags/message_slot.h"
#include "cli/pkg/flags/optional_values.h"
#include "cli/pkg/flags/string_map.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/metadata/metadata.h"
#include "cli/pkg/public/storage/bucket.h"
#include "cli/pkg/resourcecmd/described.h"
#include "sdk/gen/storage-api/storage_api.h"
#include "sdk/sdk.h"
#include "zarvok/cloud/storage/v1/bucket_service.oru.pb.h"

namespace cli::public_::storage {

namespace {

using framework::Args;
using framework::Context;
using framework::Deps;
using fendral::errors::Error;
using fendral::errors::Result;

constexpr char kExampleHost[] = "example.com";
// The example relies on one --tags value holding several pairs, separated by commas.
constexpr char kTagsUsage[] =
    "A list of tags KEY=VALUE pairs to add. For example, to add two tags named 'foo' and 'bar', both with the value "
    "'baz', use '--tags foo=baz,bar=baz'.";

// The JSON text of a flag's value, else of the file that the flag beside it
// names, read (cmdcommon::ReadFlagJSON) into the message that `out` gives,
// which is asked for only then; the text of the request field `fills`.
// False when neither was given.
template <class Out>
Result<bool> ReadJSONFlag(std::string_view flag, const std::string& text, std::string_view file_flag,
                          const std::string& path, const char* fills, Out out, int level = 0) {
  // The inline text wins over the path. Callers whose `out` is a mutable accessor depend on the
  // late call, since calling it marks the field as present in the request even if nothing is then
  // read into it.
  if (!text.empty()) {
    ORU_RETURN_IF_ERROR(cmdcommon::ReadFlagJSON({.flag = flag}, text, out(), level));
    return true;
  }
  if (path.empty()) return false;
  ORU_ASSIGN_OR_RETURN(std::string loaded, metadata::LoadFileString(path, pkg::fs::InputKind::kData));
  // The name in `fills` must be the snake_case name from the proto definition, such as
  // "website_settings". The descriptor lookup gives null for a name it doesn't know.
  const cmdcommon::FlagFile file = {
      .flag = file_flag, .path = path, .fills = st::UpdateBucketRequest::descriptor()->FindFieldByName(fills)};
  ORU_RETURN_IF_ERROR(cmdcommon::ReadFlagJSON(file, loaded, out(), level));
  return true;
}

// Splits one count of nanoseconds into whole seconds and the rest. For example 1700000000.5 s is
// 1700000000500000000 ns, giving seconds 1700000000 and nanos 500000000.
google::protobuf::Timestamp TimestampOf(pkg::clock::Time t) {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  google::protobuf::Timestamp ts;
  ts.set_seconds(since / 1000000000);
  ts.set_nanos(static_cast<int32_t>(since % 1000000000));
  return ts;
}

// The default print options give JSON without added whitespace, with lowerCamelCase names and
// without plain fields at their default. The skeleton texts depend on all three.
std::string CompactJSON(const google::protobuf::Message& m) {
  std::string out;
  (void)google::protobuf::util::MessageToJsonString(m, &out);
  return out;
}

// BindFlags ties the flags to the fields, and Run then parses the name, validates the combination,
// builds the request and waits for the update. BindFlags has to come first, because Validate and
// Params dereference the spec lists it creates. An instance keeps what was parsed into it, so it
// stands for one command line.
class BucketUpdate : public framework::BindRunner, public resourcecmd::Described {
 public:
  explicit BucketUpdate(const pkg::clock::Clock& clock) : clock_(clock) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    // EnumVar also serves the key=value specs, so the command line's flag set goes through this
    // adapter to fit it.
    flags::CommandLineFlags flags(fs);
    name_.BindFlags(fs, "A name of the bucket");
    fs.String(&storage_class_, "default-storage-class", "", "", "Sets bucket default storage class");
    // Bound to an optional wrapper rather than a number, so that a given 0 can be told from no
    // flag.
    flags::Int64WrapperVar(fs, flags::MessageSlot::Of(&max_size_), "max-size", nullptr, "Updates bucket's max size");
    anonymous_.BindFlags(fs);
    // The list is shared with the flag registered on the next line: occurrences of --grants end up
    // in the same object that Validate and Params read. The cors and encryption lists work the
    // same way.
    grants_ = NewGrantSpecs();
    flags::KeyValueFlagSetVar(fs, grants_, "grants", "Sets bucket acl with grants");
    fs.String(&acl_, "acl", "", "", "Sets bucket acl using predefined rule");
    // Unspecified is the default and also serves as "not given" in Params.
    flags::EnumVar(flags, &versioning_, "versioning", st::VERSIONING_UNSPECIFIED, "Sets buckets versioning");
    cors_ = std::make_shared<CORSSpecs>(&bucketspec::CORSRuleSpec::Bind);
    flags::KeyValueFlagSetVar(fs, cors_, "cors", "Sets bucket cors");
    fs.Bool(&remove_cors_, "remove-cors", "", false, "Remove CORS of bucket");
    flags::StringMapVar(fs, &tags_, "tags", {}, kTagsUsage);
    fs.Bool(&remove_tags_, "remove-tags", "", false, "Remove tags of bucket");
    fs.String(&lifecycle_rules_, "lifecycle-rules", "", "", "Sets bucket lifecycle rules from json input");
    fs.String(&lifecycle_rules_file_, "lifecycle-rules-from-file", "", "",
              "Loads lifecycle rules from file in json format");
    fs.Bool(&remove_lifecycle_, "remove-lifecycle-rules", "", false, "Remove lifecycle rules of bucket");
    fs.String(&website_settings_, "website-settings", "", "", "Sets bucket website settings from json input");
    fs.String(&website_settings_file_, "website-settings-from-file", "", "",
              "Loads website settings from file in json format");
    fs.Bool(&remove_website_, "remove-website-settings", "", false, "Remove website settings of bucket");
    fs.String(&policy_, "policy", "", "", "Sets bucket policy");
    fs.String(&policy_file_, "policy-from-file", "", "", "Same as policy but loads policy from file");
    fs.Bool(&print_lifecycle_skeleton_, "generate-lifecycle-skeleton", "", false, "Prints example of lifecycle rules");
    fs.Bool(&print_website_skeleton_, "generate-website-settings-skeleton", "", false,
            "Prints example of website settings");
    encryption_ = std::make_shared<EncryptionSpecs>(&bucketspec::EncryptionSpec::Bind);
    flags::KeyValueFlagSetVar(fs, encryption_, "encryption", "Sets encryption kms-master-key-id");
    fs.Bool(&remove_encryption_, "remove-encryption", "", false, "Remove encryption from the bucket");
    // The syncer adds flags of its own and is used again in Run to wait for the operation, so it
    // must be set before its BindFlags call.
    syncer_ = opwait::Syncer::For<st::Bucket>();
    syncer_.BindFlags(fs);
  }

  // The steps go from local to remote: flags are checked first, then the client is obtained, then
  // the request is built, and Update is the last step.
  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    // A skeleton needs no bucket, no profile and no call.
    if (print_lifecycle_skeleton_) return encoder::Value::RawBytes(LifecycleSkeleton(clock_) + "\n");
    if (print_website_skeleton_) return encoder::Value::RawBytes(WebsiteSkeleton() + "\n");
    // Parse fills the name from the arguments, and Validate reads it, so this order is fixed.
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    ORU_RETURN_IF_ERROR(Validate());
    ORU_ASSIGN_OR_RETURN(auto got, GetDeps(ctx, deps));
    auto client = got.first->StorageAPI().Bucket();
    // Files are read and JSON is parsed here. A bad file, a bad JSON text or an unknown ACL name
    // returns at this point, before any Update call.
    ORU_ASSIGN_OR_RETURN(st::UpdateBucketRequest request, Params());
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(client.Update(ctx, request));
  }

  // The request names the bucket by `name`, not by an id field, which the
  // flag-to-mask tables of other updates expect; each mask path here is the
  // request field it sends, so the fields stand for the paths.
  std::vector<resourcecmd::MethodUse> Uses() const override {
    // Keep this list in step with Params: a setting added there with a new mask path needs its
    // field here as well. "name" and "update_mask" are sent in every request and are not mask
    // paths themselves.
    return {{.method = Method("Update"),
             .request_fields = {"name", "update_mask", "anonymous_access_flags", "max_size", "default_storage_class",
                                "acl", "policy", "versioning", "cors", "tags", "website_settings", "lifecycle_rules",
                                "encryption"}}};
  }

 private:
  // Every violation, the one found last first.
  Error Validate() const {
    // Starts as no error and is wrapped once for each violation, so a user sees all the conflicts
    // in one run. If nothing is added, the empty error means success.
    Error err;
    auto add = [&err](const char* message) { err = framework::clierrors::WithMessage(err, message); };
    // Counts the true entries: {text given, file given, remove} = {true, false, true} gives 2 and
    // is refused, while none or one passes.
    auto at_most_once = [](std::initializer_list<bool> set) {
      int n = 0;
      for (bool b : set) n += b ? 1 : 0;
      return n <= 1;
    };
    // This assigns instead of adding, so it has to stay the first check. Placed later, it would
    // drop the violations already collected.
    if (name_.Value().empty()) err = ErrNoBucketName();
    if (!policy_.empty() && !policy_file_.empty()) {
      add("both policy and policy-from-file cannot be set at the same time");
    }
    // A flag given with an empty string counts as not given, here and in Params alike.
    if (!at_most_once({!website_settings_.empty(), !website_settings_file_.empty(), remove_website_})) {
      add(R"(only one of "website-settings", "website-settings-from-file", "remove-website-settings" can be set)");
    }
    if (!at_most_once({!lifecycle_rules_.empty(), !lifecycle_rules_file_.empty(), remove_lifecycle_})) {
      add(R"(only one of "lifecycle-rules", "lifecycle-rules-from-file", "remove-lifecycle-rules" can be set)");
    }
    if (!at_most_once({!cors_->specs().empty(), remove_cors_})) add(R"(only one of "cors", "remove-cors" can be set)");
    if (!at_most_once({!tags_.empty(), remove_tags_})) add(R"(only one of "tags", "remove-tags" can be set)");
    if (!at_most_once({!encryption_->specs().empty(), remove_encryption_})) {
      add(R"(only one of "encryption", "remove-encryption" can be set)");
    }
    // Both flags fill the same request field. Without this check Params would take the grants and
    // silently ignore the predefined name.
    if (!acl_.empty() && !grants_->specs().empty()) add("both acl and grants cannot be set at the same time");
    // Zero is allowed and is sent as a real value, as only an absent optional means "leave
    // unchanged".
    if (max_size_ && max_size_->value() < 0) add("max-size cannot be negative");
    return err;
  }

  // The request with the mask paths in the order of the settings below.
  Result<st::UpdateBucketRequest> Params() {
    // Each block below sets a field and adds its mask path together. A path whose field stays
    // empty asks for that setting to be cleared, which is how the remove flags work; a field
    // without its path would not take effect under the usual field mask rules.
    st::UpdateBucketRequest request;
    request.set_name(name_.Value());
    auto* mask = request.mutable_update_mask();
    if (!anonymous_.IsEmpty()) {
      *request.mutable_anonymous_access_flags() = anonymous_.ToProto();
      mask->add_paths("anonymous_access_flags");
    }
    // With --max-size 0 the field equals its proto default, so the mask path is the only sign that
    // the size is being changed.
    if (max_size_) {
      request.set_max_size(max_size_->value());
      mask->add_paths("max_size");
    }
    if (!storage_class_.empty()) {
      request.set_default_storage_class(storage_class_);
      mask->add_paths("default_storage_class");
    }
    if (!grants_->specs().empty()) {
      *request.mutable_acl() = GrantsACL(*grants_);
      mask->add_paths("acl");
    } else if (!acl_.empty()) {
      // "private" gives an ACL without grants, yet the path is still added, so existing grants are
      // replaced by none rather than left alone.
      ORU_ASSIGN_OR_RETURN(*request.mutable_acl(), ACLFromPredefined(acl_));
      mask->add_paths("acl");
    }
    // A field of the request: one level below it.
    ORU_ASSIGN_OR_RETURN(bool policy, ReadJSONFlag(
                                          "policy", policy_, "policy-from-file", policy_file_, "policy",
                                          [&] { return request.mutable_policy(); }, 1));
    if (policy) mask->add_paths("policy");
    if (versioning_ != st::VERSIONING_UNSPECIFIED) {
      request.set_versioning(versioning_);
      mask->add_paths("versioning");
    }
    // With --remove-cors the loop has nothing to add, as Validate has ruled out both flags
    // together, so an empty list goes out under the path.
    if (!cors_->specs().empty() || remove_cors_) {
      for (const auto& spec : cors_->specs()) *request.add_cors() = spec.value->ToProto();
      mask->add_paths("cors");
    }
    // As with CORS, removal sends the path with no entries. For --tags foo=baz,bar=baz the request
    // holds bar first, then foo.
    if (!tags_.empty() || remove_tags_) {
      // Sorted by key, so that one command line always sends one request.
      for (const auto& [key, value] : tags_) {
        auto* tag = request.add_tags();
        tag->set_key(key);
        tag->set_value(value);
      }
      mask->add_paths("tags");
    }
    // The JSON is parsed straight into the request's field. If neither flag is given the accessor
    // is not called and the field stays unset, which is what removal needs.
    ORU_ASSIGN_OR_RETURN(bool website, ReadJSONFlag("website-settings", website_settings_, "website-settings-from-file",
                                                    website_settings_file_, "website_settings",
                                                    [&] { return request.mutable_website_settings(); }));
    if (website || remove_website_) {
      mask->add_paths("website_settings");
    }
    // Lifecycle rules are a repeated field, which has no message of its own to parse into. The
    // JSON is therefore read as a bucket with a "lifecycleRules" list, the same shape the skeleton
    // prints, and just that list is copied to the request.
    st::Bucket bucket;
    ORU_ASSIGN_OR_RETURN(bool lifecycle,
                         ReadJSONFlag("lifecycle-rules", lifecycle_rules_, "lifecycle-rules-from-file",
                                      lifecycle_rules_file_, "lifecycle_rules", [&] { return &bucket; }));
    // The path follows from the flag being given, not from the number of rules read, so a text
    // holding an empty list clears the rules.
    if (lifecycle) {
      *request.mutable_lifecycle_rules() = bucket.lifecycle_rules();
      mask->add_paths("lifecycle_rules");
    } else if (remove_lifecycle_) {
      mask->add_paths("lifecycle_rules");
    }
    // The encryption message is created only when there are rules. For removal it stays unset and
    // the path alone is sent.
    if (!encryption_->specs().empty()) {
      auto* encryption = request.mutable_encryption();
      for (const auto& spec : encryption_->specs()) *encryption->add_rules() = spec.value->ToProto();
      mask->add_paths("encryption");
    } else if (remove_encryption_) {
      mask->add_paths("encryption");
    }
    // An empty mask means that no setting was given, for example just a bucket name. Stopping here
    // avoids an Update call that names nothing to change, and every new setting must add its path
    // to get past this check.
    if (mask->paths().empty()) return framework::clierrors::New("no parameters were provided");
    return request;
  }

  // Held by reference, so the clock must outlive the command. It is read only for the lifecycle
  // skeleton.
  const pkg::clock::Clock& clock_;
  argname::ArgName name_;
  std::string storage_class_;
  // Absent until the flag is given.
  std::optional<google::protobuf::Int64Value> max_size_;
  bucketspec::AnonoymousAccessFlagsSpec anonymous_;
  // Null until BindFlags runs, like cors_ and encryption_.
  std::shared_ptr<GrantSpecs> grants_;
  std::string acl_;
  st::Versioning versioning_ = st::VERSIONING_UNSPECIFIED;
  std::shared_ptr<CORSSpecs> cors_;
  bool remove_cors_ = false;
  // Iterates in key order, on which the order of tags in the request depends.
  flags::StringMap tags_;
  bool remove_tags_ = false;
  std::string lifecycle_rules_;
  std::string lifecycle_rules_file_;
  bool remove_lifecycle_ = false;
  std::string website_settings_;
  std::string website_settings_file_;
  bool remove_website_ = false;
  std::string policy_;
  std::string policy_file_;
  bool print_lifecycle_skeleton_ = false;
  bool print_website_skeleton_ = false;
  std::shared_ptr<EncryptionSpecs> encryption_;
  bool remove_encryption_ = false;
  opwait::Syncer syncer_;
};

}  // namespace

// The clock is read twice, first for the expiration and then for the dated transition, so the two
// dates may differ. The output can be edited and passed back through --lifecycle-rules.
std::string LifecycleSkeleton(const pkg::clock::Clock& clock) {
  st::Bucket bucket;
  auto* first = bucket.add_lifecycle_rules();
  first->mutable_id()->set_value("example-id");
  first->set_enabled(true);
  first->mutable_filter()->set_prefix("example-prefix");
  *first->mutable_expiration()->mutable_date() = TimestampOf(clock.Now());
  auto* dated = first->add_transitions();
  *dated->mutable_date() = TimestampOf(clock.Now());
  dated->set_storage_class("COLD");
  // Two transitions show the two ways to say when: the one above by date, this one by a number of
  // days.
  auto* later = first->add_transitions();
  // Day counts are wrapper messages, so they are set through mutable_days() and print as quoted
  // numbers, "42" here.
  later->mutable_days()->set_value(42);
  later->set_storage_class("COLD");
  first->mutable_abort_incomplete_multipart_upload()->mutable_days_after_expiration()->set_value(8);
  first->mutable_noncurrent_expiration()->mutable_noncurrent_days()->set_value(32);
  auto* noncurrent = first->add_noncurrent_transitions();
  noncurrent->mutable_noncurrent_days()->set_value(16);
  noncurrent->set_storage_class("COLD");
  auto* second = bucket.add_lifecycle_rules();
  // False is the default of this field, so the printed rule has no "enabled" key at all.
  second->set_enabled(false);
  second->mutable_expiration()->mutable_days()->set_value(12);
  return CompactJSON(bucket);
}

// Fills the redirect for all requests and a routing rule side by side to show the available
// fields. Protocols print by their constant name, such as PROTOCOL_HTTPS, and the status codes are
// strings in the message itself.
std::string WebsiteSkeleton() {
  st::WebsiteSettings website;
  website.set_index("index.html");
  website.set_error("error.html");
  website.mutable_redirect_all_requests()->set_protocol(st::WebsiteSettings::PROTOCOL_HTTPS);
  website.mutable_redirect_all_requests()->set_hostname(kExampleHost);
  auto* rule = website.add_routing_rules();
  rule->mutable_condition()->set_http_error_code_returned_equals("404");
  rule->mutable_condition()->set_key_prefix_equals("prefix");
  auto* redirect = rule->mutable_redirect();
  redirect->set_hostname(kExampleHost);
  redirect->set_http_redirect_code("302");
  redirect->set_protocol(st::WebsiteSettings::PROTOCOL_HTTPS);
  redirect->set_replace_key_prefix_with("re-prefix");
  redirect->set_replace_key_with("re-key");
  return CompactJSON(website);
}

// The clock is a parameter so that a test can pass a fixed one. The command keeps a reference to
// it.
std::shared_ptr<framework::BindRunner> NewBucketUpdate(const pkg::clock::Clock& clock) {
  return std::make_shared<BucketUpdate>(clock);
}

}  // namespace cli::public_::storage
