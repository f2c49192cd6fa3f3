// The hand-written command objects of the loadtesting group: the creates,
// which build their requests from key=value specifications, and the test
// commands that wait or report.
#pragma once

#include <memory>

#include "cli/pkg/framework/command.h"
#include "cli/pkg/public/loadtesting/loadtesting.h"

namespace cli::public_::loadtesting {

std::shared_ptr<framework::BindRunner> NewAgentCreate();
std::shared_ptr<framework::BindRunner> NewConfigCreate();
std::shared_ptr<framework::BindRunner> NewLoadTestCreate();
std::shared_ptr<framework::BindRunner> NewLoadTestGetTableReport();
std::shared_ptr<framework::BindRunner> NewLoadTestWait();

}  // namespace cli::public_::loadtesting
