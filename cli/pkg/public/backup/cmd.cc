/*
 * Builds the top `backup` command and supplies the steps its subgroups share. Control starts in
 * CMD, whose callback registers the table columns and then builds the subgroups, so the layouts
 * are in place before a leaf can print. A leaf's runner sets up the SDK and turns its command-line
 * ids into values through OneId or ManyIds. Both hold state between two calls: BindFlags creates
 * the argument, and Resolve later reads it. Errors travel back as results, some with a prefix
 * naming the step that failed.
 */
#include <fmt/format.h>

#include "cli/pkg/buildtype/buildtype.h"
#include "cli/pkg/encoder/cells.h"
#include "cli/pkg/encoder/one_line_text.h"
#include "cli/pkg/encoder/table.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/public/backup/backup.h"
#include "cli/pkg/public/backup/commands.h"
#include "cli/pkg/resolver/id_kinds.h"
#include "sdk/sdkresolvers/base_resolver.h"
#include "zarvok/cloud/backup/v1/backup.pb.h"
#include "zarvok/cloud/backup/v1/policy.pb.h"
#include "zarvok/cloud/backup/v1/resource.pb.h"

namespace cli::public_::backup {

namespace {

namespace bk = ::zarvok::cloud::backup::v1;
using encoder::AsTimestamp;

// A disk as "name (size)".
std::vector<std::string> DiskNames(const bk::Backup& b) {
  // The list keeps the order of the disks in the message, and a backup without disks gives an
  // empty list. The DISKS column joins the elements with commas, so two disks become "a (size), b
  // (size)" in one cell.
  std::vector<std::string> names;
  for (const auto& d : b.disks()) names.push_back(d.name() + " (" + encoder::PrintHumanReadableSize(d.size()) + ")");
  return names;
}

}  // namespace

const resolver::Description& ResourceDescription() {
  // Built on the first call and never deleted, so the returned reference stays valid until the
  // process ends. OneId and ManyIds rely on that, since they store the reference and not a copy.
  static const auto* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("resource"),
      .IDDescription = "Specifies the resource ID.",
      .GetByIDResolver =
          [](std::string* out, const std::string& id) {
            // The resolver writes the id through `out`, which the caller must keep alive until
            // resolving is finished.
            return resolver::BackupResourceArgResolver(id, {sdk::sdkresolvers::Out(out)});
          },
  };
  return *kDesc;
}

const resolver::Description& PolicyDescription() {
  // Kept for the whole process like the resource description, because the policy runners hold
  // references to it from their construction on.
  static const auto* const kDesc = new resolver::Description{
      .Args = resolver::SimpleArgNames("policy"),
      .IDDescription = "Specifies policy id",
      .GetByIDResolver =
          [](std::string* out, const std::string& id) {
            return resolver::BackupPolicyArgResolver(id, {sdk::sdkresolvers::Out(out)});
          },
  };
  return *kDesc;
}

void RegisterTables() {
  // Columns are bound to getters of the generated messages, so renaming a proto field breaks the
  // build here and not the output at run time.
  encoder::MustRegisterTableEncoder<bk::Resource>({
      {"INSTANCE ID", &bk::Resource::compute_instance_id},
      {"RESOURCE ID", &bk::Resource::resource_id},
      {"ONLINE", &bk::Resource::online},
      {"ENABLED", &bk::Resource::enabled},
      {"STATUS", &bk::Resource::status},
      {"STATUS_PROGRESS", &bk::Resource::status_progress},
      {"STATUS_DETAILS", &bk::Resource::status_details},
      {"LAST BACKUP TIME", AsTimestamp(&bk::Resource::last_backup_time)},
      {"NEXT BACKUP TIME", AsTimestamp(&bk::Resource::next_backup_time)},
      {"ACTIVE", &bk::Resource::is_active},
      {"CREATED AT", AsTimestamp(&bk::Resource::created_at)},
      {"UPDATED AT", AsTimestamp(&bk::Resource::updated_at)},
  });
  // PROGRESS takes the has_ method as well as the getter: the getter of an unset protobuf message
  // returns a default instance, so presence can be learned only from has_progress.
  encoder::MustRegisterTableEncoder<bk::Task>({
      {"TASK ID", &bk::Task::id},
      {"POLICY ID", &bk::Task::policy_id},
      {"INSTANCE ID", &bk::Task::compute_instance_id},
      {"TYPE", &bk::Task::type},
      {"PROGRESS", encoder::AsMessage(&bk::Task::has_progress, &bk::Task::progress)},
      {"STATUS", &bk::Task::status},
      {"STARTED AT", AsTimestamp(&bk::Task::started_at)},
      {"COMPLETED AT", AsTimestamp(&bk::Task::completed_at)},
  });
  encoder::MustRegisterTableEncoder<bk::Backup>({
      {"ID", &bk::Backup::id},
      {"ARCHIVE ID", &bk::Backup::archive_id},
      {"COMPUTE INSTANCE ID", &bk::Backup::compute_instance_id},
      {"RESOURCE ID", &bk::Backup::resource_id},
      {"POLICY ID", &bk::Backup::policy_id},
      {"TYPE", &bk::Backup::type},
      {"DISKS", encoder::CommaSeparated<bk::Backup>(DiskNames)},
      {"SIZE", encoder::AsHumanReadableSize(&bk::Backup::size)},
      {"CREATED AT", AsTimestamp(&bk::Backup::created_at)},
  });
  encoder::MustRegisterTableEncoder<bk::Archive>({
      {"ID", &bk::Archive::id},
      {"RESOURCE ID", &bk::Archive::resource_id},
      {"COMPUTE INSTANCE ID", &bk::Archive::compute_instance_id},
      {"NAME", &bk::Archive::name},
      {"SIZE", encoder::AsHumanReadableSize(&bk::Archive::size)},
      {"CREATED AT", AsTimestamp(&bk::Archive::created_at)},
      {"UPDATED AT", AsTimestamp(&bk::Archive::updated_at)},
      {"LAST BACKUP CREATED AT", AsTimestamp(&bk::Archive::last_backup_created_at)},
  });
  encoder::MustRegisterTableEncoder<bk::Policy>({
      {"ID", &bk::Policy::id},
      {"FOLDER ID", &bk::Policy::folder_id},
      {"NAME", &bk::Policy::name},
      {"ENABLED", &bk::Policy::enabled},
      {"CREATED AT", AsTimestamp(&bk::Policy::created_at)},
      {"UPDATED AT", AsTimestamp(&bk::Policy::updated_at)},
  });
  encoder::MustRegisterTableEncoder<bk::PolicyApplication>({
      {"POLICY ID", &bk::PolicyApplication::policy_id},
      {"INSTANCE ID", &bk::PolicyApplication::compute_instance_id},
      {"ENABLED", &bk::PolicyApplication::enabled},
      {"CREATED AT", AsTimestamp(&bk::PolicyApplication::created_at)},
  });
}

framework::Command Leaf(const std::string& verb, std::string short_help,
                        std::shared_ptr<framework::BindRunner> runner) {
  // The verb may carry its positional arguments: "get <POLICY-ID>" becomes "get <POLICY-ID>
  // [Flags...] [Global Flags...]".
  return framework::Command{.use = verb + " [Flags...] [Global Flags...]",
                            .short_help = std::move(short_help),
                            .bind_runner = std::move(runner)};
}

fendral::errors::Result<sdk::SDK*> SetupSDK(const framework::Context& ctx, framework::Deps& deps) {
  auto sdk = deps.SDK(ctx);
  // Only the failure is wrapped here; on success the pointer is passed on as it came, and the
  // runners use it without deleting it.
  if (!sdk.ok()) return fendral::errors::WithMessage(sdk.error(), "getting sdk");
  return *sdk;
}

fendral::errors::Error CheckLimit(int64_t limit) {
  // Zero passes this check, as only values below it are refused.
  if (limit < 0) return framework::clierrors::New("limit has negative value");
  return {};
}

fendral::errors::Result<std::string> OneId::Resolve(const framework::Context& ctx, sdk::SDK& sdk,
                                                    const framework::Args& args) {
  std::vector<resolver::ResolverPtr> resolvers;
  // BindFlags must have run before this, as arg_ is a null pointer until then.
  resolvers.push_back(arg_->Resolver(args));
  ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, sdk, resolvers));
  // The id is read only after ResolveAll has succeeded, since resolving is what settles it.
  return arg_->ID();
}

void ManyIds::BindFlags(pkg::cmdline::FlagSet& fs) {
  // Replaces the empty argument made with the object; the wrapper shares the flag argument bound
  // to this flag set, so Resolve sees what was parsed into it.
  arg_ = resolver::MultipleObjectsNamelessArg{.FlagArg = desc_.BindNamelessArg(fs)};
}

fendral::errors::Result<std::vector<std::string>> ManyIds::Resolve(const framework::Context& ctx, sdk::SDK& sdk,
                                                                   const framework::Args& args) {
  auto err = resolver::ResolveAll(ctx, sdk, arg_.Resolver(args));
  if (err) return fendral::errors::WithMessage(err, "resolving ids");
  return arg_.IDs();
}

framework::Command CMD() {
  return framework::Command{
      .use = "backup",
      .short_help = fmt::format("Manage {} Rudud Backup resources", buildtype::Get(buildtype::kPublic).Organization),
      .make_sub_commands =
          [] {
            // Must stay ahead of the return: registering here ties the tables to the building of
            // the subcommands that print them.
            RegisterTables();
            return std::vector<framework::Command>{ResourceCommand(), BackupCommand(), PolicyCommand()};
          },
  };
}

}  // namespace cli::public_::backup
