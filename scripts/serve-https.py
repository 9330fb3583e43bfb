#!/usr/bin/env python3
"""Serves a directory over HTTPS for a development build of the shell, with the types that
module scripts need (text/javascript for .js and .mjs).

Usage: scripts/serve-https.py DIR PORT CERT KEY      e.g. sdk/example 5173 build/dev/tls/cert.pem build/dev/tls/key.pem
"""
import functools
import http.server
import ssl
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".js": "text/javascript", ".mjs": "text/javascript", ".json": "application/json"}

    def end_headers(self):
        # A page under development changes all the time; the shell should never keep an old copy.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


def main(directory, port, cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    # Only this machine may reach the page under development.
    server = http.server.ThreadingHTTPServer(("127.0.0.1", int(port)), functools.partial(Handler, directory=directory))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"serving {directory} on https://localhost:{port}/", file=sys.stderr)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    main(*sys.argv[1:])
