# Finds the libraries oru links and makes one interface target, oru_deps, that
# links them from their static archives (glibc stays dynamic).
find_package(PkgConfig REQUIRED)

set(ORU_STATIC_PKGS grpc++ protobuf re2 yaml-0.1 libzip uuid libutf8proc ldns openssl expat)
pkg_check_modules(ORU_PKGS REQUIRED ${ORU_STATIC_PKGS})

# pkg-config --static gives the full archive closure; systemd has no archive
# in Debian and gRPC does not need it.
execute_process(
  COMMAND pkg-config --static --libs grpc++ protobuf re2 yaml-0.1 uuid libutf8proc ldns openssl expat
  OUTPUT_VARIABLE static_libs OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(static_libs UNIX_COMMAND "${static_libs}")
# ldns's .pc adds its own hardening link flags; the program's link sets its own.
list(REMOVE_ITEM static_libs -lsystemd -Wl,-z,relro -Wl,-z,now)

# Each archive is named as a file (-l:libX.a): CMake reorders and merges link
# items, so a -Bstatic/-Bdynamic pair around them let shared libprotobuf (and
# with it a second libstdc++) in. glibc's own libraries stay shared.
set(static_items)
foreach(item ${static_libs})
  string(REGEX REPLACE "^-l" "" lib "${item}")
  if(NOT lib STREQUAL item AND NOT lib MATCHES "^(pthread|dl|m|rt|c)$")
    list(APPEND static_items "-l:lib${lib}.a")
  elseif(NOT item MATCHES "^-Wl,--(push|pop)-state")
    list(APPEND static_items ${item})
  endif()
endforeach()

# libcurl, the client of every HTTP exchange, is the one scripts/build-libcurl
# builds from Debian's source package for HTTP and HTTPS alone: Debian's own
# archive is built with LDAP, RTMP, SSH and GSSAPI, whose closure has no
# static GSSAPI library. It needs only OpenSSL and zlib, linked above.
set(ORU_LIBCURL_DIR /opt/oru/libcurl CACHE PATH "where scripts/build-libcurl installed the static libcurl")
if(NOT EXISTS ${ORU_LIBCURL_DIR}/lib/libcurl.a OR NOT EXISTS ${ORU_LIBCURL_DIR}/include/curl/curl.h)
  message(FATAL_ERROR "no static libcurl in ${ORU_LIBCURL_DIR}: run scripts/install-deps")
endif()

add_library(oru_deps INTERFACE)
target_include_directories(oru_deps BEFORE INTERFACE ${ORU_LIBCURL_DIR}/include)
target_compile_definitions(oru_deps INTERFACE CURL_STATICLIB)
target_link_libraries(oru_deps INTERFACE ${ORU_LIBCURL_DIR}/lib/libcurl.a ${static_items} -lpthread -ldl -lm)
find_path(NLOHMANN_INCLUDE nlohmann/json.hpp REQUIRED)
target_include_directories(oru_deps INTERFACE ${NLOHMANN_INCLUDE})

# libssh's server side, for the tests' fake serial-console gateway only. Its
# archive refers to GSSAPI, which has no archive in Debian:
# tests/testcloud/gssapi_stub.cc stands in for it.
pkg_check_modules(ORU_TEST_SSH REQUIRED libssh)
add_library(oru_test_ssh INTERFACE)
target_link_libraries(oru_test_ssh INTERFACE -l:libssh.a -l:libcrypto.a -l:libz.a -lpthread -ldl)
