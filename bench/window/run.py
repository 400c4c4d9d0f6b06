#!/usr/bin/env python3
"""Times the real window's send and show-result on large replies, beside xmllint, and its
first frame beside the same window in plain Qt.

Usage: bench/window/run.py BUILD_DIR [--without-largest]

Builds the benchmarks in BUILD_DIR, then:
- writes replies of about 7 MB, 55 MB and 554 MB (not with --without-largest) to a temporary folder; for
  each it times one send (bench_window send, in a network namespace of its own, against a reply
  server on its port 80), then one show-result on the saved reply, each a process of its own
  started offscreen, and `xmllint --noout` on the same file; it prints seconds and peak memory
  side by side, and how much the largest takes against the 55 MB reply. The 554 MB reply is
  skipped, saying so, when the memory available is short of what it needs.
- under a virtual X server, alternates the program's start-up and the plain-Qt window's, each
  ended at its first frame, and prints the median times and their ratio.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
MEGABYTE = 1_000_000
SIZES_MB = (7, 55, 554)
MEMBER_BYTES = 121  # one member line of the reply below, with its line break
# What the send of a reply may take at most, in bytes per reply byte, with room for the
# machine's other work: 2x xmllint's peak, which is about 8 bytes per byte.
NEEDED_PER_BYTE = 20
FRAME_ROUNDS = 8
FRAME_REPEATS = 5


def write_reply(path, size_mb):
    """A reply shaped like the service's, of about size_mb megabytes: "yid" first, then text members."""
    members = size_mb * MEGABYTE // MEMBER_BYTES
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        f.write("<methodResponse><params><param><value><array><data><value><struct>\n")
        f.write("<member><name>yid</name><value><int>7</int></value></member>\n")
        for start in range(1, members, 100_000):
            f.write("".join(
                f"<member><name>field{i:07d}</name><value><string>東京都千代田区神田淡路町{i % 10_000:04d}丁目"
                f"</string></value></member>\n" for i in range(start, min(members, start + 100_000))))
        f.write("</struct></value></data></array></value></param></params></methodResponse>\n")
    return members


def measured(command, cwd, env=None):
    """Wall seconds, peak resident KiB and stdout of one process."""
    start = time.perf_counter()
    child = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = child.stdout.read().decode()
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(command)}")
    return wall, usage.ru_maxrss, out


def fields(out):
    return dict(item.split("=") for item in out.split())


def available_bytes():
    with open("/proc/meminfo") as meminfo:
        for line in meminfo:
            if line.startswith("MemAvailable:"):
                return int(line.split()[1]) * 1024
    return 0


def large_replies(build, sizes):
    binary = os.path.join(build, "bench", "window", "bench_window")
    env = {**os.environ, "QT_QPA_PLATFORM": "offscreen"}
    rows = []
    with tempfile.TemporaryDirectory() as scratch:
        for size_mb in sizes:
            needed = size_mb * MEGABYTE * NEEDED_PER_BYTE
            if available_bytes() < needed:
                print(f"{size_mb} MB reply skipped: {available_bytes() >> 30} GiB available, "
                      f"{needed >> 30} GiB needed")
                continue
            folder = os.path.join(scratch, str(size_mb))
            os.mkdir(folder)
            reply = os.path.join(folder, "reply.xml")
            members = write_reply(reply, size_mb)
            _, _, out = measured(["unshare", "-rn", "sh", "-c", 'ip link set lo up && exec "$0" send reply.xml',
                                  binary], folder, env)
            send = fields(out)
            if int(send["lines"]) < members:
                sys.exit(f"the send showed {send['lines']} lines of a reply of {members} members")
            _, _, out = measured([binary, "show"], folder, env)
            show = fields(out)
            if int(show["lines"]) != members:
                sys.exit(f"show-result listed {show['lines']} lines, expected {members}")
            lint_wall, lint_peak, _ = measured(["xmllint", "--noout", "reply.xml"], folder)
            rows.append((size_mb, os.path.getsize(reply), send, show, lint_wall, lint_peak))
            shutil.rmtree(folder)
    print("one run each, offscreen; seconds from the click until the memo stands; peak of the whole process")
    print(f"{'reply MB':>8} {'send s':>7} {'send MiB':>9} {'show s':>7} {'show MiB':>9} {'xmllint s':>10}"
          f" {'xmllint MiB':>12} {'send peak/xmllint':>18}")
    for size_mb, size, send, show, lint_wall, lint_peak in rows:
        print(f"{size / MEGABYTE:>8.0f} {float(send['seconds']):>7.2f} {int(send['peak_kb']) / 1024:>9.0f}"
              f" {float(show['seconds']):>7.2f} {int(show['peak_kb']) / 1024:>9.0f} {lint_wall:>10.2f}"
              f" {lint_peak / 1024:>12.0f} {int(send['peak_kb']) / lint_peak:>17.2f}x")
    by_size = {row[0]: row for row in rows}
    if 55 in by_size and 554 in by_size:
        for label, index in (("send", 2), ("show", 3)):
            grown = float(by_size[554][index]["seconds"]) / float(by_size[55][index]["seconds"])
            print(f"{label} time 55 MB -> 554 MB: {grown:.1f}x (goal <= 11x)")


def first_frames(build):
    """Median ms to the first frame of our window and of the plain-Qt one, alternating rounds."""
    ours = os.path.join(build, "bench", "window", "bench_first_frame")
    plain = os.path.join(build, "bench", "window", "bench_first_frame_plain")
    script = ("import subprocess, sys, time\n"
              "for binary in sys.argv[1:]:\n"
              "    start = time.perf_counter()\n"
              "    subprocess.run([binary], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)\n"
              "    print(time.perf_counter() - start)\n")
    times = {ours: [], plain: []}
    with tempfile.TemporaryDirectory() as folder:
        for _ in range(FRAME_ROUNDS):
            for binary in (ours, plain):
                out = subprocess.run([os.path.join(ROOT, "scripts", "lib", "with-xvfb"), sys.executable, "-c", script]
                                     + [binary] * FRAME_REPEATS, cwd=folder, check=True, capture_output=True,
                                     text=True).stdout.split()
                times[binary] += [float(t) for t in out]
    return statistics.median(times[ours]) * 1e3, statistics.median(times[plain]) * 1e3


def print_first_frames(build):
    ours_ms, plain_ms = first_frames(build)
    print(f"first frame under Xvfb, {FRAME_ROUNDS} alternating rounds of {FRAME_REPEATS}: "
          f"ours {ours_ms:.1f} ms, plain Qt {plain_ms:.1f} ms, ratio {ours_ms / plain_ms:.2f} (goal <= 1.05)")


def main():
    args = sys.argv[1:]
    largest = "--without-largest" not in args
    args = [a for a in args if a != "--without-largest"]
    if len(args) != 1:
        sys.exit(__doc__)
    build = os.path.abspath(args[0])
    subprocess.run(["cmake", "--build", build, "--target", "bench_window", "bench_first_frame",
                    "bench_first_frame_plain"], check=True, stdout=subprocess.DEVNULL)
    large_replies(build, SIZES_MB if largest else SIZES_MB[:-1])
    if not largest:
        print(f"{SIZES_MB[-1]} MB reply skipped, as asked")
    print_first_frames(build)


if __name__ == "__main__":
    main()
