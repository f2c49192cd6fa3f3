// What a test running as root needs to meet what others meet: a piece of
// work done as another user (whose permissions are not passed over), and a
// file bound over another, as a container binds a single file in.
//
//   if (!CanBecomeAnyUser()) GTEST_SKIP() << "needs root";
//   EXPECT_EQ(AsUser(1234, 1234, [&] { return TextOf(WriteSomething(path)); }), "");
//   ASSERT_TRUE(WithFileBound(source, target, [&] { /* target shows source */ }));
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace oru::testing {

// Whether this process may take any user id: root over the system's own
// user ids (not the root of a user namespace that maps only itself).
bool CanBecomeAnyUser();

// Runs `work` in a child process of this one and gives the text it returns
// (what it changes in its process, such as its limits or its user, stays
// there); a text starting "child: " when the child ended otherwise.
std::string InChild(const std::function<std::string()>& work);

// InChild as the user `uid` with the group `gid` and no other group; a text
// starting "AsUser: " when the child could not become that user.
std::string AsUser(uid_t uid, gid_t gid, const std::function<std::string()>& work);

// Runs `work` on a thread of its own, in a mount namespace of that thread's
// own where `source` is bound over the file `target` (both must exist); the
// runs of oru it makes see the same. False, without running it, when the
// namespace or the mount cannot be made here.
bool WithFileBound(const std::string& source, const std::string& target, const std::function<void()>& work);

}  // namespace oru::testing
