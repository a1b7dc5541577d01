# tallyra_add_library(<target> [NOT_SHIPPED] [DEPS <targets...>] [SOURCES <extra files...>]
#                     [EXCLUDE <files of the folder...>])
# Builds every .cpp/.h of the current folder into one static library, but those
# named in EXCLUDE (a program's main(), built apart). Headers are named from the
# repository root: #include "platform/runtime/Value.h".
#
# NOT_SHIPPED marks a library that only tests and benchmarks link (another
# program's stand-in, say): a shipped program that links it, at any depth, stops
# the configure (tallyra_check_shipped).
#
# A library's include interface holds its own folder's headers and nothing else:
# links to them under <build>/include/<target>/<folder>/. A file therefore reaches
# the headers of its own folder and of the libraries it depends on (through DEPS,
# transitively); any other include fails to compile. Every name in DEPS must be a
# target by the end of the configure (tallyra_check_dependencies).
option(TALLYRA_UNITY "Compile each library in batches of its files (unity build)" ON)
function(tallyra_add_library target)
    cmake_parse_arguments(ARG "NOT_SHIPPED" "" "DEPS;SOURCES;EXCLUDE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
    endforeach()
    file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    add_library(${target} STATIC ${sources} ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES UNITY_BUILD ${TALLYRA_UNITY} UNITY_BUILD_BATCH_SIZE 8)

    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    set(tree "${PROJECT_BINARY_DIR}/include/${target}")
    file(REMOVE_RECURSE "${tree}")
    file(MAKE_DIRECTORY "${tree}/${folder}")
    foreach(header IN LISTS headers)
        get_filename_component(name "${header}" NAME)
        file(CREATE_LINK "${header}" "${tree}/${folder}/${name}" SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${tree}>")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})

    _tallyra_check_imported(${target} ${ARG_DEPS})
    set_target_properties(${target} PROPERTIES TALLYRA_FOLDER "${folder}" TALLYRA_DEPS "${ARG_DEPS}")
    set_property(GLOBAL APPEND PROPERTY TALLYRA_LIBRARIES ${target})
    set_property(GLOBAL APPEND PROPERTY TALLYRA_PCH_USERS ${target})
    if(ARG_NOT_SHIPPED)
        set_property(GLOBAL APPEND PROPERTY TALLYRA_NOT_SHIPPED ${target})
    endif()
endfunction()

# tallyra_add_folders(<folder...>)
# Adds each folder (relative to the root) to the build. A folder that does not
# exist, or has no CMakeLists.txt, stops the configure: nothing is left out quietly.
macro(tallyra_add_folders)
    foreach(_tallyra_folder IN ITEMS ${ARGN})
        if(NOT EXISTS "${PROJECT_SOURCE_DIR}/${_tallyra_folder}/CMakeLists.txt")
            message(FATAL_ERROR "Folder ${_tallyra_folder} is listed but has no CMakeLists.txt")
        endif()
        add_subdirectory(${_tallyra_folder})
    endforeach()
endmacro()

# The tests' own code is compiled without optimisation: most of a test file's
# compile time goes into optimising its long test bodies, and the code under test
# keeps the build's optimisation. The tests' support library (the donor of their
# precompiled header) takes the same options, so the header stays usable.
set(TALLYRA_TEST_COMPILE_OPTIONS -O0)

# Turns AUTOMOC off for <target> when none of <sources> (nor the header beside each
# source, which AUTOMOC would scan too) declares a Qt meta-object: such a target
# would otherwise compile an empty moc file against the precompiled header.
function(_tallyra_automoc_if_needed target)
    foreach(source IN LISTS ARGN)
        get_filename_component(path "${source}" ABSOLUTE)
        get_filename_component(dir "${path}" DIRECTORY)
        get_filename_component(base "${path}" NAME_WE)
        foreach(file IN ITEMS "${path}" "${dir}/${base}.h")
            if(EXISTS "${file}" AND NOT IS_DIRECTORY "${file}")
                file(STRINGS "${file}" found REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
                if(found)
                    return()
                endif()
            endif()
        endforeach()
    endforeach()
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# The environment of every test run by CTest.
set(TALLYRA_TEST_ENVIRONMENT QT_QPA_PLATFORM=offscreen TALLYRA_TESTING=1)
# What every test run by CTest adds to the caller's environment, which it keeps
# (an ENVIRONMENT_MODIFICATION).
set(TALLYRA_TEST_ENVIRONMENT_MODIFICATION)
# What a program of FULL_LEAK_STACKS (tallyra_add_test) adds to that.
set(TALLYRA_FULL_LEAK_STACKS)
if(TALLYRA_SANITIZE)
    # The leak check passes over what the SQLite ODBC driver allocates and never
    # frees (the error text of a LoadExt library that did not load): the
    # suppressions name the function it is allocated in alone, so that every
    # leak of the program's own, and of the SQL functions the driver runs, is
    # still told. The path is quoted for the sanitizers, which part their
    # options at spaces, commas and colons.
    list(APPEND TALLYRA_TEST_ENVIRONMENT_MODIFICATION
         "LSAN_OPTIONS=path_list_append:suppressions=\"${CMAKE_CURRENT_LIST_DIR}/leak_suppressions.txt\"")
    # That frame is found only by the full unwinder: the fast one stops in the
    # system's SQLite, built without frame pointers. It costs a run several
    # times its time (twelve for the ledger's tests), so only a program whose
    # tests make the driver leak takes it; in another, such a leak is told.
    set(TALLYRA_FULL_LEAK_STACKS LSAN_OPTIONS=path_list_append:fast_unwind_on_malloc=0)
endif()

# _tallyra_quoted(<out> <text>)
# <text> as a quoted argument of a CMake script (\, " and $ escaped).
function(_tallyra_quoted out text)
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "$" "\\$" text "${text}")
    set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# _tallyra_discover_tests(<target> <suffix> <environment...>)
# One CTest case per test of <target>, named with <suffix>, run in the target's
# build folder with <environment> (NAME=value each) and the target's
# TALLYRA_ENVIRONMENT_MODIFICATION. gtest_discover_tests hands
# its PROPERTIES on one value each, so that an ENVIRONMENT of several variables
# would keep only the first: the environment is set by a script of its own, read
# after the discovery's, over the list of the cases found.
function(_tallyra_discover_tests target suffix)
    string(MAKE_C_IDENTIFIER "${target}${suffix}_cases" cases)
    get_target_property(folder ${target} BINARY_DIR)
    gtest_discover_tests(${target}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        TEST_SUFFIX "${suffix}"
        TEST_LIST ${cases}
        WORKING_DIRECTORY "${folder}"
        PROPERTIES TIMEOUT 300)
    # The tests that start the office suite hold its lock (see tallyra_add_test).
    get_target_property(office ${target} TALLYRA_OFFICE_TESTS)
    if(NOT office)
        set(office "")
    endif()
    list(TRANSFORM office APPEND "${suffix}")
    # The values go into the script quoted: a path in them may hold what a
    # CMake string would read (a quote, a dollar sign).
    _tallyra_quoted(office "${office}")
    _tallyra_quoted(held "${ARGN};TALLYRA_OFFICE_LOCK=held")
    _tallyra_quoted(none "${ARGN};TALLYRA_OFFICE_LOCK=none")
    get_target_property(modification ${target} TALLYRA_ENVIRONMENT_MODIFICATION)
    if(modification)
        _tallyra_quoted(modification "${modification}")
        set(modification " ENVIRONMENT_MODIFICATION ${modification}")
    else()
        set(modification "")
    endif()
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${cases}_environment.cmake")
    file(WRITE "${script}"
        "set(office ${office})\n"
        "foreach(test IN LISTS ${cases})\n"
        "    list(FIND office \"\${test}\" found)\n"
        "    if(found GREATER -1)\n"
        "        set_tests_properties(\"\${test}\" PROPERTIES RESOURCE_LOCK office_suite\n"
        "            ENVIRONMENT ${held}${modification})\n"
        "    else()\n"
        "        set_tests_properties(\"\${test}\" PROPERTIES ENVIRONMENT ${none}${modification})\n"
        "    endif()\n"
        "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${script}")
endfunction()

# The places every test program runs in besides the machine's own (tallyra_add_test):
# where the users are, Shanghai's zone and their language (whose fonts are taller),
# and a zone with summer time in a language that writes a decimal comma, where a
# number formatted or read through the process's language comes out wrong. Both
# languages are generated by scripts/setup.sh.
set(TALLYRA_USERS_ZONE Asia/Shanghai)
set(TALLYRA_USERS_LOCALE zh_CN.UTF-8)
set(TALLYRA_NEW_YORK_ZONE America/New_York)
set(TALLYRA_NEW_YORK_LOCALE de_DE.UTF-8)
# The users' language written in their national encoding (a Chinese desktop may
# use it instead of UTF-8), generated by scripts/setup.sh; and no locale at all,
# as a bare container or a service starts a program: LANG, LANGUAGE, LC_ALL and
# every LC_ variable unset. In both, a text that passes through the process's
# character set (to the driver, a file, a name) comes out as other bytes.
set(TALLYRA_NATIONAL_LOCALE zh_CN.GB18030)
set(TALLYRA_NO_LOCALE)
foreach(variable LANG LANGUAGE LC_ALL LC_CTYPE LC_NUMERIC LC_TIME LC_COLLATE LC_MONETARY LC_MESSAGES
                 LC_PAPER LC_NAME LC_ADDRESS LC_TELEPHONE LC_MEASUREMENT LC_IDENTIFICATION)
    list(APPEND TALLYRA_NO_LOCALE ${variable}=unset:)
endforeach()
# The days the clock is set to: a month typed over today's date may not have the
# 31st; 29 February comes every four years.
set(TALLYRA_TEST_DAYS 2026-12-31 2028-02-29)

# tallyra_add_test(<target> SOURCES <files...> [DEPS <targets...>] [OFFICE_TESTS <Suite.Test...>]
#                  [NOT_ON_DAYS <reason>] [NOT_AS_USERS <reason>] [NOT_IN_NEW_YORK <reason>]
#                  [FULL_LEAK_STACKS <reason>])
# A GoogleTest program run by CTest, one CTest case per test. Qt runs offscreen and
# each test gets a private HOME so settings and data sources never touch the user's.
#
# The whole program runs again, as one process with its tests in a shuffled order
# (the seed is in its output), in each of these CTest cases:
#   <target>.shuffled                   as the case above: no test may depend on the
#                                       order or on what another test left behind;
#   <target>@<day>                      with the clock at noon of each of TALLYRA_TEST_DAYS,
#                                       going on from there (libfaketime): no test may
#                                       depend on today's date;
#   <target>@Asia/Shanghai.zh_CN        in the users' zone and language;
#   <target>@America/New_York.de_DE     in a zone with summer time and a decimal comma;
#   <target>@no-locale                  with no locale set at all;
#   <target>@Asia/Shanghai.zh_CN.GB18030  in the users' zone and language, in their
#                                       national encoding.
# Dates must be the clock's readings in every zone, no number may pass through the
# process's language, no text may pass through its character set, and texts must fit
# in the fonts the users' language picks. A
# program is left out of a run only with its reason, a text the configure requires:
# NOT_ON_DAYS leaves out the days, NOT_AS_USERS both places, NOT_IN_NEW_YORK New York.
#
# OFFICE_TESTS names the tests that start the office suite to read a workbook
# back (tests/support/XlsReader.h). Each start loads the machine for seconds and,
# on a busy machine, takes many times longer: CTest runs them, and every whole
# run of their program, one at a time (RESOURCE_LOCK office_suite). A test that
# starts the office suite without being named here fails, saying so.
#
# FULL_LEAK_STACKS, with its reason, has the sanitized build's leak check unwind
# every allocation fully, for a program whose tests make the ODBC driver leak
# (see TALLYRA_FULL_LEAK_STACKS).
#
# Every case has CTest's TIMEOUT of 300 s, above each test's own bound (240 s,
# tests/support/Wait.h) and the watchdog that stops a test held past it (250 s),
# so that the test program says what the test waited for. A whole-program run
# takes as long as all its tests together, many times longer on a loaded
# machine: the program's watchdog bounds each of its tests and each stretch
# between them on its own, and the run's TIMEOUT (6 h) only stands in for a
# watchdog that could not fire.
function(tallyra_add_test target)
    set(opt_outs NOT_ON_DAYS NOT_AS_USERS NOT_IN_NEW_YORK)
    cmake_parse_arguments(ARG "" "${opt_outs};FULL_LEAK_STACKS" "SOURCES;DEPS;OFFICE_TESTS" ${ARGN})
    foreach(opt_out IN LISTS opt_outs ITEMS FULL_LEAK_STACKS)
        if(opt_out IN_LIST ARG_KEYWORDS_MISSING_VALUES OR "${ARG_${opt_out}}" MATCHES "^[ \t\r\n]+$")
            set(why "the program is left out of those runs")
            if(opt_out STREQUAL FULL_LEAK_STACKS)
                set(why "its leaks need the full stacks")
            endif()
            message(FATAL_ERROR "tallyra_add_test(${target}): ${opt_out} needs the reason ${why}, "
                                "as ${opt_out} \"<reason>\"")
        endif()
    endforeach()
    add_executable(${target} ${ARG_SOURCES})
    _tallyra_automoc_if_needed(${target} ${ARG_SOURCES})
    _tallyra_functions_beside(${target})
    target_compile_options(${target} PRIVATE ${TALLYRA_TEST_COMPILE_OPTIONS})
    target_link_libraries(${target} PRIVATE tallyra_test_support ${ARG_DEPS})
    _tallyra_check_imported(${target} ${ARG_DEPS})
    set_target_properties(${target} PROPERTIES TALLYRA_DEPS "${ARG_DEPS}")
    set_property(GLOBAL APPEND PROPERTY TALLYRA_PROGRAMS ${target})
    set_property(GLOBAL APPEND PROPERTY TALLYRA_PCH_USERS ${target})
    set_property(GLOBAL APPEND PROPERTY TALLYRA_TESTS ${target})
    set_target_properties(${target} PROPERTIES TALLYRA_OFFICE_TESTS "${ARG_OFFICE_TESTS}")
    set(modification ${TALLYRA_TEST_ENVIRONMENT_MODIFICATION})
    if(DEFINED ARG_FULL_LEAK_STACKS)
        list(APPEND modification ${TALLYRA_FULL_LEAK_STACKS})
    endif()
    set_target_properties(${target} PROPERTIES TALLYRA_ENVIRONMENT_MODIFICATION "${modification}")
    _tallyra_discover_tests(${target} "" ${TALLYRA_TEST_ENVIRONMENT})

    _tallyra_run_whole(${target} .shuffled)
    if(NOT DEFINED ARG_NOT_ON_DAYS)
        _tallyra_faketime(clock sanitizer_options)
        foreach(day IN LISTS TALLYRA_TEST_DAYS)
            _tallyra_run_whole(${target} @${day} ${clock} "FAKETIME=@${day} 12:00:00")
            set_property(TEST ${target}@${day} APPEND PROPERTY ENVIRONMENT_MODIFICATION ${sanitizer_options})
        endforeach()
    endif()
    if(NOT DEFINED ARG_NOT_AS_USERS)
        _tallyra_place(place suffix ${TALLYRA_USERS_ZONE} ${TALLYRA_USERS_LOCALE})
        _tallyra_run_whole(${target} ${suffix} ${place})
        if(NOT DEFINED ARG_NOT_IN_NEW_YORK)
            _tallyra_place(place suffix ${TALLYRA_NEW_YORK_ZONE} ${TALLYRA_NEW_YORK_LOCALE})
            _tallyra_run_whole(${target} ${suffix} ${place})
        endif()
    endif()
    _tallyra_run_whole(${target} @no-locale)
    set_property(TEST ${target}@no-locale APPEND PROPERTY ENVIRONMENT_MODIFICATION ${TALLYRA_NO_LOCALE})
    _tallyra_place(place suffix ${TALLYRA_USERS_ZONE} ${TALLYRA_NATIONAL_LOCALE})
    _tallyra_run_whole(${target} ${suffix} ${place})
endfunction()

# _tallyra_run_whole(<target> <suffix> <environment...>)
# The CTest case <target><suffix>: the whole program as one process, its tests in a
# shuffled order, with <environment> (NAME=value each) besides the tests' own. It
# holds the office suite's lock when some of the program's tests start it.
function(_tallyra_run_whole target suffix)
    get_target_property(folder ${target} BINARY_DIR)
    get_target_property(office ${target} TALLYRA_OFFICE_TESTS)
    set(test ${target}${suffix})
    add_test(NAME ${test} COMMAND ${target} --gtest_shuffle WORKING_DIRECTORY "${folder}")
    set(environment ${TALLYRA_TEST_ENVIRONMENT} ${ARGN})
    if(office)
        set_tests_properties(${test} PROPERTIES RESOURCE_LOCK office_suite)
        list(APPEND environment TALLYRA_OFFICE_LOCK=held)
    else()
        list(APPEND environment TALLYRA_OFFICE_LOCK=none)
    endif()
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT 21600)
    get_target_property(modification ${target} TALLYRA_ENVIRONMENT_MODIFICATION)
    if(modification)
        set_tests_properties(${test} PROPERTIES ENVIRONMENT_MODIFICATION "${modification}")
    endif()
endfunction()

# Sets <out> to the environment that preloads libfaketime; FAKETIME then sets the clock.
# With the sanitizers, <options out> is what the runs under that clock add to the
# caller's sanitizer options (an ENVIRONMENT_MODIFICATION), which they keep.
function(_tallyra_faketime out options_out)
    find_file(TALLYRA_LIBFAKETIME libfaketime.so.1
        PATHS "/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/faketime" /usr/lib/faketime /usr/local/lib/faketime
        NO_DEFAULT_PATH)
    if(NOT TALLYRA_LIBFAKETIME)
        message(FATAL_ERROR "libfaketime.so.1 not found: install the packages of scripts/packages.txt "
                            "(scripts/setup.sh)")
    endif()
    # Timers and waits keep the real clock's pace. The processes a test starts
    # go on from its clock instead of starting at noon again (without that, the
    # tests also run several times slower).
    set(clock LD_PRELOAD=${TALLYRA_LIBFAKETIME} FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_DONT_RESET=1)
    set(options)
    if(TALLYRA_SANITIZE)
        # Added after the caller's options, which the runs keep, so that these
        # two win over them: the sanitizers' run time is no longer the first
        # library loaded; and the leak check, whose tracer has been seen to
        # crash at the end of a run under the clock library (signal 11 while
        # it read the stopped threads, after every test had passed), is left
        # to the other runs of the same tests.
        # LSAN_OPTIONS is read after ASAN_OPTIONS and could turn the check on.
        # Without the check, the fast unwinder does (see TALLYRA_FULL_LEAK_STACKS).
        list(APPEND options ASAN_OPTIONS=path_list_append:verify_asan_link_order=0
             ASAN_OPTIONS=path_list_append:detect_leaks=0 LSAN_OPTIONS=path_list_append:detect_leaks=0
             LSAN_OPTIONS=path_list_append:fast_unwind_on_malloc=1)
    endif()
    set(${out} ${clock} PARENT_SCOPE)
    set(${options_out} ${options} PARENT_SCOPE)
endfunction()

# _tallyra_place(<environment out> <suffix out> <zone> [<locale>])
# The environment of the time zone <zone> (a TZ name such as Asia/Shanghai) and,
# with <locale>, of the language and formats of <locale> (such as zh_CN.UTF-8),
# and the suffix of the CTest cases run there: "@<zone>", or "@<zone>.<language>"
# (@Asia/Shanghai.zh_CN) for a UTF-8 locale, "@<zone>.<locale>" for another
# (@Asia/Shanghai.zh_CN.GB18030). A locale the machine has not generated stops the configure.
function(_tallyra_place environment_out suffix_out zone)
    set(environment TZ=${zone})
    set(suffix "@${zone}")
    if(ARGC GREATER 3)
        set(locale ${ARGV3})
        string(REGEX REPLACE "\\..*" "" language "${locale}")
        get_property(locales GLOBAL PROPERTY TALLYRA_GENERATED_LOCALES)
        if(NOT locales)
            execute_process(COMMAND locale -a OUTPUT_VARIABLE locales ERROR_QUIET)
            string(TOLOWER "${locales}" locales)
            string(REPLACE "\n" ";" locales "${locales}")
            set_property(GLOBAL PROPERTY TALLYRA_GENERATED_LOCALES "${locales}")
        endif()
        # `locale -a` writes zh_CN.UTF-8 as zh_CN.utf8.
        string(TOLOWER "${locale}" listed)
        string(REPLACE "-" "" listed "${listed}")
        if(NOT listed IN_LIST locales)
            message(FATAL_ERROR "The locale ${locale} is not generated: run scripts/setup.sh")
        endif()
        list(APPEND environment LANG=${locale} LC_ALL=${locale} LANGUAGE=${language})
        # A language in another encoding than UTF-8 is a place of its own.
        if(locale MATCHES "\\.UTF-?8$")
            string(APPEND suffix ".${language}")
        else()
            string(APPEND suffix ".${locale}")
        endif()
    endif()
    set(${environment_out} ${environment} PARENT_SCOPE)
    set(${suffix_out} ${suffix} PARENT_SCOPE)
endfunction()

# tallyra_test_in_zones(<target> <zone...>)
# Runs every test of a test program once more with the machine's time zone set
# to each zone (a TZ name such as Europe/Berlin); the CTest cases get the suffix
# "@<zone>". For code whose answers must not change with the zone. New York's
# cases take its language as well (America/New_York.de_DE), as the whole-program
# run there does: they stand for it (NOT_IN_NEW_YORK of tallyra_add_test).
function(tallyra_test_in_zones target)
    foreach(zone IN LISTS ARGN)
        if(zone STREQUAL TALLYRA_NEW_YORK_ZONE)
            _tallyra_place(place suffix ${zone} ${TALLYRA_NEW_YORK_LOCALE})
        else()
            _tallyra_place(place suffix ${zone})
        endif()
        _tallyra_discover_tests(${target} "${suffix}" ${TALLYRA_TEST_ENVIRONMENT} ${place})
    endforeach()
endfunction()

# _tallyra_functions_beside(<target>)
# The program finds its SQL function library beside it or in the bin folder
# beside it, as the build lays it out (the program and bin/ at the build's
# top). A test or a benchmark lies in a folder of its own: a link "bin" there
# to the build's bin folder lays that folder out the same way, so that it
# finds the library as the program does, by no path built in.
function(_tallyra_functions_beside target)
    get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT folder)
        set(folder "${CMAKE_CURRENT_BINARY_DIR}")
    endif()
    if(folder STREQUAL PROJECT_BINARY_DIR)
        return()
    endif()
    file(MAKE_DIRECTORY "${folder}")
    file(RELATIVE_PATH bin "${folder}" "${PROJECT_BINARY_DIR}/bin")
    file(CREATE_LINK "${bin}" "${folder}/bin" SYMBOLIC)
endfunction()

# tallyra_add_program(<target> SOURCES <files...> [DEPS <targets...>])
# A program of the build other than a test (a benchmark, a demo): it sees the whole
# tree, its DEPS are checked like a library's and it shares the precompiled header.
function(tallyra_add_program target)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    _tallyra_automoc_if_needed(${target} ${ARG_SOURCES})
    _tallyra_functions_beside(${target})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PRIVATE ${ARG_DEPS})
    _tallyra_check_imported(${target} ${ARG_DEPS})
    set_target_properties(${target} PROPERTIES TALLYRA_DEPS "${ARG_DEPS}")
    set_property(GLOBAL APPEND PROPERTY TALLYRA_PROGRAMS ${target})
    set_property(GLOBAL APPEND PROPERTY TALLYRA_PCH_USERS ${target})
endfunction()

# Packages (names with ::) are found in the folder that uses them, so they are
# checked there, at once.
function(_tallyra_check_imported target)
    foreach(dep IN LISTS ARGN)
        if(dep MATCHES "::" AND NOT TARGET "${dep}")
            message(FATAL_ERROR "${target} needs ${dep}, which no find_package() of its folder provides")
        endif()
    endforeach()
endfunction()

# Fails the configure when a library or program depends on a library no folder
# builds: a missing folder is never skipped quietly.
function(tallyra_check_dependencies)
    get_property(libs GLOBAL PROPERTY TALLYRA_LIBRARIES)
    get_property(programs GLOBAL PROPERTY TALLYRA_PROGRAMS)
    set(missing)
    foreach(t IN LISTS libs programs)
        get_target_property(deps ${t} TALLYRA_DEPS)
        foreach(dep IN LISTS deps)
            if(NOT dep MATCHES "::" AND NOT TARGET "${dep}")
                list(APPEND missing "  ${t} needs ${dep}")
            endif()
        endforeach()
    endforeach()
    if(missing)
        list(JOIN missing "\n" text)
        message(FATAL_ERROR "Libraries that no folder builds:\n${text}")
    endif()
endfunction()

# tallyra_check_shipped(<program...>)
# Fails the configure when a program that is shipped links, at any depth, a
# library marked NOT_SHIPPED (tallyra_add_library). Call it once every folder
# is added: the links are read from the targets, whichever way they were made.
function(tallyra_check_shipped)
    get_property(not_shipped GLOBAL PROPERTY TALLYRA_NOT_SHIPPED)
    set(found)
    foreach(program IN LISTS ARGN)
        # Each target found with the chain of links it was reached by.
        set(seen)
        set(todo "${program}")
        set(chain_${program} "${program}")
        while(todo)
            list(POP_FRONT todo t)
            if(t IN_LIST seen)
                continue()
            endif()
            list(APPEND seen ${t})
            if(t IN_LIST not_shipped)
                list(APPEND found "  ${chain_${t}}")
                continue()
            endif()
            get_target_property(links ${t} LINK_LIBRARIES)
            get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
            foreach(link IN LISTS links interface)
                # A library linked whole ($<LINK_LIBRARY:WHOLE_ARCHIVE,name>) or only
                # for its usage ($<LINK_ONLY:name>) is a link too.
                if(link MATCHES "^\\$<(LINK_LIBRARY:[A-Za-z_]+|LINK_ONLY):([A-Za-z0-9_]+)>$")
                    set(link ${CMAKE_MATCH_2})
                endif()
                # Packages (imported) never link the build's own libraries.
                if(NOT TARGET "${link}" OR link IN_LIST seen)
                    continue()
                endif()
                get_target_property(imported ${link} IMPORTED)
                if(NOT imported AND NOT DEFINED chain_${link})
                    set(chain_${link} "${chain_${t}} -> ${link}")
                    list(APPEND todo ${link})
                endif()
            endforeach()
        endwhile()
        foreach(t IN LISTS seen)
            unset(chain_${t})
        endforeach()
    endforeach()
    if(found)
        list(JOIN found "\n" text)
        message(FATAL_ERROR "Shipped programs link libraries meant for tests and benchmarks only:\n${text}")
    endif()
endfunction()

# Writes <build>/tallyra_libraries.txt, one library a line: target, folder and the
# tallyra libraries it depends on, tab-separated. scripts/check_includes.py reads it.
function(tallyra_write_library_table)
    get_property(libs GLOBAL PROPERTY TALLYRA_LIBRARIES)
    set(text "")
    foreach(t IN LISTS libs)
        get_target_property(folder ${t} TALLYRA_FOLDER)
        get_target_property(deps ${t} TALLYRA_DEPS)
        # A library linked whole ($<LINK_LIBRARY:WHOLE_ARCHIVE,name>) is a dependency too.
        get_target_property(links ${t} LINK_LIBRARIES)
        foreach(link IN LISTS links)
            if(link MATCHES "LINK_LIBRARY:[A-Za-z_]+,([A-Za-z0-9_]+)>")
                list(APPEND deps ${CMAKE_MATCH_1})
            endif()
        endforeach()
        set(own)
        foreach(dep IN LISTS deps)
            if(dep IN_LIST libs)
                list(APPEND own ${dep})
            endif()
        endforeach()
        list(JOIN own " " own)
        string(APPEND text "${t}\t${folder}\t${own}\n")
    endforeach()
    file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/tallyra_libraries.txt" CONTENT "${text}")
endfunction()

# Sets <out> to TRUE when <target> depends on <library> through DEPS, at any depth.
function(_tallyra_depends_on out target library)
    set(result FALSE)
    set(seen)
    set(todo ${target})
    while(todo)
        list(POP_FRONT todo t)
        if(t IN_LIST seen OR NOT TARGET "${t}")
            continue()
        endif()
        list(APPEND seen ${t})
        get_target_property(deps ${t} TALLYRA_DEPS)
        if(library IN_LIST deps)
            set(result TRUE)
            break()
        endif()
        if(deps)
            list(APPEND todo ${deps})
        endif()
    endwhile()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# tallyra_share_pch(<donor> <headers...>)
# One precompiled header of the Qt and pb:: core headers, built once with <donor>
# and reused by every library and program that depends on it. The reuse needs the
# same compile flags everywhere, which is why warnings, PIC and the standard are set
# for the whole build.
#
# With TESTS <test donor> <test headers...>, the tests share a second one: the same
# headers and the test framework's, built with <test donor> (the tests' support
# library).
function(tallyra_share_pch donor)
    cmake_parse_arguments(ARG "" "" "TESTS" ${ARGN})
    target_precompile_headers(${donor} PRIVATE ${ARG_UNPARSED_ARGUMENTS})
    set(test_donor)
    if(ARG_TESTS)
        list(POP_FRONT ARG_TESTS test_donor)
        target_precompile_headers(${test_donor} PRIVATE ${ARG_UNPARSED_ARGUMENTS} ${ARG_TESTS})
    endif()
    get_property(users GLOBAL PROPERTY TALLYRA_PCH_USERS)
    get_property(tests GLOBAL PROPERTY TALLYRA_TESTS)
    foreach(t IN LISTS users)
        _tallyra_depends_on(uses ${t} ${donor})
        if(uses AND test_donor AND t IN_LIST tests)
            target_precompile_headers(${t} REUSE_FROM ${test_donor})
        elseif(uses)
            target_precompile_headers(${t} REUSE_FROM ${donor})
        endif()
    endforeach()
endfunction()
