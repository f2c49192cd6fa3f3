// The group's commands that are not rows of the trees' literals, and the
// pieces the trees share.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <google/protobuf/timestamp.pb.h>

#include "cli/pkg/framework/command.h"
#include "zarvok/cloud/k8s/v1/node_group.pb.h"

namespace cli::public_::k8s {

framework::Command CreateTokenCommand();
std::shared_ptr<framework::BindRunner> NewGetCredentials();
std::shared_ptr<framework::BindRunner> NewClusterCreate();
std::shared_ptr<framework::BindRunner> NewClusterUpdate();
std::shared_ptr<framework::BindRunner> NewNodeGroupCreate();
std::shared_ptr<framework::BindRunner> NewNodeGroupUpdate();

// The exec credential as create-token prints it, with its line end.
std::string ExecCredentialLine(const std::string& token, const std::optional<google::protobuf::Timestamp>& expires);

// The SIZE cell of node groups: a fixed scale's size, "auto" for any other
// scale policy, empty without one.
std::string NodeGroupSize(const ::zarvok::cloud::k8s::v1::NodeGroup& group);
// The table of nodes, which both trees list; registered once.
void RegisterNodesTable();

}  // namespace cli::public_::k8s
