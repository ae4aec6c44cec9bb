#!/usr/bin/env python3
"""Stand-in cross-promotion server for development and tests.

Serves the game's API (/v2/version, /v2/crossApps by GET and POST) and the
promoted apps' assets: PNG pictures drawn here and a short MP4 video.

  server.py [--port N] [--port-file FILE] [--apps a,b,...] [--mode MODE]

--apps picks the promoted apps by name (default: all). Modes for tests:
ok, fail (success false), garbage (not JSON), oversize (the first picture
is 64 MiB), cut (pictures end halfway, then the connection drops), down
(every request answers 503), deep (answers nested 100,000 deep).
"""
import argparse
import http.server
import json
import os
import struct
import sys
import threading
import urllib.parse
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

APPS = {
    # name: (package, kind, colours)
    "castle": ("games.example.castle", 0, ((0xE8, 0x44, 0x3A), (0xF2, 0xB7, 0x05))),
    "rocket": ("games.example.rocket", 0, ((0x1B, 0x8F, 0xB8), (0xFF, 0xFF, 0xFF))),
    "puzzle": ("games.example.puzzle", 0, ((0x2E, 0x9E, 0x5B), (0x8E, 0x44, 0xAD))),
    "racer": ("games.example.racer", 1, None),
}


def png(width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def picture(colours):
    (a, b) = colours
    w, h = 240, 160

    def pixel(x, y):
        # A round badge on a two-tone background.
        dx, dy = x - w / 2, y - h / 2
        if dx * dx + dy * dy < 50 * 50:
            return b
        return a if (x // 40 + y // 40) % 2 == 0 else tuple(max(0, c - 40) for c in a)

    return png(w, h, pixel)


class State:
    mode = "ok"
    apps = list(APPS)
    base = ""
    requests = []
    lock = threading.Lock()


def app_list(placement):
    data = []
    for name in State.apps:
        package, kind, _ = APPS[name]
        ext = "mp4" if kind else "png"
        data.append({"package_name": package, "type": kind, "v": 1, "url_asset": f"{State.base}/assets/{name}.{ext}"})
    return {"success": State.mode != "fail", "data": data, "placement": placement}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        pass

    def send(self, status, body, kind="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        # The browser build fetches from the page's own origin.
        self.send_header("Access-Control-Allow-Origin", "*")
        self.end_headers()
        self.wfile.write(body)

    def api(self, path, query):
        if State.mode == "down":
            return self.send(503, b"{}")
        if State.mode == "garbage":
            return self.send(200, b"<html>not json", "text/html")
        if State.mode == "deep":
            return self.send(200, b'{"success": true, "data": ' + b"[" * 100000 + b"]" * 100000 + b"}")
        if path == "/v2/version":
            return self.send(200, json.dumps({"version": 1}).encode())
        if path == "/v2/crossApps":
            placement = query.get("placement", [""])[0]
            return self.send(200, json.dumps(app_list(placement)).encode())
        return self.send(404, b"{}")

    def asset(self, name):
        stem, _, ext = name.rpartition(".")
        if stem not in APPS:
            return self.send(404, b"")
        if ext == "mp4":
            with open(os.path.join(HERE, "promo.mp4"), "rb") as f:
                body = f.read()
            kind = "video/mp4"
        else:
            body = picture(APPS[stem][2])
            kind = "image/png"
        if State.mode == "oversize" and ext == "png":
            body = body + b"\x00" * (64 << 20)
        if State.mode == "cut":
            self.send_response(200)
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.send(200, body, kind)

    def record(self):
        with State.lock:
            State.requests.append(self.command + " " + self.path)

    def do_GET(self):
        self.record()
        url = urllib.parse.urlparse(self.path)
        if url.path.startswith("/assets/"):
            return self.asset(url.path[len("/assets/"):])
        if url.path == "/requests":
            with State.lock:
                return self.send(200, json.dumps(State.requests).encode())
        return self.api(url.path, urllib.parse.parse_qs(url.query))

    def do_POST(self):
        self.record()
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(min(length, 1 << 16))
        url = urllib.parse.urlparse(self.path)
        if url.path != "/v2/crossApps":
            return self.send(404, b"{}")
        try:
            json.loads(body or b"{}")
        except ValueError:
            return self.send(400, b"{}")
        return self.api(url.path, {"placement": ["post"]})


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--port", type=int, default=8091)
    p.add_argument("--port-file")
    p.add_argument("--apps", default=",".join(APPS))
    p.add_argument("--mode", default="ok", choices=["ok", "fail", "garbage", "oversize", "cut", "down", "deep"])
    a = p.parse_args()
    State.mode = a.mode
    State.apps = [n for n in a.apps.split(",") if n in APPS]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", a.port), Handler)
    State.base = f"http://127.0.0.1:{server.server_address[1]}"
    if a.port_file:
        with open(a.port_file + ".tmp", "w") as f:
            f.write(str(server.server_address[1]))
        os.replace(a.port_file + ".tmp", a.port_file)
    print(f"cross-promotion stand-in on {State.base} ({State.mode})", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
