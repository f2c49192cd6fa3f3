// The authority of an address, "[user[:password]@]host[:port]", read one way
// for every address the tool takes: a service endpoint, a proxy, a URL to
// send a request to, a broker. A password, or a user given alone, is a
// secret of the run from the moment it is read, and every message names the
// address as `shown`, without them.
//
//   AddressAuthority a = ReadAuthority("https://u:p#w@h:1/x", 8);
//   // a.user_info == "u:p#w", a.host_port == "h:1", a.rest == "/x", a.shown == "https://h:1/x"
//   AddressAuthority b = ReadAuthority("https://h:1/x?m=a@b", 8, AddressWriter::kPeer);
//   // b.has_user_info == false, b.host_port == "h:1", b.rest == "/x?m=a@b"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "fendral/errors/error.h"

namespace pkg::netconn {

struct AddressAuthority {
  // The address gives user information, even an empty one ("@host").
  bool has_user_info = false;
  // The user information as written, without its "@".
  std::string user_info;
  // The host and port as written.
  std::string host_port;
  // What follows the authority: the path, the query and the fragment.
  std::string rest;
  // The whole address without the user information and its "@".
  std::string shown;
};

// Who wrote an address, which says where its user information ends.
enum class AddressWriter {
  // A person (a flag, the profile, the environment), whose password typed
  // as it is may hold "/", "?", "#" and "@": the user information ends at
  // the address's last "@".
  kPerson,
  // A peer (a redirect's Location, an address in a reply), which writes the
  // address as RFC 3986 reads it: the authority ends at the first "/", "?"
  // or "#", and an "@" after that belongs to the path, query or fragment.
  kPeer,
};

// Reads the authority of `address` that starts at `begin` (after "scheme://",
// or at 0 for a bare "host:port"), its user information ending where its
// writer puts the end; the authority ends at the first "/", "?" or "#"
// after the user information. An authority that starts with one of those
// three is empty ("unix:///path"). Registers the password, or the user
// where there is no password, as a secret of the run, as written and with
// its percent-escapes decoded.
AddressAuthority ReadAuthority(std::string_view address, size_t begin, AddressWriter writer = AddressWriter::kPerson);

// The refusal of an address whose peer takes no user information in it:
// "the address "https://h/x" holds a user name, which is not supported".
// None for an address without any.
fendral::errors::Error RefuseUserInfo(const AddressAuthority& authority);

}  // namespace pkg::netconn
