// The `safebin` command group: secrets kept as versions of key and value
// entries, their operations and access bindings, and the payload of a
// version read back whole or entry by entry.
#pragma once

#include <string>
#include <vector>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/resolver/arg.h"
#include "fendral/errors/error.h"
#include "pkg/ioutil2/writer.h"
#include "zarvok/cloud/safebin/v1/secret_service.pb.h"

namespace cli::public_::safebin {

framework::Command CMD();

// A secret by id, or by its name in the profile's folder.
const resolver::Description& SecretDescription();

// Whether the input is a pipe or a redirected file that may be read to its
// end (a terminal is never waited on); a descriptor whose mode cannot be
// read is an error.
fendral::errors::Result<bool> IsPipedInput(pkg::ioutil2::Reader& input);

// The entry changes of a --payload value: a YAML or JSON array whose
// elements are entry changes in their JSON form, or, for "-", the same read
// from piped standard input. The default "[]" and an empty value give none;
// "-" without a pipe, a scalar and a mapping are refused.
fendral::errors::Result<std::vector<::zarvok::cloud::safebin::v1::PayloadEntryChange>> DeserializePayloadChanges(
    const std::string& value, pkg::ioutil2::Reader& input);

}  // namespace cli::public_::safebin
