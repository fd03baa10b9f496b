#!/usr/bin/env python3
"""Benchmark confpatch against the cost of the writes it must make, and its check against its line rules.

Generates synthetic installations of about 10^4, 10^5 and 10^6 lines in each
configuration file, plus one whose web configuration is a single 64 MiB line,
each with a UTF-16 twin: the same files in UTF-16LE with a byte-order mark.
Runs confpatch on each, the line rules alone (bench/line_rules.cpp: the
patches without the checks of their results), then two copiers that make
exactly confpatch's writes (the same lines, each with CR LF and a flush) over
the result files confpatch has just written: a minimal C++ copier and awk.
With --before REV it also builds confpatch as it was at the git revision REV
and times it on the same UTF-8 files in the same rounds.

Then the web configuration alone, in an installation of its own: confpatch,
the line rules alone, the check alone (bench/check_alone.cpp, on the result
that confpatch wrote), expat alone reading the configuration and the result
without gathering facts, and a parser-based editor that changes one value
(xmlstarlet ed -u), on UTF-8 and on the UTF-16 twin; confpatch on web
configurations of the same lengths whose settings have a hundred distinct
keys, to tell what its memory grows with; and confpatch and the editor on a
web configuration of the same length in a layout that the line rules can't
serve (each attribute of a setting on a line of its own, a hundred distinct
keys), which confpatch patches by element.

Prints median CPU and wall times, lines per second, ratios and peak memory,
and checks the targets.

usage: bench/run.py [--rounds N] [--sizes 10000,100000,1000000] [--build DIR]
                    [--before REV]
"""

import argparse
import codecs
import collections
import hashlib
import shlex
import re
import shutil
import statistics
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
ARGUMENTS = ["edition", "en,de", "en", "2.1.4", "D"]
# The line rules alone take the same values, without the edition word.
RULES_ARGUMENTS = ARGUMENTS[1:]
# The keys that the web patch writes into the generated web configurations:
# two settings lines replaced in every run, one key in its missing-settings
# block. The check alone is told them, as the program's own run tells it.
WRITTEN_KEYS = "defaultLanguage,internalVersion,supportedLanguages"
WEB_CONFIG = "wwwroot/TLX/webconfig.xml"
WEB_RESULT = "wwwroot/TLX/output5.txt"
# The editor changes the value that takes effect: the last internalVersion.
XMLSTARLET_EDIT = ["ed", "-P", "-u", "(//add[@key='internalVersion'])[last()]/@value",
                   "-v", ARGUMENTS[3]]
# A hundred distinct keys, however long the web configuration.
FEW_KEYS = 100
FILES = {  # configuration file -> result file, under D:/Inetpub
    "wwwroot/TLX/webconfig.xml": "wwwroot/TLX/output5.txt",
    "Skyloom/portal/ServerConfig.xml": "Skyloom/portal/output6.txt",
    "DbServices/DbConfig.xml": "DbServices/output2.txt",
}
AWK_PROGRAM = r'{ sub(/\r$/, ""); printf "%s\r\n", $0; fflush() }'
BLOB_BYTES = 64 * 1024 * 1024
UTF16_MARK = codecs.BOM_UTF16_LE
# The goals: a UTF-16 file costs at most this many times the CPU of its UTF-8
# twin, and the line rules alone cost no more than the program before. Two
# medians of the very same program differ by up to 3 % on runs of a second or
# more, and by as much as the difference sought on shorter ones, so the
# comparison with before is a target only from 10^6 lines and on the 64 MiB
# line.
UTF16_CPU_LIMIT = 2.0
BEFORE_CPU_NOISE = 1.03
BEFORE_SIZE_FROM = 1000000
# The check costs little beyond expat's own parse: confpatch on the 10^6-line
# web configuration costs at most this many times the sum of the line rules
# alone and expat alone reading the configuration and its result.
CHECK_CPU_LIMIT = 1.15
# The check's memory grows by at most this many bytes for each distinct
# setting key, between the web configuration with a key of its own in every
# run and the one of the same length with a hundred distinct keys.
CHECK_BYTES_PER_KEY = 64
# A run patched by element costs at most this many times the CPU of a checked
# run on the benchmark's web configuration of the same length, or on a line of
# the same length.
FALLBACK_CPU_LIMIT = 2.0
# A checked run costs at most this many times the floor of what it must do:
# its writes, made by a copy of its result that flushes each line (the result
# has the configuration's lines and the added settings), and expat reading the
# configuration and its result, each in one call (xmlwf); and less than a
# parser-based editor that changes one value.
FLOOR_CPU_LIMIT = 1.20


def web_group(i, distinct_keys=None):
    # A settings run that names some keys and lacks others, so every run
    # ends with a missing-settings block, then lines outside any run. Each
    # run has a key of its own, unless the keys are limited to a few.
    key = i if distinct_keys is None else i % distinct_keys
    return [
        "  <appSettings>",
        '    <add key="defaultLanguage" value="de"/>',
        '    <add key="internalVersion" value="2.0.7"/>',
        '    <add key="shpImportMaxErrors" value="10" />',
        '    <add key="skyloompath" value="/load/?module=Skyloom&amp;type=api" />',
        '    <add key="smtpServer" value="mail.example.org" />',
        f'    <add key="customKey{key}" value="{i}" />',
        "  </appSettings>",
        f"  <!-- site section {i} -->",
        f'  <location path="area{i}"><system.web><authorization><allow users="*" />'
        "</authorization></system.web></location>",
    ]


def server_group(i):
    # A WFS section without a CrsUri line: each gets one inserted.
    return [
        "        <WFS>",
        f"            <Title>Feature service {i}</Title>",
        "            <MaxFeatures>10000</MaxFeatures>",
        "        </WFS>",
        "        <WMS>",
        f"            <Title>Map service {i}</Title>",
        "        </WMS>",
    ]


def db_group(i):
    return [
        '\t<Database name="MYSQL" enabled="true">',
        f"\t\t<server>db{i}.example.org</server>",
        "\t\t<user>",
        "\t\t\troot",
        "\t\t</user>",
        "\t\t<password>",
        "\t\t\tsecret",
        "\t\t</password>",
        "\t</Database>",
        '\t<Database name="MSSQL" enabled="false">',
        "\t\t<user>",
        "\t\t\tsa",
        "\t\t</user>",
        "\t</Database>",
    ]


def attribute_lines(line):
    """The lines of `line` with each attribute of a setting on a line of its own,
    a layout that the line rules can't serve."""
    match = re.match(r'^(\s*)<add (key="[^"]*") (value="[^"]*")\s*/>$', line)
    if not match:
        return [line]
    indent = match.group(1)
    return [indent + "<add", indent + "    " + match.group(2), indent + "    " + match.group(3) + "/>"]


def fallback_group(i):
    return [piece for line in web_group(i, FEW_KEYS) for piece in attribute_lines(line)]


def write_lines(path, head, group, tail, lines):
    path.parent.mkdir(parents=True, exist_ok=True)
    with open(path, "wb") as out:
        out.write(("\r\n".join(head) + "\r\n").encode())
        written, i = len(head) + len(tail), 0
        while written < lines:
            block = group(i)
            out.write(("\r\n".join(block) + "\r\n").encode())
            written += len(block)
            i += 1
        out.write(("\r\n".join(tail) + "\r\n").encode())


def make_web_config(folder, lines, distinct_keys=None):
    write_lines(folder / "D:" / "Inetpub" / WEB_CONFIG,
                ['<?xml version="1.0" encoding="utf-8"?>', "<configuration>"],
                lambda i: web_group(i, distinct_keys), ["</configuration>"], lines)


def make_fallback_web_config(folder, lines):
    write_lines(folder / "D:" / "Inetpub" / WEB_CONFIG,
                ['<?xml version="1.0" encoding="utf-8"?>', "<configuration>"],
                fallback_group, ["</configuration>"], lines)


def make_installation(folder, lines):
    inetpub = folder / "D:" / "Inetpub"
    make_web_config(folder, lines)
    write_lines(inetpub / "Skyloom/portal/ServerConfig.xml",
                ['<?xml version="1.0" encoding="UTF-8"?>', "<ServerConfig>", "    <Services>"],
                server_group, ["    </Services>", "</ServerConfig>"], lines)
    write_lines(inetpub / "DbServices/DbConfig.xml",
                ['<?xml version="1.0" encoding="UTF-8"?>', "<DbServices>"],
                db_group, ["</DbServices>"], lines)


def write_blob(path, prefix, suffix):
    """Writes a file of BLOB_BYTES: `prefix`, a base64 value, `suffix`."""
    with open(path, "wb") as out:
        out.write(prefix)
        chunk = b"QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=" * 1024
        remaining = BLOB_BYTES - len(prefix) - len(suffix)
        while remaining > 0:
            out.write(chunk[:remaining])
            remaining -= min(len(chunk), remaining)
        out.write(suffix)


def make_blob_installation(folder):
    make_installation(folder, 100)
    write_blob(folder / "D:/Inetpub/wwwroot/TLX/webconfig.xml",
               b'<add key="embeddedLogo" value="', b'"/>')


def make_blob_fallback_installation(folder):
    """A web configuration alone that is one line of 64 MiB, whose replaced
    setting shares its line with other markup, so that confpatch patches it by
    element."""
    web = folder / "D:" / "Inetpub" / WEB_CONFIG
    web.parent.mkdir(parents=True, exist_ok=True)
    write_blob(web, b'<configuration><appSettings><add key="embeddedLogo" value="',
               b'"/><add key="defaultLanguage" value="de"/></appSettings></configuration>')


def make_web_installation(folder, web):
    """Makes an installation in `web` that holds the web configuration of the one
    in `folder` alone."""
    target = web / "D:" / "Inetpub" / WEB_CONFIG
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(folder / "D:" / "Inetpub" / WEB_CONFIG, target)


def write_utf16_twin(folder, twin):
    """Writes every configuration file of `folder` again under `twin`, in UTF-16LE
    with its byte-order mark."""
    for config in FILES:
        if not (folder / "D:" / "Inetpub" / config).exists():
            continue
        source = folder / "D:" / "Inetpub" / config
        target = twin / "D:" / "Inetpub" / config
        target.parent.mkdir(parents=True, exist_ok=True)
        decoder = codecs.getincrementaldecoder("utf-8")()
        with open(source, "rb") as inp, open(target, "wb") as out:
            out.write(UTF16_MARK)
            for chunk in iter(lambda: inp.read(1 << 20), b""):
                out.write(decoder.decode(chunk).encode("utf-16-le"))
            out.write(decoder.decode(b"", final=True).encode("utf-16-le"))


def is_utf16_twin(utf8_path, utf16_path):
    """Whether the file at `utf16_path` is the one at `utf8_path` in UTF-16LE with
    its byte-order mark."""
    decoder = codecs.getincrementaldecoder("utf-8")()
    with open(utf8_path, "rb") as utf8, open(utf16_path, "rb") as utf16:
        if utf16.read(len(UTF16_MARK)) != UTF16_MARK:
            return False
        for chunk in iter(lambda: utf8.read(1 << 20), b""):
            expected = decoder.decode(chunk).encode("utf-16-le")
            if utf16.read(len(expected)) != expected:
                return False
        return utf16.read(1) == b""


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


# The programs that the benchmark runs: xmlstarlet is None when it is not
# installed.
Tools = collections.namedtuple("Tools", "program copier launcher rules check xmlstarlet xmlwf")


def measure(launcher, command, cwd, quiet=False):
    """Runs a command; gives its exit status, CPU seconds, wall seconds, peak KiB.
    When `quiet`, what the command tells on its standard error is dropped."""
    line = subprocess.run([launcher] + command, cwd=cwd, check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL if quiet else None,
                          text=True).stdout.split()
    return int(line[0]), float(line[1]), float(line[2]), int(line[3])


def link_with_rooms(build_dir, name):
    """Builds bench/NAME.cpp against the libraries of the rooms that confpatch is
    linked from in `build_dir`, and expat, so it runs the very code that the
    program runs."""
    cache = (build_dir / "CMakeCache.txt").read_text()
    expat = re.search(r"^CONFPATCH_EXPAT_LIBRARY:[A-Z]+=(.*)$", cache, re.M).group(1)
    # Every room's library, in a group, so that their order does not matter.
    rooms = sorted(build_dir.glob("libconfpatch_*.a"))
    program = build_dir / f"bench-{name}"
    subprocess.run(["c++", "-O2", "-std=c++17", "-I", ROOT / "src", "-o", program,
                    ROOT / f"bench/{name}.cpp", "-Wl,--start-group", *rooms, "-Wl,--end-group",
                    expat], check=True)
    return program


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                    "-DBUILD_TESTING=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "--target", "confpatch", "-j2"],
                   check=True, stdout=subprocess.DEVNULL)
    copier = build_dir / "bench-copier"
    subprocess.run(["c++", "-O2", "-std=c++17", "-o", copier, ROOT / "bench/copier.cpp"],
                   check=True)
    launcher = build_dir / "bench-measure"
    subprocess.run(["cc", "-O2", "-o", launcher, ROOT / "bench/measure.c"], check=True)
    return Tools(build_dir / "confpatch", copier, launcher,
                 link_with_rooms(build_dir, "line_rules"), link_with_rooms(build_dir, "check_alone"),
                 shutil.which("xmlstarlet"), shutil.which("xmlwf"))


def build_before(revision, build_dir):
    """Builds confpatch as it was at `revision`, from the files that git holds for
    it, without touching the working tree. Gives the program and the revision's
    short name."""
    name = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", revision], check=True,
                          stdout=subprocess.PIPE, text=True).stdout.strip()
    source = build_dir / "before" / "source"
    binary = build_dir / "before" / "build"
    shutil.rmtree(build_dir / "before", ignore_errors=True)
    source.mkdir(parents=True)
    archive = subprocess.run(["git", "-C", ROOT, "archive", "--format=tar", revision],
                             check=True, stdout=subprocess.PIPE).stdout
    subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
    subprocess.run(["cmake", "-S", source, "-B", binary, "-DCMAKE_BUILD_TYPE=Release",
                    "-DBUILD_TESTING=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", binary, "--target", "confpatch", "-j2"],
                   check=True, stdout=subprocess.DEVNULL)
    return binary / "confpatch", name


def count_lines(path):
    with open(path, "rb") as f:
        return sum(chunk.count(b"\n") for chunk in iter(lambda: f.read(1 << 20), b""))


def time_rounds(name, commands, statuses, launcher, rounds):
    """Runs each command of `commands` (key -> (command, folder)) `rounds` times,
    in a rotating order, each time checking its exit status against `statuses`.
    Gives the median CPU and wall seconds and the largest peak KiB of each."""
    samples = {key: [] for key in commands}
    order = list(commands)
    for r in range(rounds):
        turn = r % len(order)
        for key in order[turn:] + order[:turn]:
            status, cpu, wall, peak = measure(launcher, *commands[key])
            if status != statuses[key]:
                sys.exit(f"{name}: {key} exited {status}, expected {statuses[key]}")
            samples[key].append((cpu, wall, peak))
    return {key: {"cpu": statistics.median(row[0] for row in rows),
                  "wall": statistics.median(row[1] for row in rows),
                  "peak": max(row[2] for row in rows)}
            for key, rows in samples.items()}


def run_once(name, launcher, key, command, expected, quiet=False):
    status, *_ = measure(launcher, *command, quiet=quiet)
    if status != expected:
        sys.exit(f"{name}: {key} exited {status}, expected {expected}")


def bench_installation(name, folder, tools, rounds, expected_status, with_awk=True,
                       before=None):
    """Times confpatch on the installation in `folder` and on its UTF-16 twin beside
    it, the line rules alone on both, the copiers on confpatch's result files,
    and the `before` program, if given, on the same files as confpatch."""
    twin = folder.with_name(folder.name + "-utf16")
    inetpub = folder / "D:" / "Inetpub"
    copies = folder / "copies"
    copies.mkdir(exist_ok=True)
    results = [inetpub / r for r in FILES.values()]
    copier_args = []
    awk_script = []
    for result in results:
        copier_args += [result, copies / ("copier-" + result.name)]
        awk_script.append(f"awk '{AWK_PROGRAM}' '{result}' > '{copies / ('awk-' + result.name)}'")
    # Each command, and the folder it runs in.
    commands = {
        "confpatch": ([tools.program] + ARGUMENTS, folder),
        "utf16": ([tools.program] + ARGUMENTS, twin),
        "rules": ([tools.rules] + RULES_ARGUMENTS, folder),
        "rules16": ([tools.rules] + RULES_ARGUMENTS, twin),
        "before": ([before] + ARGUMENTS, folder),
        "copier": ([tools.copier] + copier_args, folder),
        "awk": (["sh", "-c", " && ".join(awk_script)], folder),
    }
    if before is None:
        del commands["before"]
    if not with_awk:
        del commands["awk"]
    patchers = {"confpatch", "utf16", "rules", "rules16", "before"}
    statuses = {key: expected_status if key in patchers else 0 for key in commands}

    # The line rules alone and the earlier program must write just what
    # confpatch writes, or they are not doing the same work.
    written = {}
    for key in ("before", "rules", "confpatch"):
        if key in commands:
            run_once(name, tools.launcher, key, commands[key], expected_status)
            written[key] = [digest(result) for result in results]
    for key in ("before", "rules"):
        if key in written and written[key] != written["confpatch"]:
            sys.exit(f"{name}: {key} writes other result files than confpatch")
    run_once(name, tools.launcher, "utf16", commands["utf16"], expected_status)

    summary = time_rounds(name, commands, statuses, tools.launcher, rounds)

    lines = {result: count_lines(result) for result in results}
    for result in results:
        twin_result = twin / result.relative_to(folder)
        if not is_utf16_twin(result, twin_result):
            sys.exit(f"{name}: the UTF-16 result {twin_result.name} is not the UTF-8 one "
                     "in UTF-16")
    for result, wrote in lines.items():
        for kind in (k for k in commands if k not in patchers):
            copied = count_lines(copies / f"{kind}-{result.name}")
            if copied != wrote:
                sys.exit(f"{name}: the {kind} copy of {result.name} has {copied} lines, "
                         f"confpatch wrote {wrote}")
    return sum(lines.values()), summary


def xmlstarlet_command(tools, config):
    return ["sh", "-c", " ".join(shlex.quote(str(word)) for word in
                                 ["exec", tools.xmlstarlet or "xmlstarlet", *XMLSTARLET_EDIT, config])
            + " > edited.xml 2> edit-errors.txt"]


def bench_web(name, web, few, fallback, tools, rounds, expected_status, written_keys,
              fallback_status=None):
    """Times, on the installation in `web` that holds a web configuration alone and
    on its UTF-16 twin, confpatch, the line rules alone, the check alone on the
    result that confpatch wrote, expat alone reading the two, and xmlstarlet
    changing one value; confpatch on the installation in `few`, if given,
    whose web configuration has few keys; and confpatch and xmlstarlet on the
    installation in `fallback`, if given, whose web configuration the line rules
    can't serve; and the floor of a checked run: the copier making
    confpatch's writes (a copy of the result), and xmlwf reading the
    configuration and the result, each in one call; and the copier on the
    configuration. The editor is left out where it refuses the file, and xmlwf where
    it is not installed."""
    twin = web.with_name(web.name + "-utf16")
    config = Path("D:") / "Inetpub" / WEB_CONFIG
    result = Path("D:") / "Inetpub" / WEB_RESULT
    check = [tools.check] + RULES_ARGUMENTS[:3] + [written_keys, "web", config, result]
    commands = {
        "confpatch": ([tools.program] + ARGUMENTS, web),
        "rules": ([tools.rules] + RULES_ARGUMENTS, web),
        "check": (check, web),
        "parse": (check[:5] + ["parse", config, result], web),
        "xmlstarlet": (xmlstarlet_command(tools, config), web),
        "utf16": ([tools.program] + ARGUMENTS, twin),
        "rules16": ([tools.rules] + RULES_ARGUMENTS, twin),
        "check16": (check, twin),
        "parse16": (check[:5] + ["parse", config, result], twin),
        "few": ([tools.program] + ARGUMENTS, few),
        "fallback": ([tools.program] + ARGUMENTS, fallback),
        "fallbackxml": (xmlstarlet_command(tools, config), fallback),
        # The floor's copy makes confpatch's writes: the lines of the result,
        # which has the added settings too. The copy of the configuration's
        # fewer lines is timed beside it.
        "copier": ([tools.copier, result, "copied.txt"], web),
        "copierconfig": ([tools.copier, config, "copied.txt"], web),
        "xmlwf": ([tools.xmlwf or "xmlwf", config, result], web),
    }
    if tools.xmlwf is None:
        del commands["xmlwf"]
    if few is None:
        del commands["few"]
    if fallback is None:
        del commands["fallback"], commands["fallbackxml"]
    statuses = {key: 0 if key.startswith(("check", "parse", "xmlstarlet", "fallbackxml",
                                          "copier", "xmlwf"))
                else expected_status for key in commands}
    if fallback is not None and fallback_status is not None:
        statuses["fallback"] = fallback_status
    # The check alone reads the results that confpatch writes.
    for key in (k for k in ("confpatch", "utf16", "check", "check16", "few") if k in commands):
        run_once(name, tools.launcher, key, commands[key], statuses[key])
    if fallback is not None:
        check_fallback(name, fallback, tools, statuses["fallback"])
    edit_refused = ""
    if tools.xmlstarlet is None:
        edit_refused = "not installed"
    else:
        status, *_ = measure(tools.launcher, *commands["xmlstarlet"])
        if status != 0:
            edit_refused = f"refuses the file (exit status {status})"
    if edit_refused:
        for key in ("xmlstarlet", "fallbackxml"):
            commands.pop(key, None)
    summary = time_rounds(name, commands, statuses, tools.launcher, rounds)
    return count_lines(web / result), summary, edit_refused


def check_fallback(name, fallback, tools, expected_status):
    """Stops unless the check refuses what the line rules alone write for the
    configuration in `fallback`, and confpatch patches it by element into a
    result that the check alone passes, holding the release's values."""
    config = Path("D:") / "Inetpub" / WEB_CONFIG
    result = Path("D:") / "Inetpub" / WEB_RESULT
    check = [tools.check] + RULES_ARGUMENTS[:3] + ["", "web", config, result]
    measure(tools.launcher, [tools.rules] + RULES_ARGUMENTS, fallback)
    run_once(name, tools.launcher, "the check alone on the line rules' fallback result",
             [check, fallback], 65, quiet=True)
    run_once(name, tools.launcher, "fallback", [[tools.program] + ARGUMENTS, fallback],
             expected_status)
    # Patched by element, the missing settings go once into the first appSettings.
    text = (fallback / result).read_text()
    if text.count('key="supportedLanguages"') != 1 or f'value="{ARGUMENTS[3]}"' not in text:
        sys.exit(f"{name}: the fallback result is not patched by element")
    run_once(name, tools.launcher, "the check alone on the fallback result", [check, fallback], 0)


def ms(seconds):
    return f"{seconds * 1e3:>9.1f}"


def print_installations(table, before_name):
    print("Whole installations: confpatch (with its check), the line rules alone, "
          "and the copiers")
    print(f"{'lines/file':>10} {'written':>9} {'command':>9} {'CPU ms':>9} {'wall ms':>9} "
          f"{'lines/s':>11} {'peak KiB':>9} {'CPU vs copier':>13} {'CPU vs awk':>10}")
    for size, (written, summary) in table:
        for key, m in summary.items():
            ratios = ""
            if key in ("confpatch", "rules"):
                ratios = " ".join(f"{m['cpu'] / summary[k]['cpu']:>{w}.2f}"
                                  for k, w in (("copier", 13), ("awk", 10)) if k in summary)
            print(f"{size:>10} {written:>9} {key:>9} {ms(m['cpu'])} {ms(m['wall'])} "
                  f"{written / m['wall']:>11.0f} {m['peak']:>9} {ratios}")

    print()
    print("median CPU ms: confpatch and the line rules alone on UTF-8 and on the UTF-16 twin"
          + (f", and confpatch as built from {before_name}" if before_name else ""))
    print(f"{'lines/file':>10} {'UTF-8':>9} {'UTF-16':>9} {'UTF-16/8':>9} {'rules 8':>9} "
          f"{'rules 16':>9}" + (f" {'before':>9} {'rules/before':>12}" if before_name else ""))
    for size, (written, summary) in table:
        utf8, utf16 = summary["confpatch"]["cpu"], summary["utf16"]["cpu"]
        line = (f"{size:>10} {ms(utf8)} {ms(utf16)} {utf16 / utf8:>9.2f} "
                f"{ms(summary['rules']['cpu'])} {ms(summary['rules16']['cpu'])}")
        if before_name:
            old = summary["before"]["cpu"]
            line += f" {ms(old)} {summary['rules']['cpu'] / old:>12.3f}"
        print(line)


def print_web(web_table):
    print()
    print("The web configuration alone: median CPU ms, and peak KiB, of the line rules "
          "alone, expat reading the configuration and its result, the check alone, "
          "confpatch and xmlstarlet ed -u")
    print(f"{'lines':>10} {'encoding':>8} {'rules':>9} {'parse':>9} {'check':>9} "
          f"{'confpatch':>9} {'cp/(r+p)':>8} {'xmlstar':>9} {'peak cp':>9} {'peak xml':>9}")
    for size, (_, summary, edit_refused) in web_table:
        for encoding, suffix in (("UTF-8", ""), ("UTF-16", "16")):
            own = summary["confpatch" if not suffix else "utf16"]
            rules = summary["rules" + suffix]
            check = summary["check" + suffix]
            parse = summary["parse" + suffix]
            edit = summary.get("xmlstarlet") if not suffix else None
            edit_cpu = ms(edit["cpu"]) if edit else f"{'-':>9}"
            edit_peak = f"{edit['peak']:>9}" if edit else f"{'-':>9}"
            print(f"{size:>10} {encoding:>8} {ms(rules['cpu'])} {ms(parse['cpu'])} "
                  f"{ms(check['cpu'])} "
                  f"{ms(own['cpu'])} {own['cpu'] / (rules['cpu'] + parse['cpu']):>8.2f} {edit_cpu} "
                  f"{own['peak']:>9} {edit_peak}")
        if edit_refused:
            print(f"{'':>10} xmlstarlet {edit_refused}")
    print()
    print("The floor of a checked run on the web configuration (UTF-8): median CPU ms of the "
          "copier making confpatch's writes (a copy of the result, a flush a line), and xmlwf "
          "reading the configuration and its result in one call each; beside it, the copier "
          "on the configuration's fewer lines, and the copier with expat alone, which reads "
          "both files in chunks as the check does, so that its memory stays flat")
    print(f"{'lines':>10} {'copier':>9} {'xmlwf':>9} {'floor':>9} {'confpatch':>9} {'cp/floor':>8} "
          f"{'copy cfg':>9} {'chunked':>9} {'ch/floor':>8}")
    for size, (_, summary, _) in web_table:
        if "xmlwf" not in summary:
            continue
        floor = summary["copier"]["cpu"] + summary["xmlwf"]["cpu"]
        chunked = summary["copier"]["cpu"] + summary["parse"]["cpu"]
        print(f"{size:>10} {ms(summary['copier']['cpu'])} {ms(summary['xmlwf']['cpu'])} "
              f"{ms(floor)} {ms(summary['confpatch']['cpu'])} "
              f"{summary['confpatch']['cpu'] / floor:>8.2f} "
              f"{ms(summary['copierconfig']['cpu'])} {ms(chunked)} {chunked / floor:>8.2f}")
    print()
    print(f"peak KiB of confpatch on the web configuration alone: its settings with a key "
          f"of their own in every run, and with {FEW_KEYS} distinct keys")
    print(f"{'lines':>10} {'keys':>9} {'peak':>9} {'few keys':>9} {'peak':>9} {'B/key':>7}")
    for size, (_, summary, _) in web_table:
        if size == "64MiB":
            continue
        keys, few_keys = key_counts(size)
        print(f"{size:>10} {keys:>9} {summary['confpatch']['peak']:>9} "
              f"{few_keys:>9} {summary['few']['peak']:>9} {bytes_per_key(size, summary):>7.1f}")
    print()
    print("The fallback: confpatch on the web configuration, and patching by element a web "
          f"configuration of the same length with each attribute on a line of its own "
          f"({FEW_KEYS} distinct keys); median CPU ms, peak KiB, and xmlstarlet ed -u on it")
    print(f"{'lines':>10} {'checked':>9} {'by elem':>9} {'elem/chk':>8} {'peak el':>9} "
          f"{'xmlstar':>9} {'peak xml':>9}")
    for size, (_, summary, _) in web_table:
        if "fallback" not in summary:
            continue
        edit = summary.get("fallbackxml")
        edit_cpu = ms(edit["cpu"]) if edit else f"{'-':>9}"
        edit_peak = f"{edit['peak']:>9}" if edit else f"{'-':>9}"
        print(f"{size:>10} {ms(summary['confpatch']['cpu'])} {ms(summary['fallback']['cpu'])} "
              f"{summary['fallback']['cpu'] / summary['confpatch']['cpu']:>8.2f} "
              f"{summary['fallback']['peak']:>9} {edit_cpu} {edit_peak}")


def key_counts(size):
    """The distinct setting keys of the generated web configuration of `size`
    lines, and of the one with few keys: a key of its own in each run, and five
    that every run has."""
    runs = -(-size // len(web_group(0)))
    return runs + 5, min(FEW_KEYS, runs) + 5


def bytes_per_key(size, summary):
    """What each distinct setting key adds to confpatch's peak on the web
    configuration of `size` lines: the peak with a key of its own in every run,
    less the one with few keys, for each key more."""
    keys, few_keys = key_counts(size)
    return (summary["confpatch"]["peak"] - summary["few"]["peak"]) * 1024 / (keys - few_keys)


def floor_targets(s):
    """The checked run against the floor of a copy and two one-call parses, and
    against the parser-based editor, where they were measured."""
    targets = []
    if "xmlwf" in s:
        floor = s["copier"]["cpu"] + s["xmlwf"]["cpu"]
        ratio = s["confpatch"]["cpu"] / floor
        targets.append((f"web configuration at 10^6 lines: confpatch CPU <= {FLOOR_CPU_LIMIT:g} x "
                        f"the copier making its writes + xmlwf on both files ({ratio:.3f} x)",
                        ratio <= FLOOR_CPU_LIMIT))
    if "xmlstarlet" in s:
        ratio = s["confpatch"]["cpu"] / s["xmlstarlet"]["cpu"]
        targets.append((f"web configuration at 10^6 lines: confpatch CPU < xmlstarlet ed -u's "
                        f"({ratio:.3f} x)", ratio < 1))
    return targets


def blob_fallback_targets(s):
    """The 64 MiB line patched by element, against the line's length and a
    checked run on a line of the same length."""
    peak = s["fallback"]["peak"] * 1024
    ratio = s["fallback"]["cpu"] / s["confpatch"]["cpu"]
    return [(f"the 64 MiB line patched by element: peak memory < 3 x the line's length "
             f"({peak / BLOB_BYTES:.2f} x)", peak < 3 * BLOB_BYTES),
            (f"the 64 MiB line patched by element: CPU <= {FALLBACK_CPU_LIMIT:g} x the checked "
             f"run's on a line of the same length ({ratio:.2f} x)", ratio <= FALLBACK_CPU_LIMIT)]


def targets_of(rows, blob_summary, table, web_rows, before_name):
    targets = []
    if "64MiB" in web_rows:
        targets += blob_fallback_targets(web_rows["64MiB"][1])
    if 1000000 in web_rows:
        s = web_rows[1000000][1]
        targets += floor_targets(s)
        ratio = s["confpatch"]["cpu"] / (s["rules"]["cpu"] + s["parse"]["cpu"])
        targets.append((f"web configuration at 10^6 lines: confpatch CPU <= {CHECK_CPU_LIMIT:g} x "
                        f"the line rules alone + expat alone ({ratio:.3f} x)",
                        ratio <= CHECK_CPU_LIMIT))
        per_key = bytes_per_key(1000000, s)
        targets.append((f"web configuration at 10^6 lines: confpatch's peak grows by <= "
                        f"{CHECK_BYTES_PER_KEY} bytes a distinct key ({per_key:.1f})",
                        per_key <= CHECK_BYTES_PER_KEY))
        ratio = s["fallback"]["cpu"] / s["confpatch"]["cpu"]
        targets.append((f"web configuration at 10^6 lines, patched by element: CPU <= "
                        f"{FALLBACK_CPU_LIMIT:g} x the checked run's ({ratio:.2f} x)",
                        ratio <= FALLBACK_CPU_LIMIT))
        if 10000 in web_rows:
            growth = s["fallback"]["peak"] - web_rows[10000][1]["fallback"]["peak"]
            targets.append((f"web configuration patched by element: peak memory at 10^6 within "
                            f"1 MiB of 10^4 ({growth} KiB more)", growth <= 1024))
    if 1000000 in rows:
        s = rows[1000000][1]
        targets.append(("line rules alone: CPU at 10^6 lines <= awk's",
                        s["rules"]["cpu"] <= s["awk"]["cpu"]))
        targets.append(("line rules alone: CPU at 10^6 lines <= 1.15 x the minimal copier's",
                        s["rules"]["cpu"] <= 1.15 * s["copier"]["cpu"]))
        if 100000 in rows:
            per_line = {n: rows[n][1]["confpatch"]["cpu"] / rows[n][0] for n in (100000, 1000000)}
            targets.append(("confpatch: CPU per line at 10^6 <= 1.3 x at 10^5",
                            per_line[1000000] <= 1.3 * per_line[100000]))
        if 10000 in rows:
            # Flat in a file's length, but for what the check may keep of each
            # distinct setting key: the web configuration has a key of its own
            # in every run.
            growth = s["confpatch"]["peak"] - rows[10000][1]["confpatch"]["peak"]
            keys = key_counts(1000000)[0] - key_counts(10000)[0]
            allowed = 1024 + keys * CHECK_BYTES_PER_KEY / 1024
            targets.append((f"confpatch: peak memory at 10^6 within 1 MiB of 10^4 and "
                            f"{CHECK_BYTES_PER_KEY} bytes for each of its {keys} more distinct "
                            f"keys ({growth} KiB more, {allowed:.0f} KiB allowed)",
                            growth <= allowed))
    if 1000000 in web_rows and 10000 in web_rows:
        growth = web_rows[1000000][1]["few"]["peak"] - web_rows[10000][1]["few"]["peak"]
        targets.append((f"confpatch, web configuration with {FEW_KEYS} distinct keys: peak memory "
                        f"at 10^6 within 1 MiB of 10^4 ({growth} KiB more)", growth <= 1024))
    for key, what in (("confpatch", "the 64 MiB line"),
                      ("utf16", "the UTF-16 twin of the 64 MiB line")):
        peak = blob_summary[key]["peak"] * 1024
        targets.append((f"confpatch: peak memory on {what} < 3 x the line's length "
                        f"({peak / BLOB_BYTES:.2f} x)", peak < 3 * BLOB_BYTES))
    for size, (_, summary) in table:
        ratio = summary["utf16"]["cpu"] / summary["confpatch"]["cpu"]
        targets.append((f"confpatch: CPU on the UTF-16 twin at {size} <= {UTF16_CPU_LIMIT:g} x "
                        f"on UTF-8 ({ratio:.2f} x)", ratio <= UTF16_CPU_LIMIT))
    if before_name:
        for size, (_, summary) in table:
            if size != "64MiB" and size < BEFORE_SIZE_FROM:
                continue
            ratio = summary["rules"]["cpu"] / summary["before"]["cpu"]
            targets.append((f"line rules alone: CPU on UTF-8 at {size} <= {BEFORE_CPU_NOISE:g} x "
                            f"{before_name}'s ({ratio:.3f} x)", ratio <= BEFORE_CPU_NOISE))
    return targets


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--sizes", default="10000,100000,1000000")
    parser.add_argument("--build", type=Path, default=ROOT / "build/bench")
    parser.add_argument("--before", metavar="REV",
                        help="also time confpatch as it was at this git revision")
    args = parser.parse_args()
    if args.rounds < 7:
        parser.error("at least 7 rounds")
    sizes = [int(s) for s in args.sizes.split(",")]

    args.build = args.build.resolve()
    tools = build(args.build)
    if tools.xmlstarlet is None:
        print("xmlstarlet is not installed (apt-get install -y xmlstarlet): the parser-based "
              "editor is left out", file=sys.stderr)
    before, before_name = build_before(args.before, args.build) if args.before else (None, None)
    data = args.build / "data"
    shutil.rmtree(data, ignore_errors=True)

    rows = {}
    web_rows = {}
    for size in sizes:
        folder = data / str(size)
        make_installation(folder, size)
        write_utf16_twin(folder, data / f"{size}-utf16")
        # Every settings run ends with a block (0), the server patch runs (1).
        rows[size] = bench_installation(f"{size} lines", folder, tools, args.rounds, 1,
                                        before=before)
        make_web_installation(folder, data / f"{size}-web")
        write_utf16_twin(data / f"{size}-web", data / f"{size}-web-utf16")
        make_web_config(data / f"{size}-few", size, FEW_KEYS)
        make_fallback_web_config(data / f"{size}-fallback", size)
        web_rows[size] = bench_web(f"{size} lines, web configuration", data / f"{size}-web",
                                   data / f"{size}-few", data / f"{size}-fallback", tools,
                                   args.rounds, 1, WRITTEN_KEYS)
    blob = data / "blob"
    make_blob_installation(blob)
    write_utf16_twin(blob, data / "blob-utf16")
    # The one settings run is still open at the end of the input (1), plus the server
    # patch. awk takes tens of seconds on a line this long, so only the copier runs.
    blob_row = bench_installation("64 MiB line", blob, tools, args.rounds, 2, with_awk=False,
                                  before=before)
    make_web_installation(blob, data / "blob-web")
    write_utf16_twin(data / "blob-web", data / "blob-web-utf16")
    make_blob_fallback_installation(data / "blob-fallback")
    # Its one setting is in a run that the file ends: the patch writes no key.
    # Patched by element, the line gets the missing settings (0), and the
    # server patch adds its 1 for a file that is not there.
    blob_web_row = bench_web("64 MiB line, web configuration", data / "blob-web", None,
                             data / "blob-fallback", tools, args.rounds, 2, "", fallback_status=1)
    shutil.rmtree(data, ignore_errors=True)

    table = list(rows.items()) + [("64MiB", blob_row)]
    print_installations(table, before_name)
    print_web(list(web_rows.items()) + [("64MiB", blob_web_row)])
    print()
    web_rows["64MiB"] = blob_web_row
    targets = targets_of(rows, blob_row[1], table, web_rows, before_name)
    for text, met in targets:
        print(f"{'met   ' if met else 'MISSED'} {text}")
    return 0 if all(met for _, met in targets) else 1


if __name__ == "__main__":
    sys.exit(main())
