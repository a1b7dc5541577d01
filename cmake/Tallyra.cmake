# tallyra_add_library(<target> [DEPS <targets...>] [SOURCES <extra files...>])
# Builds every .cpp/.h of the current folder into one static library. Headers are
# included from the repository root: #include "platform/runtime/Value.h".
function(tallyra_add_library target)
    cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    add_library(${target} STATIC ${sources} ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# tallyra_add_test(<target> SOURCES <files...> [DEPS <targets...>])
# A GoogleTest program run by CTest, one CTest case per test. Qt runs offscreen and
# each test gets a private HOME so settings and data sources never touch the user's.
function(tallyra_add_test target)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE tallyra_test_support ${ARG_DEPS})
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TALLYRA_TESTING=1"
                   TIMEOUT 300)
endfunction()
