#!/usr/bin/env python3
"""Writes position-corpus.tnc2: TNC2 lines covering every position form the decoder reads,
with random positions encoded from the protocol's field layouts, and lines without a position.
The agreement test decodes each with direwolf's decode_aprs and with ours.
Run again (it is seeded) only to change the corpus: ./make-position-corpus.py > position-corpus.tnc2
"""
import functools
import random

rnd = random.Random(20261223)
B91 = [chr(33 + i) for i in range(91)]


def call():
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    c = rnd.choice(["K", "W", "N", "G", "VK", "DL", "JA", "PY"]) + str(rnd.randint(0, 9))
    c += "".join(rnd.choice(letters) for _ in range(rnd.randint(1, 3)))
    if rnd.random() < 0.6:
        c += "-" + str(rnd.randint(1, 15))
    return c


def path():
    return rnd.choice(["", ",WIDE2-1", ",RLY1*,WIDE2-1", ",TCPIP*,qAC,T2TEST", ",RLY1,RLY2*,qAR,IGATE-10"])


def latlon():
    return rnd.uniform(-89.999, 89.999), rnd.uniform(-179.999, 179.999)


def dm_text(value, degree_digits, positive, negative):
    hundredths = round(abs(value) * 6000)
    d, m = divmod(hundredths, 6000)
    return "%0*d%02d.%02d%s" % (degree_digits, d, m // 100, m % 100, positive if value >= 0 else negative)


def blank(text, ambiguity, degree_digits):
    chars = list(text)
    order = [degree_digits + 4, degree_digits + 3, degree_digits + 1, degree_digits]
    for i in range(ambiguity):
        chars[order[i]] = " "
    return "".join(chars)


def table():
    return rnd.choice(["/", "\\", rnd.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")])


def code():
    return rnd.choice("!#$%&'()*+-.0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuvwxyz")


def timestamp():
    return rnd.choice(["%02d%02d%02dz" % (rnd.randint(1, 28), rnd.randint(0, 23), rnd.randint(0, 59)),
                       "%02d%02d%02dh" % (rnd.randint(0, 23), rnd.randint(0, 59), rnd.randint(0, 59)),
                       "%02d%02d%02d/" % (rnd.randint(1, 28), rnd.randint(0, 23), rnd.randint(0, 59))])


def uncompressed(ambiguity=0):
    lat, lon = latlon()
    la = blank(dm_text(lat, 2, "N", "S"), ambiguity, 2)
    lo = dm_text(lon, 3, "E", "W")
    if rnd.random() < 0.5:  # some senders blank the longitude too
        lo = blank(lo, ambiguity, 3)
    return la + table() + lo + code()


def base91(value):
    digits = []
    for _ in range(4):
        digits.append(B91[value % 91])
        value //= 91
    return "".join(reversed(digits))


def compressed(extension=True):
    lat, lon = latlon()
    y = round(380926 * (90 - lat))
    x = round(190463 * (180 + lon))
    t = rnd.choice(["/", "\\", rnd.choice("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), rnd.choice("abcdefghij")])
    text = t + base91(y) + base91(x) + code()
    if extension:
        text += rnd.choice(B91) + rnd.choice(B91) + rnd.choice("!#/3;GKS[c")
    return text


def info_position():
    kind = rnd.randrange(6)
    if kind == 0:
        return rnd.choice("!=") + uncompressed() + " comment"
    if kind == 1:
        return rnd.choice("/@") + timestamp() + uncompressed()
    if kind == 2:
        return rnd.choice("!=") + compressed(rnd.random() < 0.8)
    if kind == 3:
        return rnd.choice("/@") + timestamp() + compressed()
    if kind == 4:
        return rnd.choice("!=") + uncompressed(rnd.randint(1, 4))
    return "@" + timestamp() + uncompressed(rnd.randint(1, 4)) + "/A=000123"


def mic_e():
    lat, lon = latlon()
    ambiguity = rnd.choice([0, 0, 0, 1, 2, 3, 4])
    hundredths = round(abs(lat) * 6000)
    d, m = divmod(hundredths, 6000)
    digits = "%02d%02d%02d" % (d, m // 100, m % 100)
    lon_hundredths = round(abs(lon) * 6000)
    ld, lm = divmod(lon_hundredths, 6000)
    lmin, lhun = divmod(lm, 100)
    if lhun < 4 or ld in (9, 99):
        return mic_e()  # keeps every byte printable
    offset = ld < 10 or ld >= 100
    flags = [None, None, None, lat >= 0, offset, lon < 0]
    dest = ""
    for i, ch in enumerate(digits):
        blanked = i >= 6 - ambiguity
        if i < 3:
            style = rnd.randrange(3)
            if blanked:
                dest += "LKZ"[style]
            else:
                dest += chr([ord("0"), ord("A"), ord("P")][style] + int(ch))
        else:
            if blanked:
                dest += "Z" if flags[i] else "L"
            else:
                dest += chr((ord("P") if flags[i] else ord("0")) + int(ch))
    if ld < 10:
        dbyte = ld + 118
    elif ld < 100:
        dbyte = ld + 28
    elif ld < 110:
        dbyte = ld + 8
    else:
        dbyte = ld - 100 + 28
    mbyte = lmin + 88 if lmin < 10 else lmin + 28
    info = rnd.choice("`'") + chr(dbyte) + chr(mbyte) + chr(lhun + 28)
    info += "".join(chr(rnd.randint(32, 126)) for _ in range(3))
    info += rnd.choice(">[kjuv-") + rnd.choice("/\\")
    if rnd.random() < 0.5:
        info += rnd.choice(['"4T}', "]=", "`_\"", ""])
    if rnd.random() < 0.3:
        dest += "-" + str(rnd.randint(1, 15))
    return call() + ">" + dest + path() + ":" + info


def nmea_sentence():
    lat, lon = latlon()
    la = "%02d%07.4f" % (int(abs(lat)), (abs(lat) % 1) * 60)
    lo = "%03d%07.4f" % (int(abs(lon)), (abs(lon) % 1) * 60)
    ns, ew = ("N" if lat >= 0 else "S"), ("E" if lon >= 0 else "W")
    talker = rnd.choice(["GP", "GP", "GN"])
    if rnd.random() < 0.5:
        body = "%sRMC,%02d%02d%02d,A,%s,%s,%s,%s,%.3f,%.1f,%02d%02d%02d,,," % (
            talker, rnd.randint(0, 23), rnd.randint(0, 59), rnd.randint(0, 59), la, ns, lo, ew,
            rnd.uniform(0, 80), rnd.uniform(0, 359), rnd.randint(1, 28), rnd.randint(1, 12), rnd.randint(0, 99))
    else:
        body = "%sGGA,%02d%02d%02d,%s,%s,%s,%s,1,%02d,1.%d,%.1f,M,%.1f,M,," % (
            talker, rnd.randint(0, 23), rnd.randint(0, 59), rnd.randint(0, 59), la, ns, lo, ew,
            rnd.randint(4, 12), rnd.randint(0, 9), rnd.uniform(0, 900), rnd.uniform(-50, 50))
    return "$" + body + "*%02X" % functools.reduce(lambda a, c: a ^ ord(c), body, 0)


def object_name(width):
    chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -#."
    return "".join(rnd.choice(chars) for _ in range(width)).strip() or "OBJ"


def object_info():
    name = object_name(rnd.randint(1, 9)).ljust(9)
    pos = uncompressed() if rnd.random() < 0.6 else compressed()
    return ";" + name + rnd.choice("**_") + timestamp() + pos + "object"


def mic_e_inner():
    header, info = mic_e().split(":", 1)
    return header.split(",")[0] + ",TCPIP,IGATE*:" + info


def item_info():
    name = object_name(rnd.randint(3, 9))
    while len(name) < 3:
        name += "X"
    pos = uncompressed() if rnd.random() < 0.6 else compressed()
    return ")" + name + rnd.choice("!!_") + pos


lines = []
for _ in range(200):
    lines.append(call() + ">APRS" + path() + ":" + info_position())
for _ in range(200):
    lines.append(mic_e())
for _ in range(100):
    lines.append(call() + ">APRS" + path() + ":" + nmea_sentence())
for _ in range(100):
    lines.append(call() + ">APRS" + path() + ":" + object_info())
for _ in range(100):
    lines.append(call() + ">APRS" + path() + ":" + item_info())
for _ in range(100):
    inner = rnd.choice([lambda: call() + ">APRS,TCPIP,IGATE*:" + info_position(),
                        mic_e_inner,
                        lambda: call() + ">APRS,TCPIP,IGATE*:" + object_info()])()
    lines.append("IGATE>APRS" + path() + ":}" + inner)
# Edges of each form.
lines += [
    "N0CALL>APRS:!4903.50n/07201.75w-",
    "N0CALL>APRS:!9000.00N/18000.00E-",
    "N0CALL>APRS:!0000.00S/00000.00W-",
    "N0CALL>APRS:!4903.  N/07201.75W-",
    "N0CALL>APRS:!49  .  N/072  .  W-",
    "N0CALL>APRS:!/!!!!!!!!>  T",
    "N0CALL>APRS:!/5L!!<*e7>",
    "N0CALL>T2SPPW:`{51!f?>/",
    "N0CALL>T2SPPW:`p51!f?>/",
    "N0CALL>T2SP0W:`c]1!f?>/",
    "N0CALL>CBD010:`c51!f?>\\",
    "N0CALL>T2KZZZ:`c51!f?>/",
    "N0CALL>S32U6T:`(_fn\"Oj/",
    "IGATE>APRS:}GATE2>APRS,TCPIP*:}W1AW>APRS:;LEADER   *092345z4903.50N/07201.75W>",
]
# Packets without a position, or with a broken one.
lines += [
    "N0CALL>APRS:>Status text",
    "N0CALL>APRS::BLN1     :Bulletin text",
    "N0CALL>APRS:T#005,199,000,255,073,123,01101001",
    "N0CALL>APRS:_10090556c220s004g005t077r000p000P000h50b09900",
    "N0CALL>APRS:!4960.00N/07201.75W-",
    "N0CALL>APRS:!9100.00N/07201.75W-",
    "N0CALL>APRS:!4903.50N/18100.00W-",
    "N0CALL>APRS:!/5L !<*e7>7P[",
    "N0CALL>APRS:$GPRMC,063909,A,3349.4302,N,11700.3721,W,43.022,89.3,291099,13.6,E*53",
    "N0CALL>APRS:$GPRMC,063909,V,3349.4302,N,11700.3721,W,43.022,89.3,291099,13.6,E*45",
    "N0CALL>APRS:<IGATE,MSG_CNT=0,LOC_CNT=0",
    "N0CALL>APRS:}W1AW>APRS,TCPIP,N0CALL*:>inner status",
]
for line in lines:
    print(line)
