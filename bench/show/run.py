#!/usr/bin/env python3
"""Times the show-result command against Python's xmlrpc.client and xmllint on the same replies.

Usage: bench/show/run.py BUILD_DIR [BASELINE_BUILD_DIR]   (pinned: taskset -c 4-8 bench/show/run.py ...)

Builds the benchmarks in BUILD_DIR, writes replies of 10, 1,000, 10,000 and 100,000 members to a
temporary folder, then times, on each file, the real Button3Click of a real TForm1 (offscreen)
and xmlrpc.client.loads plus the same line formatting, and prints one table. Then, on the
largest reply, whole processes in turn: `bench_show 1` (start-up, one press, exit), the same
Python listing as a process of its own, and `xmllint --noout`, the parser's floor; it prints
their median wall times and peak memory side by side, with the ratios taken round by round.
Then, on the largest reply, the press on a virtual X server without and with an accessibility
client listening (listening.py, as a screen reader listens), in turns, both pinned to the same
two cores and the X server, the buses and the client to two others: the first four of the cores
the script itself may run on, so that taskset around the script chooses them. Last it prints the whole
table of goals in one: those ratios, the send of a 50 MB reply against curl (bench/send) and the
first frame against plain Qt (bench/window) beside them. With a BASELINE_BUILD_DIR (another
tree's build, e.g. of the main branch), its press is timed on each file beside ours, its
bench_show 1 runs in the same rounds of whole processes, and the table's first three rows are
given for it too, with its press under X without and with the client listening.
"""

import os
import re
import runpy
import statistics
import subprocess
import sys
import tempfile
import time
import types
import xmlrpc.client

SIZES = (10, 1_000, 10_000, 100_000)
REPEATS = 7
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def sibling(name):
    """What bench/NAME/run.py defines, by name."""
    sys.dont_write_bytecode = True  # no __pycache__ left in the source tree
    return types.SimpleNamespace(**runpy.run_path(os.path.join(ROOT, "bench", name, "run.py"), run_name=f"{name}_bench"))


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


PYTHON_PEER = (
    "import sys, xmlrpc.client\n"
    "params, _ = xmlrpc.client.loads(open(sys.argv[1], 'rb').read())\n"
    "lines = ['%-18s  %-s' % (n, v) for n, v in params[0][0].items()]\n"
    "print(len(lines))\n"
)
PROCESS_ROUNDS = 7


# Starts the command from a small interpreter of its own and reports its wall seconds and peak
# resident KiB. A process started straight from this script would count this script's own
# resident memory, which the replies and Python's listing have grown, as its peak: Linux keeps
# the largest resident size a process had before it ran another program.
LAUNCHER = (
    "import os, sys, time\n"
    "start = time.perf_counter()\n"
    "child = os.fork()\n"
    "if child == 0:\n"
    "    quiet = os.open(os.devnull, os.O_WRONLY)\n"
    "    os.dup2(quiet, 1)\n"
    "    os.dup2(quiet, 2)\n"
    "    os.execvp(sys.argv[1], sys.argv[1:])\n"
    "_, status, usage = os.wait4(child, 0)\n"
    "print(time.perf_counter() - start, usage.ru_maxrss, os.waitstatus_to_exitcode(status))\n"
)


def whole_process(command, cwd, env=None):
    """Wall seconds and peak resident KiB of one run of command."""
    out = subprocess.run([sys.executable, "-S", "-c", LAUNCHER] + command, cwd=cwd, env=env, check=True,
                         capture_output=True, text=True).stdout.split()
    if int(out[2]) != 0:
        sys.exit(f"failed: {' '.join(command)}")
    return float(out[0]), int(out[1])


def compare_processes(binary, folder, baseline=None, ours="bench_show 1"):
    """Alternates the whole processes on the reply in folder: per command the median wall and
    the largest peak, and the median of ours/that wall round by round (for a baseline binary
    too, under "baseline", the median of baseline/that)."""
    env = {**os.environ, "QT_QPA_PLATFORM": "offscreen"}
    commands = {ours: ([binary, "1"], env)}
    if baseline:
        commands["baseline"] = ([baseline, "1"], env)
    commands["python"] = ([sys.executable, "-c", PYTHON_PEER, "PostXML.xml"], None)
    commands["xmllint --noout"] = (["xmllint", "--noout", "PostXML.xml"], None)
    runs = {name: [] for name in commands}
    for _ in range(PROCESS_ROUNDS):
        for name, (command, environment) in commands.items():
            runs[name].append(whole_process(command, folder, environment))

    def ratios(mine):
        return {name: (statistics.median(w for w, _ in r), max(m for _, m in r),
                       statistics.median(o[0] / t[0] for o, t in zip(runs[mine], r))) for name, r in runs.items()}

    return ratios(ours), ratios("baseline") if baseline else None


def print_goals(processes, send, frames, listening):
    ours_peak = processes["bench_show 1"][1]
    rows = (
        ("show-result against `xmllint --noout` on the same file", processes["xmllint --noout"][2], "<= 1.5x"),
        ("against Python (xmlrpc.client.loads plus the same formatting)", processes["python"][2], "<= 0.286x"),
        ("peak memory against xmllint's", ours_peak / processes["xmllint --noout"][1], "<= 1.3x"),
        ("send of a 50 MB reply against `curl --http1.0 -o /dev/null`", send["ours_ms"] / send["null_ms"],
         "<= 1.0x"),
        ("first frame against the same window in plain Qt", frames[0] / frames[1], "<= 1.05x"),
        ("show-result with an accessibility client listening, against without",
         listening["listening"][0] / listening["without"][0], "<= 1.2x"),
    )
    print("| work | ratio | goal |")
    print("|---|---|---|")
    for work, ratio, goal in rows:
        print(f"| {work} | {ratio:.2f}x | {goal} |")
    print(f"send: ours {send['ours_ms']:.1f} ms, curl -o /dev/null {send['null_ms']:.1f} ms;"
          f" first frame: ours {frames[0]:.1f} ms, plain Qt {frames[1]:.1f} ms")


LISTENING_ROUNDS = 11
LISTENING_REPEATS = 3
SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")


def compare_listening(binary, folder):
    """Median press without and with a listening accessibility client, alternating rounds; each run
    on a virtual X server (the offscreen platform has no accessibility bus) and a session bus."""
    # The bench on two cores; the X server, the buses and the client on two others, as a screen
    # reader is a process of its own.
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) < 4:
        sys.exit(f"the listening rounds need four cores, this process may run on {len(allowed)}")
    cores, other_cores = f"{allowed[0]},{allowed[1]}", f"{allowed[2]},{allowed[3]}"
    env = {**os.environ, "QT_QPA_PLATFORM": "xcb"}
    around = ["taskset", "-c", other_cores, os.path.join(SCRIPTS, "lib", "with-xvfb"), os.path.join(SCRIPTS, "lib", "with-session-bus")]
    pinned = ["taskset", "-c", cores, binary, str(LISTENING_REPEATS)]
    listener = os.path.join(os.path.dirname(os.path.abspath(__file__)), "listening.py")
    commands = {"without": around + pinned, "listening": around + [listener] + pinned}
    presses = {name: [] for name in commands}
    for _ in range(LISTENING_ROUNDS):
        for name, command in commands.items():
            out = subprocess.run(command, cwd=folder, check=True, capture_output=True, text=True, env=env).stdout
            # The bus's services write to the same output; the bench's line and the client's are found by shape.
            press = re.search(r"^(\d+\.\d+) \d+\.\d+ \d+ (\d+\.\d+)$", out, re.M)
            heard = re.search(r"^\d+ (\d+)$", out, re.M)
            if name == "listening" and (heard is None or int(heard.group(1)) == 0):
                sys.exit("the listening client heard no inserted text")
            presses[name].append((float(press.group(1)), float(press.group(2))))
    return {name: (statistics.median(w for w, _ in runs), statistics.median(p for _, p in runs))
            for name, runs in presses.items()}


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
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    subprocess.run(["cmake", "--build", build, "--target", "bench_show", "bench_send", "bench_send_server",
                    "bench_first_frame", "bench_first_frame_plain"], check=True, stdout=subprocess.DEVNULL)
    binary = os.path.abspath(os.path.join(build, "bench", "show", "bench_show"))
    baseline = None
    if len(sys.argv) == 3:
        subprocess.run(["cmake", "--build", sys.argv[2], "--target", "bench_show"], check=True,
                       stdout=subprocess.DEVNULL)
        baseline = os.path.abspath(os.path.join(sys.argv[2], "bench", "show", "bench_show"))

    rows = []
    processes = None
    with tempfile.TemporaryDirectory() as scratch:
        for members in SIZES:
            # The command reads "PostXML.xml" in its working directory.
            folder = os.path.join(scratch, str(members))
            os.mkdir(folder)
            path = os.path.join(folder, "PostXML.xml")
            with open(path, "wb") as f:
                f.write(reply_bytes(members))
            rows.append((members, os.path.getsize(path), time_command(binary, folder, members),
                         time_python(path, members), time_command(baseline, folder, members) if baseline else None))
        processes, baseline_processes = compare_processes(binary, folder, baseline)
        listening = compare_listening(binary, folder)
        baseline_listening = compare_listening(baseline, folder) if baseline else None
    send = sibling("send").measure(build)
    frames = sibling("window").first_frames(build)

    print(f"median of {REPEATS} runs per cell; press: Button3Click until the lines stand in Memo1,")
    print("handler: Button3Click alone (the memo's view catches up in the event loop after it)")
    print(f"{'members':>9} {'file KiB':>9} {'press ms':>9} {'handler ms':>11} {'python ms':>10} {'speed-up':>9}"
          + (f" {'baseline press ms':>18}" if baseline else ""))
    for members, size, (press, handler), peer, base in rows:
        print(f"{members:>9} {size // 1024:>9} {press * 1e3:>9.2f} {handler * 1e3:>11.2f} {peer * 1e3:>10.2f}"
              f" {peer / press:>8.1f}x" + (f" {base[0] * 1e3:>18.2f}" if base else ""))
    growth = rows[-1][2][0] / rows[-2][2][0]
    print(f"press growth 10,000 -> 100,000 members: {growth:.1f}x (python {rows[-1][3] / rows[-2][3]:.1f}x)")
    print()
    print(f"whole processes on {SIZES[-1]:,} members, {PROCESS_ROUNDS} rounds in turn: median wall, peak memory")
    ours_peak = processes["bench_show 1"][1]
    for name, (wall, peak, ratio) in processes.items():
        print(f"  {name:<16} {wall * 1e3:8.1f} ms {peak / 1024:8.1f} MiB   ours/this: time {ratio:5.2f}x"
              f"  peak {ours_peak / peak:5.2f}x")
    print()
    print(f"press on {SIZES[-1]:,} members under X, {LISTENING_ROUNDS} rounds in turn, median of the runs' medians;")
    print("wall time, and processor time on the window's thread:")
    (wall, processor), (listening_wall, listening_processor) = listening["without"], listening["listening"]
    print(f"  without a client {wall * 1e3:8.1f} ms wall {processor * 1e3:8.1f} ms processor")
    print(f"  client listening {listening_wall * 1e3:8.1f} ms wall {listening_processor * 1e3:8.1f} ms processor")
    print(f"  listening/without: wall {listening_wall / wall:5.2f}x, processor {listening_processor / processor:5.2f}x"
          "   goal: <= 1.2x")
    print()
    print_goals(processes, send, frames, listening)
    if baseline_processes:
        base = baseline_processes
        print()
        print(f"baseline ({baseline}), the same rounds:")
        print(f"| show-result against `xmllint --noout` | {base['xmllint --noout'][2]:.2f}x |")
        print(f"| against Python | {base['python'][2]:.2f}x |")
        print(f"| peak memory against xmllint's | {base['baseline'][1] / base['xmllint --noout'][1]:.2f}x |")
        print(f"| ours against the baseline | {processes['baseline'][2]:.2f}x |")
        (wall, _), (listening_wall, _) = baseline_listening["without"], baseline_listening["listening"]
        print(f"| with an accessibility client listening, against without | {listening_wall / wall:.2f}x"
              f" ({wall * 1e3:.1f} ms, {listening_wall * 1e3:.1f} ms listening) |")


if __name__ == "__main__":
    main()
