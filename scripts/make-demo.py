#!/usr/bin/env python3
"""Writes the demo capture and position file in demo/.

Every call sign is fictional: TEST-style stations, N0CALL with SSIDs, and digipeater and IGate
names that no licensing scheme hands out. Run it again to regenerate; the output is fixed by
the seed.
"""
import math
import pathlib
import random

random.seed(73)
here = pathlib.Path(__file__).resolve().parent.parent / "demo"

# A fictional network around a hilly region: digipeaters on the hills, IGates in towns.
centre = (52.20, -1.60)
digis = {f"DIGI{n}": None for n in range(1, 9)}
igates = {f"IGATE{n}": None for n in range(1, 5)}
stations = [f"TEST{n}" for n in range(1, 25)] + [f"N0CALL-{n}" for n in range(1, 10)]


def spot(radius_km):
    angle = random.uniform(0, 2 * math.pi)
    dist = random.uniform(0.2, 1.0) * radius_km
    lat = centre[0] + dist / 111.0 * math.sin(angle)
    lon = centre[1] + dist / (111.0 * math.cos(math.radians(centre[0]))) * math.cos(angle)
    return lat, lon


def aprs_lat(lat):
    hemi = "N" if lat >= 0 else "S"
    lat = abs(lat)
    return f"{int(lat):02d}{(lat - int(lat)) * 60:05.2f}{hemi}"


def aprs_lon(lon):
    hemi = "E" if lon >= 0 else "W"
    lon = abs(lon)
    return f"{int(lon):03d}{(lon - int(lon)) * 60:05.2f}{hemi}"


positions = {}
for name in digis:
    positions[name] = spot(60)
for name in igates:
    positions[name] = spot(35)
for name in stations:
    positions[name] = spot(80)


def nearest(name, pool, count):
    lat, lon = positions[name]
    return sorted(pool, key=lambda p: (positions[p][0] - lat) ** 2 + (positions[p][1] - lon) ** 2)[:count]


lines = ["# Relaywatch demo capture: fictional stations, TNC2 monitor format"]
symbols = ["/>", "/-", "/k", "/[", "/_", "\\#"]
for step in range(420):
    call = random.choice(stations)
    lat, lon = positions[call]
    near_digis = nearest(call, list(digis), 3)
    igate = random.choice(nearest(call, list(igates), 2))
    kind = random.random()
    if kind < 0.08:
        path = "TCPIP*,qAC,T2DEMO"  # sent over the internet: not heard on RF
    elif kind < 0.12:
        path = f"TCPIP*,qAS,{igate}"  # passed on by another server
    elif kind < 0.30:
        path = f"WIDE1-1,WIDE2-1,qAR,{igate}"  # heard directly by the IGate
    elif kind < 0.75:
        path = f"{near_digis[0]}*,WIDE2-1,qAR,{igate}"
    else:
        path = f"{near_digis[0]},{random.choice(near_digis[1:])}*,WIDE2*,qAR,{igate}"
    symbol = random.choice(symbols)
    payload = f"!{aprs_lat(lat)}{symbol[0]}{aprs_lon(lon)}{symbol[1]}Relaywatch demo"
    lines.append(f"{call}>APRS,{path}:{payload}")

(here / "capture.tnc2").write_bytes(("\r\n".join(lines) + "\r\n").encode("ascii"))

records = []
for name, (lat, lon) in sorted(positions.items()):
    records.append(f"0|{name}|{symbols[0]}|2026-12-22 12:00|{aprs_lat(lat)}|{aprs_lon(lon)}|0|0|demo|x")
(here / "STNPOS.OUT").write_bytes(("\r\n".join(records) + "\r\n").encode("ascii"))
print(f"{len(lines) - 1} packets, {len(records)} positions")
