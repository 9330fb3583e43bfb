"""Runs script in any page of the shell through WebKit's remote inspector.

The tests start the shell with WEBKIT_INSPECTOR_HTTP_SERVER, which makes the web engine
serve its inspector protocol over a WebSocket. That reaches pages the test server cannot
drive, such as the shell's own placeholder, which has no script of its own.
"""
import base64
import json
import os
import socket
import struct
import time

INSPECTOR_PORT = 9222


class WebSocket:
    def __init__(self, host, port, path, timeout=10.0):
        self.sock = socket.create_connection((host, port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f"GET {path} HTTP/1.1\r\nHost: {host}:{port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                   f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        response = b""
        while b"\r\n\r\n" not in response:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("the inspector closed the connection")
            response += chunk
        head, self.buffer = response.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise ConnectionError(f"no WebSocket: {head[:200]!r}")

    def send(self, text):
        data = text.encode()
        header = bytes([0x81])
        mask = os.urandom(4)
        if len(data) < 126:
            header += bytes([0x80 | len(data)])
        elif len(data) < 65536:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(data))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(data))
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(data))
        self.sock.sendall(header + mask + masked)

    def _read(self, n):
        while len(self.buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the inspector closed the connection")
            self.buffer += chunk
        out, self.buffer = self.buffer[:n], self.buffer[n:]
        return out

    def receive(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            length = b1 & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._read(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(length)
            opcode = b0 & 0x0F
            if opcode == 8:
                raise ConnectionError("the inspector closed the WebSocket")
            if opcode in (0, 1, 2):
                message += payload
                if b0 & 0x80:
                    return message.decode()


class Inspector:
    """One page target; `evaluate` runs an expression there and returns its JSON value."""

    def __init__(self, port=INSPECTOR_PORT, target_path="/socket/1/1/WebPage", timeout=20.0):
        deadline = time.monotonic() + timeout
        while True:
            try:
                self.ws = WebSocket("127.0.0.1", port, target_path)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.3)
        self.next_id = 0
        self.page_target = None
        self.ws.sock.settimeout(timeout)
        while self.page_target is None:
            message = json.loads(self.ws.receive())
            if message.get("method") == "Target.targetCreated":
                self.page_target = message["params"]["targetInfo"]["targetId"]

    def _command(self, method, params):
        self.next_id += 1
        inner_id = self.next_id
        inner = json.dumps({"id": inner_id, "method": method, "params": params})
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": "Target.sendMessageToTarget",
                                 "params": {"targetId": self.page_target, "message": inner}}))
        while True:
            message = json.loads(self.ws.receive())
            if message.get("method") == "Target.dispatchMessageFromTarget":
                reply = json.loads(message["params"]["message"])
                if reply.get("id") == inner_id:
                    if "error" in reply:
                        raise RuntimeError(reply["error"])
                    return reply["result"]

    def evaluate(self, expression, timeout=20.0):
        """Evaluates `expression` (which may be a promise) in the page's main world."""
        self.next_id += 1
        slot = f"__inspector_result_{self.next_id}"
        self._command("Runtime.evaluate", {"expression": f"""
            window.{slot} = undefined;
            Promise.resolve().then(() => ({expression})).then(
                v => {{ window.{slot} = JSON.stringify({{value: v === undefined ? null : v}}); }},
                e => {{ window.{slot} = JSON.stringify({{error: String(e && e.message !== undefined ? e.message : e)}}); }});
            0""", "returnByValue": True})
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            result = self._command("Runtime.evaluate", {"expression": f"window.{slot}", "returnByValue": True})
            value = result.get("result", {}).get("value")
            if value is not None:
                data = json.loads(value)
                if "error" in data:
                    raise RuntimeError(data["error"])
                return data["value"]
            time.sleep(0.05)
        raise TimeoutError(f"the expression did not settle: {expression[:80]!r}")
