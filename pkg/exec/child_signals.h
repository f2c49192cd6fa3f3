// The signal the tool ignores for itself, and the programs it starts get
// back at its default, as they would from a shell: SIGXFSZ, so that a file
// at the size limit (ulimit -f) fails its write, as on a full disk, instead
// of ending the run. SIGCHLD is at its default for the tool, whatever it
// was started with, so that it reads how each program it starts ended.
//
//   pkg::exec::IgnoreFileSizeSignal();                        // at start-up
//   pkg::exec::KeepChildStatuses();                           // at start-up
//   pkg::exec::SetChildSignals(&attr, {SIGINT}, POSIX_SPAWN_SETPGROUP);
#pragma once

#include <spawn.h>

#include <initializer_list>

namespace pkg::exec {

void IgnoreFileSizeSignal();

// At start-up: SIGCHLD at its default. A run started with it ignored (a
// parent's setting that passes through exec) would have every program it
// starts reaped by the kernel as it ends, and no wait could read how it ended.
void KeepChildStatuses();

// Sets the spawn attributes so that the program gets SIGXFSZ and `others`
// at their defaults; `flags` are set besides.
void SetChildSignals(posix_spawnattr_t* attr, std::initializer_list<int> others = {}, short flags = 0);

// In a forked child before it runs another program: SIGXFSZ back at its
// default. Safe after fork in a program with several threads.
void RestoreChildSignals();

}  // namespace pkg::exec
