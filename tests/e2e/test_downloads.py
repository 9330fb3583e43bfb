"""Downloads: into the XDG downloads folder under safe names, without overwriting, with
events for the page and a notification at the end."""
import json
import os
import time
from pathlib import Path

import dbus

from harness import AppServer, Session, check, main, start_with_app, terminate, wait_until

FOREIGN_PORT = 47444  # the same host on another port is another site
FOREIGN = f"https://127.0.0.1:{FOREIGN_PORT}"

# Suggested name -> the file it must become (None: the table's fallback name).
HOSTILE = [
    ("report.pdf", "report (1).pdf"),          # one is there already
    ("../../escape.sh", "escape.sh"),
    ("/etc/cron.d/evil", "evil"),
    ("..\\..\\win.exe", "win.exe"),
    (".bashrc", "bashrc"),
    # The engine itself puts "_" for a bidirectional override and for controls before the
    # shell sees the name; the unit table has what the shell does with them.
    ("invoice\u202etxt.exe", "invoice_txt.exe"),
    # A line break the engine cannot even start (its header would break).
    ("tab\tbell\u0007.txt", "tab_bell_.txt"),
    ("a" * 300 + ".txt", "a" * 196 + ".txt"),
    ("ğüş çalışma.ods", "ğüş çalışma.ods"),
]

LISTEN = """
window.__downloads = [];
await window.dorvatak.listen('dt-download', (m) => window.__downloads.push(m.payload));
return true;"""


def blob_download(name, text, then=""):
    return f"""
const a = document.createElement('a');
a.href = URL.createObjectURL(new Blob([{json.dumps(text)}], {{type: 'application/octet-stream'}}));
a.download = {json.dumps(name)};
document.body.appendChild(a);
a.click();
{then}
return true;"""


# A button over the whole page that runs the download the test left in `window.__next`, so
# that the download comes from the user's click.
CLICK_TO_DOWNLOAD = """
const b = document.createElement('button');
b.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:100%;opacity:0.01';
b.onclick = () => { const next = window.__next; window.__next = null; if (next) next(); };
document.body.appendChild(b);
return true;"""


def click_in(s, window):
    g = s.geometry(window)
    # A move to where the pointer already is never ends with --sync: each click is a few
    # pixels from the one before.
    click_in.count = getattr(click_in, "count", 0) + 1
    x = g["x"] + g["width"] // 2 + 8 * (click_in.count % 2)
    s.x("xdotool", "mousemove", "--sync", str(x), str(g["y"] + g["height"] // 2))
    s.x("xdotool", "click", "1")


def download_on_click(s, server, window, code):
    """Runs the download `code` in the page from a real click on the window."""
    server.evaluate(f"window.__next = () => {{ {code} }}; return true;")
    click_in(s, window)


def run_without_answer(server, code):
    """Runs `code` in the page without awaiting its answer: a download the page starts can
    cancel the page's request that carries the answer."""
    server.jobs.put({"id": -1, "code": code})


def set_downloads_folder(s):
    folder = s.home / "İndirilenler"
    (s.home / "config" / "user-dirs.dirs").write_text(f'XDG_DOWNLOAD_DIR="$HOME/İndirilenler"\n')
    return folder


def files_in(folder):
    return sorted(p.name for p in folder.iterdir()) if folder.exists() else []


def finished(server):
    return [d for d in server.evaluate("return window.__downloads;") if d["state"] in ("finished", "failed")]


def serve_attachment(server, name, declared, write_body):
    """Makes `server` answer /`name` as an attachment that declares `declared` bytes, its body
    written by `write_body(handler)`; every other path as before."""
    original = server.httpd.RequestHandlerClass.do_GET

    def do_GET(handler):
        if handler.path != "/" + name:
            return original(handler)
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Disposition", f'attachment; filename="{name}"')
        handler.send_header("Content-Length", str(declared))
        handler.end_headers()
        write_body(handler)

    server.httpd.RequestHandlerClass.do_GET = do_GET


def case_blob_downloads_with_hostile_names():
    with Session() as s:
        folder = set_downloads_folder(s)
        folder.mkdir()
        (folder / "report.pdf").write_text("already here")
        server, shell, window = start_with_app(s)
        server.evaluate(LISTEN)
        # Each from the user's click: more than a few in a row without one are refused.
        server.evaluate(CLICK_TO_DOWNLOAD)
        for index, (name, _) in enumerate(HOSTILE):
            download_on_click(s, server, window, blob_download(name, f"content {index}"))
            wait_until(lambda: len(finished(server)) == index + 1, 20, what=f"the download of {name!r}")
        # An export button's data: address downloads as a blob does.
        download_on_click(s, server, window, """
const a = document.createElement('a');
a.href = 'data:text/csv;charset=utf-8,x%2Cy%0A1%2C2%0A';
a.download = '../export.csv';
document.body.appendChild(a);
a.click();""")
        wait_until(lambda: len(finished(server)) == len(HOSTILE) + 1, 20, what="the data: download")
        check((folder / "export.csv").read_text() == "x,y\n1,2\n", "the data: download's content")
        expected = sorted(["report.pdf", "export.csv"] + [safe for _, safe in HOSTILE])
        check(files_in(folder) == expected, f"files: {files_in(folder)}")
        check((folder / "report.pdf").read_text() == "already here", "an existing file was overwritten")
        for index, (_, safe) in enumerate(HOSTILE):
            check((folder / safe).read_text() == f"content {index}", f"{safe} holds another download")
        # Nothing landed anywhere else in the home directory.
        strays = [p for p in s.home.rglob("*") if p.is_file() and p.name in ("escape.sh", "evil", "win.exe")
                  and p.parent != folder]
        check(not strays, f"files outside the downloads folder: {strays}")
        events = server.evaluate("return window.__downloads;")
        by_id = {}
        for event in events:
            by_id.setdefault(event["id"], []).append(event)
            check(set(event) == {"id", "state", "received", "total", "name"}, f"event fields: {event}")
            check("/" not in event["name"] and str(folder) not in json.dumps(event), f"a path in {event}")
        check(len(by_id) == len(HOSTILE) + 1, f"downloads: {by_id}")
        for (name, safe), (_, steps) in zip(HOSTILE + [("../export.csv", "export.csv")], sorted(by_id.items())):
            check(steps[0]["state"] == "started" and steps[-1]["state"] == "finished", f"steps: {steps}")
            check(steps[-1]["name"] == safe, f"{name!r} finished as {steps[-1]['name']!r}")
            check(steps[-1]["received"] == steps[-1]["total"] > 0, f"sizes: {steps[-1]}")
        terminate(shell)


def case_completion_notification_opens_the_folder():
    with Session() as s:
        folder = set_downloads_folder(s)
        log = s.install_recording_browser()
        _, notifications = s.start_notification_server()
        server, shell, window = start_with_app(s)
        server.evaluate(LISTEN)
        run_without_answer(server, blob_download("export.csv", "a,b\n1,2\n"))
        wait_until(lambda: len(finished(server)) == 1, 20, what="the download")
        shown = wait_until(lambda: [json.loads(l) for l in notifications.read_text().splitlines()
                                    if json.loads(l).get("call") == "Notify"], 20, what="the notification")
        check(shown[0]["summary"] == "İndirme tamamlandı" and "export.csv" in shown[0]["body"], f"shown: {shown}")
        bus = dbus.bus.BusConnection(s.env["DBUS_SESSION_BUS_ADDRESS"])
        bus.get_object("org.freedesktop.Notifications", "/org/freedesktop/Notifications").Click(
            dbus.UInt32(shown[0]["id"]), dbus_interface="org.dorvatak.Test")
        wait_until(lambda: log.read_text().strip(), 20, what="the folder to be opened")
        opened = log.read_text().split()
        # GIO hands a local folder to the program as a path or as a file: URI.
        check(opened in ([folder.as_uri()], [str(folder)]), f"opened: {opened}")
        terminate(shell)




def case_download_that_fails_half_way():
    with Session() as s:
        folder = set_downloads_folder(s)
        _, notifications = s.start_notification_server()
        server = AppServer()
        server.start()
        # Headers that promise a megabyte, half of it, then the connection goes.
        def half_then_gone(handler):
            handler.wfile.write(b"x" * (512 * 1024))
            handler.wfile.flush()
            handler.close_connection = True
            handler.connection.shutdown(2)

        serve_attachment(server, "big.bin", 1024 * 1024, half_then_gone)
        _, shell, window = start_with_app(s, server=server)
        server.evaluate(LISTEN)
        run_without_answer(server, "location.href = '/big.bin';")
        wait_until(lambda: finished(server), 30, what="the download to end")
        states = [d["state"] for d in server.evaluate("return window.__downloads;")]
        check(states[0] == "started" and states[-1] == "failed", f"states: {states}")
        check(files_in(folder) == [], f"left in the folder: {files_in(folder)}")
        shown = wait_until(lambda: [json.loads(l) for l in notifications.read_text().splitlines()
                                    if json.loads(l).get("call") == "Notify"], 20, what="the notification")
        check(shown[-1]["summary"] == "İndirme başarısız", f"shown: {shown}")
        check(server.evaluate("return location.href;").endswith("/"), "the window left the application")
        terminate(shell)


FOREIGN_FRAME = b"""<!doctype html><meta charset="utf-8"><body><script>
const blob = (i) => {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob(['foreign ' + i], {type: 'application/octet-stream'}));
  a.download = 'foreign-blob-' + i + '.txt';
  document.body.appendChild(a);
  a.click();
};
const data = (i) => {
  const a = document.createElement('a');
  a.href = 'data:application/octet-stream,foreign' + i;
  a.download = 'foreign-data-' + i + '.txt';
  document.body.appendChild(a);
  a.click();
};
const attachment = (i) => {
  const f = document.createElement('iframe');
  f.src = '/file.bin?' + i;
  document.body.appendChild(f);
};
let i = 0;
const timer = setInterval(() => {
  blob(i); data(i); attachment(i);
  if (++i === 7) { clearInterval(timer); setTimeout(() => parent.postMessage('done', '*'), 1000); }
}, 150);
</script></body>"""


def case_downloads_come_from_the_application_or_a_click():
    """A frame of another site downloads nothing without a click, by any of the ways a page
    can start one; the application's own document starts a few in a row on its own, then
    needs the user's click again."""
    with Session() as s:
        folder = set_downloads_folder(s)
        foreign = AppServer(port=FOREIGN_PORT, pages={"/frame": FOREIGN_FRAME}).start()
        foreign.responses["/file.bin"] = (200, {"Content-Disposition": 'attachment; filename="foreign-file.bin"'},
                                          b"foreign attachment")
        server, shell, window = start_with_app(s)
        server.evaluate(LISTEN)
        got = server.evaluate(f"""
            const done = new Promise(resolve => addEventListener('message', (e) => {{
              if (e.origin === '{FOREIGN}') resolve(e.data); }}));
            const f = document.createElement('iframe');
            f.src = '{FOREIGN}/frame';
            document.body.appendChild(f);
            return await Promise.race([done, new Promise(r => setTimeout(() => r('no report'), 15000))]);""",
                              timeout=30)
        check(got == "done", f"the foreign frame: {got}")
        check(any(path.startswith("/file.bin") for path in foreign.requests), "the frame asked for no attachment")
        time.sleep(2)
        check(files_in(folder) == [], f"the foreign frame downloaded: {files_in(folder)}")
        check(server.evaluate("return window.__downloads;") == [], "the page heard of a foreign download")

        # The application's own document: three on its own, the fourth and fifth refused. The
        # engine keeps one navigation of a document waiting for the shell's answer and drops it
        # when the document starts another, so each download starts only once the shell has
        # taken the one before: a call over the bridge is answered after what the page sent
        # ahead of it, and a beacon, which no download cancels, says the answer came.
        for index in range(5):
            run_without_answer(server, blob_download(
                f"own-{index}.txt", f"own {index}",
                then=f"await window.dorvatak.invoke('app.version'); navigator.sendBeacon('/taken-{index}');"))
            wait_until(lambda: f"/taken-{index}" in server.posts, 20, what=f"the shell to take own-{index}.txt")
        wait_until(lambda: len(finished(server)) == 3, 20, what="three of the application's downloads")
        time.sleep(2)
        check(files_in(folder) == ["own-0.txt", "own-1.txt", "own-2.txt"], f"files: {files_in(folder)}")
        # The user's click downloads, and lets a few more come after it.
        server.evaluate(CLICK_TO_DOWNLOAD)
        download_on_click(s, server, window, blob_download("clicked.txt", "clicked"))
        wait_until(lambda: len(finished(server)) == 4, 20, what="the clicked download")
        check((folder / "clicked.txt").read_text() == "clicked", "the clicked download's content")
        run_without_answer(server, blob_download("after-click.txt", "after"))
        wait_until(lambda: len(finished(server)) == 5, 20, what="a download after the click")
        _, _, err = terminate(shell)
        elsewhere = "başka bir yerden başlatılan indirme engellendi"
        # How many of the frame's attempts reach the shell depends on the engine's timing (a
        # frame replaced before its attachment answered asks for nothing); each round's blob does.
        check(err.count(elsewhere) >= 7, f"refusals of the frame's downloads: {err.count(elsewhere)}: {err[-600:]!r}")
        check(err.count("art arda başlatılan bir indirme daha engellendi") == 2, f"standard error: {err[-600:]!r}")
        foreign.stop()


def case_a_download_larger_than_the_free_space_fails_at_once():
    with Session() as s:
        folder = set_downloads_folder(s)
        folder.mkdir()
        _, notifications = s.start_notification_server()
        stat = os.statvfs(folder)
        declared = stat.f_bavail * stat.f_frsize + (2 << 30)
        server = AppServer()
        server.start()
        # A little, then a trickle for as long as the shell keeps reading.
        def trickle(handler):
            try:
                handler.wfile.write(b"x" * 65536)
                for _ in range(300):
                    time.sleep(0.1)
                    handler.wfile.write(b"x" * 1024)
                    handler.wfile.flush()
            except OSError:
                pass
            handler.close_connection = True

        serve_attachment(server, "huge.iso", declared, trickle)
        _, shell, window = start_with_app(s, server=server)
        server.evaluate(LISTEN)
        run_without_answer(server, "location.href = '/huge.iso';")
        wait_until(lambda: finished(server), 15, what="the download to fail")
        events = server.evaluate("return window.__downloads;")
        check(events[0]["state"] == "started" and events[0]["total"] == declared, f"events: {events}")
        check(events[-1]["state"] == "failed", f"events: {events}")
        check(files_in(folder) == [], f"left in the folder: {files_in(folder)}")
        shown = wait_until(lambda: [json.loads(l) for l in notifications.read_text().splitlines()
                                    if json.loads(l).get("call") == "Notify"], 20, what="the notification")
        check(shown[-1]["summary"] == "İndirme başarısız" and shown[-1]["body"] ==
              "huge.iso indirilemedi: İndirilenler klasöründe yeterli boş yer yok.", f"shown: {shown}")
        terminate(shell)


def case_a_dangling_symlink_holds_its_name_and_nothing_received_is_deleted():
    """A symbolic link in the downloads folder, even one that points nowhere, is a taken name;
    when every name is taken, what arrived stays under its temporary name, named in the notice."""
    with Session() as s:
        folder = set_downloads_folder(s)
        folder.mkdir()
        nowhere = s.root / "nowhere" / "report.pdf"
        (folder / "report.pdf").symlink_to(nowhere)
        # The name and all thousand numbered names a download may take.
        (folder / "full.txt").symlink_to(nowhere)
        for n in range(1, 1001):
            (folder / f"full ({n}).txt").symlink_to(nowhere)
        _, notifications = s.start_notification_server()
        server, shell, window = start_with_app(s)
        server.evaluate(LISTEN)
        run_without_answer(server, blob_download("report.pdf", "the report"))
        wait_until(lambda: len(finished(server)) == 1, 20, what="the report's download")
        check(finished(server)[0]["state"] == "finished" and finished(server)[0]["name"] == "report (1).pdf",
              f"the report: {finished(server)}")
        check((folder / "report (1).pdf").read_text() == "the report", "the report's content")
        check((folder / "report.pdf").is_symlink() and not nowhere.exists(), "the link was followed or replaced")

        run_without_answer(server, blob_download("full.txt", "kept data"))
        wait_until(lambda: len(finished(server)) == 2, 20, what="the second download")
        last = finished(server)[1]
        check(last["state"] == "finished" and last["name"].startswith(".full.txt.") and last["name"].endswith(".part"),
              f"the download with no free name: {last}")
        check((folder / last["name"]).read_text() == "kept data", "the data with no free name was not kept")
        shown = wait_until(lambda: [json.loads(l) for l in notifications.read_text().splitlines()
                                    if json.loads(l).get("call") == "Notify"
                                    and last["name"] in json.loads(l).get("body", "")], 20, what="the notice")
        check("full.txt" in shown[0]["body"], f"the notice: {shown[0]}")
        check(all((folder / f"full ({n}).txt").is_symlink() for n in range(1, 1001)), "a link was replaced")
        _, _, err = terminate(shell)
        check(last["name"] in err, f"standard error does not name the kept file: {err[-400:]!r}")


main(globals())
