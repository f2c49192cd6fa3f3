# The schema pipeline: every .proto under proto/ is compiled once by protoc into
# ${CMAKE_BINARY_DIR}/genproto, stripped of its start-up registration, and
# linked as object files together with a generated full-name index (see
# pkg/protoregistry). Target for the program: oru_protos.
#
#   oru_add_proto_library(<name>
#     ROOTS <dir>...          every .proto below each root is compiled; the root
#                             is also the import path its files are named from
#     [IMPORT_DIRS <dir>...]  more import paths, whose files are not compiled here
#     [IMPORTED_PROTOS <dir> <file>...]  files named from <dir> (an import
#                             path) that are compiled too, for schemas that
#                             live outside the tree (Google's api and rpc)
#     [OUT_DIR <dir>]         generated sources (default: <build>/<name>.gen)
#     [UNITY_BATCH <n>]       compile up to n generated files of one directory
#                             per unit (0 or 1: one by one)
#     [KEEP_STATIC_REGISTRATION] [EXCLUDE_FROM_ALL])
#
# Every .proto with services also goes through protoc-gen-oru (tools/), which
# writes its SDK clients beside the messages as <stem>.oru.pb.h/.cc; those
# compile into the same object set. One more plugin run per client group of
# sdk/gen/client_groups.h writes the group's header, sdk/gen/<dir>/<leaf>.h,
# from the group's schema files.
#
# <name> is an INTERFACE target that puts the object files themselves on the
# link line of every executable that links it (directly or through oru_core),
# so the linker never drops a message that no code references.

find_program(ORU_PROTOC protoc REQUIRED)
# The well-known types: libprotobuf has their generated code and registers
# them itself, so they are imported from here but never compiled.
find_path(ORU_PROTOBUF_INCLUDE google/protobuf/timestamp.proto REQUIRED)

# Further import paths for all schema sets (for instance Google's api and rpc
# schemas); a directory whose files must also be compiled belongs in ROOTS.
set(ORU_PROTO_IMPORT_DIRS "" CACHE STRING "Extra import paths for protoc")
# Google's common api, rpc and type schemas, from Debian's
# golang-github-gogo-googleapis-dev; the cloud's schemas import them.
find_path(ORU_GOOGLEAPIS_PROTO google/rpc/status.proto REQUIRED
          PATHS /usr/share/gocode/src/github.com/gogo/googleapis NO_DEFAULT_PATH)
# Batches of 16 take some 40 % less compiler time than single files, each
# needing about 1 GB of memory. A batch holds files of one directory only and
# its size is fixed, so a schema added to one directory changes that
# directory's batches and leaves every other batch (and its compiler-cache
# entry) as it was, on any machine.
set(ORU_PROTO_UNITY_BATCH 12 CACHE STRING "Generated files of one directory per compile unit (0: no unity build)")

# The settings schema files are written from their tables by settingsgen and
# committed; `make settings-protos` rewrites them after a table changes.
add_executable(settingsgen
  ${CMAKE_SOURCE_DIR}/tools/settingsgen/main.cc
  ${CMAKE_SOURCE_DIR}/tools/settingsgen/family.cc)
target_include_directories(settingsgen PRIVATE ${CMAKE_SOURCE_DIR})
set(ORU_SETTINGS_TABLES
  ${CMAKE_SOURCE_DIR}/proto/zarvok/cloud/mdb/postgresql/v1/config/host.table
  ${CMAKE_SOURCE_DIR}/proto/zarvok/cloud/mdb/postgresql/v1/config/cluster.table)
set(settings_commands)
foreach(table ${ORU_SETTINGS_TABLES})
  get_filename_component(table_dir ${table} DIRECTORY)
  list(APPEND settings_commands COMMAND settingsgen ${table} ${table_dir})
endforeach()
add_custom_target(settings_protos ${settings_commands} COMMENT "Writing the settings schema files from their tables" VERBATIM)

# A sanitizer build links the schema code of a normal build of the same
# checkout (ORU_SHARED_PROTOS) rather than generating and compiling it again:
# the generated code is not instrumented either way, and it is most of the
# compile time. That build writes the list of its objects at configuration
# (oru_protos_shared.cmake, below); building the schema objects there first,
# with the client generator and the program that the tests serve as a
# release (tests/CMakeLists.txt), is part of every build here.
if(ORU_SHARED_PROTOS)
  set(shared_list ${ORU_SHARED_PROTOS}/oru_protos_shared.cmake)
  if(NOT EXISTS ${shared_list})
    message(FATAL_ERROR "no ${shared_list}: configure the build at ${ORU_SHARED_PROTOS} first")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${shared_list})
  include(${shared_list})
  add_custom_target(oru_shared_protos
    COMMAND ${CMAKE_COMMAND} --build ${ORU_SHARED_PROTOS} --target oru_protos_objects protoc-gen-oru oru
    BYPRODUCTS ${ORU_SHARED_PROTO_OBJECTS}
    COMMENT "Building the schema objects in ${ORU_SHARED_PROTOS}"
    USES_TERMINAL VERBATIM)
  add_library(oru_protos INTERFACE)
  target_include_directories(oru_protos INTERFACE ${ORU_SHARED_PROTO_INCLUDE})
  target_link_libraries(oru_protos INTERFACE ${ORU_SHARED_PROTO_OBJECTS})
  add_dependencies(oru_protos oru_shared_protos)
  return()
endif()

add_executable(oru_protoindex ${CMAKE_SOURCE_DIR}/tools/protoindex/protoindex.cc)
# Static like everything else: with the static libstdc++ that every link here
# uses, a shared libprotobuf would bring a second libstdc++ into the process.
target_include_directories(oru_protoindex PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(oru_protoindex PRIVATE -l:libprotobuf.a -lpthread)

# The SDK client generator, a host tool run by protoc.
add_executable(protoc-gen-oru
  ${CMAKE_SOURCE_DIR}/tools/protoc-gen-oru/main.cc
  ${CMAKE_SOURCE_DIR}/tools/protoc-gen-oru/generator.cc
  ${CMAKE_SOURCE_DIR}/tools/protoc-gen-oru/group_generator.cc
  ${CMAKE_SOURCE_DIR}/tools/protoc-gen-oru/readers_generator.cc
  ${CMAKE_SOURCE_DIR}/tools/protoc-gen-oru/service_generator.cc)
target_include_directories(protoc-gen-oru PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(protoc-gen-oru PRIVATE -l:libprotoc.a -l:libprotobuf.a -lpthread)

# The services that get no SDK client, from the list the plugin reads too; a
# change to the header re-runs the configuration.
set(ORU_SERVICE_IDS_H ${CMAKE_SOURCE_DIR}/sdk/gen/service_ids.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORU_SERVICE_IDS_H})
file(READ ${ORU_SERVICE_IDS_H} service_ids_text)
string(REGEX MATCH "kServicesWithoutClient\\[\\] = {[^}]*}" without_client_block "${service_ids_text}")
string(REGEX MATCHALL "\"[^\"]+\"" ORU_SERVICES_WITHOUT_CLIENT "${without_client_block}")
string(REPLACE "\"" "" ORU_SERVICES_WITHOUT_CLIENT "${ORU_SERVICES_WITHOUT_CLIENT}")
if(NOT ORU_SERVICES_WITHOUT_CLIENT)
  message(FATAL_ERROR "no kServicesWithoutClient list in ${ORU_SERVICE_IDS_H}")
endif()

# The SDK's client groups, from the table the plugin reads too: each group's
# header is written by one plugin run over the schema files of its packages.
set(ORU_CLIENT_GROUPS_H ${CMAKE_SOURCE_DIR}/sdk/gen/client_groups.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORU_CLIENT_GROUPS_H})
set(group_row_regex "^ *{\"[A-Za-z]+\", \"([a-z/-]+)\", \"([^\"]*)\"")
file(STRINGS ${ORU_CLIENT_GROUPS_H} group_rows REGEX "${group_row_regex}")
if(NOT group_rows)
  message(FATAL_ERROR "no kClientGroups rows in ${ORU_CLIENT_GROUPS_H}")
endif()
set(ORU_CLIENT_GROUP_DIRS)
foreach(row ${group_rows})
  string(REGEX MATCH "${group_row_regex}" unused "${row}")
  set(group_dir ${CMAKE_MATCH_1})
  string(REPLACE " " ";" members "${CMAKE_MATCH_2}")
  string(MAKE_C_IDENTIFIER "${group_dir}" group_id)
  set(packages)
  foreach(member ${members})
    # "package.Service=Name" and "package.Service" name a service of "package".
    string(REGEX REPLACE "=.*$" "" member "${member}")
    string(REGEX REPLACE "\\.[A-Z][A-Za-z0-9_]*$" "" member "${member}")
    list(APPEND packages ${member})
  endforeach()
  list(APPEND ORU_CLIENT_GROUP_DIRS ${group_dir})
  set(ORU_CLIENT_GROUP_PACKAGES_${group_id} ${packages})
endforeach()

function(oru_add_proto_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "KEEP_STATIC_REGISTRATION;EXCLUDE_FROM_ALL"
                        "OUT_DIR;UNITY_BATCH" "ROOTS;IMPORT_DIRS;IMPORTED_PROTOS")
  if(NOT arg_OUT_DIR)
    set(arg_OUT_DIR ${CMAKE_BINARY_DIR}/${name}.gen)
  endif()
  if(NOT DEFINED arg_UNITY_BATCH)
    set(arg_UNITY_BATCH ${ORU_PROTO_UNITY_BATCH})
  endif()
  set(desc_dir ${CMAKE_BINARY_DIR}/${name}.desc)

  set(include_flags)
  set(imported_root)
  set(imported_files)
  if(arg_IMPORTED_PROTOS)
    list(POP_FRONT arg_IMPORTED_PROTOS imported_root)
    set(imported_files ${arg_IMPORTED_PROTOS})
  endif()
  foreach(dir ${arg_ROOTS} ${arg_IMPORT_DIRS} ${imported_root} ${ORU_PROTO_IMPORT_DIRS} ${ORU_PROTOBUF_INCLUDE})
    list(APPEND include_flags -I${dir})
  endforeach()

  set(sources)
  set(desc_files)
  foreach(root ${arg_ROOTS} ${imported_root})
    if(root STREQUAL imported_root)
      set(protos ${imported_files})
    else()
      file(GLOB_RECURSE protos CONFIGURE_DEPENDS RELATIVE ${root} ${root}/*.proto)
      list(SORT protos)
    endif()
    foreach(rel ${protos})
      string(REGEX REPLACE "\\.proto$" "" stem ${rel})
      set(cc ${arg_OUT_DIR}/${stem}.pb.cc)
      set(h ${arg_OUT_DIR}/${stem}.pb.h)
      set(desc ${desc_dir}/${stem}.desc)
      get_filename_component(desc_parent ${desc} DIRECTORY)
      if(arg_KEEP_STATIC_REGISTRATION)
        set(post COMMAND oru_protoindex unity ${cc})
      else()
        set(post COMMAND oru_protoindex strip ${cc})
      endif()
      # A file declares services when a line starts with "service"; the
      # plugin writes nothing for the others, nor for a file whose services
      # all go without a client, so they list no client outputs.
      file(STRINGS ${root}/${rel} service_lines REGEX "^[ \t]*service[ \t]")
      file(STRINGS ${root}/${rel} package_line REGEX "^[ \t]*package[ \t]" LIMIT_COUNT 1)
      string(REGEX REPLACE "^[ \t]*package[ \t]+([A-Za-z0-9_.]+).*$" "\\1" package "${package_line}")
      set(client_services)
      foreach(line ${service_lines})
        string(REGEX REPLACE "^[ \t]*service[ \t]+([A-Za-z0-9_]+).*$" "\\1" service "${line}")
        if(NOT "${package}.${service}" IN_LIST ORU_SERVICES_WITHOUT_CLIENT)
          list(APPEND client_services ${service})
        endif()
      endforeach()
      # Every file's message code gets its field readers from the plugin
      # (pkg/protoregistry/field_readers.h); a file with clients gets its
      # client files too.
      set(client_outputs)
      if(client_services)
        foreach(group_dir ${ORU_CLIENT_GROUP_DIRS})
          string(MAKE_C_IDENTIFIER "${group_dir}" group_id)
          if(package IN_LIST ORU_CLIENT_GROUP_PACKAGES_${group_id})
            list(APPEND group_files_${group_id} ${root}/${rel})
          endif()
        endforeach()
        set(client_outputs ${arg_OUT_DIR}/${stem}.oru.pb.cc ${arg_OUT_DIR}/${stem}.oru.pb.h)
      endif()
      # protoc names the imported files in the depfile, so a change to one
      # regenerates the files that import it. Ninja takes the depfile only
      # when its first target is the command's first output, so the outputs
      # are listed as protoc lists them (the generated files sorted by name,
      # then the descriptor set); in another order every build would run
      # protoc again.
      add_custom_command(
        OUTPUT ${client_outputs} ${cc} ${h} ${desc}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_OUT_DIR} ${desc_parent}
        COMMAND ${ORU_PROTOC} ${include_flags} --cpp_out=${arg_OUT_DIR}
                --plugin=protoc-gen-oru=$<TARGET_FILE:protoc-gen-oru> --oru_out=readers:${arg_OUT_DIR}
                --descriptor_set_out=${desc} --dependency_out=${desc}.d ${root}/${rel}
        ${post}
        DEPENDS ${root}/${rel} ${ORU_PROTOC} oru_protoindex protoc-gen-oru
        DEPFILE ${desc}.d
        COMMENT "protoc ${rel}"
        VERBATIM)
      list(APPEND sources ${cc})
      if(client_outputs)
        list(APPEND sources ${arg_OUT_DIR}/${stem}.oru.pb.cc)
      endif()
      list(APPEND desc_files ${desc})
    endforeach()
  endforeach()

  # A group's header, written to a stage first so that an unchanged header
  # keeps its time and its includers stay built.
  set(group_headers)
  foreach(group_dir ${ORU_CLIENT_GROUP_DIRS})
    string(MAKE_C_IDENTIFIER "${group_dir}" group_id)
    if(NOT group_files_${group_id})
      continue()
    endif()
    string(REGEX REPLACE "^.*/" "" leaf "${group_dir}")
    string(REPLACE "-" "_" leaf "${leaf}")
    set(header_rel sdk/gen/${group_dir}/${leaf}.h)
    set(stage ${CMAKE_BINARY_DIR}/${name}.groups/${group_id})
    add_custom_command(
      OUTPUT ${arg_OUT_DIR}/${header_rel}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${stage} ${arg_OUT_DIR}/sdk/gen/${group_dir}
      COMMAND ${ORU_PROTOC} ${include_flags} --plugin=protoc-gen-oru=$<TARGET_FILE:protoc-gen-oru>
              --oru_out=group=${group_dir}:${stage} ${group_files_${group_id}}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${stage}/${header_rel} ${arg_OUT_DIR}/${header_rel}
      DEPENDS ${group_files_${group_id}} ${ORU_PROTOC} protoc-gen-oru
      COMMENT "Client group ${group_dir}"
      VERBATIM)
    list(APPEND group_headers ${arg_OUT_DIR}/${header_rel})
  endforeach()

  # The index reads each file's own descriptor set: protoc parses every file once.
  set(list_file ${desc_dir}/files.txt)
  list(JOIN desc_files "\n" desc_lines)
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${desc_lines}\n")
  set(index_cc ${arg_OUT_DIR}/${name}_index.cc)
  add_custom_command(
    OUTPUT ${index_cc}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${arg_OUT_DIR}
    COMMAND oru_protoindex index ${index_cc} ${list_file}
    DEPENDS ${desc_files} ${list_file} oru_protoindex
    COMMENT "Indexing the full names of ${name}"
    VERBATIM)

  set(exclude)
  if(arg_EXCLUDE_FROM_ALL)
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  add_library(${name}_objects OBJECT ${exclude} ${sources} ${index_cc} ${group_headers})
  target_include_directories(${name}_objects PUBLIC ${arg_OUT_DIR} PRIVATE ${CMAKE_SOURCE_DIR})
  # Generated code keeps the project's -O1 (optimisation dominates its compile
  # time); its debug information and warnings would cost time and help nobody.
  target_compile_options(${name}_objects PRIVATE -g0 -w)
  if(ORU_SANITIZE)
    target_compile_options(${name}_objects PRIVATE -fno-sanitize=all)
  endif()
  # The SDK clients include the call layer's headers.
  target_compile_definitions(${name}_objects PRIVATE FMT_HEADER_ONLY=1)
  if(arg_UNITY_BATCH GREATER 1)
    # Own batch files rather than CMake's unity build: they name the generated
    # files relative to themselves, so the same batch in another checkout (CI's
    # fresh clone) is the same text and the compiler cache can reuse it.
    # The generated files stay in the target, compiled only through a batch.
    # A message file and its client file sit in one directory, so they share
    # a batch; `sources` is sorted by directory already.
    set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
    set(batch_dir ${arg_OUT_DIR}/batches)
    set(batches)
    set(text "")
    set(in_batch 0)
    set(batch_dir_of_text "")
    set(pending ${sources} "")
    foreach(src IN LISTS pending)
      set(src_dir "")
      if(src)
        get_filename_component(src_dir ${src} DIRECTORY)
      endif()
      if(in_batch GREATER 0 AND (NOT src OR NOT src_dir STREQUAL batch_dir_of_text OR in_batch EQUAL arg_UNITY_BATCH))
        # Named after the directory and the batch's first file, so a batch's
        # name and text stay put when files come or go elsewhere.
        file(RELATIVE_PATH dir_rel ${arg_OUT_DIR} ${batch_dir_of_text})
        string(MAKE_C_IDENTIFIER "${dir_rel}_${batch_first}" batch_name)
        set(batch ${batch_dir}/${batch_name}.cc)
        file(CONFIGURE OUTPUT ${batch} CONTENT "${text}")
        list(APPEND batches ${batch})
        set(text "")
        set(in_batch 0)
      endif()
      if(src)
        if(in_batch EQUAL 0)
          set(batch_dir_of_text ${src_dir})
          get_filename_component(batch_first ${src} NAME)
        endif()
        file(RELATIVE_PATH rel ${batch_dir} ${src})
        string(APPEND text "#include \"${rel}\"\n")
        math(EXPR in_batch "${in_batch} + 1")
      endif()
    endforeach()
    # A batch is compiled only after the files it includes exist.
    set_source_files_properties(${batches} PROPERTIES OBJECT_DEPENDS "${sources}")
    target_sources(${name}_objects PRIVATE ${batches})
  endif()

  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${arg_OUT_DIR})
  target_link_libraries(${name} INTERFACE $<TARGET_OBJECTS:${name}_objects>)
  add_dependencies(${name} ${name}_objects)
endfunction()

oru_add_proto_library(oru_protos
  ROOTS ${CMAKE_SOURCE_DIR}/proto
  IMPORTED_PROTOS ${ORU_GOOGLEAPIS_PROTO}
    google/api/annotations.proto google/api/http.proto
    google/rpc/code.proto google/rpc/error_details.proto google/rpc/status.proto
    google/type/date.proto google/type/dayofweek.proto google/type/timeofday.proto
  OUT_DIR ${CMAKE_BINARY_DIR}/genproto)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/oru_protos_shared.cmake CONTENT
"# Written by the configuration of ${CMAKE_BINARY_DIR}: what a sanitizer build links from it.
set(ORU_SHARED_PROTO_OBJECTS \"$<TARGET_OBJECTS:oru_protos_objects>\")
set(ORU_SHARED_PROTO_INCLUDE \"${CMAKE_BINARY_DIR}/genproto\")
")
