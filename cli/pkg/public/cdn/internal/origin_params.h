// One origin given as a key=value spec ("source=origin-a,enabled,meta-bucket-name=b"),
// and the choice of an origin's meta shared with the origin commands' flags.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/flags/flag_groups.h"
#include "cli/pkg/keyvalue/flag_set.h"
#include "zarvok/cloud/cdn/v1/origin.pb.h"

namespace cli::public_::cdn::internal {

// The three meta flags (and spec properties), in the order they are chosen.
inline const std::vector<std::string> kMetaFlags = {"meta-bucket-name", "meta-website-name", "meta-balancer-id"};

// The meta of the first meta flag given (a given flag counts even when
// empty); none given leaves `meta` untouched. At most one may be given.
template <class FlagSetT>
fendral::errors::Error ChooseMeta(const FlagSetT& fs, const std::string& bucket, const std::string& website,
                                  const std::string& balancer, ::zarvok::cloud::cdn::v1::OriginMeta* meta) {
  ORU_RETURN_IF_ERROR(flags::MaxOneFlagChanged(fs, kMetaFlags));
  if (fs.Changed("meta-bucket-name")) {
    meta->mutable_bucket()->set_name(bucket);
  } else if (fs.Changed("meta-website-name")) {
    meta->mutable_website()->set_name(website);
  } else if (fs.Changed("meta-balancer-id")) {
    meta->mutable_balancer()->set_id(balancer);
  }
  return {};
}

class OriginParams {
 public:
  // Declares the spec's properties on `fs`.
  void BindFlags(keyvalue::FlagSet& fs);
  // The message; `fs` is the set the spec was parsed into, which tells the
  // meta properties given.
  fendral::errors::Result<::zarvok::cloud::cdn::v1::OriginParams> Parse(const keyvalue::FlagSet& fs) const;

 private:
  std::string source_;
  bool enabled_ = false;
  bool backup_ = false;
  std::string bucket_name_;
  std::string website_name_;
  std::string balancer_id_;
};

}  // namespace cli::public_::cdn::internal
