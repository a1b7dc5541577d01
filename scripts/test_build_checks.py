#!/usr/bin/env python3
"""Runs the build's own checks on small made-up projects, each breaking one rule:
a listed folder that does not exist, a dependency no folder builds, a package no
find_package() provides, includes outside a library's dependencies, and a test
program left out of a run with no reason; and checks the runs a test program gets,
the sanitized tests' leak check, that the checkout builds in a folder named as a
user may name it (and runs its checks in Python in a language Python has no codec
for), that the build scripts refuse a folder CMake cannot build in, that setup finds
the system's tools with no sbin folder on PATH and edits a /etc/locale.gen mounted in
place, and that these checks hold in the users' national encoding.

Every made-up project lies in a folder whose name holds an apostrophe, a space and
Chinese characters.

Usage: test_build_checks.py <source root>. Exits 1 naming every case that failed.
"""
import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Paths are the bytes the file system holds (UTF-8 here), whatever the character
# set of the caller's language setting: the script runs in Python's UTF-8 mode,
# started again in it when the caller did not start it so.
if not sys.flags.utf8_mode:
    os.execv(sys.executable, [sys.executable, "-X", "utf8"] + sys.argv)

ROOT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(__file__))
TALLYRA_CMAKE = os.path.join(ROOT, "cmake", "Tallyra.cmake")
CHECK_INCLUDES = os.path.join(ROOT, "scripts", "check_includes.py")
# A folder as a user names one.
NAMED_FOLDER = "张三's 项目"
# Set in a run of these checks that another run started (case_checks_in_the_national_encoding).
NESTED = "TALLYRA_BUILD_CHECKS_NESTED"
# How long one command of these checks may run, in seconds: a watchdog against
# a hang, never a speed target. The slowest, the configure of the whole
# checkout, takes a few seconds, and setup's locale-gen a minute where it has
# languages to generate; the nested run of these checks takes as long as its
# cases together, each command of them bounded on its own. Both stay well
# under the TIMEOUT CTest gives the checks (CMakeLists.txt).
COMMAND_BOUND = 600
NESTED_RUN_BOUND = 1800


class Hung(Exception):
    """A command that ran past its bound; the case fails with this, naming it."""


def bounded(command, timeout=COMMAND_BOUND, **options):
    """The command's exit status, output and errors. A command still running
    after `timeout` seconds is killed, with every process it started, and
    raises Hung naming it and what it wrote."""
    with subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True,
                          **options) as p:
        try:
            out, err = p.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            try:
                out, err = p.communicate(timeout=10)
            except subprocess.TimeoutExpired:
                out, err = b"", b"(what it wrote is still held by a process it left)"
            said = os.fsdecode(out + err)[-4000:]
            raise Hung(f"{shlex.join(command)} still ran after {timeout} s, and was killed; it wrote:\n{said}") \
                from None
    return p.returncode, out, err


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
        f.write(text)


def run(command, timeout=COMMAND_BOUND, **options):
    """The command's exit status and its output and errors together (see bounded)."""
    rc, out, err = bounded(command, timeout, **options)
    return rc, os.fsdecode(out + err)


def library(tree, folder, deps="", includes=(), options=""):
    """A folder holding one library: a header, a source including `includes`."""
    name = folder.replace("/", "_")
    write(os.path.join(tree, folder, "CMakeLists.txt"), f"tallyra_add_library({name} {options} DEPS {deps})\n")
    write(os.path.join(tree, folder, f"{name}.h"), "#pragma once\n")
    lines = [f'#include "{folder}/{name}.h"'] + [f'#include "{i}"' for i in includes]
    write(os.path.join(tree, folder, f"{name}.cpp"), "\n".join(lines) + "\nint " + name + "_x;\n")


def project(tree, folders, after=()):
    """A project of the folders; `after` are more lines once they are added."""
    write(os.path.join(tree, "CMakeLists.txt"),
          "cmake_minimum_required(VERSION 3.25)\nproject(fixture LANGUAGES CXX)\n"
          f'include("{TALLYRA_CMAKE}")\n'
          f"tallyra_add_folders({' '.join(folders)})\n"
          + "".join(line + "\n" for line in after) +
          "tallyra_check_dependencies()\ntallyra_write_library_table()\n")


def test_project(tree, calls, tallyra_cmake=TALLYRA_CMAKE):
    """A project of test programs, each built from one empty main(): `calls` are its
    tallyra_add_test() lines."""
    write(os.path.join(tree, "a.cpp"), "int main() { return 0; }\n")
    write(os.path.join(tree, "CMakeLists.txt"),
          "cmake_minimum_required(VERSION 3.25)\nproject(fixture LANGUAGES CXX)\n"
          f'include("{tallyra_cmake}")\n'
          "enable_testing()\ninclude(GoogleTest)\nadd_library(tallyra_test_support INTERFACE)\n"
          + "".join(c + "\n" for c in calls))


def configure(tree, *options):
    build = os.path.join(tree, "build")
    rc, out = run(["cmake", "-S", tree, "-B", build, *options])
    return rc, out, build


def check_includes(tree, build):
    return run([sys.executable, CHECK_INCLUDES, tree, os.path.join(build, "tallyra_libraries.txt")])


def case_missing_folder(tree):
    library(tree, "a")
    project(tree, ["a", "not/there"])
    rc, out, _ = configure(tree)
    return rc != 0 and "Folder not/there is listed but has no CMakeLists.txt" in out, out


def case_unknown_library(tree):
    library(tree, "a")
    library(tree, "b", deps="a nowhere")
    project(tree, ["a", "b"])
    rc, out, _ = configure(tree)
    return rc != 0 and "b needs nowhere" in out, out


def case_unknown_package(tree):
    library(tree, "a", deps="Missing::Package")
    project(tree, ["a"])
    rc, out, _ = configure(tree)
    return rc != 0 and "a needs Missing::Package" in out, out


def case_sound_project(tree):
    # c reaches a through b; each library's include tree holds its own headers only.
    library(tree, "a")
    library(tree, "b", deps="a", includes=["a/a.h"])
    library(tree, "sub/c", deps="b", includes=["a/a.h", "b/b.h"])
    project(tree, ["a", "b", "sub/c"])
    rc, out, build = configure(tree)
    if rc != 0:
        return False, out
    with open(os.path.join(build, "tallyra_libraries.txt"), encoding="utf-8") as f:
        table = f.read()
    trees_ok = (os.path.islink(os.path.join(build, "include", "sub_c", "sub", "c", "sub_c.h"))
                and not os.path.exists(os.path.join(build, "include", "b", "a")))
    rc, out2 = check_includes(tree, build)
    return rc == 0 and "b\tb\ta\n" in table and "sub_c\tsub/c\tb\n" in table and trees_ok, out + table + out2


def case_include_outside_dependencies(tree):
    # a includes b, on which it does not depend; b includes a header of a folder
    # that is no library.
    write(os.path.join(tree, "loose", "x.h"), "#pragma once\n")
    library(tree, "a", includes=["b/b.h"])
    library(tree, "b", includes=["loose/x.h"])
    project(tree, ["a", "b"])
    rc, out, build = configure(tree)
    if rc != 0:
        return False, out
    rc, out = check_includes(tree, build)
    return (rc == 1 and "a/a.cpp:2: includes b/b.h, but a does not depend on b" in out
            and "b/b.cpp:2: includes loose/x.h, which is no library's public header" in out), out


def case_shipped_program_links_test_library(tree):
    # held is for tests and benchmarks; the shipped program reaches it through
    # a library of its own folder (plain target_link_libraries) and one of the
    # build's, while a benchmark that links it, and a shipped program that does
    # not, are sound.
    write(os.path.join(tree, "main.cpp"), "int main() { return 0; }\n")
    library(tree, "base")
    library(tree, "held", deps="base", options="NOT_SHIPPED")
    library(tree, "feature", deps="held")
    links = ["add_library(wiring STATIC main.cpp)", "target_link_libraries(wiring PUBLIC feature)",
             "add_executable(program main.cpp)", "target_link_libraries(program PRIVATE wiring base)",
             "add_executable(bench main.cpp)", "target_link_libraries(bench PRIVATE held)",
             "add_executable(tool main.cpp)", "target_link_libraries(tool PRIVATE base)"]
    project(tree, ["base", "held", "feature"], links + ["tallyra_check_shipped(tool)"])
    rc, sound, _ = configure(tree)
    if rc != 0:
        return False, sound
    shutil.rmtree(os.path.join(tree, "build"))
    project(tree, ["base", "held", "feature"], links + ["tallyra_check_shipped(tool program)"])
    rc, out, _ = configure(tree)
    return (rc != 0 and "link libraries meant for tests and benchmarks only" in out
            and "program -> wiring -> feature -> held" in out), sound + out


def ctest_tests(build):
    """The tests CTest lists in `build`, each with its properties; None when it lists none."""
    rc, listed, _ = bounded(["ctest", "--show-only=json-v1"], cwd=build)
    if rc != 0:
        return None
    return {test["name"]: {p["name"]: p["value"] for p in test.get("properties", [])}
            for test in json.loads(listed)["tests"]}


def case_test_program_runs(tree):
    # Every test program runs on the fake days and in both places unless it names
    # why not, and always without a locale and in the national encoding; a
    # program's own tests are found when it is built, so only its whole runs are
    # listed here.
    test_project(tree, ['tallyra_add_test(test_a SOURCES a.cpp)',
                        'tallyra_add_test(test_b SOURCES a.cpp NOT_ON_DAYS "reads no clock"'
                        ' NOT_IN_NEW_YORK "runs each test there")',
                        'tallyra_add_test(test_c SOURCES a.cpp NOT_AS_USERS "takes minutes")'])
    rc, out, build = configure(tree)
    if rc != 0:
        return False, out
    listed = ctest_tests(build)
    if listed is None:
        return False, out
    runs = {}
    for name, properties in listed.items():
        if name.endswith("_NOT_BUILT"):
            continue
        runs[name] = set(properties.get("ENVIRONMENT", [])) | set(properties.get("ENVIRONMENT_MODIFICATION", []))
    days = {"FAKETIME=@2026-12-31 12:00:00", "FAKETIME=@2028-02-29 12:00:00"}
    shanghai = {"TZ=Asia/Shanghai", "LC_ALL=zh_CN.UTF-8", "LANG=zh_CN.UTF-8"}
    new_york = {"TZ=America/New_York", "LC_ALL=de_DE.UTF-8", "LANG=de_DE.UTF-8"}
    national = {"TZ=Asia/Shanghai", "LC_ALL=zh_CN.GB18030", "LANG=zh_CN.GB18030"}
    no_locale = {f"{v}=unset:" for v in ["LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_NUMERIC", "LC_TIME",
                                          "LC_COLLATE", "LC_MONETARY", "LC_MESSAGES", "LC_PAPER", "LC_NAME",
                                          "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"]}
    # Every program runs without a locale and in the national encoding,
    # whatever else it leaves out.
    encodings = lambda t: {f"{t}@no-locale": no_locale, f"{t}@Asia/Shanghai.zh_CN.GB18030": national}
    expected = {
        "test_a.shuffled": set(), "test_a@2026-12-31": {"FAKETIME=@2026-12-31 12:00:00"},
        "test_a@2028-02-29": {"FAKETIME=@2028-02-29 12:00:00"}, "test_a@Asia/Shanghai.zh_CN": shanghai,
        "test_a@America/New_York.de_DE": new_york, **encodings("test_a"),
        "test_b.shuffled": set(), "test_b@Asia/Shanghai.zh_CN": shanghai, **encodings("test_b"),
        "test_c.shuffled": set(), "test_c@2026-12-31": {"FAKETIME=@2026-12-31 12:00:00"},
        "test_c@2028-02-29": {"FAKETIME=@2028-02-29 12:00:00"}, **encodings("test_c"),
    }
    # Each run has its own place or day and none of the others'.
    others = days | shanghai | new_york | national | no_locale
    ok = runs.keys() == expected.keys() and all(
        want <= runs[name] and not (runs[name] & (others - want)) for name, want in expected.items())
    return ok, out + json.dumps({k: sorted(v) for k, v in runs.items()}, indent=1)


def case_sanitized_runs(tree):
    # With the sanitizers, every run hands the leak check the build's
    # suppressions, quoted, from a folder named as a user names one; they pass
    # over the leak the ODBC driver makes through sqlite3_load_extension, and
    # tell one of the program's own and one of an SQL function the driver
    # runs (a frame of the driver's library in its stack). Only a program of
    # FULL_LEAK_STACKS has every allocation unwound fully. A run on a fake day
    # adds its own options after the caller's (which it keeps) instead of
    # replacing them, and checks no leak. The program prints what it got and
    # leaks once in each place.
    shutil.copytree(os.path.join(ROOT, "cmake"), os.path.join(tree, "cmake"))
    test_project(tree, ["add_compile_options(-fsanitize=address -fno-omit-frame-pointer)",
                        "add_link_options(-fsanitize=address)",
                        "add_library(sqlite3odbc SHARED driver.cpp)",
                        "add_library(functions SHARED functions.cpp)",
                        "tallyra_add_test(test_a SOURCES a.cpp DEPS sqlite3odbc functions)",
                        "tallyra_add_test(test_b SOURCES a.cpp DEPS sqlite3odbc functions",
                        '    FULL_LEAK_STACKS "the driver leaks")',
                        'target_compile_definitions(test_b PRIVATE SUITE="Other")'],
                 tallyra_cmake=os.path.join(tree, "cmake", "Tallyra.cmake"))
    write(os.path.join(tree, "driver.cpp"),
          "#include <cstdlib>\nvoid *driver_kept;\n"
          "extern \"C\" __attribute__((noinline)) void sqlite3_load_extension() {\n"
          "    driver_kept = std::malloc(368);\n    driver_kept = nullptr;\n}\n"
          "extern \"C\" __attribute__((noinline)) void driver_keeps() { sqlite3_load_extension(); }\n"
          "extern \"C\" __attribute__((noinline)) void driver_runs(void (*function)()) { function(); }\n")
    write(os.path.join(tree, "functions.cpp"),
          "#include <cstdlib>\nvoid *function_kept;\n"
          "extern \"C\" __attribute__((noinline)) void function_leaks() {\n"
          "    function_kept = std::malloc(200);\n    function_kept = nullptr;\n}\n")
    write(os.path.join(tree, "a.cpp"),
          "#include <cstdio>\n#include <cstdlib>\n#include <cstring>\n#include <initializer_list>\n"
          "#ifndef SUITE\n#define SUITE \"Suite\"\n#endif\n"
          "extern \"C\" void driver_keeps();\nextern \"C\" void driver_runs(void (*)());\n"
          "extern \"C\" void function_leaks();\nvoid *own_kept;\n"
          "void own_leak() { own_kept = std::malloc(100); own_kept = nullptr; }\n"
          "int main(int argc, char **argv) {\n"
          "    if (argc > 1 && std::strcmp(argv[1], \"--gtest_list_tests\") == 0) {\n"
          "        std::printf(SUITE \".\\n  Case\\n\");\n"
          "        return 0;\n"
          "    }\n"
          "    for (const char *name : {\"ASAN_OPTIONS\", \"LSAN_OPTIONS\"})\n"
          "        std::printf(\"%s=[%s]\\n\", name, std::getenv(name) ? std::getenv(name) : \"\");\n"
          "    std::fflush(stdout);\n"
          "    driver_keeps();\n"
          "    driver_runs(function_leaks);\n"
          "    own_leak();\n"
          "    return 0;\n}\n")
    rc, out, build = configure(tree, "-DTALLYRA_SANITIZE=ON")
    if rc != 0:
        return False, out
    rc, built = run(["cmake", "--build", build])
    out += built
    if rc != 0:
        return False, out
    suppressions = '"' + os.path.join(tree, "cmake", "leak_suppressions.txt") + '"'
    oks = []
    # The runs that check leaks: the whole program, and its test as a case of its own.
    for test in ["test_a.shuffled", "Suite.Case"]:
        rc, told = run(["ctest", "-V", "-R", f"^{test}$"], cwd=build,
                       env=dict(os.environ, LSAN_OPTIONS="report_objects=1"))
        out += told
        report = told[told.find("LeakSanitizer: detected memory leaks"):]
        leaks, used = report[:report.find("Suppressions used")], report[report.find("Suppressions used"):]
        oks.append(rc != 0 and f"LSAN_OPTIONS=[report_objects=1:suppressions={suppressions}]" in told
                   and "in own_leak" in leaks and "in function_leaks" in leaks and "in driver_runs" in leaks
                   and "driver_keeps" not in leaks and "sqlite3_load_extension" in used)
    rc, told = run(["ctest", "-V", "-R", "^test_b.shuffled$"], cwd=build,
                   env=dict(os.environ, LSAN_OPTIONS="report_objects=1"))
    out += told
    oks.append(f"LSAN_OPTIONS=[report_objects=1:suppressions={suppressions}:fast_unwind_on_malloc=0]" in told)
    env = dict(os.environ, ASAN_OPTIONS="log_path=asan.log:halt_on_error=1", LSAN_OPTIONS="report_objects=1")
    rc, told = run(["ctest", "-V", "-R", "test_a@2026-12-31"], cwd=build, env=env)
    out += told
    oks.append(rc == 0
               and "ASAN_OPTIONS=[log_path=asan.log:halt_on_error=1:verify_asan_link_order=0:detect_leaks=0]" in told
               and f"LSAN_OPTIONS=[report_objects=1:suppressions={suppressions}:detect_leaks=0" in told)
    return all(oks), out


def case_opt_out_without_reason(tree):
    # An opt-out with no reason, an empty one, a blank one, and one whose reason
    # was forgotten before the next keyword: each stops the configure.
    outs = []
    for keyword, call in [("NOT_ON_DAYS", "NOT_ON_DAYS"), ("NOT_AS_USERS", 'NOT_AS_USERS ""'),
                          ("NOT_IN_NEW_YORK", 'NOT_IN_NEW_YORK "  "'), ("FULL_LEAK_STACKS", 'FULL_LEAK_STACKS ""'),
                          ("NOT_ON_DAYS", 'NOT_ON_DAYS DEPS tallyra_test_support')]:
        case_tree = os.path.join(tree, keyword + str(len(outs)))
        test_project(case_tree, [f"tallyra_add_test(test_a SOURCES a.cpp {call})"])
        rc, out, _ = configure(case_tree)
        outs.append((rc != 0 and f"tallyra_add_test(test_a): {keyword} needs the reason" in out, call, out))
    return all(ok for ok, _, _ in outs), "\n".join(f"{call}:\n{out}" for ok, call, out in outs if not ok)


def checkout_files():
    """The checkout's files, relative to it: what git tracks and what it would
    add; without git, every file but those of .git and of a build folder."""
    try:
        rc, listed, _ = bounded(["git", "-C", ROOT, "ls-files", "-z", "--cached", "--others", "--exclude-standard"])
        if rc == 0 and listed:
            return [os.fsdecode(name) for name in listed.split(b"\0") if name]
    except FileNotFoundError:
        pass
    files = []
    for top, folders, names in os.walk(ROOT):
        folders[:] = [f for f in folders
                      if f != ".git" and not os.path.exists(os.path.join(top, f, "CMakeCache.txt"))]
        files += [os.path.relpath(os.path.join(top, name), ROOT) for name in names]
    return files


def copy_checkout(to, files):
    for name in files:
        source = os.path.join(ROOT, name)
        if os.path.isfile(source):
            os.makedirs(os.path.dirname(os.path.join(to, name)), exist_ok=True)
            shutil.copy2(source, os.path.join(to, name))


def case_checkout_builds_in_a_named_folder(tree):
    # The checkout copied into a folder named as a user names one configures
    # (the sanitized form, whose tests carry a path of the checkout), CTest
    # reads the scripts it wrote, and every command the build runs but the
    # compiler and the linker does its work there: each custom command's
    # output is built, and one library's meta-object compile as one of the
    # many alike.
    copy_checkout(tree, checkout_files())
    rc, out, build = configure(tree, "-G", "Ninja", "-DTALLYRA_BENCH=OFF", "-DTALLYRA_SANITIZE=ON")
    if rc != 0:
        return False, out
    tests = ctest_tests(build)
    if not tests or "build_checks" not in tests:
        return False, out + "CTest lists no tests"
    suppressions = '"' + os.path.join(tree, "cmake", "leak_suppressions.txt") + '"'
    whole_runs = [t for t in tests if t.endswith(".shuffled")]
    handed = whole_runs and all(any(suppressions in m for m in tests[t].get("ENVIRONMENT_MODIFICATION", []))
                                for t in whole_runs)
    # The checks CTest runs in Python run in any language the machine has,
    # one whose character set Python has no codec for included (made here,
    # beside the checkout).
    languages = os.path.join(os.path.dirname(tree), "languages")
    os.makedirs(languages, exist_ok=True)
    rc, made = run(["localedef", "-i", "ka_GE", "-f", "GEORGIAN-PS", os.path.join(languages, "ka_GE.GEORGIAN-PS")]) \
        if shutil.which("localedef") else (1, "no localedef")
    if rc == 0:
        georgian = dict(os.environ, LOCPATH=languages, LANG="ka_GE.GEORGIAN-PS", LC_ALL="ka_GE.GEORGIAN-PS")
        rc, checked = run(["ctest", "-R", "^include_boundaries$", "--output-on-failure"], cwd=build, env=georgian)
        if rc != 0:
            return False, out + checked
    else:
        out += "the language ka_GE.GEORGIAN-PS cannot be made here, its check is left out:\n" + made
    rc, listed = run(["ninja", "-C", build, "-t", "targets", "all"])
    if rc != 0:
        return False, out + listed
    # The meta-object compiler runs for each library as its targets' *_autogen:
    # those need the libraries they depend on built first.
    outputs = [line.rsplit(": ", 1)[0] for line in listed.splitlines() if line.endswith(": CUSTOM_COMMAND")]
    outputs = [o for o in outputs if not os.path.isabs(o) and not o.endswith(".util")
               and not ("_autogen" in o and "qrc_" not in os.path.basename(o))]
    rc, built = run(["ninja", "-C", build, *outputs, "platform/runtime/pb_runtime_autogen/timestamp"])
    out += built + "\n".join(outputs)
    if rc != 0:
        return False, out
    with open(os.path.join(tree, "help", "index.html"), "rb") as a, \
            open(os.path.join(build, "help", "index.html"), "rb") as b:
        copied = a.read() == b.read()
    return (handed and copied and any("qrc_" in o for o in outputs)
            and any(o.startswith("help/") for o in outputs)), out


# What CMake cannot carry in a path, and how the refusal names it.
UNBUILDABLE = [(";", "';'"), ('"', "'\"'"), ("\\", "'\\'"), ("#", "'#'"), ("<", "'<'"), (">", "'>'"),
               ("[", "'['"), ("]", "']'"), ("|", "'|'"), ("&", "'&'"), ("*", "'*'"), ("?", "'?'"),
               ("${x}", "'${'"), ("$ENV{x}", "'$ENV{'"), ("$CACHE{x}", "'$CACHE{'"), ("\n", "a line break"),
               ("\r", "a carriage return"), ("\udcff", "bytes that are not UTF-8")]


def everything_in(folder):
    return {os.path.join(top, name) for top, folders, names in os.walk(folder) for name in folders + names}


def case_build_scripts_refuse_unbuildable_folders(tree):
    # A checkout or a build folder whose path holds what CMake cannot carry is
    # refused at once, naming the folder and what it holds, before anything is
    # made or installed: no build folder, nothing beside it. A folder holding
    # only what CMake carries is built. The copies hold the scripts and a
    # project of nothing to build.
    def attempt(script, checkout, build=None):
        shutil.copytree(os.path.join(ROOT, "scripts"), os.path.join(checkout, "scripts"))
        write(os.path.join(checkout, "CMakeLists.txt"),
              "cmake_minimum_required(VERSION 3.25)\nproject(fixture LANGUAGES NONE)\n")
        env = {k: v for k, v in os.environ.items() if k != "TALLYRA_BUILD_DIR"}
        if build:
            env["TALLYRA_BUILD_DIR"] = build
        before = everything_in(tree)
        rc, told = run(["bash", os.path.join(checkout, "scripts", script)], env=env, stdin=subprocess.DEVNULL)
        return rc, told, everything_in(tree) - before

    failures = []
    cases = [("build.sh", text, shown) for text, shown in UNBUILDABLE]
    cases += [(script, text, shown) for script in ["run.sh", "test.sh", "bench.sh"]
              for text, shown in UNBUILDABLE[:2]]
    for script, text, shown in cases:
        # After a Chinese character, which in GB18030 an ASCII byte may end.
        checkout = os.path.join(tree, script, f"张{text}y", "checkout")
        rc, told, made = attempt(script, checkout)
        if rc == 0 or f"Cannot build in the checkout folder {checkout}: its path holds {shown}" not in told \
                or "Move it to a folder" not in told or made:
            failures.append(f"{script} in {checkout!r}: exit {rc}, made {sorted(made)}:\n{told}")
    checkout = os.path.join(tree, "fine", "checkout")
    build = os.path.join(tree, "out;put")
    rc, told, made = attempt("build.sh", checkout, build)
    if rc == 0 or f"Cannot build in the build folder {build}: its path holds ';'" not in told or made:
        failures.append(f"build.sh building in {build!r}: exit {rc}, made {sorted(made)}:\n{told}")
    checkout = os.path.join(tree, "张三's 项目 $x (1) {a} =,:+@^~%!`\t", "checkout")
    rc, told, _ = attempt("build.sh", checkout)
    if rc != 0 or not os.path.isfile(os.path.join(checkout, "build", "CMakeCache.txt")):
        failures.append(f"build.sh in {checkout!r}: exit {rc}, not built:\n{told}")
    return not failures, "\n".join(failures)


def case_setup_finds_the_system_tools(tree):
    # Setup run as the superuser with a PATH of no sbin folder, as `env -i` or a
    # container leaves it, reaches the tools there: a `locale` first on that
    # PATH says no language is generated, so setup enables each in
    # /etc/locale.gen and runs locale-gen (in /usr/sbin), which generates only
    # what the machine lacks (nothing, once setup has run). With locale-gen
    # nowhere, setup names it and stops before it changes anything. Each run
    # is in a mount namespace of its own, where /etc/locale.gen is a file of
    # the case's mounted in its place, as containers mount it (and
    # /usr/sbin/locale-gen one that does not run): the machine's stay as they
    # are. The languages it lists commented out, as Debian's does, are enabled
    # where they stand, in that same file. The copy's packages are installed
    # already.
    copy = os.path.join(tree, "checkout", "scripts")
    shutil.copytree(os.path.join(ROOT, "scripts"), copy)
    write(os.path.join(copy, "packages.txt"), "bash\nlocales\n")
    stubs = os.path.join(tree, "stubs")
    write(os.path.join(stubs, "locale"), "#!/bin/sh\nexit 0\n")
    os.chmod(os.path.join(stubs, "locale"), 0o755)
    made_up = os.path.join(tree, "locale.gen")
    listed = "# the locales to generate\n# zh_CN.UTF-8 UTF-8\n#  de_DE.UTF-8 UTF-8\n# fr_FR.UTF-8 UTF-8\n"
    no_tool = os.path.join(tree, "not a tool")
    write(no_tool, "")
    unshare = ["unshare", "--mount"] if os.geteuid() == 0 else ["unshare", "--map-root-user", "--mount"]

    def in_namespace(command, hidden=()):
        # `command` with the made-up locale.gen, and a file that does not run
        # in the place of each of `hidden`.
        script = 'mount --bind "$1" /etc/locale.gen && shift' + \
                 "".join(f' && mount --bind "$1" "{path}"' for path in hidden) + ' && shift && exec "$@"'
        write(made_up, listed)
        return run(unshare + ["sh", "-c", script, "sh", made_up, no_tool] + command, stdin=subprocess.DEVNULL)

    rc, out = in_namespace(["true"], ["/usr/sbin/locale-gen"])
    if rc != 0:
        return None, "no mount namespace of its own here:\n" + out
    with open("/etc/locale.gen", "rb") as f:
        machines = f.read()
    setup = ["env", "-i", f"PATH={stubs}:/usr/bin:/bin", f"HOME={tree}", "bash", os.path.join(copy, "setup.sh")]
    wanted = ["zh_CN.UTF-8 UTF-8", "zh_CN.GB18030 GB18030", "de_DE.UTF-8 UTF-8", "tr_TR.UTF-8 UTF-8",
              "ja_JP.EUC-JP EUC-JP", "kk_KZ PT154"]
    failures = []
    for hidden in [(), ("/usr/sbin/locale-gen",)]:
        rc, out = in_namespace(setup, hidden)
        with open(made_up, encoding="utf-8") as f:
            enabled = f.read().splitlines()
        if hidden:
            ok = rc == 1 and "setup.sh: cannot find locale-gen in any folder of PATH" in out \
                and enabled == listed.splitlines()
        else:
            ok = rc == 0 and "Generation complete." in out and all(enabled.count(w) == 1 for w in wanted) \
                and enabled[:4] == ["# the locales to generate", "zh_CN.UTF-8 UTF-8", "de_DE.UTF-8 UTF-8",
                                    "# fr_FR.UTF-8 UTF-8"]
        if not ok:
            failures.append(f"hiding {hidden}: exit {rc}, enabled {enabled}:\n{out}")
    with open("/etc/locale.gen", "rb") as f:
        if f.read() != machines:
            failures.append("the machine's /etc/locale.gen changed")
    return not failures, "\n".join(failures)


def case_checks_in_the_national_encoding(tree):
    # These checks, and the include check they run, from a copy in a folder
    # named in Chinese, in the users' national encoding, in which a path's
    # UTF-8 bytes are no text.
    copy = os.path.join(tree, "王 小明的 文件")
    for folder in ["cmake", "scripts"]:
        shutil.copytree(os.path.join(ROOT, folder), os.path.join(copy, folder))
    env = dict(os.environ, LANG="zh_CN.GB18030", LC_ALL="zh_CN.GB18030", **{NESTED: "1"})
    env.pop("PYTHONUTF8", None)
    rc, out = run(["python3", os.path.join(copy, "scripts", "test_build_checks.py"), copy], NESTED_RUN_BOUND, env=env)
    return rc == 0 and "ok   case_sound_project (" in out, out


CASES = [case_missing_folder, case_unknown_library, case_unknown_package, case_sound_project,
         case_include_outside_dependencies, case_shipped_program_links_test_library, case_test_program_runs,
         case_sanitized_runs, case_opt_out_without_reason, case_build_scripts_refuse_unbuildable_folders,
         case_checkout_builds_in_a_named_folder, case_setup_finds_the_system_tools,
         case_checks_in_the_national_encoding]
# A nested run leaves out itself and the copy of the whole checkout, which the first run made.
NESTED_LEAVES_OUT = [case_checkout_builds_in_a_named_folder, case_checks_in_the_national_encoding]


def main():
    failed = []
    for case in CASES:
        if os.environ.get(NESTED) and case in NESTED_LEAVES_OUT:
            continue
        top = tempfile.mkdtemp(prefix="tallyra-build-check-")
        tree = os.path.join(top, NAMED_FOLDER)
        os.mkdir(tree)
        start = time.monotonic()
        try:
            ok, out = case(tree)
        except Hung as hung:
            ok, out = False, str(hung)
        finally:
            shutil.rmtree(top, ignore_errors=True)
        if ok is None:
            # A case the machine cannot run safely says why.
            print(f"skip {case.__name__}: {out}", flush=True)
            continue
        print(f"{'ok  ' if ok else 'FAIL'} {case.__name__} ({time.monotonic() - start:.1f} s)", flush=True)
        if not ok:
            print(out)
            failed.append(case.__name__)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
