"""The capture generator: the same seed gives the same bytes, and the mix is the one asked."""
import collections
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

SCRIPT = pathlib.Path(os.environ["RELAYWATCH_SCRIPTS"]) / "make-capture.py"
LINE = re.compile(r"^([A-Z0-9-]+)>([A-Z0-9]+),([^:]*):(.*)$")


def generate(folder, name, *args):
    path = pathlib.Path(folder) / name
    subprocess.run([sys.executable, str(SCRIPT), "--out", str(path), *args], check=True)
    return path.read_bytes()


class MakeCaptureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.capture = generate(cls.folder.name, "a", "--lines", "40000", "--stations", "500")

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_seed_fixes_the_bytes(self):
        again = generate(self.folder.name, "b", "--lines", "40000", "--stations", "500")
        other = generate(self.folder.name, "c", "--lines", "40000", "--stations", "500",
                         "--seed", "7")
        self.assertEqual(self.capture, again)
        self.assertNotEqual(self.capture, other)

    def test_mix_of_stations_and_paths(self):
        lines = self.capture.decode("ascii").split("\n")
        self.assertEqual(lines[-1], "")
        lines = lines[:-1]
        self.assertEqual(len(lines), 40000)
        per_station = collections.Counter()
        internet, positions = set(), set()
        for line in lines:
            match = LINE.match(line)
            self.assertIsNotNone(match, line)
            call, _, path, payload = match.groups()
            per_station[call] += 1
            hops = path.split(",")
            if hops[0] == "TCPIP*":
                self.assertEqual(hops[1], "qAC")
                self.assertRegex(hops[2], r"^T2SRV\d$")
                internet.add(call)
                continue
            self.assertEqual(hops[-2], "qAR")
            self.assertRegex(hops[-1], r"^IGATE(0[1-9]|[1-3]\d|40)$")
            digis = [h for h in hops[:-2] if not h.startswith("WIDE")]
            self.assertLessEqual(len(digis), 4, line)
            self.assertEqual(len(set(digis)), len(digis), line)
            for digi in digis:
                self.assertRegex(digi, r"^DIGI(0[1-9]|[1-5]\d|60)\*$")
            if payload.startswith("!"):
                positions.add(call)
        stations = len(per_station)
        self.assertGreater(stations, 400)
        self.assertLessEqual(stations, 500)
        # A tenth internet-only and a third with positions, as shares of the stations.
        self.assertAlmostEqual(len(internet) / stations, 0.1, delta=0.05)
        self.assertAlmostEqual(len(positions) / stations, 1 / 3, delta=0.08)
        # Pareto: the busiest tenth of the stations sends well over half of the packets.
        busiest = sum(n for _, n in per_station.most_common(stations // 10))
        self.assertGreater(busiest, len(lines) / 2)


if __name__ == "__main__":
    unittest.main()
