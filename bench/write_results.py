#!/usr/bin/env python3
"""Runs the benchmarks and writes bench/RESULTS.md.

  write_results.py BUILD_DIR OUTPUT [REPETITIONS] [-- extra benchmark args]

Every figure is given as min / median / max over the repetitions; every
ratio is computed per repetition against its reference measured in the same
run of the same process, and given the same way, as a number followed by x.
"""

import json
import re
import os
import platform
import statistics
import subprocess
import sys
import tempfile
import time

# (binary, filter, note): each line is one process run.
RUNS = [
    ("bench-race", "", ""),
    ("bench-track", "TrackSave|Startup|Reload", ""),
    ("bench-track", "Memory", "alone, so that the peak is its own"),
    ("bench-postgres", "", "postgres"),
    ("bench-site", "", ""),
]

# The PostgreSQL store's figures, in a section of their own; the same form as ABSOLUTE.
POSTGRES = [
    ("Finish, server-thread time of the store calls (median of single calls)",
     "BM_Postgres/Finish/Store", "median_ns", "ms", 1e-6, "", None),
    ("The same on the INI store with write-behind (median of single calls)",
     "BM_Postgres/Finish/IniWriteBehind", "median_ns", "ms", 1e-6, "", None),
    ("Durability window, median, one server, 100 finishes a second",
     "BM_Postgres/Window", "window_p50_us", "ms", 1e-3, "", None),
    ("Durability window, 99th percentile, one server, 100 finishes a second",
     "BM_Postgres/Window", "window_p99_us", "ms", 1e-3, "", None),
]
for rate in (100, 50, 25):
    name = "BM_Postgres/Fleet/per_server:%d" % rate
    POSTGRES += [
        ("20 servers x %d finishes a second: finishes committed per second" % rate, name,
         "committed_per_s", "/s", 1.0, "%s offered" % "{:,}".format(20 * rate), None),
        ("20 servers x %d finishes a second: window, median" % rate, name, "window_p50_us", "ms",
         1e-3, "", None),
        ("20 servers x %d finishes a second: window, 99th percentile" % rate, name,
         "window_p99_us", "ms", 1e-3, "", None),
    ]
POSTGRES += [
    ("20 connections committing a finish row, without NOTIFY", "BM_Postgres/Commits/notify:0",
     "commits_per_s", "/s", 1.0, "", None),
    ("20 connections committing a finish row and a NOTIFY", "BM_Postgres/Commits/notify:1",
     "commits_per_s", "/s", 1.0, "", None),
    ("Top ten of a track with 100,000 finishes (median)", "BM_Postgres/TopTen/Kept", "median_ns",
     "ms", 1e-6, "", None),
    ("The same, 99% of them before the list was cleared (median)",
     "BM_Postgres/TopTen/AfterClear", "median_ns", "ms", 1e-6, "", None),
    ("Bytes per finish (finishes table and its indexes)", "BM_Postgres/Fleet/per_server:100",
     "finish_row_bytes", "B", 1.0, "", None),
    ("Bytes per applied change (applied_changes and its index)",
     "BM_Postgres/Fleet/per_server:100", "applied_change_bytes", "B", 1.0, "", None),
]

ABSOLUTE = [
    # (title, benchmark, counter or None for the time, unit, scale, goal text, check)
    ("Finish with write-behind, server-thread time (median of single calls)",
     "BM_Race/Finish/WriteBehind", "median_ns", "ms", 1e-6, "at most 0.15 ms",
     lambda v: v <= 0.15),
    ("Durability window, 99th percentile, 100 finishes in one second",
     "BM_Race/FinishBurst", "window_p99_us", "ms", 1e-3, "at most 10 ms",
     lambda v: v <= 10.0),
    ("Finish in the burst, server-thread time (median)",
     "BM_Race/FinishBurst", "median_ns", "ms", 1e-6, "", None),
    ("Checkpoint pass, 99th percentile", "BM_Race/Checkpoint", "p99_ns", "us", 1e-3,
     "at most 10 us", lambda v: v <= 10.0),
    ('"/r help", 99th percentile', "BM_Race/Command/help", "p99_ns", "us", 1e-3,
     "at most 2 us", lambda v: v <= 2.0),
    ('"/r event", 99th percentile', "BM_Race/Command/event", "p99_ns", "us", 1e-3,
     "at most 10 us", lambda v: v <= 10.0),
    # A callback that saves nothing: at most 2 us.
    ('"/r view", 99th percentile', "BM_Race/Command/view", "p99_ns", "us", 1e-3,
     "at most 2 us", lambda v: v <= 2.0),
    ("Chat, 99th percentile", "BM_Race/Chat", "p99_ns", "us", 1e-3, "at most 2 us",
     lambda v: v <= 2.0),
    ("Reload of 1,000 large tracks, longest server-thread stall",
     "BM_Reload/1000_large/write_behind:1", "stall_max_us", "ms", 1e-3, "at most 5 ms",
     lambda v: v <= 5.0),
    ("The same, from the command to the swap", "BM_Reload/1000_large/write_behind:1",
     "swapped_ms", "ms", 1.0, "", None),
    ("The same read inline, before the I/O thread did it (one stall)",
     "BM_Reload/1000_large/write_behind:0", "stall_max_us", "ms", 1e-3, "", None),
    ("Peak memory, 500 players and 1,000 large tracks", "BM_Memory/Peak", "peak_rss_mb", "MB",
     1.0, "at most 16 MB", lambda v: v <= 16.0),
    ("kerbo-track web of 10,000 players and 1,000 tracks, over its earlier site",
     "BM_Site/Web/players:10000/tracks:1000", None, "s", 1e-3, "at most 2 s",
     lambda v: v <= 2.0),
]

RATIOS = [
    # (title, slow benchmark, slow field, fast benchmark, fast field, goal text, check)
    ("Finish: inline saves / write-behind, server-thread time (medians of single calls)",
     "BM_Race/Finish/Inline", "median_ns", "BM_Race/Finish/WriteBehind", "median_ns",
     "at least 15x", lambda r: r >= 15.0),
    ("Full track save / physical limit (one write + fdatasync + rename of its bytes), side by "
     "side in one loop", "BM_TrackSave/SideBySide", "save_ms", "BM_TrackSave/SideBySide",
     "limit_ms", "at most 1.1x", lambda r: r <= 1.1),
    ("The same timed apart, each in its own turn among the other benchmarks",
     "BM_TrackSave/WriteTrackFile", None, "BM_TrackSave/PhysicalLimit", None, "", None),
    ("Key-by-key writer / full track save", "BM_TrackSave/KeyByKey", None,
     "BM_TrackSave/WriteTrackFile", None, "at least 100x", lambda r: r >= 100.0),
    ("Finish: PostgreSQL store / INI write-behind store, server-thread time (medians of single "
     "calls)", "BM_Postgres/Finish/Store", "median_ns", "BM_Postgres/Finish/IniWriteBehind",
     "median_ns", "at most 1x", lambda r: r <= 1.0),
    ("Commits of 20 connections: without NOTIFY / with NOTIFY",
     "BM_Postgres/Commits/notify:0", "commits_per_s", "BM_Postgres/Commits/notify:1",
     "commits_per_s", "", None),
]
for shape, shape_name in ((0, "small"), (1, "large")):
    for files in (100, 1000, 10000):
        goal, check = "", None
        if shape == 1 and files == 1000:
            goal, check = "at most 3x", (lambda r: r <= 3.0)
        if shape == 0 and files == 10000:
            goal, check = "at most 2x", (lambda r: r <= 2.0)
        suffix = "/large:%d/files:%d" % (shape, files)
        RATIOS.append(("Start-up / reading the bytes, %s files of %s tracks" %
                       ("{:,}".format(files), shape_name),
                       "BM_Startup/Scan" + suffix, None, "BM_Startup/ReadBytes" + suffix, None,
                       goal, check))
        if goal:
            RATIOS.append(("The same on the server's thread alone, without the I/O thread's "
                           "share", "BM_Startup/ScanOneThread" + suffix, None,
                           "BM_Startup/ReadBytes" + suffix, None, "", None))

UNIT_SCALE = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}  # to milliseconds


def machine():
    def first(command):
        try:
            return subprocess.run(command, capture_output=True, text=True, shell=True,
                                  timeout=10).stdout.strip().splitlines()[0]
        except (IndexError, subprocess.SubprocessError):
            return "unknown"
    tmp = os.environ.get("TMPDIR", "/tmp")
    return [
        ("CPU", first("grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-").strip()),
        ("CPUs", str(os.cpu_count())),
        ("Memory", first("grep MemTotal /proc/meminfo | tr -s ' ' | cut -d' ' -f2-3")),
        ("Kernel", platform.release()),
        ("Scratch files ($TMPDIR)", "%s (%s)" % (tmp, first("df --output=fstype %s | tail -1" % tmp))),
        ("Compiler", first("c++ --version")),
        ("Load average at start", " ".join(str(round(x, 2)) for x in os.getloadavg())),
        ("Date", time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())),
    ]


POSTGRES_SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "postgres_server.sh")


def start_postgres():
    """The environment for bench-postgres, or None (after a "kerbo: ***" line)."""
    state = tempfile.mkdtemp(prefix="kerbo-bench-pg.", dir=os.environ.get("TMPDIR", "/tmp"))
    if subprocess.run([POSTGRES_SERVER, "start", state]).returncode != 0:
        subprocess.run([POSTGRES_SERVER, "stop", state])
        print("kerbo: *** no PostgreSQL server for the benchmarks: bench-postgres is skipped",
              file=sys.stderr)
        return None, state
    return dict(os.environ, KERBO_BENCH_PG_SOCKET_DIR=state), state


def run_all(build, repetitions, extra, reuse):
    """name -> list of per-repetition dicts (real_ms and the counters)."""
    results = {}
    for index, (binary, pattern, note) in enumerate(RUNS):
        out_file = os.path.join(build, "results-%d-%s.json" % (index, binary))
        command = [os.path.join(build, binary), "--benchmark_out=" + out_file,
                   "--benchmark_out_format=json",
                   "--benchmark_repetitions=%d" % repetitions,
                   "--benchmark_enable_random_interleaving=true"] + extra
        if pattern:
            command.append("--benchmark_filter=" + pattern)
        if not reuse:
            env, state = (None, None)
            if note == "postgres":
                env, state = start_postgres()
                if env is None:
                    continue
            print("bench: " + " ".join(command), file=sys.stderr)
            try:
                subprocess.run(command, stdout=subprocess.DEVNULL, check=True, env=env)
            finally:
                if state:
                    subprocess.run([POSTGRES_SERVER, "stop", state])
        if not os.path.exists(out_file):
            continue
        with open(out_file, encoding="utf-8") as f:
            benchmarks = json.load(f)["benchmarks"]
        for b in benchmarks:
            if b.get("run_type") != "iteration" or b.get("error_occurred"):
                continue
            name = re.sub(r"/iterations:\d+|/real_time", "", b["run_name"])
            entry = {"real_ms": b["real_time"] * UNIT_SCALE[b["time_unit"]]}
            for key, value in b.items():
                if isinstance(value, (int, float)) and key not in entry:
                    entry[key] = value
            results.setdefault(name, []).append(entry)
    return results


def spread(values, fmt):
    return " / ".join(fmt(v) for v in (min(values), statistics.median(values), max(values)))


def number(value):
    return "%.3g" % value if value < 100 else "{:,.0f}".format(value)


def times(r):
    """A ratio: two decimals below 10, where the goals' margins lie."""
    return ("%.2fx" if r < 10 else "%.1fx") % r


def verdict(check, value, goal, ratio):
    if check is None:
        return ""
    if check(value):
        return "met"
    # Goals read "at most N unit" or "at least Nx".
    target = float(goal.split()[2].rstrip("x").replace(",", ""))
    if ratio:
        return "missed: %s against %s" % (times(value), goal.split()[2])
    return "missed by %s %s" % (number(abs(value - target)), goal.split()[3])


def absolute_rows(results, rows):
    lines = []
    for title, name, counter, unit, scale, goal, check in rows:
        runs = results.get(name)
        if not runs or any(counter and counter not in r for r in runs):
            lines.append("| %s | not measured | %s | |" % (title, goal))
            continue
        values = [(r[counter] if counter else r["real_ms"]) * scale for r in runs]
        median = statistics.median(values)
        lines.append("| %s | %s %s | %s | %s |" % (title, spread(values, number), unit, goal,
                                                  verdict(check, median, goal, False)))
    return lines


def postgres_server_version():
    try:
        found = sorted(os.listdir("/usr/lib/postgresql"), key=lambda v: [int(x) for x in v.split(".")])
        binary = "/usr/lib/postgresql/%s/bin/postgres" % found[-1]
        return subprocess.run([binary, "--version"], capture_output=True, text=True,
                              timeout=10).stdout.strip()
    except (OSError, IndexError, ValueError, subprocess.SubprocessError):
        return "not installed"


def postgres_section(results):
    tmp = os.environ.get("TMPDIR", "/tmp")
    return ["", "## PostgreSQL store", "",
            "bench-postgres against a server of its own that bench/postgres_server.sh starts for "
            "the run: %s, fsync=on, synchronous_commit=on, wal_sync_method fdatasync, its data and "
            "the stores' journals under %s; the Unix socket, no TCP. A finish is RecordFinish "
            "(with the track whose top list it entered) and SaveProfile of a player setting a "
            "personal best: a few "
            "changes, each journaled (write + fdatasync); the database thread applies what is "
            "queued in batches, one transaction each. "
            "The window runs from the first store call to the database thread's progress passing "
            "the finish's last change (polled about every 50 us). A fleet is 20 stores in one "
            "process, each with its own database thread, connection and journal, driven from "
            "one thread that plays every server's thread (ticks every 5 ms); it offers its load "
            "for 10 s, then waits up to 60 s for the backlog; finishes committed per second count "
            "those committed within the 10 s. The ratio of the store calls is in Goals above." %
            (postgres_server_version(), tmp), "",
            "| Figure | min / median / max | Load | |", "|---|---|---|---|"] + \
        absolute_rows(results, POSTGRES)


def write(path, results, repetitions):
    lines = ["# Benchmark results", "",
             "Written by `./kerbo bench` (bench/write_results.py); do not edit by hand. "
             "Each figure is min / median / max over %d repetitions; each ratio is taken per "
             "repetition against its reference measured in the same run of the same process." %
             repetitions, "", "## Machine", "", "| | |", "|---|---|"]
    lines += ["| %s | %s |" % item for item in machine()]
    lines += ["", "## Goals", "", "| Figure | min / median / max | Goal | |", "|---|---|---|---|"]
    lines += absolute_rows(results, ABSOLUTE)
    for title, slow, slow_field, fast, fast_field, goal, check in RATIOS:
        a, b = results.get(slow), results.get(fast)
        if not a or not b:
            lines.append("| %s | not measured | %s | |" % (title, goal))
            continue
        ratios = [(x[slow_field] if slow_field else x["real_ms"]) /
                  (y[fast_field] if fast_field else y["real_ms"]) for x, y in zip(a, b)]
        median = statistics.median(ratios)
        lines.append("| %s | %s | %s | %s |" % (title, spread(ratios, times), goal,
                                               verdict(check, median, goal, True)))
    lines += postgres_section(results)
    lines += ["", "## Every figure", "",
              "Time per iteration in milliseconds; counters as the benchmark reports them.", "",
              "| Benchmark | time (ms) | counters (median) |", "|---|---|---|"]
    for name in sorted(results):
        runs = results[name]
        counters = sorted(k for k in runs[0] if k not in (
            "real_ms", "real_time", "cpu_time", "iterations", "repetitions", "repetition_index",
            "threads", "family_index", "per_family_instance_index"))
        shown = ", ".join("%s %s" % (k, number(statistics.median(r[k] for r in runs)))
                          for k in counters)
        lines.append("| `%s` | %s | %s |" % (name, spread([r["real_ms"] for r in runs], number),
                                              shown))
    lines.append("")
    notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "results_notes.md")
    if os.path.exists(notes):
        with open(notes, encoding="utf-8") as f:
            lines += [f.read()]
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


def main():
    args = sys.argv[1:]
    extra = []
    if "--" in args:
        extra = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    # --reuse: write the file again from the last run's output.
    reuse = "--reuse" in args
    args = [a for a in args if a != "--reuse"]
    build, output = args[0], args[1]
    repetitions = int(args[2]) if len(args) > 2 else 5
    results = run_all(build, repetitions, extra, reuse)
    write(output, results, repetitions)
    print("bench: wrote " + output, file=sys.stderr)


if __name__ == "__main__":
    main()
