#!/usr/bin/env python3
"""Writes a TNC2 monitor capture of a busy APRS-IS feed for measuring the replay.

The default is the load the replay is measured with: 1,000,000 lines from 5,000 stations whose
activity follows a Pareto mix (a few stations send most packets). A packet crosses 0 to 4 of 60
digipeaters (each used one marked "*", sometimes followed by a WIDE alias) and reaches the
internet through one of 40 IGates; a tenth of the stations are internet-only (TCPIP, qAC and a
server); a third of the stations send positions, the rest status texts. The same seed gives the
same bytes on every machine. Every call sign is fictional (N0/N1/N9 with letters, DIGI, IGATE).

    scripts/make-capture.py --out capture.tnc2 [--lines N] [--stations N] [--seed N]
    scripts/make-capture.py --out book.tnc2 --position-book 100000
"""
import argparse
import random
import sys


def station_calls(rng, count):
    calls = set()
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    while len(calls) < count:
        call = rng.choice(("N0", "N1", "N9")) + "".join(rng.choice(letters) for _ in range(3))
        if rng.random() < 0.6:
            call += f"-{rng.randint(1, 15)}"
        calls.add(call)
    return sorted(calls)


def degrees_minutes(value, width):
    # In hundredths of a minute first, so that 59.996 minutes never shows as "60.00".
    hundredths = round(abs(value) * 6000)
    return f"{hundredths // 6000:0{width}d}{hundredths % 6000 / 100:05.2f}"


def position(rng):
    lat = rng.uniform(-80, 80)
    lon = rng.uniform(-179, 179)
    ns, ew = ("N" if lat >= 0 else "S"), ("E" if lon >= 0 else "W")
    return f"!{degrees_minutes(lat, 2)}{ns}/{degrees_minutes(lon, 3)}{ew}>"


def write_position_book(out, rng, count):
    """One position each from count different stations: a full book of positions heard."""
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    for number in range(count):
        suffix = ""
        for _ in range(4):
            number, digit = divmod(number, len(letters))
            suffix += letters[digit]
        call = "N0" + suffix
        out.write(f"{call}>APRS,TCPIP*,qAC,T2SRV1:{position(rng)}Relaywatch test\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="file to write; - for standard output")
    parser.add_argument("--lines", type=int, default=1_000_000)
    parser.add_argument("--stations", type=int, default=5000)
    parser.add_argument("--seed", type=int, default=20261223)
    parser.add_argument("--position-book", type=int, metavar="N",
                        help="instead: N lines, each a position from another station")
    args = parser.parse_args()
    if args.lines < 0 or args.stations < 1:
        parser.error("--lines must be >= 0 and --stations >= 1")

    rng = random.Random(args.seed)
    if args.position_book is not None:
        if not 0 <= args.position_book <= 26 ** 4:
            parser.error(f"--position-book must be 0 to {26 ** 4}")
        with (open(args.out, "w", newline="", encoding="ascii") if args.out != "-"
              else sys.stdout) as out:
            write_position_book(out, rng, args.position_book)
        return
    calls = station_calls(rng, args.stations)
    digis = [f"DIGI{n:02d}" for n in range(1, 61)]
    igates = [f"IGATE{n:02d}" for n in range(1, 41)]
    servers = [f"T2SRV{n}" for n in range(1, 9)]
    destinations = ["APRS", "APDW16", "APX219", "APMI06", "APOT30"]
    aliases = ["WIDE1-1", "WIDE2-1", "WIDE2-2"]

    # Per station: internet-only or not, positions or status texts, its weight.
    internet_only = [rng.random() < 0.1 for _ in calls]
    sends_position = [rng.random() < 1 / 3 for _ in calls]
    weights = [rng.paretovariate(1.16) for _ in calls]
    positions = [position(rng) for _ in calls]
    cumulative = []
    total = 0.0
    for weight in weights:
        total += weight
        cumulative.append(total)

    out = sys.stdout if args.out == "-" else open(args.out, "w", newline="", encoding="ascii")
    picks = rng.choices(range(len(calls)), cum_weights=cumulative, k=args.lines)
    batch = []
    for index in picks:
        call = calls[index]
        destination = destinations[index % len(destinations)]
        if internet_only[index]:
            path = f"TCPIP*,qAC,{rng.choice(servers)}"
        else:
            hops = [digi + "*" for digi in rng.sample(digis, rng.randint(0, 4))]
            if hops and rng.random() < 0.3:
                hops.append(rng.choice(aliases))
            hops += ["qAR", rng.choice(igates)]
            path = ",".join(hops)
        payload = (positions[index] + "Relaywatch test" if sends_position[index]
                   else ">status of " + call)
        batch.append(f"{call}>{destination},{path}:{payload}\n")
        if len(batch) >= 10000:
            out.write("".join(batch))
            batch.clear()
    out.write("".join(batch))
    if out is not sys.stdout:
        out.close()


if __name__ == "__main__":
    main()
