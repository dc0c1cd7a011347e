"""The built site served on a free port of the loopback, quietly, for the
page benches: serve(site) starts it and gives the server and its address;
with `head`, each HTML page has it put first in its <head>."""

import functools
import http.server
import os
import threading


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    head = b""

    def do_GET(self):
        path = self.path.split("?")[0]
        if not self.head or not path.endswith(".html"):
            return super().do_GET()
        with open(os.path.join(self.directory, path.lstrip("/")), "rb") as f:
            page = f.read().replace(b"<head>", b"<head>" + self.head, 1)
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)

    def log_message(self, *args):
        pass


def serve(site, head=b""):
    handler = type("SiteHandler", (QuietHandler,), {"head": head})
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(handler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}"
