// The `backup` subgroup of `backup`: backups and archives of machines,
// deleting a backup and recovering one onto a machine.
#include "sdk/gen/backup/backup.h"
#include "cli/pkg/config/config.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/opwait/opwait.h"
#include "cli/pkg/public/backup/commands.h"
#include "cli/pkg/public/names.h"
#include "cli/pkg/resourcecmd/described.h"
#include "zarvok/cloud/backup/v1/backup_service.oru.pb.h"

namespace cli::public_::backup {

namespace {

namespace bk = ::zarvok::cloud::backup::v1;

std::string Backups(const char* method) { return std::string(kPackage) + "BackupService." + method; }

// "--<flag> is not set" unless the flag was given (even empty).
Error Required(const pkg::cmdline::FlagSet& fs, const char* flag) {
  if (fs.Changed(flag)) return {};
  return clierrors::Newf("--{} is not set", flag);
}

// list and list-archives: the backups or archives of a machine, else of the
// profile's folder; list also of one archive.
class BackupList : public framework::BindRunner, public rc::Described {
 public:
  explicit BackupList(bool archives) : archives_(archives) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    limit_.BindFlags(fs);
    fs.String(&instance_id_, "instance-id", "", "", "Specified instance id");
    if (!archives_) fs.String(&archive_id_, "archive-id", "", "", "Specified archive id");
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    // A negative limit is refused here too, as by the group's other lists.
    ORU_RETURN_IF_ERROR(CheckLimit(limit_.Limit));
    if (!archives_ && fs_->Changed("instance-id") && fs_->Changed("archive-id")) {
      return clierrors::New("only one of --instance-id and --archive-id allowed at once");
    }
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, SetupSDK(ctx, deps));
    ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
    auto client = sdk->Backup().BackupService();
    if (archives_) {
      bk::ListArchivesRequest req;
      if (!instance_id_.empty()) {
        req.set_compute_instance_id(instance_id_);
      } else {
        req.set_folder_id(config.FolderID);
      }
      ORU_ASSIGN_OR_RETURN(auto items, client.BackupArchivesIterator(ctx, req).Take(limit_.Limit));
      return Collected(items);
    }
    bk::ListBackupsRequest req;
    if (!instance_id_.empty()) {
      req.set_compute_instance_id(instance_id_);
    } else if (!archive_id_.empty()) {
      req.mutable_archive()->set_archive_id(archive_id_);
      req.mutable_archive()->set_folder_id(config.FolderID);
    } else {
      req.set_folder_id(config.FolderID);
    }
    ORU_ASSIGN_OR_RETURN(auto items, client.BackupIterator(ctx, req).Take(limit_.Limit));
    return Collected(items);
  }

  std::vector<rc::MethodUse> Uses() const override {
    if (archives_) {
      return {{.method = Backups("ListArchives"),
               .request_fields = {"compute_instance_id", "folder_id"},
               .reply_fields = {"archives"}}};
    }
    return {{.method = Backups("List"),
             .request_fields = {"compute_instance_id", "archive.archive_id", "archive.folder_id", "folder_id"},
             .reply_fields = {"backups"}}};
  }

 private:
  bool archives_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  listcmd::LimitFlag limit_;
  std::string instance_id_;
  std::string archive_id_;
};

// delete and recover: one backup and one machine, both required.
class BackupCall : public framework::BindRunner, public rc::Described {
 public:
  explicit BackupCall(bool recover) : recover_(recover) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    fs_ = &fs;
    syncer_.BindFlags(fs);
    if (recover_) {
      fs.String(&backup_id_, "source-backup-id", "", "", "Backup that will be used for recover");
      fs.String(&instance_id_, "destination-instance-id", "", "", "Instance to which the backup will be restored");
    } else {
      fs.String(&backup_id_, "backup-id", "", "", "Specified backup id");
      fs.String(&instance_id_, "instance-id", "", "", "Specified instance id");
    }
  }

  Result<encoder::Value> Run(const framework::Context& ctx, framework::Deps& deps, const framework::Args&) override {
    ORU_RETURN_IF_ERROR(Required(*fs_, recover_ ? "source-backup-id" : "backup-id"));
    ORU_RETURN_IF_ERROR(Required(*fs_, recover_ ? "destination-instance-id" : "instance-id"));
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, SetupSDK(ctx, deps));
    auto waiter = syncer_.Sync(ctx, deps);
    auto client = sdk->Backup().BackupService();
    if (recover_) {
      bk::StartRecoveryRequest req;
      req.set_compute_instance_id(instance_id_);
      req.set_backup_id(backup_id_);
      return waiter.Wait(client.StartRecovery(ctx, req));
    }
    bk::DeleteBackupRequest req;
    req.set_compute_instance_id(instance_id_);
    req.set_backup_id(backup_id_);
    return waiter.Wait(client.Delete(ctx, req));
  }

  std::vector<rc::MethodUse> Uses() const override {
    return {{.method = Backups(recover_ ? "StartRecovery" : "Delete"),
             .request_fields = {"compute_instance_id", "backup_id"}}};
  }

 private:
  bool recover_;
  pkg::cmdline::FlagSet* fs_ = nullptr;
  opwait::EmptySyncerCmd syncer_;
  std::string backup_id_;
  std::string instance_id_;
};

}  // namespace

Command BackupCommand() {
  return Command{
      .use = "backup",
      .aliases = {"backups"},
      .short_help = "Manage backups",
      .sub_commands =
          {
              Leaf("list", "Lists available backups", std::make_shared<BackupList>(false)),
              Leaf("list-archives", "Lists available archives", std::make_shared<BackupList>(true)),
              Leaf("delete", "Delete backup", std::make_shared<BackupCall>(false)),
              Leaf("recover", "Start recovery of the backup", std::make_shared<BackupCall>(true)),
          },
  };
}

}  // namespace cli::public_::backup
