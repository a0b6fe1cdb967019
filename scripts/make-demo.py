#!/usr/bin/env python3
"""Writes the demo capture in demo/.

The capture mixes what a station with its own radio and an APRS-IS connection sees: direwolf
monitor lines heard on the air ("[0.3] CALL>APRS,DIGI1*,WIDE2-1:...", with a time stamp now and
then) and lines from the internet with their q construct. Digipeaters and IGates beacon their
own positions, so rwatch learns every position it plots from the packets themselves.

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


lines = ["# Relaywatch demo capture: fictional stations, direwolf monitor and APRS-IS lines"]
symbols = ["/>", "/-", "/k", "/[", "/_", "\\#"]


def position(name, symbol, comment):
    lat, lon = positions[name]
    return f"!{aprs_lat(lat)}{symbol[0]}{aprs_lon(lon)}{symbol[1]}{comment}"


def heard_on_air(step, text):
    """A direwolf monitor line, with its channel tag and now and then a time stamp."""
    tag = random.choice(["[0.3]", "[0.4]", "[0.5]", "[0L]"])
    if step % 7 == 0:
        return f"2026-12-23T{12 + step // 3600:02d}:{step // 60 % 60:02d}:{step % 60:02d}Z {tag} {text}"
    return f"{tag} {text}"


# The relays beacon first, so their positions are known before the first plot.
for name in digis:
    lines.append(heard_on_air(0, f"{name}>APRS,WIDE2-1:{position(name, '/#', 'Relaywatch demo digipeater')}"))
for name in igates:
    lines.append(f"{name}>APRS,TCPIP*,qAC,T2DEMO:{position(name, '/&', 'Relaywatch demo IGate')}")

for step in range(420):
    call = random.choice(stations)
    near_digis = nearest(call, list(digis), 3)
    igate = random.choice(nearest(call, list(igates), 2))
    payload = position(call, random.choice(symbols), "Relaywatch demo")
    kind = random.random()
    if kind < 0.30:
        # Heard here on the air, directly or through digipeaters: no IGate in the path.
        if kind < 0.10:
            path = "WIDE1-1,WIDE2-1"
        elif kind < 0.22:
            path = f"{near_digis[0]}*,WIDE2-1"
        else:
            path = f"{near_digis[0]},{random.choice(near_digis[1:])}*,WIDE2*"
        lines.append(heard_on_air(step, f"{call}>APRS,{path}:{payload}"))
        continue
    if kind < 0.36:
        path = "TCPIP*,qAC,T2DEMO"  # sent over the internet: not heard on RF
    elif kind < 0.40:
        path = f"TCPIP*,qAS,{igate}"  # passed on by another server
    elif kind < 0.55:
        path = f"WIDE1-1,WIDE2-1,qAR,{igate}"  # heard directly by the IGate
    elif kind < 0.82:
        path = f"{near_digis[0]}*,WIDE2-1,qAR,{igate}"
    else:
        path = f"{near_digis[0]},{random.choice(near_digis[1:])}*,WIDE2*,qAR,{igate}"
    lines.append(f"{call}>APRS,{path}:{payload}")

(here / "capture.tnc2").write_bytes(("\r\n".join(lines) + "\r\n").encode("ascii"))
print(f"{len(lines) - 1} packets, {len(positions)} stations with a position")
