#!/usr/bin/env python3
"""What the page may ask of the user: capture devices, the location, the clipboard. The
application's own top document asks through a dialog whose answer is remembered; any other
document or frame is refused without one."""
import json

from harness import (HERE, ORIGIN, AppServer, Session, check, main, start_with_app, terminate, wait_until)

APP_PORT = int(ORIGIN.rsplit(":", 1)[1])
OTHER = f"https://127.0.0.1:{APP_PORT + 1}"
DIALOG_TITLE = "İzin isteği"

# What a page runs to ask for the microphone: the promise is kept in the page, so that the
# test can answer the dialog while the request waits.
ASK_MICROPHONE = """
window.asked = navigator.mediaDevices.getUserMedia({audio: true}).then(
    stream => { stream.getTracks().forEach(t => t.stop()); return 'granted'; }, e => e.name);
return true;
"""
# Allowed is a position, or, where the desktop has no location service, any error but the
# refusal itself.
ASK_LOCATION = """
window.asked = new Promise(done => navigator.geolocation.getCurrentPosition(
    () => done('allowed'), e => done(e.code === e.PERMISSION_DENIED ? 'denied' : 'allowed')));
return true;
"""
# A frame of another site, allowed by its embedder to ask, that asks for everything it can
# and tells its embedder what became of each.
FOREIGN_FRAME = b"""<!doctype html><meta charset="utf-8"><body><script>
(async () => {
  const results = {};
  const media = async (constraints) => navigator.mediaDevices.getUserMedia(constraints).then(
      s => { s.getTracks().forEach(t => t.stop()); return 'granted'; }, e => e.name);
  results.microphone = await media({audio: true});
  results.location = await new Promise(done => navigator.geolocation.getCurrentPosition(
      () => done('allowed'), e => done(e.code === 1 ? 'denied' : 'allowed')));
  results.clipboard = await navigator.clipboard.readText().then(() => 'read', e => e.name);
  parent.postMessage(results, '*');
})();
</script>"""
# A frame of another site, allowed by its embedder to ask, that makes a nested frame which may
# not run scripts of its own and asks through that frame's objects: the script patch of the
# frames that run scripts never reaches the nested one.
NESTING_FRAME = b"""<!doctype html><meta charset="utf-8"><body><script>
const nested = document.createElement('iframe');
nested.sandbox = 'allow-same-origin';
nested.onload = async () => {
  const inner = nested.contentWindow;
  const results = {};
  results.microphone = await inner.navigator.mediaDevices.getUserMedia({audio: true}).then(
      s => { s.getTracks().forEach(t => t.stop()); return 'granted'; }, e => e.name);
  results.location = await new Promise(done => inner.navigator.geolocation.getCurrentPosition(
      () => done('allowed'), e => done(e.code === 1 ? 'denied' : 'allowed')));
  parent.postMessage(results, '*');
};
document.body.appendChild(nested);
</script>"""


def dialogs(session):
    found = session.x("xdotool", "search", "--onlyvisible", "--name", f"^{DIALOG_TITLE}$", check_status=False)
    return found.stdout.split()


def answer(session, key):
    """Answers the one open question with its button's access key."""
    wait_until(lambda: dialogs(session), 15, what="a permission dialog")
    # Whatever else the page asks meanwhile waits for this question's answer.
    shown = dialogs(session)
    check(len(shown) == 1, f"{len(shown)} permission dialogs at once")
    dialog = shown[0]
    session.x("xdotool", "windowactivate", "--sync", dialog, check_status=False)
    wait_until(lambda: session.active_window() == dialog, 10, what="the dialog to take the focus")
    session.x("xdotool", "key", "--clearmodifiers", key)
    wait_until(lambda: not dialogs(session), 10, what="the dialog to close")


def outcome(server):
    return wait_until(lambda: server.evaluate("return await Promise.race([window.asked, "
                                              "new Promise(r => setTimeout(() => r(null), 200))]);"),
                      20, what="the page's request to be answered")


def ask(server, script):
    server.evaluate(script)


def through_the_dialog(session, server, script, key):
    """The page's request, answered in the dialog with `key`; what the page then got."""
    ask(server, script)
    answer(session, key)
    return outcome(server)


def remembers_no_answer(session):
    path = session.preferences_file()
    return not path.exists() or "permissions" not in json.loads(path.read_text())


def restart(session, server):
    server.loaded.clear()
    shell = session.launch()
    server.wait_loaded()
    return shell


def case_the_application_asks_once_and_the_answer_is_remembered():
    with Session() as s:
        server, shell, window = start_with_app(s)
        check(through_the_dialog(s, server, ASK_MICROPHONE, "alt+i") == "granted",
              "the microphone was not granted after izin ver")
        # Asked again, in this run and after a restart: granted with no dialog.
        ask(server, ASK_MICROPHONE)
        check(outcome(server) == "granted", "the remembered answer was not applied")
        check(not dialogs(s), "a second dialog for a remembered answer")

        check(through_the_dialog(s, server, ASK_LOCATION, "alt+r") == "denied",
              "the location was not refused after reddet")
        saved = json.loads(s.preferences_file().read_text())
        check(saved.get("permissions") == {"microphone": "granted", "geolocation": "denied"},
              f"preferences file {saved}")
        terminate(shell)

        shell = restart(s, server)
        ask(server, ASK_MICROPHONE)
        check(outcome(server) == "granted", "the microphone not granted after a restart")
        ask(server, ASK_LOCATION)
        check(outcome(server) == "denied", "the location not refused after a restart")
        check(not dialogs(s), "a dialog after a restart")
        terminate(shell)

        # Deleting the file forgets the answers.
        s.preferences_file().unlink()
        shell = restart(s, server)
        check(through_the_dialog(s, server, ASK_LOCATION, "alt+i") == "allowed",
              "the location was not allowed after izin ver")
        terminate(shell)


def case_a_storm_of_requests_asks_once_and_closing_the_dialog_refuses_this_once():
    with Session() as s:
        server, shell, window = start_with_app(s)
        server.evaluate("""
            window.asked = Promise.all(Array.from({length: 50}, () =>
                navigator.mediaDevices.getUserMedia({audio: true}).then(
                    s => { s.getTracks().forEach(t => t.stop()); return 'granted'; }, e => e.name)))
              .then(all => [...new Set(all)].join());
            return true;
        """)
        answer(s, "Escape")
        check(outcome(server) == "NotAllowedError", "a closed dialog did not refuse every waiting request")
        check(remembers_no_answer(s), "a closed dialog was remembered as an answer")
        # The engine itself refuses the rest of that document's requests; the next document
        # asks again.
        before = len(server.loaded)
        server.evaluate("setTimeout(() => location.reload(), 300); return true;")
        server.wait_loaded(before + 1)
        check(through_the_dialog(s, server, ASK_MICROPHONE, "alt+i") == "granted",
              "asked again after a closed dialog, and allowed")
        terminate(shell)


def case_a_frame_of_another_site_is_refused_without_a_question():
    with Session() as s:
        other = AppServer(port=APP_PORT + 1, pages={"/frame": FOREIGN_FRAME}).start()
        server, shell, window = start_with_app(s)
        result = server.evaluate(f"""
            const results = new Promise(done => addEventListener('message', e => done(e.data), {{once: true}}));
            const frame = document.createElement('iframe');
            frame.allow = 'microphone; camera; geolocation; clipboard-read; display-capture';
            frame.src = {json.dumps(OTHER + "/frame")};
            document.body.appendChild(frame);
            return await results;
        """, timeout=30)
        check(result == {"microphone": "NotAllowedError", "location": "denied", "clipboard": "NotAllowedError"},
              f"the foreign frame got {result}")
        check(not dialogs(s), "the foreign frame's requests raised a dialog")
        check(remembers_no_answer(s), "the foreign frame's requests were remembered")
        terminate(shell)
        other.stop()


def nested_frame_results(server, attribute="microphone; geolocation"):
    return server.evaluate(f"""
        const results = new Promise(done => addEventListener('message', e => done(e.data), {{once: true}}));
        const frame = document.createElement('iframe');
        frame.allow = {json.dumps(attribute)};
        frame.src = {json.dumps(OTHER + "/nesting")};
        document.body.appendChild(frame);
        const got = await results;
        frame.remove();
        return got;
    """, timeout=40)


def case_a_nested_frame_that_runs_no_scripts_cannot_use_the_applications_answers():
    refused = {"microphone": "NotAllowedError", "location": "denied"}
    with Session() as s:
        other = AppServer(port=APP_PORT + 1, pages={"/nesting": NESTING_FRAME}).start()
        server, shell, window = start_with_app(s)
        # Nothing remembered: no question in the application's name, nothing written down.
        result = nested_frame_results(server)
        check(result == refused, f"with nothing remembered the nested frame got {result}")
        check(not dialogs(s), "the nested frame's requests raised a dialog")
        check(remembers_no_answer(s), "the nested frame's requests were remembered")
        # The application allowed both itself: the nested frame still gets neither, however
        # its embedder's attribute is written, now or later.
        check(through_the_dialog(s, server, ASK_MICROPHONE, "alt+i") == "granted", "the application's microphone")
        check(through_the_dialog(s, server, ASK_LOCATION, "alt+i") == "allowed", "the application's location")
        for attribute in ["microphone; geolocation", "microphone *; geolocation *", "microphone 'src'"]:
            result = nested_frame_results(server, attribute)
            check(result == refused, f"allow={attribute!r}: the nested frame got {result}")
        result = server.evaluate(f"""
            const results = new Promise(done => addEventListener('message', e => done(e.data), {{once: true}}));
            const frame = document.createElement('iframe');
            frame.src = {json.dumps(OTHER + "/nesting")};
            document.body.appendChild(frame);
            frame.setAttribute('allow', 'microphone; geolocation');
            return await results;
        """, timeout=40)
        check(result == refused, f"an attribute set after insertion: the nested frame got {result}")
        check(not dialogs(s), "a dialog for the nested frame")
        # The application's own top document keeps what it was given.
        ask(server, ASK_MICROPHONE)
        check(outcome(server) == "granted", "the application lost its own microphone")
        terminate(shell)
        other.stop()


if __name__ == "__main__":
    main(globals())
