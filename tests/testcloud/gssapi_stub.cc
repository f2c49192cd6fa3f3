// The GSSAPI entry points that the static libssh of the fake serial-console
// gateway refers to, as failures: the gateway never authenticates through
// GSSAPI, and there is no static GSSAPI library to link. Every call reports
// GSS_S_FAILURE (a release reports success), so a caller that reached one
// would fail cleanly.
#include <cstdint>

namespace tests::testcloud {

// Called by the gateway so that the linker takes this file from the test
// cloud's archive before it reaches libssh's, which refers to the entry
// points.
void LinkGSSAPIStub() {}

}  // namespace tests::testcloud

namespace {

using OMUint32 = uint32_t;
constexpr OMUint32 kComplete = 0;
constexpr OMUint32 kFailure = 13u << 16;

OMUint32 Fail(OMUint32* minor) {
  if (minor != nullptr) *minor = 0;
  return kFailure;
}

OMUint32 Done(OMUint32* minor) {
  if (minor != nullptr) *minor = 0;
  return kComplete;
}

}  // namespace

extern "C" {

// Name types; libssh only passes them on.
void* GSS_C_NT_HOSTBASED_SERVICE = nullptr;
void* GSS_C_NT_USER_NAME = nullptr;

OMUint32 gss_accept_sec_context(OMUint32* minor, void*, void*, void*, void*, void*, void*, void*, OMUint32*, OMUint32*,
                                void*) {
  return Fail(minor);
}
OMUint32 gss_acquire_cred(OMUint32* minor, void*, OMUint32, void*, int, void*, void*, OMUint32*) { return Fail(minor); }
OMUint32 gss_add_oid_set_member(OMUint32* minor, void*, void*) { return Fail(minor); }
OMUint32 gss_create_empty_oid_set(OMUint32* minor, void*) { return Fail(minor); }
OMUint32 gss_display_name(OMUint32* minor, void*, void*, void*) { return Fail(minor); }
OMUint32 gss_display_status(OMUint32* minor, OMUint32, int, void*, OMUint32*, void*) { return Fail(minor); }
OMUint32 gss_get_mic(OMUint32* minor, void*, OMUint32, void*, void*) { return Fail(minor); }
OMUint32 gss_import_name(OMUint32* minor, void*, void*, void*) { return Fail(minor); }
OMUint32 gss_indicate_mechs(OMUint32* minor, void*) { return Fail(minor); }
OMUint32 gss_init_sec_context(OMUint32* minor, void*, void*, void*, void*, OMUint32, OMUint32, void*, void*, void*,
                              void*, OMUint32*, OMUint32*) {
  return Fail(minor);
}
OMUint32 gss_inquire_cred(OMUint32* minor, void*, void*, OMUint32*, int*, void*) { return Fail(minor); }
OMUint32 gss_inquire_cred_by_mech(OMUint32* minor, void*, void*, void*, OMUint32*, OMUint32*, int*) {
  return Fail(minor);
}
OMUint32 gss_test_oid_set_member(OMUint32* minor, void*, void*, int* present) {
  if (present != nullptr) *present = 0;
  return Fail(minor);
}
OMUint32 gss_verify_mic(OMUint32* minor, void*, void*, void*, OMUint32*) { return Fail(minor); }
OMUint32 gss_release_buffer(OMUint32* minor, void*) { return Done(minor); }
OMUint32 gss_release_cred(OMUint32* minor, void*) { return Done(minor); }
OMUint32 gss_release_name(OMUint32* minor, void*) { return Done(minor); }
OMUint32 gss_release_oid_set(OMUint32* minor, void*) { return Done(minor); }

}  // extern "C"
