// The create and update commands of snapshot schedules, built apart for their
// schedule and retention rules.
#pragma once

#include <memory>

#include "cli/pkg/framework/command.h"

namespace cli::public_::compute::snapshotschedule {

std::shared_ptr<framework::BindRunner> CreateRunner();
std::shared_ptr<framework::BindRunner> UpdateRunner();

}  // namespace cli::public_::compute::snapshotschedule
