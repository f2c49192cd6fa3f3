// The text table of access-binding lists: ROLE ID, SUBJECT TYPE, SUBJECT ID.
#pragma once

namespace cli::cmdcommon {

// Registers the table once per process; later calls do nothing.
void RegisterAccessBindingsTableEncoder();

}  // namespace cli::cmdcommon
