# Every dependency comes from a Debian package, found through CMake's own
# find modules or pkg-config.
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(BZip2 REQUIRED)
find_package(EXPAT REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
# The single-threaded OpenBLAS where Debian has it: the factorisation calls
# BLAS from the thread that owns it, and the threaded variant starts a pool
# of one thread per core that spins after every call. It is opened by its
# full path, so the loader takes it before the system's default.
find_library(ZELVO_OPENBLAS_SERIAL NAMES openblas
  PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/openblas-serial NO_DEFAULT_PATH)
if(ZELVO_OPENBLAS_SERIAL)
  set(BLAS_LIBRARIES ${ZELVO_OPENBLAS_SERIAL})
else()
  set(BLA_VENDOR OpenBLAS)
  find_package(BLAS REQUIRED)
endif()

# The BLAS library is not linked: runtime/zlvblas.cpp opens it at the first
# BLAS call (by the run-time name of the library found here), so processes
# that never factorise a dense block do not pay for loading it.
#
# At run time the threaded OpenBLAS is preferred where Debian has it: it
# locks its work buffers, so the factorisation's workers may call it at
# once; zlvblas.cpp sets it to run each call on the calling thread. The
# single-threaded build stays the fallback (its workers then use the
# library's own kernels).
set(ZELVO_BLAS_RUNTIME "")
set(_zelvo_blas_threaded "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/openblas-pthread/libopenblas.so.0")
if(EXISTS "${_zelvo_blas_threaded}")
  set(ZELVO_BLAS_RUNTIME "${_zelvo_blas_threaded}")
endif()
foreach(lib ${BLAS_LIBRARIES})
  if(ZELVO_BLAS_RUNTIME)
    break()
  endif()
  if(lib MATCHES "openblas" AND EXISTS "${lib}")
    get_filename_component(_dir "${lib}" DIRECTORY)
    get_filename_component(_name "${lib}" NAME)
    if(EXISTS "${_dir}/${_name}.0")
      set(ZELVO_BLAS_RUNTIME "${_dir}/${_name}.0")
    else()
      set(ZELVO_BLAS_RUNTIME "${lib}")
    endif()
    break()
  endif()
endforeach()

# SQLite is not linked either: record/zlvsqlbind.cpp opens it (by the
# run-time name of the library found here) when the first call is recorded,
# so that processes that never record do not bind its symbols at load time.
set(ZELVO_SQLITE_RUNTIME "")
foreach(lib ${SQLite3_LIBRARIES})
  if(EXISTS "${lib}.0")
    set(ZELVO_SQLITE_RUNTIME "${lib}.0")
  elseif(EXISTS "${lib}")
    set(ZELVO_SQLITE_RUNTIME "${lib}")
  endif()
  break()
endforeach()

# ICU, expat and libbz2 are opened the same way at their first use
# (runtime/zlvicubind.cpp, fileio/zlvxmlbind.cpp, runtime/zlvbzbind.cpp)
# by the shared library; the archive links them (CMakeLists.txt). Each
# run-time name is the library's file named by its soname where that file
# exists.
function(zelvo_runtime_name var lib)
  set(${var} "" PARENT_SCOPE)
  foreach(suffix ${ARGN})
    if(EXISTS "${lib}${suffix}")
      set(${var} "${lib}${suffix}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  if(EXISTS "${lib}")
    set(${var} "${lib}" PARENT_SCOPE)
  endif()
endfunction()
string(REGEX MATCH "^[0-9]+" _zelvo_icu_major "${ICU_VERSION}")
zelvo_runtime_name(ZELVO_ICU_RUNTIME "${ICU_UC_LIBRARY}" ".${_zelvo_icu_major}")
list(GET EXPAT_LIBRARIES 0 _zelvo_expat_lib)
zelvo_runtime_name(ZELVO_EXPAT_RUNTIME "${_zelvo_expat_lib}" ".1")
list(GET BZIP2_LIBRARIES 0 _zelvo_bz2_lib)
zelvo_runtime_name(ZELVO_BZ2_RUNTIME "${_zelvo_bz2_lib}" ".1.0" ".1")

add_library(zelvo_deps INTERFACE)
target_include_directories(zelvo_deps INTERFACE ${SQLite3_INCLUDE_DIRS} ${ICU_INCLUDE_DIRS}
  ${EXPAT_INCLUDE_DIRS} ${BZIP2_INCLUDE_DIR})
target_link_libraries(zelvo_deps INTERFACE ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS} m)

# The Java native bridge needs only the JNI headers (the library does not
# link the virtual machine); the Java tests need javac and java. A missing
# JDK stops the configure step; ZELVO_JAVA=OFF builds without the bridge.
option(ZELVO_JAVA "Build the Java native bridge and its tests" ON)
set(ZELVO_JNI OFF)
if(ZELVO_JAVA)
  find_package(Java 17 COMPONENTS Runtime Development)
  find_path(ZELVO_JNI_INCLUDE jni.h
    HINTS $ENV{JAVA_HOME}/include /usr/lib/jvm/java-17-openjdk-amd64/include /usr/lib/jvm/default-java/include)
  find_path(ZELVO_JNI_MD_INCLUDE jni_md.h HINTS ${ZELVO_JNI_INCLUDE}/linux)
  if(NOT (ZELVO_JNI_INCLUDE AND ZELVO_JNI_MD_INCLUDE AND Java_FOUND))
    message(FATAL_ERROR "No JDK 17 (jni.h, javac, java) found for the Java native bridge: "
      "install openjdk-17-jdk-headless (scripts/deps.sh does) or configure with -DZELVO_JAVA=OFF")
  endif()
  set(ZELVO_JNI ON)
endif()
