// The common shapes of resource commands, built from tables: a group says
// once how its service serves a resource kind (kind.h), lists the field flags
// of a command as rows (field.h), and takes its commands as command objects:
// get, list and the items of one object (read_cmds.h), create, update and
// one call on one object (write_cmds.h), delete and the other verbs of one
// call per object (each_cmds.h), the access-binding commands
// (access_bindings.h), the label and metadata commands (labels.h), logs
// (logs.h) and move (move.h). Requests are filled and sent by reflection, so
// a row's flag, request field, update-mask path and place in the help are one
// line of the table. This header includes them all, with a group's own
// steps and flags (extra.h), the self-check's view of a command
// (described.h), the leaves that hold the commands and the words of their use
// lines (leaves.h, use_words.h), the runners around runners (wrappers.h) and
// Joined (joined.h); a file that needs few of them includes those. The pieces
// of a hand-written run (pieces.h), the self-check (self_check.h) and
// TokenRunner (token_cmd.h) stand apart.
//
//   const resourcecmd::Kind kFolder{.description = &FolderDescription(),
//                                   .service = "zarvok.cloud.resourcemanager.v1.FolderService",
//                                   .id_field = "folder_id",
//                                   .resource = "zarvok.cloud.resourcemanager.v1.Folder"};
//   Command{.use = "update ...", .bind_runner = resourcecmd::Update(kFolder, {.fields = {
//       {.flag = "new-name", .usage = "A new name for the folder.", .path = "name"},
//       {.flag = "labels", .type = ValueType::kStringMap, .usage = kLabelsUsage}}})}
#pragma once

#include "cli/pkg/resourcecmd/access_bindings.h"
#include "cli/pkg/resourcecmd/described.h"
#include "cli/pkg/resourcecmd/each_cmds.h"
#include "cli/pkg/resourcecmd/extra.h"
#include "cli/pkg/resourcecmd/field.h"
#include "cli/pkg/resourcecmd/joined.h"
#include "cli/pkg/resourcecmd/kind.h"
#include "cli/pkg/resourcecmd/labels.h"
#include "cli/pkg/resourcecmd/leaves.h"
#include "cli/pkg/resourcecmd/logs.h"
#include "cli/pkg/resourcecmd/move.h"
#include "cli/pkg/resourcecmd/read_cmds.h"
#include "cli/pkg/resourcecmd/use_words.h"
#include "cli/pkg/resourcecmd/wrappers.h"
#include "cli/pkg/resourcecmd/write_cmds.h"
