#!/usr/bin/env python3
"""Pixel checks on a screenshot in binary PPM (P6), as xwdtopnm writes it.

  pixels.py count FILE X0 Y0 X1 Y1 R G B TOL   pixels within TOL of the colour
  pixels.py bright FILE X0 Y0 X1 Y1 MIN        pixels whose channels are all >= MIN
  pixels.py mean FILE X0 Y0 X1 Y1              mean "R G B" (rounded)
  pixels.py find FILE X0 Y0 X1 Y1 R G B TOL    centre "X Y" of the matching pixels; exit 1 if none
  pixels.py differ FILE X0 Y0 X1 Y1 DX DY MIN  how many pixels are bright (all channels >= MIN)
                                              in one of the rectangle and the rectangle moved
                                              by DX, DY, but not in both

Rectangles include X0, Y0 and exclude X1, Y1.
"""
import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        if pos >= len(data):
            raise SystemExit(f"{path}: not a PPM image")
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while end < len(data) and not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise SystemExit(f"{path}: not an 8-bit P6 image")
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def pixels(path, x0, y0, x1, y1):
    w, h, px = read_ppm(path)
    for y in range(max(y0, 0), min(y1, h)):
        row = y * w * 3
        for x in range(max(x0, 0), min(x1, w)):
            i = row + 3 * x
            yield x, y, px[i], px[i + 1], px[i + 2]


def main(argv):
    cmd, path = argv[1], argv[2]
    x0, y0, x1, y1 = (int(v) for v in argv[3:7])
    rest = [int(v) for v in argv[7:]]
    if cmd == "count":
        r, g, b, tol = rest
        print(sum(1 for _, _, pr, pg, pb in pixels(path, x0, y0, x1, y1)
                  if abs(pr - r) <= tol and abs(pg - g) <= tol and abs(pb - b) <= tol))
    elif cmd == "bright":
        (low,) = rest
        print(sum(1 for _, _, pr, pg, pb in pixels(path, x0, y0, x1, y1) if min(pr, pg, pb) >= low))
    elif cmd == "mean":
        n, sums = 0, [0, 0, 0]
        for _, _, *c in pixels(path, x0, y0, x1, y1):
            n += 1
            for k in range(3):
                sums[k] += c[k]
        print(" ".join(str(round(s / max(n, 1))) for s in sums))
    elif cmd == "find":
        r, g, b, tol = rest
        hits = [(x, y) for x, y, pr, pg, pb in pixels(path, x0, y0, x1, y1)
                if abs(pr - r) <= tol and abs(pg - g) <= tol and abs(pb - b) <= tol]
        if not hits:
            return 1
        print(sum(x for x, _ in hits) // len(hits), sum(y for _, y in hits) // len(hits))
    elif cmd == "differ":
        dx, dy, low = rest
        a = {(x, y) for x, y, pr, pg, pb in pixels(path, x0, y0, x1, y1) if min(pr, pg, pb) >= low}
        b = {(x - dx, y - dy) for x, y, pr, pg, pb in pixels(path, x0 + dx, y0 + dy, x1 + dx, y1 + dy)
             if min(pr, pg, pb) >= low}
        print(len(a ^ b))
    else:
        raise SystemExit(f"unknown command {cmd}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
