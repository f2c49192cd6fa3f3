// A resource kind as its service serves it: the service and the request
// field naming one object (`Kind`), how the commands take the object on the
// command line (`Naming`, `PartNaming`), and where the parent of listed or
// created objects comes from (`Scope`).
//
//   const Kind kFolder{.description = &FolderDescription(),
//                      .service = "zarvok.cloud.resourcemanager.v1.FolderService",
//                      .id_field = "folder_id",
//                      .resource = "zarvok.cloud.resourcemanager.v1.Folder"};
#pragma once

#include <cstdint>
#include <string>

#include "fendral/errors/error.h"

namespace cli::resolver {
struct Description;
}  // namespace cli::resolver

namespace cli::resourcecmd {

// How the commands name one object of the kind.
enum class Naming {
  kIdOrName,  // a positional id-or-name, or --id / --name
  kIdOnly,    // a positional id, or --id
  kPlain,     // positional ids only, no flags
  kFlagPair,  // --<kind>-id / --<kind>-name only; the positional arguments
              // are left to the command (the parts of the object it names)
};

// For a kind with a parent: its objects named by the positional names or by
// --name, never both. With `missing` and `conflict` empty, a non-empty --name
// beside positional names is the user error "positional argument can not be
// used with flag '--name'" and an empty name is sent as it is; with them, a
// positional name is there when the first argument is not empty, and having
// neither or both are these plain errors.
//   user_errors: `missing` and `conflict` are user errors instead.
//   arguments_first: a command over several objects takes the positional
//     names whenever there are any, an empty first one too (--name beside
//     it is then not sent).
struct PartNaming {
  std::string usage;  // the usage of --name; empty: positional names only
  std::string missing;
  std::string conflict;
  bool user_errors = false;
  bool arguments_first = false;
};

// A resource kind as its service serves it.
//   description: the kind's names and lookups (unused for kPlain).
//   service: the service's full name; methods are looked up in it by name.
//   id_field: the request field that names one object ("folder_id").
//   resource: the resource message's full name, the expected response of
//     create and update operations; empty accepts any response.
//   naming: how the commands take the object.
//   in_organization: a kind that lives in an organization: its commands
//     take --organization-id, bound right after the object's flags (in a
//     list or create, at the scope's place); its value replaces the
//     profile's organization for the run before any name resolves, so the
//     object's and the references' names are looked up there, and a scope of
//     kOrganization takes it. The label commands do not take the flag.
//   global: a catalogue that lives in no folder or cloud; its commands read
//     no configuration, so a profile without a folder serves.
//   number_id_error: the kind's ids are signed 64-bit numbers on the wire;
//     get and delete parse each id in base 10 just before its call, and a
//     text that is none ends the command with this user error, the id as
//     typed in place of {} ("failed to parse origin id '{}'").
//   folder_field: the field of get and delete requests that carries the
//     profile's folder id beside the object's id.
//   parent: for a kind whose objects live in another object (a cluster's
//     databases), the parent's description: its --<parent>-id /
//     --<parent>-name pair is bound first and resolved first and its id goes
//     into parent_field; the objects themselves are the positional names,
//     sent unchanged in id_field (`description` and `naming` are unused).
//   part_name: for a kind with a parent, whether --name names its objects.
struct Kind {
  const resolver::Description* description = nullptr;
  std::string service;
  std::string id_field;
  std::string resource;
  Naming naming = Naming::kIdOrName;
  bool in_organization = false;
  bool global = false;
  std::string number_id_error;
  std::string folder_field;
  const resolver::Description* parent = nullptr;
  std::string parent_field;
  PartNaming part_name;
};

// Where the parent of listed or created objects comes from.
enum class ScopeSource {
  kNone,
  kFolder,        // the profile's folder id
  kCloud,         // the profile's cloud id
  kOrganization,  // --organization-id, else the profile's organization id
};
struct Scope {
  ScopeSource source = ScopeSource::kNone;
  std::string field;  // the request field that carries it ("folder_id")
  // The user error when the scope is empty, before any call ("Folder is not
  // specified"); empty: an empty scope is sent as it is.
  std::string missing;
};

// An id that is a signed 64-bit number on the wire, parsed in base 10 with
// an optional "+" or "-"; a text that is none gives the user error of `error_format` with the id in
// place of {}.
fendral::errors::Result<int64_t> ParseNumberId(const std::string& id, const std::string& error_format);

}  // namespace cli::resourcecmd
