# How the libraries are built, installed and found.
#
# Each library <name> is compiled once, as position-independent objects
# (<name>_objects), and linked twice from them:
#   <name>         static (libname.a): what the programs and tests link, with
#                  every internal symbol visible to them;
#   <name>_shared  shared (libname.so.MAJOR), exporting the C API alone
#                  (cmake/vrek.map), when VREK_BUILD_SHARED is on.
# vrek::<name> is the shared one when BUILD_SHARED_LIBS asks for it, else
# the static one; vrek::<name>_static and vrek::<name>_shared name each.
# A library may use another's internal symbols only when both are one file:
# the shared library exports nothing else.  So the complex and the real
# transforms are one library, vrek, and rvrek is a name for it
# (vrek_add_library_name) with its own target and pkg-config file.
#
# What the library code needs at link time (C++ runtime, libm, the thread
# engine) is declared once with vrek_add_link_need, on the interface target
# vrek_link_needs, and reaches the objects' compile flags, the static
# library's users, the CMake package and the pkg-config files.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(VREK_EXPORT_MAP ${CMAKE_CURRENT_LIST_DIR}/vrek.map)
set(VREK_PC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/vrek.pc.in)
set(VREK_CONFIG_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/vrekConfig.cmake.in)

add_library(vrek_link_needs INTERFACE)

# vrek_add_link_need(LINK <item>... [PACKAGE <find_package name>] [PKGCONFIG <flag>...])
# LINK: what to link (a target or library); PACKAGE: what the installed
# package must find first for that target; PKGCONFIG: the flags a program
# linking the static library by hand needs for it.
function(vrek_add_link_need)
  cmake_parse_arguments(arg "" "PACKAGE" "LINK;PKGCONFIG" ${ARGN})
  target_link_libraries(vrek_link_needs INTERFACE ${arg_LINK})
  if(arg_PACKAGE)
    set_property(GLOBAL APPEND PROPERTY VREK_FIND_DEPENDENCIES ${arg_PACKAGE})
  endif()
  set_property(GLOBAL APPEND PROPERTY VREK_PKGCONFIG_LIBS ${arg_PKGCONFIG})
endfunction()

# Appends compile options to every source of target whose path matches regex.
function(vrek_source_options target regex)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "${regex}")
      set_property(SOURCE ${source} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${ARGN})
    endif()
  endforeach()
endfunction()

# The generated codelets and the butterfly kernels built from them are
# straight-line register code over arrays their callers own (and the
# callers are instrumented); under the sanitizers they took tens of minutes
# to compile, so sanitizer builds leave them plain, and without GCC's
# variable tracking, which gives up on functions that size anyway.
function(vrek_unsanitized_codelets target)
  if(NOT (VREK_SANITIZE OR VREK_FUZZ OR VREK_TSAN))
    return()
  endif()
  set(options -fno-sanitize=all)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND options -fno-var-tracking-assignments)
  endif()
  vrek_source_options(${target} "(codelets|two_pass|kernels)_[a-z0-9]+\\.cpp$" ${options})
endfunction()

# Per-source flags for the SIMD files: <file>_avx2.cpp holds AVX2/FMA code
# chosen at run time, and is the only code compiled for that instruction set.
# Without those flags (portable build, other processors) such a file
# compiles its portable fallback.
function(vrek_mark_simd_sources target)
  if(NOT VREK_AVX2_FLAGS)
    return()
  endif()
  vrek_source_options(${target} "_avx2\\.(cpp|cc|c)$" ${VREK_AVX2_FLAGS})
endfunction()

# vrek_add_library(<name> SOURCES <file>... [DEPENDS <vrek library>...] [LINK <item>...]
#                  [DESCRIPTION <text>] [PKGCONFIG_REQUIRES <module>...])
# DEPENDS: other libraries made by this function (static links static,
# shared links shared); LINK: further public link items.
function(vrek_add_library name)
  cmake_parse_arguments(arg "" "DESCRIPTION" "SOURCES;DEPENDS;LINK;PKGCONFIG_REQUIRES" ${ARGN})
  set(public_include ${PROJECT_SOURCE_DIR}/lib/include)
  set(src ${PROJECT_SOURCE_DIR}/lib/src)

  add_library(${name}_objects OBJECT ${arg_SOURCES})
  set_target_properties(${name}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name}_objects PUBLIC ${public_include} PRIVATE ${src} ${src}/support)
  target_link_libraries(${name}_objects PRIVATE vrek_link_needs ${arg_DEPENDS} ${arg_LINK})
  vrek_mark_simd_sources(${name}_objects)
  vrek_unsanitized_codelets(${name}_objects)

  add_library(${name} STATIC $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${public_include}>
                                            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(${name} PUBLIC ${arg_DEPENDS} ${arg_LINK} PRIVATE vrek_link_needs)
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${name}_static)
  add_library(vrek::${name}_static ALIAS ${name})
  set(installed ${name})

  if(VREK_BUILD_SHARED)
    list(TRANSFORM arg_DEPENDS APPEND _shared OUTPUT_VARIABLE shared_depends)
    add_library(${name}_shared SHARED $<TARGET_OBJECTS:${name}_objects>)
    target_include_directories(${name}_shared PUBLIC $<BUILD_INTERFACE:${public_include}>
                                                     $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_link_libraries(${name}_shared PUBLIC ${shared_depends} ${arg_LINK} PRIVATE vrek_link_needs)
    set_target_properties(${name}_shared PROPERTIES
      OUTPUT_NAME ${name} EXPORT_NAME ${name}_shared
      VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
      LINK_DEPENDS ${VREK_EXPORT_MAP})
    target_link_options(${name}_shared PRIVATE "LINKER:--version-script=${VREK_EXPORT_MAP}")
    # Every symbol the library uses must come from a library it names; the
    # sanitizer runtimes are linked into programs, not libraries.
    if(NOT VREK_SANITIZE AND NOT VREK_TSAN)
      target_link_options(${name}_shared PRIVATE "LINKER:--no-undefined")
    endif()
    add_library(vrek::${name}_shared ALIAS ${name}_shared)
    list(APPEND installed ${name}_shared)
  endif()

  list(JOIN arg_DEPENDS " " requires)
  list(JOIN arg_PKGCONFIG_REQUIRES " " extra_requires)
  vrek_publish(${name} "${installed}" "${arg_DESCRIPTION}|${requires} ${extra_requires}|-l${name}")
endfunction()

# vrek::<name> for the kind BUILD_SHARED_LIBS asks for, the install rules of
# the targets, and what <name>.pc will say (description|requires|own library).
function(vrek_publish name installed pc_fields)
  if(BUILD_SHARED_LIBS AND VREK_BUILD_SHARED)
    add_library(vrek::${name} ALIAS ${name}_shared)
  else()
    add_library(vrek::${name} ALIAS ${name})
  endif()
  if(VREK_INSTALL)
    install(TARGETS ${installed} EXPORT vrekTargets
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
      LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
    set_property(GLOBAL APPEND PROPERTY VREK_PACKAGE_LIBRARIES ${name})
    set_property(GLOBAL PROPERTY VREK_PC_${name} "${pc_fields}")
  endif()
endfunction()

# vrek_add_library_name(<name> FOR <library> [DESCRIPTION <text>]): <name>
# and vrek::<name> link <library> (static or shared alike), and <name>.pc
# requires <library>.pc.
function(vrek_add_library_name name)
  cmake_parse_arguments(arg "" "FOR;DESCRIPTION" "" ${ARGN})
  add_library(${name} INTERFACE)
  target_link_libraries(${name} INTERFACE ${arg_FOR})
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${name}_static)
  add_library(vrek::${name}_static ALIAS ${name})
  set(installed ${name})
  if(VREK_BUILD_SHARED)
    add_library(${name}_shared INTERFACE)
    target_link_libraries(${name}_shared INTERFACE ${arg_FOR}_shared)
    set_target_properties(${name}_shared PROPERTIES EXPORT_NAME ${name}_shared)
    add_library(vrek::${name}_shared ALIAS ${name}_shared)
    list(APPEND installed ${name}_shared)
  endif()
  vrek_publish(${name} "${installed}" "${arg_DESCRIPTION}|${arg_FOR}|")
endfunction()

# Headers, the CMake package and the pkg-config files, once every library
# is declared.
function(vrek_install_package)
  if(NOT VREK_INSTALL)
    return()
  endif()
  set(config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vrek)
  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  get_property(VREK_PACKAGE_HAS_MPI GLOBAL PROPERTY VREK_PACKAGE_HAS_MPI)
  if(VREK_PACKAGE_HAS_MPI)
    set(mpi_header_rule "")
  else()
    set(mpi_header_rule PATTERN vrek_mpi.h EXCLUDE)
  endif()
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/lib/include/vrek DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
          COMPONENT development ${mpi_header_rule})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT runtime)
  install(TARGETS vrek_link_needs EXPORT vrekTargets)
  install(EXPORT vrekTargets NAMESPACE vrek:: DESTINATION ${config_dir} COMPONENT development)

  get_property(VREK_FIND_DEPENDENCIES GLOBAL PROPERTY VREK_FIND_DEPENDENCIES)
  get_property(VREK_PACKAGE_LIBRARIES GLOBAL PROPERTY VREK_PACKAGE_LIBRARIES)
  list(REMOVE_DUPLICATES VREK_FIND_DEPENDENCIES)
  if(VREK_PACKAGE_HAS_MPI)
    set(VREK_PACKAGE_HAS_MPI_BOOL TRUE)
  else()
    set(VREK_PACKAGE_HAS_MPI_BOOL FALSE)
  endif()
  configure_package_config_file(${VREK_CONFIG_TEMPLATE} ${PROJECT_BINARY_DIR}/vrekConfig.cmake
                                INSTALL_DESTINATION ${config_dir})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/vrekConfigVersion.cmake
                                   COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/vrekConfig.cmake ${PROJECT_BINARY_DIR}/vrekConfigVersion.cmake
          DESTINATION ${config_dir} COMPONENT development)

  # The .pc files locate the prefix from their own place, so that
  # `cmake --install --prefix` anywhere gives working files.
  if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
    message(FATAL_ERROR "vrek: CMAKE_INSTALL_LIBDIR must be relative to the prefix")
  endif()
  file(RELATIVE_PATH VREK_PC_PREFIX_FROM_PCDIR /prefix/${pc_dir} /prefix)
  string(REGEX REPLACE "/$" "" VREK_PC_PREFIX_FROM_PCDIR "${VREK_PC_PREFIX_FROM_PCDIR}")
  get_property(needs GLOBAL PROPERTY VREK_PKGCONFIG_LIBS)
  list(REMOVE_DUPLICATES needs)
  list(JOIN needs " " needs)
  foreach(pc_name IN LISTS VREK_PACKAGE_LIBRARIES)
    get_property(fields GLOBAL PROPERTY VREK_PC_${pc_name})
    string(REPLACE "|" ";" fields "${fields}")
    list(GET fields 0 pc_description)
    list(GET fields 1 pc_requires)
    list(GET fields 2 pc_own_library)
    string(STRIP "${pc_requires}" pc_requires)
    # With a shared library the link needs matter only to static linking (a
    # static-only library always has them); a name for another library has
    # no file, and no needs, of its own.
    set(pc_libs "")
    set(pc_libs_private "")
    if(pc_own_library)
      set(pc_libs "-L\${libdir} ${pc_own_library}")
      if(TARGET ${pc_name}_shared)
        set(pc_libs_private "${needs}")
      else()
        string(APPEND pc_libs " ${needs}")
      endif()
    endif()
    configure_file(${VREK_PC_TEMPLATE} ${PROJECT_BINARY_DIR}/pkgconfig/${pc_name}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${pc_name}.pc DESTINATION ${pc_dir} COMPONENT development)
  endforeach()
endfunction()
