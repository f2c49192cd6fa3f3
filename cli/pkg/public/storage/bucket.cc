// The bucket commands but update: list, the single-bucket create and
// set-https, and the commands that take one call per named bucket.
#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "api/pkg/grpc/util/status.h"
#include "cli/pkg/argname/arg_name.h"
#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/framework/clierrors/clierrors.h"
#include "cli/pkg/framework/deps.h"
#include "cli/pkg/listcmd/list_cmd.h"
#include "cli/pkg/opwait/opwait.h"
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
using st::BucketServiceClient;

// A read's reply as the command's result.
template <class M>
Result<encoder::Value> MessageResult(Result<M> got) {
  if (!got.ok()) return got.error();
  return encoder::Value::Of(*got);
}

// One call for one bucket: a message, an operation, or nothing.
using PerBucket = std::function<Result<encoder::Value>(const BucketServiceClient& client, const std::string& name)>;

// The base of the commands that take names as positional arguments or one
// name as --name, and make one call per name, one after another.
class MultipleBuckets : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    buckets_ = std::make_shared<resolver::MultipleObjectsIDlessArg>();
    buckets_->FlagArg = BucketDescription().BindIDlessArg(fs);
  }

 protected:
  // `syncer`: the command's --async holder, or null for a command without
  // one. The first error ends the run and nothing is printed; what was done
  // for the buckets before stays done.
  Result<encoder::Value> RunEach(const Context& ctx, Deps& deps, const Args& args,
                                 const opwait::EmptySyncerCmd* syncer, const PerBucket& call) {
    ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
    ORU_RETURN_IF_ERROR(resolver::ResolveAll(ctx, *sdk, buckets_->Resolver(args)));
    auto client = sdk->StorageAPI().Bucket();
    std::vector<encoder::MessagePtr> results;
    for (const std::string& name : buckets_->IDs()) {
      if (name.empty()) return framework::clierrors::New("empty bucket name provided");
      ORU_ASSIGN_OR_RETURN(encoder::Value result, call(client, name));
      if (syncer != nullptr && !syncer->Async()) {
        // Only a wait the user interrupted yields something here: its
        // operation ends the run.
        if (!result.empty()) return result;
        continue;
      }
      results.push_back(result.message());
    }
    if (results.empty()) return encoder::Value();
    if (results.size() == 1) return encoder::Value::Of(results.front());
    const auto* element = results.front()->GetDescriptor();
    return encoder::Value::List(element, std::move(results));
  }

  std::shared_ptr<resolver::MultipleObjectsIDlessArg> buckets_;
};

class BucketGet : public MultipleBuckets {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    MultipleBuckets::BindFlags(fs);
    fs_ = &fs;
    fs.Bool(&view_acl_, "with-acl", "", false, "Fetches bucket ACL settings with basic info.");
    fs.Bool(&view_full_, "full", "", false, "Fetches full info about bucket.");
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(*fs_, {"with-acl", "full"}));
    st::GetBucketRequest::View view = view_full_  ? st::GetBucketRequest::VIEW_FULL
                                      : view_acl_ ? st::GetBucketRequest::VIEW_ACL
                                                  : st::GetBucketRequest::VIEW_BASIC;
    return RunEach(ctx, deps, args, nullptr, [&](const BucketServiceClient& client, const std::string& name) {
      st::GetBucketRequest request;
      request.set_name(name);
      request.set_view(view);
      return MessageResult(client.Get(ctx, request));
    });
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = Method("Get"), .request_fields = {"name", "view"}, .listed = "."}};
  }

 private:
  const pkg::cmdline::FlagSet* fs_ = nullptr;
  bool view_acl_ = false;
  bool view_full_ = false;
};

class BucketStats : public MultipleBuckets {
 public:
  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    return RunEach(ctx, deps, args, nullptr, [&](const BucketServiceClient& client, const std::string& name) {
      st::GetBucketStatsRequest request;
      request.set_name(name);
      return MessageResult(client.GetStats(ctx, request));
    });
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = Method("GetStats"), .request_fields = {"name"}, .listed = "."}};
  }
};

bool EqualFoldAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

class BucketHTTPSConfigGet : public MultipleBuckets {
 public:
  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    return RunEach(ctx, deps, args, nullptr, [&](const BucketServiceClient& client, const std::string& name) {
      st::GetBucketHTTPSConfigRequest request;
      request.set_name(name);
      auto got = client.GetHTTPSConfig(ctx, request);
      if (!got.ok()) {
        auto [status, found] = api::grpc::util::StatusFromError(got.error());
        if (found && status.code == pkg::grpcstatus::Code::kNotFound &&
            EqualFoldAscii(status.message, "no such https config")) {
          // A plain error: reported as a failed call, not as the user's mistake.
          return Result<encoder::Value>(fendral::errors::Plain("HTTPS config for bucket was not found"));
        }
      }
      return MessageResult(std::move(got));
    });
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = Method("GetHTTPSConfig"), .request_fields = {"name"}, .listed = "."}};
  }
};

// delete and delete-https: each bucket's operation awaited unless --async.
class DeleteEachBucket : public MultipleBuckets {
 public:
  explicit DeleteEachBucket(bool https) : https_(https) {}

  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    MultipleBuckets::BindFlags(fs);
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    return RunEach(ctx, deps, args, &syncer_, [&](const BucketServiceClient& client, const std::string& name) {
      auto waiter = syncer_.Sync(ctx, deps);
      if (https_) {
        st::DeleteBucketHTTPSConfigRequest request;
        request.set_name(name);
        return waiter.Wait(client.DeleteHTTPSConfig(ctx, request));
      }
      st::DeleteBucketRequest request;
      request.set_name(name);
      return waiter.Wait(client.Delete(ctx, request));
    });
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = Method(https_ ? "DeleteHTTPSConfig" : "Delete"), .request_fields = {"name"}}};
  }

 private:
  bool https_;
  opwait::EmptySyncerCmd syncer_;
};

class BucketList : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override { limit_.BindFlags(fs); }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args&) override {
    ORU_ASSIGN_OR_RETURN(auto got, GetDeps(ctx, deps));
    auto& [sdk, config] = got;
    st::ListBucketsRequest request;
    request.set_folder_id(config.FolderID);
    auto it = sdk->StorageAPI().Bucket().BucketIterator(ctx, request);
    ORU_ASSIGN_OR_RETURN(std::vector<st::Bucket> buckets, it.Take(limit_.Limit));
    return encoder::Value::List(buckets);
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = Method("List"), .request_fields = {"folder_id"}, .reply_fields = {"buckets"}}};
  }

 private:
  listcmd::LimitFlag limit_;
};

class BucketCreate : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    name_.BindFlags(fs, "A name of the bucket");
    fs.String(&storage_class_, "default-storage-class", "", "", "Default storage class of the bucket");
    fs.Int64(&max_size_, "max-size", "", 0, "Sets maximum size of the bucket, 0 for unlimimted");
    anonymous_.BindFlags(fs);
    fs.String(&acl_, "acl", "", "", "Setup bucket with predefined ACL. Conflicts with grants");
    grants_ = NewGrantSpecs();
    flags::KeyValueFlagSetVar(fs, grants_, "grants", "Sets bucket ACL more precisely. Conflicts with acl");
    syncer_ = opwait::Syncer::For<st::Bucket>();
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    if (max_size_ < 0) return framework::clierrors::New("max-size value could not be negative");
    if (name_.Value().empty()) return ErrNoBucketName();
    if (!acl_.empty() && !grants_->specs().empty()) {
      return framework::clierrors::New("either --acl or --grants are required");
    }
    ORU_ASSIGN_OR_RETURN(auto got, GetDeps(ctx, deps));
    auto& [sdk, config] = got;
    st::CreateBucketRequest request;
    request.set_name(name_.Value());
    request.set_folder_id(config.FolderID);
    request.set_default_storage_class(storage_class_);
    request.set_max_size(max_size_);
    if (!anonymous_.IsEmpty()) *request.mutable_anonymous_access_flags() = anonymous_.ToProto();
    if (!acl_.empty()) {
      ORU_ASSIGN_OR_RETURN(*request.mutable_acl(), ACLFromPredefined(acl_));
    } else if (!grants_->specs().empty()) {
      *request.mutable_acl() = GrantsACL(*grants_);
    }
    auto client = sdk->StorageAPI().Bucket();
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(client.Create(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = Method("Create"),
             .request_fields = {"name", "folder_id", "default_storage_class", "max_size", "anonymous_access_flags",
                                "acl"}}};
  }

 private:
  argname::ArgName name_;
  std::string storage_class_;
  int64_t max_size_ = 0;
  bucketspec::AnonoymousAccessFlagsSpec anonymous_;
  std::string acl_;
  std::shared_ptr<GrantSpecs> grants_;
  opwait::Syncer syncer_;
};

class BucketHTTPSConfigSet : public framework::BindRunner, public resourcecmd::Described {
 public:
  void BindFlags(pkg::cmdline::FlagSet& fs) override {
    name_.BindFlags(fs, "Name of the bucket.");
    fs.String(&certificate_id_, "certificate-id", "", "", "existing certificate id in certificate manager.");
    syncer_ = opwait::Syncer::For<st::HTTPSConfig>();
    syncer_.BindFlags(fs);
  }

  Result<encoder::Value> Run(const Context& ctx, Deps& deps, const Args& args) override {
    ORU_RETURN_IF_ERROR(name_.Parse(args));
    if (name_.Value().empty()) return ErrNoBucketName();
    if (certificate_id_.empty()) return framework::clierrors::New("no certificate id provided");
    ORU_ASSIGN_OR_RETURN(auto got, GetDeps(ctx, deps));
    st::SetBucketHTTPSConfigRequest request;
    request.set_name(name_.Value());
    request.mutable_certificate_manager()->set_certificate_id(certificate_id_);
    auto client = got.first->StorageAPI().Bucket();
    auto waiter = syncer_.Sync(ctx, deps);
    return waiter.Wait(client.SetHTTPSConfig(ctx, request));
  }

  std::vector<resourcecmd::MethodUse> Uses() const override {
    return {{.method = Method("SetHTTPSConfig"), .request_fields = {"name", "certificate_manager.certificate_id"}}};
  }

 private:
  argname::ArgName name_;
  std::string certificate_id_;
  opwait::Syncer syncer_;
};

}  // namespace

std::string Method(const char* name) { return fmt::format("{}.{}", kBucketService, name); }

Result<std::pair<sdk::SDK*, config::Config>> GetDeps(const Context& ctx, Deps& deps) {
  ORU_ASSIGN_OR_RETURN(sdk::SDK * sdk, deps.SDK(ctx));
  ORU_ASSIGN_OR_RETURN(config::Config config, deps.Config(ctx));
  return std::make_pair(sdk, std::move(config));
}

std::shared_ptr<framework::BindRunner> NewBucketList() { return std::make_shared<BucketList>(); }
std::shared_ptr<framework::BindRunner> NewBucketGet() { return std::make_shared<BucketGet>(); }
std::shared_ptr<framework::BindRunner> NewBucketCreate() { return std::make_shared<BucketCreate>(); }
std::shared_ptr<framework::BindRunner> NewBucketDelete() { return std::make_shared<DeleteEachBucket>(false); }
std::shared_ptr<framework::BindRunner> NewBucketStats() { return std::make_shared<BucketStats>(); }
std::shared_ptr<framework::BindRunner> NewBucketHTTPSConfigGet() { return std::make_shared<BucketHTTPSConfigGet>(); }
std::shared_ptr<framework::BindRunner> NewBucketHTTPSConfigSet() { return std::make_shared<BucketHTTPSConfigSet>(); }
std::shared_ptr<framework::BindRunner> NewBucketHTTPSConfigDelete() {
  return std::make_shared<DeleteEachBucket>(true);
}

}  // namespace cli::public_::storage
