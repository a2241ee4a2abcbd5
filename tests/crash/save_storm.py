#!/usr/bin/env python3
"""Crash consistency of the saves, through kerbo-host.

A save storm: 40 players in 20 events of two, round after round; every
round connects or reconnects players (profile creations and loads), has
four players write a new description through the career dialogs, starts
every event ("/r go": a track save), finishes Sprint events (profile and
top-list saves) and lets the Dash events' second players run out of time
(failure saves). A game master meanwhile edits a big track (100
checkpoints, 200 objects) through the editor's dialogs every round and
renames it, in turn in letter case only and to another name (Big, big,
Big2, BIG2, Big, ...): one of its names must hold it whole at every moment.

  kill    runs the storm and kills kerbo-host with SIGKILL at a random
          moment, RUNS times. Then every profile and track file must read
          back whole: the file as the fixture held it, or one that holds
          every key its writer writes and ends with its line end. The next
          start-up must load every track (left-over temporary files removed,
          none taken for a track) and read every profile.
  unload  inserts `plugin unload` at a random line, RUNS times, and runs
          to the end: then no save handed over may be lost, so each
          player's FinishedCount equals the finishes the transcript
          announced for them before the unload.

  save_storm.py kill|unload HOST PLUGIN FIXTURE RUNS [SEED]
"""

import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

PLAYERS = 40
ROUNDS = 6
BUILDER = 45  # the game master who edits and renames the big track
BIG_NAMES = ["Big", "big", "Big2", "BIG2"]  # each rename takes the next
TRACK_COUNT = 3  # Sprint and Dash of the fixture, and the big track

PROFILE_KEYS = {
    "FileInfo": ["Version"],
    "PlayerInfo": ["Description", "TotalScore", "RankedScore", "PlayCount",
                   "FinishedCount", "TopRanks", "TrackTotalRanks", "TrackRankedRanks"],
}
TRACK_KEYS = {
    "FileInfo": ["Version"],
    "TrackInfo": ["Description", "Designer", "PlayCount", "Interior"],
    "CheckpointInfo": ["Count"],
    "ObjectInfo": ["Count"],
    "LevelInfo": ["Data", "FailedScoreFix"],
    "PlayerTopInfo": [str(place) for place in range(1, 11)],
}


def name(player):
    return "S%03d" % player


def big_track():
    """A track file as the plugin writes one: 100 checkpoints, 200 objects."""
    lines = ["[FileInfo]", "Version=2", "[TrackInfo]", "Description=Big", "Designer=Storm",
             "PlayCount=0", "Interior=0", "[CheckpointInfo]", "Count=100"]
    lines += ["Checkpoint%d=%d.000000,0.000000,3.000000,8.000000" % (i, 50 * i)
              for i in range(1, 101)]
    lines += ["[ObjectInfo]", "Count=200"]
    lines += ["Object%d=1225,%d.000000,4.000000,3.000000,0.000000,0.000000,90.000000,150.000000"
              % (i, 25 * i) for i in range(1, 201)]
    lines += ["[LevelInfo]", "Data=60.000,100|45.000,150|30.000,200", "FailedScoreFix=-20",
              "[PlayerTopInfo]"]
    lines += ["%d=NULL,2147483648.000,0,0.000,0" % place for place in range(1, 11)]
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def edit_big_track(lines, r):
    """The builder opens the big track, renames it and saves it."""
    current, renamed = BIG_NAMES[r % 4], BIG_NAMES[(r + 1) % 4]
    lines += ["cmd %d /r build" % BUILDER,
              "dialog %d 6144 1 1" % BUILDER,
              "dialog %d 6145 1 0 %s" % (BUILDER, current),
              "dialog %d 6146 1 2" % BUILDER,
              "dialog %d 6148 1 0 %s" % (BUILDER, renamed),
              "dialog %d 6146 1 8" % BUILDER]


def storm_lines(rounds=ROUNDS):
    lines = []
    for p in range(PLAYERS):
        lines += ["connect %d %s" % (p, name(p)), "login %d" % p]
    lines += ["connect %d Builder" % BUILDER, "login %d" % BUILDER, "gm %d" % BUILDER]
    for r in range(rounds):
        edit_big_track(lines, r)
        # Two players leave and come back: a profile save and a load.
        for p in (r % PLAYERS, (r + 7) % PLAYERS):
            lines += ["disconnect %d" % p, "connect %d %s" % (p, name(p)), "login %d" % p]
        # Four players write a new description (a profile save each).
        for p in range(4 * (r % 10), 4 * (r % 10) + 4):
            lines += ["cmd %d /r view" % p, "dialog %d 5122 1 2" % p,
                      "dialog %d 5123 1 0 Round %d, player %d: fast and clean." % (p, r, p)]
        pairs = [(2 * e, 2 * e + 1) for e in range(PLAYERS // 2)]
        for e, (creator, joiner) in enumerate(pairs):
            track = "Sprint 0" if e % 2 == 0 else "Dash 2"
            lines += ["cmd %d /r start %s" % (creator, track), "cmd %d /r join %d" % (joiner, creator)]
        for creator, _ in pairs:
            lines.append("cmd %d /r go" % creator)
        lines.append("wait 5500")
        for e, (creator, joiner) in enumerate(pairs):
            if e % 2 == 0:
                lines += ["reach %d" % creator] * 2 + ["reach %d" % joiner] * 2
            else:
                lines.append("reach %d" % creator)  # the joiner runs out of time
        lines.append("wait 1500")
    return lines


def write_scenario(path, lines):
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


def fresh_server(fixture):
    work = tempfile.mkdtemp(prefix="kerbo-storm.")
    shutil.copytree(fixture, work, dirs_exist_ok=True)
    with open(os.path.join(work, "scriptfiles", "Kerbo", "Tracks", "Big.ini"), "wb") as f:
        f.write(big_track())
    return work


def sections_of(data):
    """Sections and keys as the INI reader sees them (first wins)."""
    sections = {}
    current = None
    for raw in re.split(rb"\r\n|\n|\r", data):
        line = raw.strip(b" \t")
        if line.startswith(b"[") and b"]" in line:
            current = sections.setdefault(line[1:line.index(b"]")].strip().decode("latin-1"), {})
        elif current is not None and b"=" in line and not line.startswith(b";"):
            key, value = line.split(b"=", 1)
            current.setdefault(key.strip().decode("latin-1"), value.strip())
    return sections


def whole(data, required, numbered=None):
    if not data.endswith(b"\r\n"):
        return "does not end with its line end"
    sections = sections_of(data)
    for section, keys in required.items():
        for key in keys:
            if key not in sections.get(section, {}):
                return "lacks %s/%s" % (section, key)
    if numbered:
        for section, word in numbered:
            count = int(sections[section]["Count"])
            for i in range(1, count + 1):
                if word + str(i) not in sections[section]:
                    return "lacks %s/%s%d" % (section, word, i)
    return None


def check_files(work, fixture):
    """Problems with the data files after a kill; [] when all are whole."""
    problems = []
    base = os.path.join("scriptfiles", "Kerbo")
    for kind, required, numbered in (
            ("Tracks", TRACK_KEYS, [("CheckpointInfo", "Checkpoint"), ("ObjectInfo", "Object")]),
            ("Players", PROFILE_KEYS, None)):
        directory = os.path.join(work, base, kind)
        for entry in sorted(os.listdir(directory)):
            if not entry.endswith(".ini"):
                continue
            path = os.path.join(directory, entry)
            with open(path, "rb") as f:
                data = f.read()
            original = os.path.join(fixture, base, kind, entry)
            if os.path.exists(original):
                with open(original, "rb") as f:
                    if f.read() == data:
                        continue
            problem = whole(data, required, numbered)
            if problem:
                problems.append("%s/%s %s" % (kind, entry, problem))
    return problems


def restart(host, plugin, work):
    """The next start-up: every track loaded, every profile read."""
    players = sorted(f[:-4] for f in os.listdir(os.path.join(work, "scriptfiles", "Kerbo", "Players"))
                     if f.endswith(".ini"))
    scenario = os.path.join(work, "restart.scenario")
    write_scenario(scenario, ["connect %d %s" % (i, n) for i, n in enumerate(players)] + ["wait 0"])
    run = subprocess.run([host, "--dir", work, "--plugin", plugin, scenario],
                         capture_output=True, timeout=300)
    out = run.stdout.decode("utf-8", "replace")
    problems = []
    if run.returncode != 0:
        problems.append("restart failed: " + run.stderr.decode("utf-8", "replace")[-500:])
    if "%d tracks loaded" % TRACK_COUNT not in out:
        problems.append("restart did not load %d tracks" % TRACK_COUNT)
    tracks = os.listdir(os.path.join(work, "scriptfiles", "Kerbo", "Tracks"))
    big = [f for f in tracks if f[:-4] in BIG_NAMES and f.endswith(".ini")]
    if len(big) != 1:
        problems.append("the big track is under %d names: %s" % (len(big), big))
    if "Failed to read" in out:
        problems.append("restart could not read a file")
    leftovers = [f for d in ("Tracks", "Players")
                 for f in os.listdir(os.path.join(work, "scriptfiles", "Kerbo", d)) if ".tmp-" in f]
    if leftovers:
        problems.append("temporary files left after the restart: %s" % leftovers)
    return problems


def kill_runs(host, plugin, fixture, runs, rng):
    scenario_dir = tempfile.mkdtemp(prefix="kerbo-storm-scenario.")
    scenario = os.path.join(scenario_dir, "storm.scenario")
    write_scenario(scenario, storm_lines())
    failures = 0
    for run in range(runs):
        work = fresh_server(fixture)
        process = subprocess.Popen([host, "--dir", work, "--plugin", plugin, scenario],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(rng.uniform(0.2, 8.0))
        process.send_signal(signal.SIGKILL)
        process.wait()
        problems = check_files(work, fixture) + restart(host, plugin, work)
        if problems:
            failures += 1
            print("run %d: %s (kept in %s)" % (run, "; ".join(problems), work))
        else:
            shutil.rmtree(work)
    shutil.rmtree(scenario_dir)
    print("kill: %d runs, %d with torn, lost or unreadable files" % (runs, failures))
    return failures == 0


FINISH = re.compile(r'^chat all "\{00EEEE\} \[赛车\] (S\d{3}) 完成了比赛 ')


def unload_runs(host, plugin, fixture, runs, rng):
    lines = storm_lines(rounds=3)
    failures = 0
    for run in range(runs):
        work = fresh_server(fixture)
        at = rng.randrange(2 * PLAYERS, len(lines))
        cut = lines[:at] + ["plugin unload"]
        # Later lines need the plugin: the run ends at the unload.
        scenario = os.path.join(work, "unload.scenario")
        write_scenario(scenario, cut)
        result = subprocess.run([host, "--dir", work, "--plugin", plugin, scenario],
                                capture_output=True, timeout=600)
        out = result.stdout.decode("utf-8", "replace").splitlines()
        announced = {}
        for line in out:
            match = FINISH.match(line)
            if match:
                announced[match.group(1)] = announced.get(match.group(1), 0) + 1
        problems = []
        if result.returncode != 0:
            problems.append("storm failed: " + result.stderr.decode("utf-8", "replace")[-500:])
        players = os.path.join(work, "scriptfiles", "Kerbo", "Players")
        for p in range(PLAYERS):
            path = os.path.join(players, name(p) + ".ini")
            if not os.path.exists(path):
                problems.append("%s has no profile" % name(p))
                continue
            with open(path, "rb") as f:
                info = sections_of(f.read()).get("PlayerInfo", {})
            finished = int(info.get("FinishedCount", b"-1"))
            if finished != announced.get(name(p), 0):
                problems.append("%s FinishedCount %d, %d finishes announced" %
                                (name(p), finished, announced.get(name(p), 0)))
        problems += check_files(work, fixture)
        if problems:
            failures += 1
            print("run %d (unload after line %d): %s (kept in %s)" %
                  (run, at, "; ".join(problems[:5]), work))
        else:
            shutil.rmtree(work)
    print("unload: %d runs, %d with a lost save" % (runs, failures))
    return failures == 0


def main():
    if len(sys.argv) < 6 or sys.argv[1] not in ("kill", "unload"):
        print(__doc__)
        return 2
    mode, host, plugin, fixture, runs = sys.argv[1:6]
    rng = random.Random(int(sys.argv[6]) if len(sys.argv) > 6 else None)
    test = kill_runs if mode == "kill" else unload_runs
    return 0 if test(host, plugin, fixture, int(runs), rng) else 1


if __name__ == "__main__":
    sys.exit(main())
