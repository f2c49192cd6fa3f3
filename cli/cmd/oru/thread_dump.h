// Where a run that does not end is: on SIGQUIT the program writes the stack
// of each of its threads to standard error, then ends the run as the other
// signals that end it do, its exit cleanups first, with status 131. A test
// harness that gives up on a run sends it before killing the run.
//
//   InstallThreadDump();  // at start-up, before any thread is made
#pragma once

namespace cli::cmd::oru {

void InstallThreadDump();

}  // namespace cli::cmd::oru
