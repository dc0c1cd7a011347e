# Settings of the WebAssembly build (emcmake cmake; scripts/build-web).
# Every program links with exceptions on: the programs end by unwinding.
# Executables are node programs that use the real file system (the build-time
# generators, and the node builds of both programs); the page versions of the
# programs turn that off again in host/web/page.
string(APPEND CMAKE_CXX_FLAGS " -fexceptions")
# Bulk memory: memcpy and memset of the program's own code become single
# instructions (memory.copy, memory.fill) instead of calls into libc's loops.
string(APPEND CMAKE_C_FLAGS " -mbulk-memory")
string(APPEND CMAKE_CXX_FLAGS " -mbulk-memory")
string(APPEND CMAKE_EXE_LINKER_FLAGS " -mbulk-memory")
# 128-bit SIMD: the compiler's vectorised loops (the scan-out's portable
# paths, the sharp scaler's blends, the sound's mixing) become wasm vector
# instructions, which every browser the page supports runs.
string(APPEND CMAKE_C_FLAGS " -msimd128")
string(APPEND CMAKE_CXX_FLAGS " -msimd128")
string(APPEND CMAKE_EXE_LINKER_FLAGS " -msimd128")
# Clang's -Wconversion also warns of every change of signedness, which GCC's
# (the native build's) leaves out; the web build keeps to GCC's set.
add_compile_options(-Wno-sign-conversion)
# libxmp's header includes emscripten's inside extern "C" unless told that
# visibility is handled.
string(APPEND CMAKE_CXX_FLAGS " -DXMP_SYM_VISIBILITY")
string(APPEND CMAKE_EXE_LINKER_FLAGS " -fexceptions -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1")
string(APPEND CMAKE_EXE_LINKER_FLAGS " --pre-js ${CMAKE_CURRENT_LIST_DIR}/node_wasm.js")
set(DEMOS_TESTS OFF CACHE BOOL "" FORCE)
set(DEMOS_BENCH OFF CACHE BOOL "" FORCE)
# The generators run under node as it is (the toolchain's default asks for a
# flag newer node versions no longer take).
find_program(DEMOS_NODE node REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${DEMOS_NODE} CACHE FILEPATH "Runs the build-time generators" FORCE)
