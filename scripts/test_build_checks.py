#!/usr/bin/env python3
"""Runs the build's own checks on small made-up projects, each breaking one rule:
a listed folder that does not exist, a dependency no folder builds, a package no
find_package() provides, includes outside a library's dependencies, and a test
program left out of a run with no reason; and checks the runs a test program gets.

Usage: test_build_checks.py <source root>. Exits 1 naming every case that failed.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(__file__))
TALLYRA_CMAKE = os.path.join(ROOT, "cmake", "Tallyra.cmake")
CHECK_INCLUDES = os.path.join(ROOT, "scripts", "check_includes.py")


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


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


def test_project(tree, calls):
    """A project of test programs, each built from one empty main(): `calls` are its
    tallyra_add_test() lines."""
    write(os.path.join(tree, "a.cpp"), "int main() { return 0; }\n")
    write(os.path.join(tree, "CMakeLists.txt"),
          "cmake_minimum_required(VERSION 3.25)\nproject(fixture LANGUAGES CXX)\n"
          f'include("{TALLYRA_CMAKE}")\n'
          "enable_testing()\ninclude(GoogleTest)\nadd_library(tallyra_test_support INTERFACE)\n"
          + "".join(c + "\n" for c in calls))


def configure(tree):
    build = os.path.join(tree, "build")
    r = subprocess.run(["cmake", "-S", tree, "-B", build], capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr, build


def check_includes(tree, build):
    r = subprocess.run([sys.executable, CHECK_INCLUDES, tree, os.path.join(build, "tallyra_libraries.txt")],
                       capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr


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
    r = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build, capture_output=True, text=True)
    if r.returncode != 0:
        return False, out + r.stdout + r.stderr
    runs = {}
    for test in json.loads(r.stdout)["tests"]:
        if test["name"].endswith("_NOT_BUILT"):
            continue
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        runs[test["name"]] = set(properties.get("ENVIRONMENT", [])) | set(
            properties.get("ENVIRONMENT_MODIFICATION", []))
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


def case_days_keep_callers_sanitizer_options(tree):
    # With the sanitizers, a run on a fake day adds its own options after the
    # caller's (which it keeps) instead of replacing them. The program prints
    # what it got when run whole.
    test_project(tree, ['tallyra_add_test(test_a SOURCES a.cpp)'])
    write(os.path.join(tree, "a.cpp"),
          "#include <cstdio>\n#include <cstdlib>\n#include <cstring>\n#include <initializer_list>\n"
          "int main(int argc, char **argv) {\n"
          "    if (argc > 1 && std::strcmp(argv[1], \"--gtest_shuffle\") == 0)\n"
          "        for (const char *name : {\"ASAN_OPTIONS\", \"LSAN_OPTIONS\"})\n"
          "            std::printf(\"%s=[%s]\\n\", name, std::getenv(name) ? std::getenv(name) : \"\");\n"
          "    return 0;\n}\n")
    build = os.path.join(tree, "build")
    r = subprocess.run(["cmake", "-S", tree, "-B", build, "-DTALLYRA_SANITIZE=ON"], capture_output=True, text=True)
    out = r.stdout + r.stderr
    if r.returncode != 0:
        return False, out
    r = subprocess.run(["cmake", "--build", build], capture_output=True, text=True)
    out += r.stdout + r.stderr
    if r.returncode != 0:
        return False, out
    env = dict(os.environ, ASAN_OPTIONS="log_path=asan.log:halt_on_error=1", LSAN_OPTIONS="report_objects=1")
    r = subprocess.run(["ctest", "-V", "-R", "test_a@2026-12-31"], cwd=build, capture_output=True, text=True,
                       env=env)
    out += r.stdout + r.stderr
    return (r.returncode == 0
            and "ASAN_OPTIONS=[log_path=asan.log:halt_on_error=1:verify_asan_link_order=0:detect_leaks=0]" in out
            and "LSAN_OPTIONS=[report_objects=1:detect_leaks=0]" in out), out


def case_opt_out_without_reason(tree):
    # An opt-out with no reason, an empty one, a blank one, and one whose reason
    # was forgotten before the next keyword: each stops the configure.
    outs = []
    for keyword, call in [("NOT_ON_DAYS", "NOT_ON_DAYS"), ("NOT_AS_USERS", 'NOT_AS_USERS ""'),
                          ("NOT_IN_NEW_YORK", 'NOT_IN_NEW_YORK "  "'),
                          ("NOT_ON_DAYS", 'NOT_ON_DAYS DEPS tallyra_test_support')]:
        case_tree = os.path.join(tree, keyword + str(len(outs)))
        test_project(case_tree, [f"tallyra_add_test(test_a SOURCES a.cpp {call})"])
        rc, out, _ = configure(case_tree)
        outs.append((rc != 0 and f"tallyra_add_test(test_a): {keyword} needs the reason" in out, call, out))
    return all(ok for ok, _, _ in outs), "\n".join(f"{call}:\n{out}" for ok, call, out in outs if not ok)


CASES = [case_missing_folder, case_unknown_library, case_unknown_package, case_sound_project,
         case_include_outside_dependencies, case_shipped_program_links_test_library, case_test_program_runs,
         case_days_keep_callers_sanitizer_options, case_opt_out_without_reason]


def main():
    failed = []
    for case in CASES:
        tree = tempfile.mkdtemp(prefix="tallyra-build-check-")
        try:
            ok, out = case(tree)
        finally:
            shutil.rmtree(tree, ignore_errors=True)
        print(f"{'ok  ' if ok else 'FAIL'} {case.__name__}")
        if not ok:
            print(out)
            failed.append(case.__name__)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
