// The YAML form of a key, as a profile in the configuration file holds it:
// a mapping with the key file's members, in the same order and with the
// same values.
//
//   ORU_ASSIGN_OR_RETURN(api::yamlutil::Node node, sdk::iamkey::MarshalYAML(key));
//   ORU_ASSIGN_OR_RETURN(sdk::iamkey::Key back, sdk::iamkey::UnmarshalYAML(api::yamlutil::LoadDocument(text), text));
#pragma once

#include <string_view>

#include "api/pkg/yamlutil/node.h"
#include "fendral/errors/error.h"
#include "sdk/iamkey/key.h"

namespace sdk::iamkey {

fendral::errors::Result<api::yamlutil::Node> MarshalYAML(const Key& key);

// Reads a mapping read with its scalars as written (api::yamlutil::Tags::
// kAsWritten) as the document of the key's JSON form (ReadFromDocument,
// "key unmarshal fail" around what is wrong): its scalars are values as the
// reader of messages takes them from YAML (api::yamlutil::ScalarValue: a
// plain 12 is a number, "12" a string), quoted as written, and its merge
// keys are resolved. A key that is no text is refused, at its place in
// `source` when the node was read from it.
fendral::errors::Result<Key> UnmarshalYAML(const api::yamlutil::Node& node, std::string_view source = {});

}  // namespace sdk::iamkey
