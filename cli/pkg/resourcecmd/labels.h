// The commands that edit a string map of one object: add-labels and
// remove-labels (or another map under its own flag), and add-metadata and
// remove-metadata of a template inside the object.
//
//   Labels(kind, /*add=*/true)
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli/pkg/cmdcommon/labels.h"
#include "cli/pkg/framework/command.h"
#include "cli/pkg/resourcecmd/kind.h"

namespace cli::resourcecmd {

// add-labels (true) or remove-labels (false): the object is read with Get,
// and Update is sent with the whole new map under the mask "labels". `field`
// names another map of labels of the object ("node_labels"), which then is
// both the field sent and the mask.
std::shared_ptr<framework::BindRunner> Labels(const Kind& kind, bool add, std::string field = "labels");
// Another string map of the object edited so under its own flag and mask
// path (a device's topic aliases).
std::shared_ptr<framework::BindRunner> Labels(const Kind& kind, bool add, cmdcommon::MapFlag map);
// The metadata of a template inside the object (an instance template, a
// node template), edited by add-metadata and remove-metadata.
//   prefix: the template's field ("node_template"); the Update sends a
//     template holding only the new metadata under the one mask path
//     "<prefix>.metadata".
//   get_fixed: enumeration fields of the Get request set by name
//     ({"view", "FULL"}), for a service that shows the metadata only so.
struct MetadataSpec {
  std::string prefix;
  std::vector<std::pair<std::string, std::string>> get_fixed;
};
// add-metadata (true) or remove-metadata (false).
std::shared_ptr<framework::BindRunner> Metadata(const Kind& kind, bool add, MetadataSpec spec);

}  // namespace cli::resourcecmd
