"""Downloads: into the XDG downloads folder under safe names, without overwriting, with
events for the page and a notification at the end."""
import json
import time
from pathlib import Path

import dbus

from harness import AppServer, Session, check, main, start_with_app, terminate, wait_until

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


def blob_download(name, text):
    return f"""
const a = document.createElement('a');
a.href = URL.createObjectURL(new Blob([{json.dumps(text)}], {{type: 'application/octet-stream'}}));
a.download = {json.dumps(name)};
document.body.appendChild(a);
a.click();
return true;"""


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


def case_blob_downloads_with_hostile_names():
    with Session() as s:
        folder = set_downloads_folder(s)
        folder.mkdir()
        (folder / "report.pdf").write_text("already here")
        server, shell, window = start_with_app(s)
        server.evaluate(LISTEN)
        for index, (name, _) in enumerate(HOSTILE):
            run_without_answer(server, blob_download(name, f"content {index}"))
            wait_until(lambda: len(finished(server)) == index + 1, 20, what=f"the download of {name!r}")
        # An export button's data: address downloads as a blob does.
        run_without_answer(server, """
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
        original = server.httpd.RequestHandlerClass.do_GET

        def do_GET(handler):
            if handler.path != "/big.bin":
                return original(handler)
            handler.send_response(200)
            handler.send_header("Content-Type", "application/octet-stream")
            handler.send_header("Content-Disposition", 'attachment; filename="big.bin"')
            handler.send_header("Content-Length", str(1024 * 1024))
            handler.end_headers()
            handler.wfile.write(b"x" * (512 * 1024))
            handler.wfile.flush()
            handler.close_connection = True
            handler.connection.shutdown(2)

        server.httpd.RequestHandlerClass.do_GET = do_GET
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


main(globals())
