#include "cli/pkg/public/cdn/internal/origin_params.h"

namespace cli::public_::cdn::internal {

void OriginParams::BindFlags(keyvalue::FlagSet& fs) {
  fs.StringVar(&source_, "source", "", "Specifies the source of the origin.");
  fs.BoolVar(&enabled_, "enabled", false, "Specifies if origin is enabled.");
  fs.BoolVar(&backup_, "backup", false, "Specifies if origin is backup one.");
  fs.StringVar(&bucket_name_, "meta-bucket-name", "", "Specifies meta bucket name.");
  fs.StringVar(&website_name_, "meta-website-name", "", "Specifies meta website name.");
  fs.StringVar(&balancer_id_, "meta-balancer-id", "", "Specifies meta balancer id.");
}

fendral::errors::Result<::zarvok::cloud::cdn::v1::OriginParams> OriginParams::Parse(const keyvalue::FlagSet& fs) const {
  ::zarvok::cloud::cdn::v1::OriginParams params;
  params.set_source(source_);
  params.set_enabled(enabled_);
  params.set_backup(backup_);
  ::zarvok::cloud::cdn::v1::OriginMeta meta;
  ORU_RETURN_IF_ERROR(ChooseMeta(fs, bucket_name_, website_name_, balancer_id_, &meta));
  if (meta.origin_meta_variant_case() != ::zarvok::cloud::cdn::v1::OriginMeta::ORIGIN_META_VARIANT_NOT_SET) {
    *params.mutable_meta() = std::move(meta);
  }
  return params;
}

}  // namespace cli::public_::cdn::internal
