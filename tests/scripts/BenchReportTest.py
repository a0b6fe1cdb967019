"""The benchmark report: medians beside targets, and "not measured" for what did not run."""
import json
import os
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(os.environ["RELAYWATCH_SCRIPTS"]) / "bench-report.py"

TARGETS = """\
# benchmark   figure     target    unit  what
BM_Fast       items/s    >=1000    /s    fast enough
BM_Fast       real_time  <=2       ms    quick enough
BM_Slow       real_time  <=1       ms    too slow
BM_Absent     real_time  <=1       ms    filtered out
BM_Broken     real_time  <=1       ms    reported an error
BM_Fast       cpu_time   -         us    for information
blocked_ms	5	ms
missing_ms	5	ms
BM_Lines/200  real_time  <=10      ms    timed by hand
BM_Floor      real_time  -         ms    in two programs
b:BM_Floor    real_time  <=1       ms    the one meant
"""


def run(name, time, unit="ns", **extra):
    return {"name": name, "run_name": name, "run_type": "iteration", "real_time": time,
            "cpu_time": time, "time_unit": unit, "iterations": 10, **extra}


def median(name, time, unit="ns", **extra):
    return {**run(name, time, unit, **extra), "name": name + "_median",
            "run_type": "aggregate", "aggregate_name": "median", "repetitions": 3}


class BenchReportTest(unittest.TestCase):
    def report(self, results):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            (root / "bench" / "room").mkdir(parents=True)
            (root / "bench" / "room" / "targets.txt").write_text(TARGETS)
            (root / "results").mkdir()
            (root / "results" / "room").mkdir()
            for name, benchmarks in results.items():
                (root / "results" / "room" / name).write_text(
                    json.dumps({"benchmarks": benchmarks}))
            done = subprocess.run([sys.executable, str(SCRIPT), "--results",
                                   str(root / "results"), "--targets", str(root / "bench")],
                                  capture_output=True, text=True)
        rows = {}
        for line in done.stdout.splitlines()[2:]:
            cells = line.split("  ")
            cells = [c.strip() for c in cells if c.strip()]
            rows[cells[1]] = cells
        return done.returncode, rows

    def test_verdicts(self):
        status, rows = self.report({
            "a.json": [
                median("BM_Fast", 1.5e6, "ns", **{"items/s": 2500.0}),
                run("BM_Fast", 9e6), # a repetition's own run: the median wins
                median("BM_Slow", 3.0, "ms"),
                median("BM_Floor", 1e5),
                median("BM_Plot", 1e6, blocked_ms=7.0),
                {**run("BM_Broken", 0), "error_occurred": True, "error_message": "no file"},
            ],
            "b.json": [run("BM_Unlisted", 5.0), median("BM_Floor", 2e6),
                       median("BM_Lines/200/iterations:1/manual_time", 4.0, "ms")],
        })
        self.assertEqual(status, 1)
        self.assertEqual(rows["BM_Fast items/s"][2:5], ["2,500 /s", "3", ">=1000 /s"])
        self.assertEqual(rows["BM_Fast items/s"][5], "met")
        self.assertEqual(rows["BM_Fast real_time"][2], "1.5 ms")
        self.assertEqual(rows["BM_Fast real_time"][5], "met")
        self.assertEqual(rows["BM_Fast cpu_time"][2], "1,500 us")
        self.assertIn("for information", rows["BM_Fast cpu_time"])
        self.assertEqual(rows["BM_Slow real_time"][5], "MISSED")
        self.assertIn("not measured", rows["BM_Absent real_time"])
        self.assertIn("failed: no file", rows["BM_Broken real_time"])
        self.assertIn("no target", rows["b:BM_Unlisted"])
        self.assertNotIn("a:BM_Broken blocked_ms", rows)
        self.assertTrue(rows["BM_Floor real_time"][5].startswith("failed: in a, b"))
        self.assertEqual(rows["b:BM_Floor real_time"][2], "2 ms")
        self.assertEqual(rows["b:BM_Floor real_time"][5], "MISSED")
        self.assertEqual(rows["BM_Lines/200 real_time"][5], "met")
        # The short form: a counter of any benchmark of the folder, met at or below.
        self.assertEqual(rows["a:BM_Plot blocked_ms"][2:6], ["7 ms", "3", "<=5 ms", "MISSED"])
        self.assertIn("not measured", rows["missing_ms"])

    def test_nothing_ran_is_not_measured_and_not_a_pass_or_a_miss(self):
        # --benchmark_list_tests or a filter: the programs write no figures at all.
        status, rows = self.report({"a.json": []})
        self.assertEqual(status, 0)
        for figure in ("BM_Fast items/s", "BM_Slow real_time", "BM_Absent real_time"):
            self.assertIn("not measured", rows[figure])
            self.assertNotIn("met", rows[figure])


if __name__ == "__main__":
    unittest.main()
