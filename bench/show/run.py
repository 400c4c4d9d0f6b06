#!/usr/bin/env python3
"""Times the show-result command against Python's xmlrpc.client on the same replies.

Usage: bench/show/run.py BUILD_DIR

Builds bench_show in BUILD_DIR, writes replies of 1,000, 10,000 and 100,000 members to a
temporary folder, then times, on each file, the real Button3Click of a real TForm1 (offscreen)
and xmlrpc.client.loads plus the same line formatting, and prints one table.
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time
import xmlrpc.client

SIZES = (1_000, 10_000, 100_000)
REPEATS = 7


def reply_bytes(members):
    """A reply shaped like the service's: "yid" first as an int, then text members."""
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<methodResponse><params><param><value><array><data><value><struct>",
        "<member><name>yid</name><value><int>7</int></value></member>",
    ]
    for i in range(1, members):
        lines.append(
            f"<member><name>field{i:06d}</name>"
            f"<value><string>東京都千代田区神田淡路町{i}丁目</string></value></member>"
        )
    lines.append("</struct></value></data></array></value></param></params></methodResponse>")
    return ("\n".join(lines) + "\n").encode("utf-8")


def python_listing(path):
    """The peer: parse the reply and format one line per member, as the command does."""
    with open(path, "rb") as f:
        params, _ = xmlrpc.client.loads(f.read())
    record = params[0][0]
    return ["%-18s  %-s" % (name, value) for name, value in record.items()]


def time_python(path, members):
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        lines = python_listing(path)
        times.append(time.perf_counter() - start)
    if len(lines) != members:
        sys.exit(f"python listed {len(lines)} lines, expected {members}")
    return statistics.median(times)


def time_command(binary, folder, members):
    out = subprocess.run(
        [binary, str(REPEATS)],
        cwd=folder,
        check=True,
        capture_output=True,
        text=True,
        env={**os.environ, "QT_QPA_PLATFORM": "offscreen"},
    ).stdout.split()
    press, handler, lines = float(out[0]), float(out[1]), int(out[2])
    if lines != members:
        sys.exit(f"Button3Click listed {lines} lines, expected {members}")
    return press, handler


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = sys.argv[1]
    subprocess.run(["cmake", "--build", build, "--target", "bench_show"], check=True, stdout=subprocess.DEVNULL)
    binary = os.path.abspath(os.path.join(build, "bench", "show", "bench_show"))

    rows = []
    with tempfile.TemporaryDirectory() as scratch:
        for members in SIZES:
            # The command reads "PostXML.xml" in its working directory.
            folder = os.path.join(scratch, str(members))
            os.mkdir(folder)
            path = os.path.join(folder, "PostXML.xml")
            with open(path, "wb") as f:
                f.write(reply_bytes(members))
            rows.append((members, os.path.getsize(path), time_command(binary, folder, members),
                         time_python(path, members)))

    print(f"median of {REPEATS} runs per cell; press: Button3Click until the lines stand in Memo1,")
    print("handler: Button3Click alone (the memo takes its lines over in the event loop after it)")
    print(f"{'members':>9} {'file KiB':>9} {'press ms':>9} {'handler ms':>11} {'python ms':>10} {'speed-up':>9}")
    for members, size, (press, handler), peer in rows:
        print(f"{members:>9} {size // 1024:>9} {press * 1e3:>9.1f} {handler * 1e3:>11.1f} {peer * 1e3:>10.1f}"
              f" {peer / press:>8.1f}x")
    growth = rows[2][2][0] / rows[1][2][0]
    print(f"press growth 10,000 -> 100,000 members: {growth:.1f}x (python {rows[2][3] / rows[1][3]:.1f}x)")


if __name__ == "__main__":
    main()
