#!/usr/bin/env python3
"""Prints one table of every benchmark figure beside its target.

    scripts/bench-report.py --results DIR --targets BENCH_SOURCE_DIR

DIR holds one Google Benchmark JSON file per benchmark program (--benchmark_out), in a folder
named after the program's benchmark folder (DIR/stations/IntakeBench.json). Targets come from
every targets.txt under the benchmark sources, one figure a line:

    # benchmark                  figure      target       unit  what
    BM_KnownStationInLastSlot    beacons/s   >=1000000    /s    a known station's beacon

benchmark is the name Google Benchmark reports, with its arguments ("BM_Lines/200") but without
the parts that only say how it was timed (/manual_time, /min_time:2.000, /iterations:1,
/repeats:5, /real_time, /process_time, /threads:N); figure is one of
its counters, or real_time / cpu_time (then unit is ns, us, ms or s and the time is converted);
target is >= or <= and a number, or "-" for a figure shown for information; the rest of the line
says what the figure is. Where two programs hold a benchmark of the same name, name the one
meant as Program:BM_Name (the program's file name). The figure shown is the median over the repetitions (the mean of the
iterations of a single run when there was one repetition). A figure that did not run (a filter,
--benchmark_list_tests, a failed program) is "not measured", never met. A benchmark that
reported an error is "failed". Exit status 1 when a target was missed or a figure failed.

The short form "counter target unit" names a counter of any benchmark of the same folder; it is
met at or below the target (at or above for a unit ending in "/s").
"""
import argparse
import json
import math
import pathlib
import re
import sys

TIME_UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def read_targets(root):
    targets = []
    for path in sorted(pathlib.Path(root).rglob("targets.txt")):
        for number, line in enumerate(path.read_text().splitlines(), 1):
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            parts = line.split(None, 4)
            if len(parts) == 3 and is_number(parts[1]):
                counter, limit, unit = parts
                sign = ">=" if unit.endswith("/s") else "<="
                targets.append({"room": path.parent.name, "name": None, "figure": counter,
                                "target": sign + limit, "unit": unit, "what": ""})
                continue
            if len(parts) < 4:
                sys.exit(f"{path}:{number}: want 'benchmark figure target unit [what]'")
            name, figure, target, unit = parts[:4]
            what = parts[4] if len(parts) > 4 else ""
            if target != "-" and (target[:2] not in (">=", "<=")
                                  or not is_number(target[2:])):
                sys.exit(f"{path}:{number}: target must be >=N, <=N or -")
            if figure in ("real_time", "cpu_time") and unit not in TIME_UNITS:
                sys.exit(f"{path}:{number}: a time figure needs a unit of ns, us, ms or s")
            targets.append({"room": path.parent.name, "name": name, "figure": figure,
                            "target": target, "unit": unit, "what": what})
    return targets


def is_number(text):
    try:
        float(text)
        return True
    except ValueError:
        return False


TIMING_PARTS = re.compile(
    r"^(manual_time|real_time|process_time|(min_time|min_warmup_time|iterations|repeats|threads):.*)$")


def plain_name(run_name):
    return "/".join(part for part in run_name.split("/") if not TIMING_PARTS.match(part))


def read_results(folder):
    """{(program, benchmark name): {"runs": [...], "median": {...} or None, "error": text}}"""
    results = {}
    for path in sorted(pathlib.Path(folder).rglob("*.json")):
        program = path.stem
        room = path.parent.name
        try:
            data = json.loads(path.read_text() or "{}")
        except json.JSONDecodeError:
            continue
        for run in data.get("benchmarks", []):
            name = plain_name(run.get("run_name", run.get("name", "")))
            entry = results.setdefault((program, name),
                                       {"runs": [], "median": None, "error": None, "room": room})
            if run.get("error_occurred"):
                entry["error"] = run.get("error_message", "error")
            elif run.get("run_type") == "aggregate":
                if run.get("aggregate_name") == "median":
                    entry["median"] = run
            else:
                entry["runs"].append(run)
    return results


def figure_value(run, figure, unit):
    if figure in ("real_time", "cpu_time"):
        seconds = run[figure] * TIME_UNITS[run.get("time_unit", "ns")]
        return seconds / TIME_UNITS[unit]
    value = run.get(figure)
    return float(value) if isinstance(value, (int, float)) else None


def matches(key, target_name):
    program, name = key
    if ":" in target_name:
        return target_name == f"{program}:{name}"
    return target_name == name


def counter_owners(results, target):
    """The benchmarks of the target's folder that report its counter."""
    owners = []
    for key, entry in sorted(results.items()):
        if entry["room"] != target["room"]:
            continue
        source = entry["median"] or (entry["runs"][0] if entry["runs"] else None)
        if not entry["error"] and source is not None and target["figure"] in source:
            owners.append(key)
    return owners


def measure(results, target, key=None):
    found = [key] if key else [k for k in results if matches(k, target["name"])]
    if len(found) > 1:
        programs = ", ".join(sorted(program for program, _ in found))
        return None, 0, f"in {programs}: name it Program:{target['name']}"
    if not found:
        return None, 0, None
    entry = results[found[0]]
    if entry["error"]:
        return None, 0, entry["error"]
    runs = entry["runs"]
    source = entry["median"] if entry["median"] is not None else (runs[0] if runs else None)
    if source is None:
        return None, 0, None
    value = figure_value(source, target["figure"], target["unit"])
    return value, source.get("repetitions", max(len(runs), 1)), None


def show(value):
    if value is None or math.isnan(value):
        return "-"
    if abs(value) >= 1e6:
        return f"{value / 1e6:.3f} M"
    if abs(value) >= 1000:
        return f"{value:,.0f}"
    return f"{value:.3g}" if abs(value) < 10 else f"{value:.1f}"


def main():
    parser = argparse.ArgumentParser(description="One table of every benchmark figure.")
    parser.add_argument("--results", required=True)
    parser.add_argument("--targets", required=True)
    args = parser.parse_args()

    targets = read_targets(args.targets)
    results = read_results(args.results)
    rows = []
    bad = False
    expanded = []
    for target in targets:
        if target["name"] is not None:
            expanded.append((target, None))
            continue
        owners = counter_owners(results, target)
        expanded += [(target, key) for key in owners] or [(target, None)]
    for target, key in expanded:
        if target["name"] is None and key is None:
            value, repetitions, error = None, 0, None
        else:
            value, repetitions, error = measure(results, target, key)
        if error is not None:
            verdict = f"failed: {error}"
            bad = True
        elif value is None:
            verdict = "not measured"
        elif target["target"] == "-":
            verdict = "for information"
        else:
            limit = float(target["target"][2:])
            met = value >= limit if target["target"].startswith(">=") else value <= limit
            verdict = "met" if met else "MISSED"
            bad = bad or not met
        if target["name"] is not None:
            figure = target["name"] + " " + target["figure"]
        elif key is not None:
            figure = f"{key[0]}:{key[1]} {target['figure']}"
        else:
            figure = target["figure"]
        rows.append((target["room"], figure, show(value) + " " + target["unit"],
                     str(repetitions) if value is not None else "-",
                     "-" if target["target"] == "-" else target["target"] + " " + target["unit"],
                     verdict, target["what"]))

    covered = {key for _, key in expanded if key is not None}
    for key in sorted(results):
        if key not in covered and not any(
                t["name"] is not None and matches(key, t["name"]) for t in targets):
            error = results[key]["error"]
            rows.append((results[key]["room"], f"{key[0]}:{key[1]}", "-", "-", "-",
                         f"failed: {error}" if error else "no target",
                         "" if error else "add it to a targets.txt"))
            bad = bad or bool(error)

    header = ("room", "figure", "median", "reps", "target", "verdict", "what")
    widths = [max(len(row[i]) for row in rows + [header]) for i in range(len(header))]
    for row in [header, tuple("-" * w for w in widths)] + rows:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
