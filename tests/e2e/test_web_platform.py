#!/usr/bin/env python3
"""What the application gets of the web platform beyond a plain browser's defaults: the
Permissions API reads the user's answers, sound plays without a click, storage and
cross-origin isolation. Other sites and windows keep the engine's own rules."""
import array
import json
import time

from harness import (HERE, ORIGIN, AppServer, Session, check, main, start_with_app, terminate, wait_until)
from test_permissions import ASK_LOCATION, ASK_MICROPHONE, through_the_dialog

APP_PORT = int(ORIGIN.rsplit(":", 1)[1])
OTHER = f"https://127.0.0.1:{APP_PORT + 1}"
APP_PAGE = (HERE / "app_page.html").read_bytes()
NAMES = ["microphone", "camera", "geolocation", "notifications"]

QUERY = """
const names = %s;
const states = {};
for (const name of names) {
  states[name] = await navigator.permissions.query({name}).then(s => s.state, e => e.name);
}
""" % json.dumps(NAMES)

# A frame of another site that its embedder allows everything, and a pop-up of the
# application itself: each tells what the Permissions API says to it.
FOREIGN_QUERY = ("<!doctype html><meta charset='utf-8'><body><script>(async () => {" + QUERY +
                 "parent.postMessage(states, '*'); })();</script>").encode()
POPUP_QUERY = ("<!doctype html><meta charset='utf-8'><title>probe</title><body><script>(async () => {" + QUERY +
               "await fetch('/popup-states', {method: 'POST', body: JSON.stringify(states)}); })();</script>").encode()

# One second of a 440 Hz tone at half of full scale, as a WAV file made in the page.
TONE = """
const rate = 44100, length = rate;
const data = new DataView(new ArrayBuffer(44 + length * 2));
const text = (at, s) => [...s].forEach((c, i) => data.setUint8(at + i, c.charCodeAt(0)));
text(0, 'RIFF'); data.setUint32(4, 36 + length * 2, true); text(8, 'WAVEfmt ');
data.setUint32(16, 16, true); data.setUint16(20, 1, true); data.setUint16(22, 1, true);
data.setUint32(24, rate, true); data.setUint32(28, rate * 2, true); data.setUint16(32, 2, true);
data.setUint16(34, 16, true); text(36, 'data'); data.setUint32(40, length * 2, true);
for (let i = 0; i < length; i++) data.setInt16(44 + i * 2, Math.round(16000 * Math.sin(2 * Math.PI * 440 * i / rate)), true);
const audio = new Audio(URL.createObjectURL(new Blob([data.buffer], {type: 'audio/wav'})));
audio.loop = true;
window.tone = audio;
return await audio.play().then(() => 'playing', e => e.name);
"""


def click_in(s, window):
    g = s.geometry(window)
    s.x("xdotool", "mousemove", "--sync", str(g["x"] + g["width"] // 2), str(g["y"] + g["height"] // 2))
    s.x("xdotool", "click", "1")


def full_window_button(script):
    """A button over the whole page that runs `script` when the user clicks it."""
    return f"""
const b = document.createElement('button');
b.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:100%';
b.onclick = () => {{ {script} }};
document.body.appendChild(b);
return true;"""


def go(page, address):
    """Sends the page's window to `address` by script; the navigation races any answer."""
    page.jobs.put({"id": -1, "code": f"location.href = {json.dumps(address)};"})


def top_states(server):
    return server.evaluate(QUERY + "return states;")


def case_the_permissions_api_reads_the_users_answers():
    with Session() as s:
        other = AppServer(port=APP_PORT + 1, pages={"/query": FOREIGN_QUERY}).start()
        server, shell, window = start_with_app(s, pages={"/popup-query": POPUP_QUERY})
        states = top_states(server)
        check(states == {"microphone": "prompt", "camera": "prompt", "geolocation": "prompt",
                         "notifications": "granted"}, f"before any answer: {states}")
        check(through_the_dialog(s, server, ASK_MICROPHONE, "alt+i") == "granted", "the microphone allowed")
        check(through_the_dialog(s, server, ASK_LOCATION, "alt+r") == "denied", "the location refused")
        states = top_states(server)
        check(states == {"microphone": "granted", "camera": "prompt", "geolocation": "denied",
                         "notifications": "granted"}, f"after the answers: {states}")
        # After a restart the answers come from the preferences file alone. The engine reads
        # a refused location as "prompt" to the page, by a rule of its own that keeps a site
        # from learning it was refused; it is never "granted".
        terminate(shell)
        server.loaded.clear()
        shell = s.launch()
        server.wait_loaded()
        states = top_states(server)
        check(states["microphone"] == "granted" and states["geolocation"] in ("denied", "prompt"),
              f"after a restart: {states}")

        framed = server.evaluate(f"""
            const got = new Promise(done => addEventListener('message', e => done(e.data), {{once: true}}));
            const frame = document.createElement('iframe');
            frame.allow = 'microphone; camera; geolocation';
            frame.src = {json.dumps(OTHER + "/query")};
            document.body.appendChild(frame);
            return await got;
        """, timeout=30)
        check(all(framed[name] == "denied" for name in ("microphone", "camera", "geolocation")),
              f"a frame of another site reads {framed}")

        server.evaluate(full_window_button("window.open('/popup-query', 'probe', 'width=400,height=300');"))
        click_in(s, s.find_window())
        wait_until(lambda: server.posts.get("/popup-states"), 20, what="the pop-up's states")
        popup = json.loads(server.posts["/popup-states"][0][1])
        # WebKitGTK answers a pop-up's queries itself ("prompt") without asking the shell; what
        # a pop-up asks for is refused without a question, so it must never read "granted".
        check(all(state != "granted" for state in popup.values()), f"a pop-up of the application reads {popup}")
        terminate(shell)
        other.stop()


def peak_of(path):
    data = path.read_bytes()
    samples = array.array("h", data[: len(data) // 2 * 2])
    return max((abs(v) for v in samples), default=0)


def case_the_application_plays_sound_without_a_click():
    with Session() as s:
        other = AppServer(port=APP_PORT + 1, pages={"/": APP_PAGE}).start()
        server, shell, window = start_with_app(s)
        recording = s.root / "sink.raw"
        recorder = s.record_sound(recording)
        check(server.evaluate(TONE) == "playing", "the application's sound did not start without a click")
        # The tone loops until the sink has heard it: on a busy machine the engine's audio
        # pipeline may take a while to reach the sound server after play() resolves. The tone
        # is at half of full scale; a peak of a tenth is unmistakably it.
        deadline = time.monotonic() + 15
        while peak_of(recording) <= 3000 and time.monotonic() < deadline:
            time.sleep(0.25)
        server.evaluate("window.tone.pause(); return true;")
        recorder.terminate()
        recorder.wait(5)
        check(peak_of(recording) > 3000, f"the sink heard a peak of {peak_of(recording)}")

        # Another site in the window keeps the engine's rule: no sound before a click.
        go(server, OTHER + "/")
        other.wait_loaded()
        refused = other.evaluate(TONE)
        check(refused == "NotAllowedError", f"another site's sound without a click: {refused}")
        terminate(shell)
        other.stop()


ISOLATION = """
return {isolated: self.crossOriginIsolated, shared: typeof SharedArrayBuffer,
        works: typeof SharedArrayBuffer === 'function'
            ? Atomics.add(new Int32Array(new SharedArrayBuffer(8)), 0, 5) === 0 : null};
"""


def case_storage_and_cross_origin_isolation():
    with Session() as s:
        server = AppServer(pages={"/isolated": APP_PAGE})
        server.extra_headers["/isolated"] = {"Cross-Origin-Opener-Policy": "same-origin",
                                             "Cross-Origin-Embedder-Policy": "require-corp"}
        server.start()
        _, shell, window = start_with_app(s, server=server)
        storage = server.evaluate("""
            if (!navigator.storage) return null;
            const estimate = await navigator.storage.estimate();
            return {quota: estimate.quota, usage: estimate.usage,
                    persist: await navigator.storage.persist(), persisted: await navigator.storage.persisted()};
        """)
        check(storage is not None, "the page has no navigator.storage")
        check(storage["quota"] > 0 and storage["usage"] >= 0, f"the estimate: {storage}")
        check(storage["persist"] == storage["persisted"], f"persist() and persisted() disagree: {storage}")
        plain = server.evaluate(ISOLATION)
        check(plain == {"isolated": False, "shared": "undefined", "works": None},
              f"without COOP and COEP: {plain}")
        before = len(server.loaded)
        go(server, ORIGIN + "/isolated")
        server.wait_loaded(before + 1)
        isolated = server.evaluate(ISOLATION)
        check(isolated["isolated"] is True, f"with COOP and COEP the document is not isolated: {isolated}")
        check(isolated["works"] in (True, None), f"SharedArrayBuffer in the isolated document: {isolated}")
        terminate(shell)


if __name__ == "__main__":
    main(globals())
