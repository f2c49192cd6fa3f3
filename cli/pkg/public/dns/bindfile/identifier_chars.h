// The characters of a Terraform identifier (a resource name, a reference's
// parts): a letter or '_' first, then letters, digits, '_' and '-', where a
// letter or a digit may be any that Terraform's reader takes, not only ASCII.
//
//   bool ok = IsIdentifierStart(U'é') && IsIdentifierPart(U'-');
#pragma once

#include <cstdint>

namespace cli::public_::dns::bindfile {

// Whether the code point may begin an identifier.
bool IsIdentifierStart(uint32_t c);
// Whether the code point may stand after the first (every start character
// may, and so may digits, combining marks, '_' and '-').
bool IsIdentifierPart(uint32_t c);

}  // namespace cli::public_::dns::bindfile
