// The lookup of the newest image of a family in a folder: one
// GetLatestByFamily call with the folder and the family; the image's id is
// recorded.
//
//   std::string id;
//   auto r = ImageByFamilyResolver("ubuntu", {FolderID(folder), Out(&id)});
#pragma once

#include <memory>
#include <string>

#include "sdk/sdk.h"
#include "sdk/sdkresolvers/base_resolver.h"

namespace sdk::sdkresolvers {

// The one method the lookup calls.
inline constexpr char kImageByFamilyMethod[] = "zarvok.cloud.compute.v1.ImageService.GetLatestByFamily";

// Without a folder it fails before any call, as a not-found error.
std::unique_ptr<sdk::Resolver> ImageByFamilyResolver(std::string family, ResolveOptionList opts = {});

}  // namespace sdk::sdkresolvers
