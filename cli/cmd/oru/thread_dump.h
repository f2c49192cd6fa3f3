// Where a run that does not end is: on SIGQUIT the program writes the stack
// of each of its threads to standard error and ends with status 131. A test
// harness that gives up on a run sends it before killing the run.
//
//   InstallThreadDump();  // at start-up, before any thread is made
#pragma once

namespace cli::cmd::oru {

void InstallThreadDump();

}  // namespace cli::cmd::oru
