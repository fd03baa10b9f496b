#!/usr/bin/env python3
"""Benchmark confpatch against the cost of the writes it must make.

Generates synthetic installations of about 10^4, 10^5 and 10^6 lines in each
configuration file, plus one whose web configuration is a single 64 MiB line,
each with a UTF-16 twin: the same files in UTF-16LE with a byte-order mark.
Runs confpatch on each, then two copiers that make exactly confpatch's writes
(the same lines, each with CR LF and a flush) over the result files confpatch
has just written: a minimal C++ copier and awk. With --before REV it also
builds confpatch as it was at the git revision REV and times it on the same
UTF-8 files in the same rounds. Prints median CPU and wall times, lines per
second, ratios and peak memory, compares UTF-16 with UTF-8 and now with
before, and checks the targets.

usage: bench/run.py [--rounds N] [--sizes 10000,100000,1000000] [--build DIR]
                    [--before REV]
"""

import argparse
import codecs
import hashlib
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
ARGUMENTS = ["edition", "en,de", "en", "2.1.4", "D"]
FILES = {  # configuration file -> result file, under D:/Inetpub
    "wwwroot/TLX/webconfig.xml": "wwwroot/TLX/output5.txt",
    "Skyloom/portal/ServerConfig.xml": "Skyloom/portal/output6.txt",
    "DbServices/DbConfig.xml": "DbServices/output2.txt",
}
AWK_PROGRAM = r'{ sub(/\r$/, ""); printf "%s\r\n", $0; fflush() }'
BLOB_BYTES = 64 * 1024 * 1024
UTF16_MARK = codecs.BOM_UTF16_LE
# The goals: a UTF-16 file costs at most this many times the CPU of its UTF-8
# twin, and the UTF-8 path costs no more than it did before. Two medians of the
# very same program differ by up to 3 % on runs of a second or more, and by as
# much as the difference sought on shorter ones, so the comparison with before
# is a target only from 10^6 lines and on the 64 MiB line.
UTF16_CPU_LIMIT = 2.0
BEFORE_CPU_NOISE = 1.03
BEFORE_SIZE_FROM = 1000000


def web_group(i):
    # A settings run that names some keys and lacks others, so every run
    # ends with a missing-settings block, then lines outside any run.
    return [
        "  <appSettings>",
        '    <add key="defaultLanguage" value="de"/>',
        '    <add key="internalVersion" value="2.0.7"/>',
        '    <add key="shpImportMaxErrors" value="10" />',
        '    <add key="skyloompath" value="/load/?module=Skyloom&amp;type=api" />',
        '    <add key="smtpServer" value="mail.example.org" />',
        f'    <add key="customKey{i}" value="{i}" />',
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


def make_installation(folder, lines):
    inetpub = folder / "D:" / "Inetpub"
    write_lines(inetpub / "wwwroot/TLX/webconfig.xml",
                ['<?xml version="1.0" encoding="utf-8"?>', "<configuration>"],
                web_group, ["</configuration>"], lines)
    write_lines(inetpub / "Skyloom/portal/ServerConfig.xml",
                ['<?xml version="1.0" encoding="UTF-8"?>', "<ServerConfig>", "    <Services>"],
                server_group, ["    </Services>", "</ServerConfig>"], lines)
    write_lines(inetpub / "DbServices/DbConfig.xml",
                ['<?xml version="1.0" encoding="UTF-8"?>', "<DbServices>"],
                db_group, ["</DbServices>"], lines)


def make_blob_installation(folder):
    make_installation(folder, 100)
    web = folder / "D:/Inetpub/wwwroot/TLX/webconfig.xml"
    prefix = b'<add key="embeddedLogo" value="'
    suffix = b'"/>'
    with open(web, "wb") as out:
        out.write(prefix)
        chunk = b"QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=" * 1024
        remaining = BLOB_BYTES - len(prefix) - len(suffix)
        while remaining > 0:
            out.write(chunk[:remaining])
            remaining -= min(len(chunk), remaining)
        out.write(suffix)


def write_utf16_twin(folder, twin):
    """Writes every configuration file of `folder` again under `twin`, in UTF-16LE
    with its byte-order mark."""
    for config in FILES:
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


def measure(launcher, command, cwd):
    """Runs a command; gives its exit status, CPU seconds, wall seconds, peak KiB."""
    line = subprocess.run([launcher] + command, cwd=cwd, check=True, stdout=subprocess.PIPE,
                          text=True).stdout.split()
    return int(line[0]), float(line[1]), float(line[2]), int(line[3])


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
    return build_dir / "confpatch", copier, launcher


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


def bench_installation(name, folder, tools, rounds, expected_status, with_awk=True,
                       before=None):
    """Times confpatch on the installation in `folder` and on its UTF-16 twin beside
    it, the copiers on confpatch's result files, and the `before` program, if
    given, on the same files as confpatch."""
    program, copier, launcher = tools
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
        "confpatch": ([program] + ARGUMENTS, folder),
        "utf16": ([program] + ARGUMENTS, twin),
        "before": ([before] + ARGUMENTS, folder),
        "copier": ([copier] + copier_args, folder),
        "awk": (["sh", "-c", " && ".join(awk_script)], folder),
    }
    if before is None:
        del commands["before"]
    if not with_awk:
        del commands["awk"]
    patchers = {"confpatch", "utf16", "before"}

    def run_once(key):
        status, *_ = measure(launcher, *commands[key])
        if status != expected_status:
            sys.exit(f"{name}: {key} exited {status}, expected {expected_status}")

    # The earlier program must write just what confpatch writes, or the two are
    # not doing the same work.
    if before is not None:
        run_once("before")
        before_results = [digest(result) for result in results]
    # confpatch writes the result files that the copiers read, so it runs once first.
    run_once("confpatch")
    if before is not None and [digest(result) for result in results] != before_results:
        sys.exit(f"{name}: the program built from --before writes other result files")
    run_once("utf16")

    samples = {key: [] for key in commands}
    order = list(commands)
    for r in range(rounds):
        turn = r % len(order)
        for key in order[turn:] + order[:turn]:
            status, cpu, wall, peak = measure(launcher, *commands[key])
            if status != (expected_status if key in patchers else 0):
                sys.exit(f"{name}: {key} exited {status}")
            samples[key].append((cpu, wall, peak))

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
    written = sum(lines.values())
    summary = {}
    for key, rows in samples.items():
        summary[key] = {
            "cpu": statistics.median(row[0] for row in rows),
            "wall": statistics.median(row[1] for row in rows),
            "peak": max(row[2] for row in rows),
        }
    return written, summary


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
    before, before_name = build_before(args.before, args.build) if args.before else (None, None)
    data = args.build / "data"
    shutil.rmtree(data, ignore_errors=True)

    rows = {}
    for size in sizes:
        folder = data / str(size)
        make_installation(folder, size)
        write_utf16_twin(folder, data / f"{size}-utf16")
        # Every settings run ends with a block (0), the server patch runs (1).
        rows[size] = bench_installation(f"{size} lines", folder, tools, args.rounds, 1,
                                        before=before)
    blob = data / "blob"
    make_blob_installation(blob)
    write_utf16_twin(blob, data / "blob-utf16")
    # The one settings run is still open at the end of the input (1), plus the server
    # patch. awk takes tens of seconds on a line this long, so only the copier runs.
    blob_written, blob_summary = bench_installation("64 MiB line", blob, tools, args.rounds, 2,
                                                    with_awk=False, before=before)
    shutil.rmtree(data, ignore_errors=True)

    print(f"{'lines/file':>10} {'written':>9} {'command':>9} {'CPU ms':>9} {'wall ms':>9} "
          f"{'lines/s':>11} {'peak KiB':>9} {'CPU vs copier':>13} {'CPU vs awk':>10}")
    table = list(rows.items()) + [("64MiB", (blob_written, blob_summary))]
    for size, (written, summary) in table:
        own = summary["confpatch"]["cpu"]
        for key, m in summary.items():
            ratios = ""
            if key == "confpatch":
                ratios = " ".join(f"{own / summary[k]['cpu']:>{w}.2f}"
                                  for k, w in (("copier", 13), ("awk", 10)) if k in summary)
            print(f"{size:>10} {written:>9} {key:>9} {m['cpu'] * 1e3:>9.1f} "
                  f"{m['wall'] * 1e3:>9.1f} {written / m['wall']:>11.0f} {m['peak']:>9} {ratios}")

    print()
    print("median CPU ms: confpatch on UTF-8, on the UTF-16 twin"
          + (f", and as built from {before_name}" if before else ""))
    print(f"{'lines/file':>10} {'UTF-8':>9} {'UTF-16':>9} {'UTF-16/8':>9}"
          + (f" {'before':>9} {'now/before':>10}" if before else ""))
    for size, (written, summary) in table:
        utf8, utf16 = summary["confpatch"]["cpu"], summary["utf16"]["cpu"]
        line = f"{size:>10} {utf8 * 1e3:>9.1f} {utf16 * 1e3:>9.1f} {utf16 / utf8:>9.2f}"
        if before:
            old = summary["before"]["cpu"]
            line += f" {old * 1e3:>9.1f} {utf8 / old:>10.3f}"
        print(line)

    targets = []
    if 1000000 in rows:
        s = rows[1000000][1]
        targets.append(("CPU at 10^6 lines <= awk's", s["confpatch"]["cpu"] <= s["awk"]["cpu"]))
        targets.append(("CPU at 10^6 lines <= 1.15 x the minimal copier's",
                        s["confpatch"]["cpu"] <= 1.15 * s["copier"]["cpu"]))
        if 100000 in rows:
            per_line = {n: rows[n][1]["confpatch"]["cpu"] / rows[n][0] for n in (100000, 1000000)}
            targets.append(("CPU per line at 10^6 <= 1.3 x at 10^5",
                            per_line[1000000] <= 1.3 * per_line[100000]))
        if 10000 in rows:
            growth = s["confpatch"]["peak"] - rows[10000][1]["confpatch"]["peak"]
            targets.append((f"peak memory at 10^6 within 1 MiB of 10^4 ({growth} KiB more)",
                            growth <= 1024))
    blob_peak = blob_summary["confpatch"]["peak"] * 1024
    targets.append((f"peak memory on the 64 MiB line < 3 x its length "
                    f"({blob_peak / BLOB_BYTES:.2f} x)", blob_peak < 3 * BLOB_BYTES))
    blob_peak = blob_summary["utf16"]["peak"] * 1024
    targets.append((f"peak memory on the UTF-16 twin of the 64 MiB line < 3 x the line's "
                    f"length ({blob_peak / BLOB_BYTES:.2f} x)", blob_peak < 3 * BLOB_BYTES))
    for size, (_, summary) in table:
        ratio = summary["utf16"]["cpu"] / summary["confpatch"]["cpu"]
        targets.append((f"CPU on the UTF-16 twin at {size} <= {UTF16_CPU_LIMIT:g} x on UTF-8 "
                        f"({ratio:.2f} x)", ratio <= UTF16_CPU_LIMIT))
    if before:
        for size, (_, summary) in table:
            if size != "64MiB" and size < BEFORE_SIZE_FROM:
                continue
            ratio = summary["confpatch"]["cpu"] / summary["before"]["cpu"]
            targets.append((f"CPU on UTF-8 at {size} <= {BEFORE_CPU_NOISE:g} x {before_name}'s "
                            f"({ratio:.3f} x)", ratio <= BEFORE_CPU_NOISE))
    print()
    for text, met in targets:
        print(f"{'met   ' if met else 'MISSED'} {text}")
    return 0 if all(met for _, met in targets) else 1


if __name__ == "__main__":
    sys.exit(main())
