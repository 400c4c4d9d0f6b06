#!/usr/bin/env python3
"""Times one send of a 1 KB request that receives a 50 MB reply: our Post against curl.

Usage: bench/send/run.py [BUILD_DIR]   (default build-bench)

Builds bench_send and bench_send_server in BUILD_DIR (a release build), starts the server on a
loopback port, then alternates our client and `curl --http1.0 --data-binary @file` against it,
REPEATS times each, and prints the median wall times, their ratio, and the peak memory of our
process above its idle peak. Our client holds the reply in memory, as the send command does;
curl is timed twice: writing the reply to a file (it keeps the reply too) and to /dev/null
(the network alone, a lower bound).
"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

REPLY_BYTES = 50 << 20
REPEATS = 9


def timed(command):
    """Wall seconds, peak resident kilobytes and stdout of one run of command."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    out = child.stdout.read()
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"failed: {' '.join(command)}")
    return wall, usage.ru_maxrss, out.decode()


def measure(build):
    """Alternates our client and curl against the reply server; medians in ms and our peak above idle in KB.

    bench_send and bench_send_server must be built in build already."""
    server = subprocess.Popen([os.path.join(build, "bench", "send", "bench_send_server"), str(REPLY_BYTES)],
                              stdout=subprocess.PIPE)
    try:
        port = int(server.stdout.readline())
        url = f"http://127.0.0.1:{port}/service/xmlrpc/"
        with tempfile.NamedTemporaryFile(suffix=".xml") as request:
            request.write(b"<?xml version=\"1.0\"?><methodCall>" + b"x" * (1024 - 47) + b"</methodCall>\n")
            request.flush()
            ours, to_file, to_null, above_idle = [], [], [], []
            for _ in range(REPEATS):
                wall, _, out = timed([os.path.join(build, "bench", "send", "bench_send"), url, request.name])
                fields = dict(item.split("=") for item in out.split())
                if int(fields["reply_bytes"]) != REPLY_BYTES:
                    sys.exit("bench_send got a short reply")
                ours.append(wall)
                above_idle.append(int(fields["peak_kb"]) - int(fields["idle_kb"]))
                for output, walls in ((request.name + ".reply", to_file), ("/dev/null", to_null)):
                    wall, _, _ = timed(["curl", "--http1.0", "--data-binary", f"@{request.name}", "-s",
                                        "-o", output, url])
                    walls.append(wall)
            os.unlink(request.name + ".reply")
    finally:
        server.kill()
        server.wait()
    return {"ours_ms": statistics.median(ours) * 1000, "file_ms": statistics.median(to_file) * 1000,
            "null_ms": statistics.median(to_null) * 1000, "above_idle_kb": max(above_idle)}


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build-bench"))
    subprocess.run([os.path.join(root, "scripts", "build"), build, "-DCMAKE_BUILD_TYPE=Release"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "bench_send", "bench_send_server"],
                   check=True, stdout=subprocess.DEVNULL)
    send = measure(build)
    ours_ms, file_ms, null_ms = send["ours_ms"], send["file_ms"], send["null_ms"]
    reply_kb = REPLY_BYTES // 1024
    print(f"reply {REPLY_BYTES} bytes, {REPEATS} runs each, medians of whole-process wall time")
    print(f"  ours (reply in memory)  {ours_ms:8.1f} ms")
    print(f"  curl -o file            {file_ms:8.1f} ms   ratio {ours_ms / file_ms:.2f}")
    print(f"  curl -o /dev/null       {null_ms:8.1f} ms   ratio {ours_ms / null_ms:.2f} (goal <= 1.00)")
    print(f"  peak above idle {send['above_idle_kb']} KB = {send['above_idle_kb'] / reply_kb:.2f} x reply (goal <= 1.05)")


if __name__ == "__main__":
    main()
