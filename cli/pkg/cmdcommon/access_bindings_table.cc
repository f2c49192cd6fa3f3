/*
 * Registers the columns for AccessBinding; a binding without a subject gives empty text for its
 * type and id, so such a row still shows its role.
 */
#include "cli/pkg/cmdcommon/access_bindings_table.h"

#include "cli/pkg/encoder/table.h"
#include "zarvok/cloud/access/access.pb.h"

namespace cli::cmdcommon {

void RegisterAccessBindingsTableEncoder() {
  using ::zarvok::cloud::access::AccessBinding;
  encoder::MustRegisterTableEncoder<AccessBinding>({
      {"ROLE ID", &AccessBinding::role_id},
      {"SUBJECT TYPE", [](const AccessBinding& b) { return b.has_subject() ? b.subject().type() : ""; }},
      {"SUBJECT ID", [](const AccessBinding& b) { return b.has_subject() ? b.subject().id() : ""; }},
  });
}

}  // namespace cli::cmdcommon
