"""Links, pop-ups and deep links: the window stays the application's.

A second loopback HTTPS server on another port plays another site and an identity
provider; a recording default browser shows what the shell handed to the desktop.
"""
import json
import socket
import threading
import time

from harness import (HERE, ORIGIN, AppServer, Session, check, invoke, main, start_with_app, terminate,
                     wait_until)
from page_window import bar_gone, bar_shown, click_in, full_window_button, go

APP_PORT = int(ORIGIN.rsplit(":", 1)[1])
OTHER_PORT = APP_PORT + 1
OTHER = f"https://127.0.0.1:{OTHER_PORT}"
APP_PAGE = (HERE / "app_page.html").read_bytes()
# The other site's pages are the test page in another colour, so a screenshot tells them apart.
OTHER_PAGE = APP_PAGE.replace(b"#20a060", b"#a02060").replace(b"remote application", b"another site")
APP_BACKGROUND = "20A060"
OTHER_BACKGROUND = "A02060"


def other_site(pages=None):
    return AppServer(port=OTHER_PORT, pages=pages or {"/": OTHER_PAGE}).start()


def recorded(log):
    return [line for line in log.read_text().splitlines() if line]


def full_window_link(href, target=None):
    """A link that covers the whole page, so that a click anywhere in the window is on it."""
    target_attribute = f' target="{target}"' if target else ""
    return f"""
const a = document.createElement('a');
a.href = {json.dumps(href)};{'' if not target else f" a.target = {json.dumps(target)};"}
a.textContent = 'link';
a.style.cssText = 'position:fixed;left:0;top:0;right:0;bottom:0;display:block';
document.body.appendChild(a);
return true;"""


def bar_height(s, window):
    """The bar's height, read down its plain right end: where its colour gives way to the
    page's; None without a bar over one of the test pages or the engine's error page."""
    g = s.geometry(window)
    shot = s.screenshot(s.root / "bar.png")
    x = g["x"] + g["width"] - 20
    bar = s.pixel(shot, x, g["y"] + 1)
    if bar in (APP_BACKGROUND, OTHER_BACKGROUND):
        return None
    for dy in range(2, 120):
        if s.pixel(shot, x, g["y"] + dy) != bar:
            return dy
    return None


def case_link_to_another_site_opens_in_the_browser():
    with Session() as s:
        log = s.install_recording_browser()
        server, shell, window = start_with_app(s)
        other = other_site()
        server.evaluate(full_window_link(f"{OTHER}/article?x=1"))
        click_in(s, window)
        wait_until(lambda: recorded(log), 20, what="the link to reach the default browser")
        check(recorded(log) == [f"{OTHER}/article?x=1"], f"handed over: {recorded(log)}")
        check(server.evaluate("return location.href;") == ORIGIN + "/", "the window kept its document")
        check(len(server.loaded) == 1, f"the application loaded again: {server.loaded}")
        check(other.requests == [], f"the other site was loaded in the window: {other.requests}")
        terminate(shell)


def case_target_blank_link_opens_in_the_browser():
    with Session() as s:
        log = s.install_recording_browser()
        server, shell, window = start_with_app(s)
        other = other_site()
        server.evaluate(full_window_link(f"{OTHER}/new-tab", target="_blank"))
        click_in(s, window)
        wait_until(lambda: recorded(log), 20, what="the link to reach the default browser")
        check(recorded(log) == [f"{OTHER}/new-tab"], f"handed over: {recorded(log)}")
        check(server.evaluate("return location.href;") == ORIGIN + "/", "the window kept its document")
        check(other.requests == [], f"the other site was loaded in the shell: {other.requests}")
        check(s.window_ids("DorvaTak") == [window], "no other window appeared")
        terminate(shell)


def case_mailto_goes_to_the_desktop():
    with Session() as s:
        log = s.install_recording_browser()
        server, shell, window = start_with_app(s)
        server.evaluate(full_window_link("mailto:destek@example.com?subject=Merhaba"))
        click_in(s, window)
        wait_until(lambda: recorded(log), 20, what="mailto: to reach the mail program")
        check(recorded(log) == ["mailto:destek@example.com?subject=Merhaba"], f"handed over: {recorded(log)}")
        # The page can ask for it too (a "write to us" button); the window stays either way.
        go(server, "mailto:second@example.com")
        wait_until(lambda: len(recorded(log)) == 2, 20, what="the page's mailto: to reach the mail program")
        check(server.evaluate("return location.href;") == ORIGIN + "/", "the window kept its document")
        terminate(shell)


def case_redirect_out_of_scope_and_back():
    with Session() as s:
        server = AppServer()
        # The application sends the user to sign in; the identity provider sends them back to
        # a callback that sets the session cookie and continues to the application.
        server.responses["/login"] = (302, {"Location": f"{OTHER}/authorize?client=dorvatak"}, b"")
        server.responses["/callback"] = (302, {"Location": "/", "Set-Cookie": "session=signed-in; Secure; Path=/"},
                                         b"")
        server.start()
        other = other_site({"/authorize": OTHER_PAGE})
        other.responses["/continue"] = (302, {"Location": f"{ORIGIN}/callback?code=42"}, b"")
        _, shell, window = start_with_app(s, server=server)
        check(bar_gone(s, window, APP_BACKGROUND), "a bar over the application")

        go(server, "/login")
        other.wait_loaded()
        check(other.loaded == [f"{OTHER}/authorize?client=dorvatak"], f"the provider's page: {other.loaded}")
        wait_until(lambda: bar_shown(s, window, OTHER_BACKGROUND), 20, 0.3, what="the foreign-origin bar")
        refused = invoke(other, "app.version")
        check(refused[0] == "err" and "not allowed" in refused[1], f"the bridge on another site: {refused}")

        go(other, "/continue")
        server.wait_loaded(2)
        check(server.loaded[-1] == ORIGIN + "/", f"back at the application: {server.loaded}")
        check("session=signed-in" in server.evaluate("return document.cookie;"), "the application's cookie")
        check(server.requests.count("/callback?code=42") == 1, f"the callback: {server.requests}")
        wait_until(lambda: bar_gone(s, window, APP_BACKGROUND), 20, 0.3, what="the bar to go")
        check(invoke(server, "app.version")[0] == "ok", "the bridge back on the application")
        terminate(shell)


def case_back_to_the_application_button():
    with Session() as s:
        server, shell, window = start_with_app(s)
        other = other_site({"/somewhere": OTHER_PAGE})
        go(server, f"{OTHER}/somewhere")
        other.wait_loaded()
        wait_until(lambda: bar_shown(s, window, OTHER_BACKGROUND), 20, 0.3, what="the foreign-origin bar")
        height = bar_height(s, window)
        check(height and height > 10, f"the bar's height: {height}")
        # The button is the bar's first item.
        click_in(s, window, dx=40, dy=height // 2)
        server.wait_loaded(2)
        check(server.loaded[-1] == ORIGIN + "/", f"the start address: {server.loaded}")
        wait_until(lambda: bar_gone(s, window, APP_BACKGROUND), 20, 0.3, what="the bar to go")
        terminate(shell)


class RefusingSite:
    """Another site that is down: it takes each connection and drops it at once, counting them."""

    def __init__(self, port):
        self.connections = 0
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(16)
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.connections += 1
            connection.close()


def case_unreachable_foreign_site_is_not_retried():
    with Session() as s:
        server, shell, window = start_with_app(s)
        down = RefusingSite(OTHER_PORT)
        go(server, f"{OTHER}/gone")
        wait_until(lambda: down.connections > 0, 20, what="the shell to try the other site")
        wait_until(lambda: bar_height(s, window), 20, 0.3, what="the bar with the failure")
        shot = s.screenshot(s.root / "failed.png")
        g = s.geometry(window)
        check(s.pixel(shot, g["x"] + 20, g["y"] + g["height"] - 20) != "0F1226", "the offline placeholder")
        # The shell's retry of the application starts after a second and doubles; several
        # of its periods pass without a new connection.
        settled = down.connections
        time.sleep(6)
        check(down.connections == settled, f"the foreign address was tried again: {down.connections} > {settled}")
        height = bar_height(s, window)
        click_in(s, window, dx=40, dy=height // 2)
        server.wait_loaded(2)
        check(server.loaded[-1] == ORIGIN + "/", f"the start address: {server.loaded}")
        wait_until(lambda: bar_gone(s, window, APP_BACKGROUND), 20, 0.3, what="the bar to go")
        terminate(shell)


POPUP_DONE = b"""<!doctype html><meta charset="utf-8"><title>done</title>
<body style="background:#2060a0"><script>
opener.postMessage({cookie: document.cookie, from: location.origin}, location.origin);
window.close();
</script></body>"""


def case_sign_in_popup_posts_to_its_opener_and_closes():
    with Session() as s:
        server = AppServer(pages={"/popup-done": POPUP_DONE})
        server.responses["/signed-in"] = (302, {"Location": "/popup-done",
                                                "Set-Cookie": "session=from-popup; Secure; Path=/"}, b"")
        server.start()
        other = other_site({"/signin": OTHER_PAGE})
        _, shell, window = start_with_app(s, server=server)
        server.evaluate("window.__messages = []; addEventListener('message', (e) => "
                        "window.__messages.push({origin: e.origin, data: e.data})); return true;")
        server.evaluate(full_window_button(f"window.open('{OTHER}/signin', 'signin', 'width=480,height=560');"))
        click_in(s, window)
        other.wait_loaded()
        popup = s.find_window(f"127\\.0\\.0\\.1:{OTHER_PORT} · .*")
        check(popup != window, "the pop-up is a window of its own")
        check(other.evaluate("return window.opener !== null;") is True, "the pop-up has no opener")
        check(other.evaluate("return typeof window.dorvatak;") == "undefined", "the pop-up has a bridge")
        go(other, f"{ORIGIN}/signed-in")
        wait_until(lambda: server.evaluate("return window.__messages.length;") == 1, 20,
                   what="the pop-up's message to its opener")
        message = server.evaluate("return window.__messages[0];")
        check(message["origin"] == ORIGIN and message["data"]["from"] == ORIGIN, f"the message: {message}")
        check("session=from-popup" in message["data"]["cookie"], f"the pop-up's cookie: {message}")
        check("session=from-popup" in server.evaluate("return document.cookie;"), "the application's cookie")
        wait_until(lambda: not s.window_ids(f"127\\.0\\.0\\.1:{APP_PORT} · .*") and
                   not s.window_ids(f"127\\.0\\.0\\.1:{OTHER_PORT} · .*"), 20, what="the pop-up to close itself")
        check(s.is_mapped(window), "the main window stays")
        terminate(shell)


POPUP_PROBE = b"""<!doctype html><meta charset="utf-8"><title>probe</title>
<body style="background:#2060a0"><script>
(async () => {
  let result;
  if (!window.dorvatak) result = 'no bridge';
  else result = await window.dorvatak.invoke('app.version').then(v => 'ok ' + v, e => 'refused ' + e);
  await fetch('/popup-result', {method: 'POST', body: result});
})();
</script></body>"""


def case_popup_is_refused_the_bridge():
    with Session() as s:
        server, shell, window = start_with_app(s, pages={"/probe": POPUP_PROBE})
        # The pop-up is on the application's own origin, and still gets no bridge.
        server.evaluate(full_window_button("window.open('/probe', 'probe', 'width=400,height=300');"))
        click_in(s, window)
        wait_until(lambda: server.posts.get("/popup-result"), 20, what="the pop-up's probe")
        result = server.posts["/popup-result"][0][1].decode()
        check(result == "no bridge", f"the pop-up's call: {result}")
        check(invoke(server, "app.version")[0] == "ok", "the main window's bridge")
        terminate(shell)


def case_one_gesture_opens_one_popup():
    with Session() as s:
        server, shell, window = start_with_app(s, pages={"/one": POPUP_PROBE})
        server.evaluate(full_window_button(
            "for (let i = 0; i < 30; ++i) window.open('/one?' + i, 'w' + i, 'width=300,height=200');"))
        click_in(s, window)
        wait_until(lambda: server.posts.get("/popup-result"), 20, what="the first pop-up")
        time.sleep(2)
        opened = [r for r in server.requests if r.startswith("/one")]
        check(opened == ["/one?0"], f"pop-ups opened: {opened}")
        # Without a gesture the page opens nothing at all.
        server.evaluate("window.open('/one?script', 'x', 'width=300,height=200'); return true;")
        time.sleep(2)
        check("/one?script" not in server.requests, "a pop-up without a gesture")
        terminate(shell)


def case_popup_cannot_go_to_files_or_scripts():
    with Session() as s:
        server, shell, window = start_with_app(s)
        other = other_site({"/signin": OTHER_PAGE})
        server.evaluate(full_window_button(f"window.open('{OTHER}/signin', 'signin', 'width=480,height=560');"))
        click_in(s, window)
        other.wait_loaded()
        # A script address runs in the page's own document, as any of its scripts would; it
        # takes the pop-up nowhere.
        for target in ("file:///etc/passwd", "javascript:void(0)", "file:///"):
            go(other, target)
        time.sleep(1)
        check(other.evaluate("return location.href;") == f"{OTHER}/signin", "the pop-up left its page")
        check(server.evaluate("return location.href;") == ORIGIN + "/", "the main window kept its document")
        terminate(shell)


main(globals())
