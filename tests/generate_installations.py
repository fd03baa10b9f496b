#!/usr/bin/env python3
"""Generates installations of the portal for comparing two builds of confpatch.

Each installation is a folder holding a drive folder D: with some of the three
configuration files, made of lines that the patches recognise, lines near
them and lines they don't, with LF, CR LF or lone CR line ends, a Ctrl-Z here
and there, some in UTF-16, and a file `arguments` with the command line to run
it with, one argument a line. The same seed gives the same installations.

usage: generate_installations.py SEED COUNT FOLDER
"""

import random
import sys
from pathlib import Path

FILES = {
    "web": "D:/Inetpub/wwwroot/TLX/webconfig.xml",
    "server": "D:/Inetpub/Skyloom/portal/ServerConfig.xml",
    "db": "D:/Inetpub/DbServices/DbConfig.xml",
}

LINES = {
    "web": [
        '<?xml version="1.0" encoding="utf-8"?>',
        "<configuration>",
        "  <appSettings>",
        "  <appSettings/>",
        "  </appSettings>",
        '    <add key="internalVersion" value="2.0.7"/>',
        '    <add key="externalVersion" value="2.0"/>',
        '    <add key="supportedLanguages" value="en"/>',
        '    <add key="defaultLanguage" value="de"/>',
        '    <add key="skyloompath" value="/x" />',
        '    <add key="portalpath" value="/p" />',
        '    <add key="defaultSubscribeCustomer_id" value="3" />',
        '    <add key="shpImportMaxFeatures" value="10" />',
        '    <add key="internalVersio" value="1"/>',
        "</configuration>",
    ],
    "server": [
        "<ServerConfig>",
        "  <WFS>",
        "  </WFS>",
        "    <CrsUri>EPSG:4326</CrsUri>",
        "  <WFS enabled=\"true\">",
        "    <Title>t</Title>",
        "  <WMS>",
        "  </WMS>",
        "</ServerConfig>",
    ],
    "db": [
        "<Databases>",
        '  <Database name="MYSQL" enabled="true">',
        '  <Database name="PGSQL" enabled="true">',
        "    <user>",
        "      root",
        "    </user>",
        "    <password>",
        "      secret",
        "    </password>",
        "  </Database>",
        "</Databases>",
    ],
}

NOISE = ["", "   ", "\t<x/>", "caf\u00e9", "\u041a\u0430", "a\x00b", "<!-- -->"]
# Lines whose layout the patches refuse, or may: rarer, so that most runs
# get through and write what they patch.
RISKY = {
    "web": [
        '    <!-- <add key="internalVersion" value="1"/> -->',
        '    <add key="a" value="1" /><add key="internalVersion" value="2"/>',
    ],
    "server": ["  <WFS></WFS>"],
    "db": ["    <user>root</user>"],
}
ENDINGS = ["\n", "\r\n", "\r\n", "\r\n", "\r", "\r\r\n"]


def text_of(kind, rng):
    pool = LINES[kind] + NOISE
    lines = [rng.choice(pool) for _ in range(rng.randint(0, 30))]
    if rng.random() < 0.1:
        lines.insert(rng.randint(0, len(lines)), rng.choice(RISKY[kind]))
    text = "".join(line + rng.choice(ENDINGS) for line in lines)
    if rng.random() < 0.3 and text:
        text = text[: rng.randint(0, len(text))]
    if rng.random() < 0.05:
        text += "\x1a" + rng.choice(pool)
    return text


def bytes_of(text, rng):
    kind = rng.random()
    if kind < 0.1:
        return b"\xff\xfe" + text.encode("utf-16-le", "surrogatepass")
    if kind < 0.15:
        return b"\xfe\xff" + text.encode("utf-16-be", "surrogatepass")
    if kind < 0.2:
        return text.encode("latin-1", "replace")
    if kind < 0.25:
        return b"\xef\xbb\xbf" + text.encode("utf-8")
    return text.encode("utf-8")


def arguments_of(rng):
    version = rng.choice(["2.1.4", "1.9.3", "1.9", "10", "2.0.7.1", ".5"])
    languages = rng.choice(["en", "en,de", "fr,it,de", "&amp;", "caf\u00e9"])
    default = rng.choice(["en", "de", ""])
    arguments = ["edition", languages, default, version]
    if rng.random() < 0.9:
        arguments.append(rng.choice(["D", "D", "D", "Data", "E"]))
    return arguments


def main():
    seed, count, folder = int(sys.argv[1]), int(sys.argv[2]), Path(sys.argv[3])
    rng = random.Random(seed)
    for number in range(count):
        root = folder / str(number)
        for kind, path in FILES.items():
            if rng.random() < 0.85:
                file = root / path
                file.parent.mkdir(parents=True, exist_ok=True)
                file.write_bytes(bytes_of(text_of(kind, rng), rng))
            elif rng.random() < 0.5:
                (root / path).parent.mkdir(parents=True, exist_ok=True)
        root.mkdir(parents=True, exist_ok=True)
        (root / "arguments").write_text("\n".join(arguments_of(rng)) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
