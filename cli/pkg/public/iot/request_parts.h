// The parts of the iot create and update requests that field rows cannot
// fill: a certificate file's text as the one certificate of a create, the
// password given, read or generated, and where the object writes its logs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/kind.h"

namespace cli::public_::iot {

// --certificate-file of a create: read before anything is looked up; a
// non-empty file becomes the one element of the request's list of
// certificates (`certificates`: the repeated message field whose entries
// have a field marked as a certificate), its text in that marked field; an
// empty one adds none. A request with no such list is refused, named.
// `usage` names the object's kind.
std::shared_ptr<resourcecmd::Extra> CertificateFile(std::string usage);

// --certificate-file, which must be given and is read once the SDK is
// taken, before the configuration is (or, `resolve_first`, once the objects
// are resolved): its text, even empty, fills the request's field marked as
// a certificate (`certificate_data`); a request that marks none is refused,
// named.
std::shared_ptr<resourcecmd::Extra> CertificateData(std::string usage, bool resolve_first = false);

// The object `ref` names, looked up in a step of its own once the extras
// before it are applied (their checks come first); a failure of that lookup
// is reported bare, without the command's first line (resourcecmd::PassedOn).
std::shared_ptr<resourcecmd::Extra> BareReference(resourcecmd::Reference ref);

// --password or --generate-password into `password`; with neither the
// password is read from input.
std::shared_ptr<resourcecmd::Extra> AddPassword();

// --password, --read-password and --generate-password into `password`, with
// the group's password rule; a generated password is printed before the
// call (and hidden in the trace log).
std::shared_ptr<resourcecmd::Extra> CreatePassword();

// --no-logging, --log-group-id, --log-group-name, --log-folder-id,
// --log-folder-name and --min-log-level into `log_options`, names resolved
// in the profile's folder (a log group) or cloud (a folder); no options are
// sent when the flags give none. In an update each flag changes the mask
// path "log_options". `kind` is the object's word in the usages ("registry").
std::shared_ptr<resourcecmd::Extra> LogOptionsFlags(std::string kind);

}  // namespace cli::public_::iot
