/*
 * Looks an image up by its family: the folder is checked first, then one call carries the folder
 * and the family, and the id in the reply is recorded. Each way out of the lookup records its
 * outcome, so ID and Err can be read after Run.
 */
#include "sdk/sdkresolvers/image_by_family.h"

#include <google/protobuf/message.h>

#include "pkg/protofield/protofield.h"
#include "sdk/pkg/sdkerrors/sdkerrors.h"
#include "sdk/reflectcall/dynamic_call.h"

namespace sdk::sdkresolvers {

namespace {

class ImageByFamily : public BaseNameResolver {
 public:
  ImageByFamily(std::string family, const ResolveOptionList& opts)
      : BaseNameResolver(std::move(family), "image from family", opts) {}

 private:
  Error Lookup(const pkg::context::Context& ctx, SDK& sdk, const grpcclient::CallOptions& opts) override {
    // This error is already recorded; passing it to SetErr would abort.
    if (Error err = EnsureFolderID()) return err;
    auto call = reflectcall::DynamicCall::For(kImageByFamilyMethod);
    if (!call.ok()) return SetErr(call.error());
    auto request = call->NewRequest();
    pkg::protofield::SetString(*request, "folder_id", FolderID());
    pkg::protofield::SetString(*request, "family", Name);
    auto reply = call->Invoke(ctx, sdk, *request, opts);
    if (!reply.ok()) {
      return SetErr(sdkerrors::WithMessagef(reply.error(), "failed to find image with family \"{}\"", Name));
    }
    // The reply still owns the message while Set reads its id.
    return Set(reply->get(), nullptr);
  }
};

}  // namespace

std::unique_ptr<sdk::Resolver> ImageByFamilyResolver(std::string family, ResolveOptionList opts) {
  return std::make_unique<ImageByFamily>(std::move(family), opts);
}

}  // namespace sdk::sdkresolvers
