// The bucket commands of the storage group and what they share: how a bucket
// is named, the predefined ACLs, the spec lists and the update skeletons.
// A bucket name is sent as typed; nothing here looks a bucket up.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "cli/pkg/config/config.h"
#include "cli/pkg/flags/key_value_flag.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/storage/internal/bucket/bucketspec/bucketspec.h"
#include "cli/pkg/resolver/arg.h"
#include "pkg/clock/clock.h"
#include "zarvok/cloud/storage/v1/bucket.pb.h"

namespace sdk {
class SDK;
}

namespace cli::public_::storage {

namespace st = ::zarvok::cloud::storage::v1;

inline constexpr const char* kBucketService = "zarvok.cloud.storage.v1.BucketService";
// "zarvok.cloud.storage.v1.BucketService.<name>", as the self-check names methods.
std::string Method(const char* name);

// The SDK, then the configuration; the first error is returned unchanged.
fendral::errors::Result<std::pair<sdk::SDK*, config::Config>> GetDeps(const pkg::context::Context& ctx,
                                                                        framework::Deps& deps);

// --name of the commands that take several buckets ("Bucket name."); it has
// no lookups.
const resolver::Description& BucketDescription();
// "no bucket name provided".
fendral::errors::Error ErrNoBucketName();
// The ACL of a predefined name, compared exactly.
fendral::errors::Result<st::ACL> ACLFromPredefined(const std::string& name);

// One spec per flag occurrence, in command-line order.
using GrantSpecs = flags::KeyValueSpecs<bucketspec::GrantSpec>;
using CORSSpecs = flags::KeyValueSpecs<bucketspec::CORSRuleSpec>;
using EncryptionSpecs = flags::KeyValueSpecs<bucketspec::EncryptionSpec>;
std::shared_ptr<GrantSpecs> NewGrantSpecs();
// An ACL with one grant per --grants occurrence.
st::ACL GrantsACL(const GrantSpecs& grants);

std::shared_ptr<framework::BindRunner> NewBucketList();
std::shared_ptr<framework::BindRunner> NewBucketGet();
std::shared_ptr<framework::BindRunner> NewBucketCreate();
std::shared_ptr<framework::BindRunner> NewBucketDelete();
std::shared_ptr<framework::BindRunner> NewBucketStats();
std::shared_ptr<framework::BindRunner> NewBucketHTTPSConfigGet();
std::shared_ptr<framework::BindRunner> NewBucketHTTPSConfigSet();
std::shared_ptr<framework::BindRunner> NewBucketHTTPSConfigDelete();
// `clock` stamps the dates of the lifecycle skeleton; it must outlive the runner.
std::shared_ptr<framework::BindRunner> NewBucketUpdate(const pkg::clock::Clock& clock);

// The examples that update prints, as compact JSON: a Bucket holding two
// lifecycle rules (the clock read twice), and website settings.
std::string LifecycleSkeleton(const pkg::clock::Clock& clock);
std::string WebsiteSkeleton();

}  // namespace cli::public_::storage
