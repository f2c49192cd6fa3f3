// Whether the process has room for a new channel, checked before the channel
// starts: the gRPC runtime aborts when it cannot get a descriptor for its
// pollers, waits out the whole dial when it gets none for the connection, and
// hangs when a thread it starts cannot get its stack. A run without that room
// ends at once with an error that says which limit stands in the way.
//
//   ORU_RETURN_IF_ERROR(CheckRoomForChannel(/*runtime_starts=*/!grpc_is_initialized(), relay != nullptr,
//                                           /*looks_up_name=*/true));
#pragma once

#include <cstddef>

#include "fendral/errors/error.h"

namespace sdk::grpcclient {

// What the runtime takes when it starts with the first channel: two pollers,
// each an epoll descriptor and a wakeup descriptor, and six threads (two
// executors, a timer thread, the event engine's poller, worker and timer
// threads, for the two cores it is told of), each with a stack of the default
// size, and some memory for what they allocate.
inline constexpr int kRuntimeDescriptors = 4;
inline constexpr int kRuntimeThreads = 6;
inline constexpr size_t kRuntimeHeap = size_t{8} << 20;
// What every channel takes: its socket, and one descriptor while its name is
// looked up when the target names a host rather than an address.
inline constexpr int kChannelDescriptors = 1;
inline constexpr int kLookupDescriptors = 1;
// What each connection of a channel through the proxy relay takes besides:
// the accepted socket, the socket to the proxy and one descriptor while the
// proxy's name is looked up, and the thread that relays it.
inline constexpr int kRelayedDescriptors = 3;
inline constexpr int kRelayedThreads = 1;

// Nothing when a channel fits; else an error naming the limit: the open
// files (RLIMIT_NOFILE), or, when the runtime starts with this channel or
// the channel is `relayed`, the address space (RLIMIT_AS) for their threads.
// `looks_up_name`: the channel's target is a host name, which the runtime
// looks up.
fendral::errors::Error CheckRoomForChannel(bool runtime_starts, bool relayed = false, bool looks_up_name = true);

// How many more descriptors, up to `wanted`, the process can open now.
int OpenableDescriptors(int wanted);

}  // namespace sdk::grpcclient
