#include "pkg/netconn/authority.h"

#include <algorithm>

#include "fendral/errors/wrapper.h"
#include "pkg/logutil/hider.h"
#include "pkg/netconn/proxy.h"
#include "pkg/strutil/quoting_error.h"

namespace pkg::netconn {

AddressAuthority ReadAuthority(std::string_view address, size_t begin, AddressWriter writer) {
  begin = std::min(begin, address.size());
  const std::string_view from = address.substr(begin);
  AddressAuthority out;
  size_t host_at = 0;
  if (!from.empty() && from.find_first_of("/?#") != 0) {
    const std::string_view user_side =
        writer == AddressWriter::kPeer ? from.substr(0, from.find_first_of("/?#")) : from;
    if (const size_t at = user_side.rfind('@'); at != std::string_view::npos) {
      out.has_user_info = true;
      out.user_info = std::string(from.substr(0, at));
      host_at = at + 1;
    }
  }
  const std::string_view after = from.substr(host_at);
  const size_t end = std::min(after.find_first_of("/?#"), after.size());
  out.host_port = std::string(after.substr(0, end));
  out.rest = std::string(after.substr(end));
  out.shown = std::string(address.substr(0, begin)) + out.host_port + out.rest;
  if (out.has_user_info) {
    // Beside a password the user is a name; given alone it is a token given
    // as the user, as secret as a password.
    const std::string_view info = out.user_info;
    const size_t colon = info.find(':');
    const std::string_view secret = colon == std::string_view::npos ? info : info.substr(colon + 1);
    pkg::logutil::RegisterSecret(secret);
    pkg::logutil::RegisterSecret(PercentDecoded(secret));
  }
  return out;
}

fendral::errors::Error RefuseUserInfo(const AddressAuthority& authority) {
  if (!authority.has_user_info) return nullptr;
  // The user name may be a secret of the run: the sentence's own words are
  // no place of it.
  return pkg::strutil::QuotingErrorf("the address {} holds a user name, which is not supported",
                                     pkg::strutil::QuotedInput(authority.shown));
}

}  // namespace pkg::netconn
