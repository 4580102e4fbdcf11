#!/usr/bin/env python3
"""Writes ai_core.json, the AI-core emblem's animation (Lottie JSON, as rlottie reads it).

The drawing sits on the brand mark (ai_core_brand.svg, same 512 x 512 canvas): signal points at
the ends of the die's traces, data points travelling to and from the cloud, the cloud's traffic
glow, the die's heat glow, an orbit and the core's pulses. App drives the named layers frame by
frame; everything else runs on the asset's own 600-frame (20 s) timeline. Frames 0 to 35 hold
the success sequence: a flash of the core and a pulse leaving it.

Run it after changing the drawing: python3 make_ai_core_animation.py
"""

import json
import pathlib

FRAMES = 600
SIGNAL = [0xBD / 255, 0xEF / 255, 0xFF / 255, 1]
HEAT = [0x62 / 255, 0x5D / 255, 0xFF / 255, 1]
PALE = [0xA5 / 255, 0xF3 / 255, 0xFC / 255, 1]
WHITE = [0xE0 / 255, 0xF2 / 255, 0xFE / 255, 1]
CENTRE = [256, 256]


def static(value):
    return {"a": 0, "k": value}


def eased(keys, linear=False):
    """keys: [(frame, value)]; values are lists. Ease in and out, or linear."""
    out = []
    for i, (t, v) in enumerate(keys):
        k = {"t": t, "s": v}
        if i + 1 < len(keys):
            n = len(v)
            if linear:
                k["o"] = {"x": [0.0] * n, "y": [0.0] * n}
                k["i"] = {"x": [1.0] * n, "y": [1.0] * n}
            else:
                k["o"] = {"x": [0.42] * n, "y": [0.0] * n}
                k["i"] = {"x": [0.58] * n, "y": [1.0] * n}
        out.append(k)
    return {"a": 1, "k": out}


def transform(position=None, opacity=100, scale=None, rotation=0, anchor=None):
    return {
        "ty": "tr", "nm": "Transform",
        "p": position if isinstance(position, dict) else static(position or [0, 0]),
        "a": static(anchor or [0, 0]),
        "s": scale if isinstance(scale, dict) else static(scale or [100, 100]),
        "r": rotation if isinstance(rotation, dict) else static(rotation),
        "o": opacity if isinstance(opacity, dict) else static(opacity),
        "sk": static(0), "sa": static(0),
    }


def group(name, items, **tr):
    return {"ty": "gr", "nm": name, "it": items + [transform(**tr)]}


def ellipse(size, centre=(0, 0), name="ellipse"):
    return {"ty": "el", "nm": name, "d": 1, "p": static(list(centre)), "s": static([size, size])}


def rect(size, radius, centre=(0, 0), name="rect"):
    return {"ty": "rc", "nm": name, "d": 1, "p": static(list(centre)), "s": static([size, size]), "r": static(radius)}


def fill(color, opacity=100, name="fill"):
    return {"ty": "fl", "nm": name, "c": static(color), "o": static(opacity), "r": 1}


def stroke(color, width, opacity=100, name="stroke", dash=None):
    s = {"ty": "st", "nm": name, "c": static(color), "o": static(opacity), "w": static(width), "lc": 2, "lj": 2,
         "ml": 4}
    if dash:
        s["d"] = [{"n": "d", "nm": "dash", "v": static(dash[0])}, {"n": "g", "nm": "gap", "v": static(dash[1])}]
    return s


def path(vertices, ins, outs, closed=True, name="path"):
    return {"ty": "sh", "nm": name, "d": 1, "ks": static({"c": closed, "v": vertices, "i": ins, "o": outs})}


def layer(name, shapes, ip=0, op=FRAMES, opacity=100, rotation=0, position=None):
    return {
        "ddd": 0, "ty": 4, "nm": name, "sr": 1, "ao": 0, "bm": 0, "ip": ip, "op": op, "st": 0,
        "ks": {"o": static(opacity), "r": rotation if isinstance(rotation, dict) else static(rotation),
               "p": static(position or [0, 0, 0]), "a": static([0, 0, 0]), "s": static([100, 100, 100])},
        "shapes": shapes,
    }


def signal_point(name, centre):
    # Lit by App. rlottie applies no opacity set on a group or layer at run time, so App sets
    # it on every fill and stroke below the driven group: those draw at 100 %, and any
    # opacity of their own sits on a group of their own (which rlottie multiplies in), one
    # fill or stroke per group.
    return layer(name, [group("signal point", [
        group("halo", [ellipse(24), fill(SIGNAL, 100, "halo fill")], opacity=28),
        group("signal core", [ellipse(12), fill(SIGNAL, 100, "signal fill")]),
    ], position=list(centre))])


def cloud_signal(name, x, start, end, begin, length):
    keys = [(begin, [x, start]), (begin + length, [x, end])]
    return layer(name, [group("cloud signal point", [
        group("cloud signal core", [ellipse(10), fill(SIGNAL, 100, "cloud signal fill")]),
    ], position=eased(keys, linear=True))], ip=begin, op=begin + length)


# The cloud outline above the die, as in the brand mark.
CLOUD_V = [[212, 144], [292, 144], [296, 112], [250, 98], [214, 116]]
CLOUD_I = [[-14, 0], [0, 0], [16, 10], [12, -14], [-2, -22]]
CLOUD_O = [[0, 0], [14, 0], [-2, -22], [-12, -12], [-16, 2]]


def traffic(name, width, opacity):
    return group(name, [path(CLOUD_V, CLOUD_I, CLOUD_O), stroke(SIGNAL, width, 100, "traffic stroke")], opacity=opacity)


def heat(name, size, radius, width, opacity):
    return group(name, [rect(size, radius, CENTRE), stroke(HEAT, width, 100, "heat stroke")], opacity=opacity)


def pulse(begin):
    length = 36
    return layer("core pulse", [group("pulse ring", [ellipse(80), stroke(PALE, 6, 100, "pulse stroke")],
                                      position=CENTRE,
                                      scale=eased([(begin, [100, 100]), (begin + length, [380, 380])]),
                                      opacity=eased([(begin, [90]), (begin + length, [0])]))],
                 ip=begin, op=begin + length)


def build():
    layers = []
    for k in range(4):
        layers.append(signal_point(f"signal left {k + 1}", (118, 196 + 40 * k)))
    for k in range(4):
        layers.append(signal_point(f"signal right {k + 1}", (394, 196 + 40 * k)))
    for k in range(8):
        layers.append(signal_point(f"signal bottom {k + 1}", (165 + 26 * k, 392)))
    for k in range(8):
        layers.append(cloud_signal(f"cloud upload {k + 1}", 236, 166, 126, 75 * k, 75))
    for k in range(8):
        layers.append(cloud_signal(f"cloud download {k + 1}", 276, 126, 166, 75 * k, 75))
    # The success sequence and the core's breathing.
    layers.append(layer("core flash", [group("core light", [ellipse(80, CENTRE), fill(WHITE, 100, "light fill")],
                                             opacity=eased([(0, [0]), (12, [60]), (35, [0]), (150, [22]), (300, [0]),
                                                            (450, [22]), (600, [0])]))]))
    for begin in (0, 150, 300, 450):
        layers.append(pulse(begin))
    layers.append(layer("core orbit", [group("orbit", [
        group("orbit ring", [ellipse(324, CENTRE), stroke(PALE, 3, 45, "orbit stroke", dash=(18, 14))]),
        group("orbit spark", [ellipse(14, (256, 94)), fill(WHITE, 100, "spark fill")]),
    ], position=CENTRE, anchor=CENTRE, rotation=eased([(0, [0]), (FRAMES, [360])], linear=True))]))
    # Traffic and heat glow: App sets their colours and opacities.
    layers.append(layer("cloud traffic glow", [group("traffic glow", [
        traffic("traffic outer", 14, 30), traffic("traffic edge", 5, 90)])]))
    layers.append(layer("chip heat glow", [group("heat glow", [
        heat("heat outer", 218, 52, 22, 22), heat("heat middle", 198, 42, 12, 45), heat("heat edge", 182, 34, 4, 95)])]))
    for index, l in enumerate(layers, start=1):
        l["ind"] = index
    return {"v": "5.7.0", "fr": 30, "ip": 0, "op": FRAMES, "w": 512, "h": 512, "nm": "ai_core", "ddd": 0,
            "assets": [], "layers": layers}


if __name__ == "__main__":
    out = pathlib.Path(__file__).with_name("ai_core.json")
    out.write_text(json.dumps(build(), separators=(",", ":")) + "\n")
