// The storage group's tree, the bucket table and what its commands share.
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/storage/bucket.h"
#include "cli/pkg/public/storage/storage.h"

namespace cli::public_::storage {

namespace {

using framework::Command;

// The columns appear in the order listed. A size of 0 prints as "0", and a bucket without a
// creation time hands the printer a null pointer instead of a default timestamp, which would read
// as 1970.
void RegisterBucketTable() {
  encoder::MustRegisterTableEncoder<st::Bucket>({
      {"NAME", [](const st::Bucket& b) { return b.name(); }},
      {"FOLDER ID", [](const st::Bucket& b) { return b.folder_id(); }},
      {"MAX SIZE", [](const st::Bucket& b) { return std::to_string(b.max_size()); }},
      {"DEFAULT STORAGE CLASS", [](const st::Bucket& b) { return b.default_storage_class(); }},
      {"CREATED AT",
       [](const st::Bucket& b) { return encoder::PrintTimestamp(b.has_created_at() ? &b.created_at() : nullptr); }},
  });
}

// Every leaf's use line ends in the flags placeholders.
std::vector<Command> WithFlagsSuffix(std::vector<Command> commands) {
  // Turns "list" into "list [Flags...] [Global Flags...]". It works on its own copy of the list
  // and is applied to the leaves only, so the use lines of "bucket" and "storage" stay bare.
  for (auto& c : commands) c.use += " [Flags...] [Global Flags...]";
  return commands;
}

// Registers the table before returning the command, so the encoder is in place by the time a leaf
// can print a bucket. It runs when the storage group's subcommands are made, not when CMD is
// called.
Command BucketCMD() {
  RegisterBucketTable();
  return Command{
      .use = "bucket",
      .aliases = {"buckets"},
      .short_help = "Manage buckets",
      .make_sub_commands =
          [] {
            // Each call builds new runners, so parsed flag values are not shared between two
            // trees. Commands for one bucket accept at most one argument rather than exactly one:
            // update, for instance, checks the name itself and reports a missing one with
            // ErrNoBucketName. The commands whose use line repeats the name set no such limit,
            // apart from delete-https.
            return WithFlagsSuffix({
                Command{.use = "list", .short_help = "Lists buckets of specified folder id",
                        .bind_runner = NewBucketList()},
                Command{.use = "get <BUCKET-NAME> [<BUCKET-NAME>...] [--with-acl|--full]",
                        .aliases = {"describe", "show"},
                        .short_help = "Show information about the specified bucket",
                        .bind_runner = NewBucketGet()},
                Command{.use = "create <BUCKET-NAME>",
                        .short_help = "Create new bucket",
                        .args = pkg::cmdline::MaximumNArgs(1),
                        .bind_runner = NewBucketCreate()},
                Command{.use = "update <BUCKET-NAME>",
                        .short_help = "Update the specified bucket",
                        .args = pkg::cmdline::MaximumNArgs(1),
                        .bind_runner = NewBucketUpdate(pkg::clock::RealClock::Instance())},
                Command{.use = "delete <BUCKET-NAME> [<BUCKET-NAME>...]",
                        .short_help = "Delete the specified bucket",
                        .bind_runner = NewBucketDelete()},
                Command{.use = "stats <BUCKET-NAME> [<BUCKET-NAME>...]",
                        .short_help = "Shows bucket stats",
                        .bind_runner = NewBucketStats()},
                Command{.use = "get-https <BUCKET-NAME> [<BUCKET-NAME>...]",
                        .short_help = "Shows bucket https settings",
                        .bind_runner = NewBucketHTTPSConfigGet()},
                Command{.use = "set-https <BUCKET-NAME>",
                        .short_help = "Sets bucket https settings",
                        .args = pkg::cmdline::MaximumNArgs(1),
                        .bind_runner = NewBucketHTTPSConfigSet()},
                // The use line shows several names, yet one is taken.
                Command{.use = "delete-https <BUCKET-NAME> [<BUCKET-NAME>...]",
                        .short_help = "Deletes bucket https settings",
                        .args = pkg::cmdline::MaximumNArgs(1),
                        .bind_runner = NewBucketHTTPSConfigDelete()},
            });
          },
  };
}

}  // namespace

// The root of the group. The help text takes the organization name from the public build type, and
// the bucket commands are made only when the subcommands are asked for.
Command CMD() {
  return Command{
      .use = "storage",
      .short_help = fmt::format("Manage {} Object Storage resources", buildtype::Get(buildtype::kPublic).Organization),
      .make_sub_commands = [] { return std::vector<Command>{BucketCMD()}; },
  };
}

// Built on the first call and deliberately never deleted, so the returned reference stays valid
// until the process ends, even while other static objects are being destroyed. Initialization of a
// local static is thread-safe.
const resolver::Description& BucketDescription() {
  static const resolver::Description* const kDesc = new resolver::Description{
      .Args = {.ArgName = "bucket", .Short = {"id", "name"}, .Full = {"bucket-id", "bucket-name"}},
      .NameDescription = "Bucket name.",
  };
  return *kDesc;
}

// Kept in one place so that commands needing a bucket name can report its absence in the same
// words.
fendral::errors::Error ErrNoBucketName() { return framework::clierrors::New("no bucket name provided"); }

// Compares the name exactly, with no change of case and no trimming. Success is a full ACL, not a
// change to an existing one, and update puts it in the request as it is.
fendral::errors::Result<st::ACL> ACLFromPredefined(const std::string& name) {
  using Grant = st::ACL::Grant;
  // Builds a grant for a whole class of users, so no grantee id is set.
  auto all = [](Grant::Permission permission, Grant::GrantType type) {
    Grant g;
    g.set_permission(permission);
    g.set_grant_type(type);
    return g;
  };
  st::ACL acl;
  // An ACL without grants is a valid result here, not a failure. Callers must check the result for
  // an error and not the ACL for emptiness.
  if (name == "private" || name == "bucket-owner-full-control") return acl;
  if (name == "public-read") {
    *acl.add_grants() = all(Grant::PERMISSION_READ, Grant::GRANT_TYPE_ALL_USERS);
    return acl;
  }
  // Two separate grants, since a grant holds a single permission; read comes before write.
  if (name == "public-read-write") {
    *acl.add_grants() = all(Grant::PERMISSION_READ, Grant::GRANT_TYPE_ALL_USERS);
    *acl.add_grants() = all(Grant::PERMISSION_WRITE, Grant::GRANT_TYPE_ALL_USERS);
    return acl;
  }
  if (name == "authenticated-read") {
    *acl.add_grants() = all(Grant::PERMISSION_READ, Grant::GRANT_TYPE_ALL_AUTHENTICATED_USERS);
    return acl;
  }
  // The allowed names are written out by hand, so a new branch above needs its name added here.
  // The test compares the whole text, including the order of the names.
  return framework::clierrors::Newf(
      "predefined acl not valid: {}, allowed values are: [bucket-owner-full-control public-read public-read-write "
      "authenticated-read private]",
      name);
}

// The Bind function passed here is how the list attaches the properties of a grant to a spec.
std::shared_ptr<GrantSpecs> NewGrantSpecs() { return std::make_shared<GrantSpecs>(&bucketspec::GrantSpec::Bind); }

// Keeps the order of the specs and does not merge duplicates: two equal --grants give two equal
// grants. An empty list gives an ACL without grants.
st::ACL GrantsACL(const GrantSpecs& grants) {
  st::ACL acl;
  for (const auto& spec : grants.specs()) *acl.add_grants() = spec.value->ToProto();
  return acl;
}

}  // namespace cli::public_::storage
