"""New windows by scope: the application's own addresses open in a new window of the shell
(the application's session, no bridge), another site's in the default browser, and a
window.open with features in the small pop-up window."""
import json
import time

from harness import HERE, ORIGIN, Session, check, invoke, main, start_with_app, terminate, wait_until

APP_PORT = int(ORIGIN.rsplit(":", 1)[1])
UNTRUSTED = f"https://127.0.0.1:{APP_PORT + 2}"

# A page of the application for the new window: it reports what it finds there.
MESSAGE = b"""<!doctype html><meta charset="utf-8"><title>Message 7</title>
<body style="background:#2060a0"><script>
fetch('/window-probe', {method: 'POST', body: JSON.stringify({
  cookie: document.cookie,
  bridge: typeof window.dorvatak,
  handlers: typeof window.webkit === 'object' ? Object.keys(window.webkit.messageHandlers || {}) : [],
})});
</script></body>"""
PAGES = {"/message/7": MESSAGE}


def recorded(log):
    return [line for line in log.read_text().splitlines() if line]


def full_window(element_script):
    return f"""
document.cookie = 'session=app-cookie; Secure; Path=/';
const e = {element_script};
e.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:100%;display:block';
document.body.appendChild(e);
return true;"""


def link(href, target=None):
    return ("(() => { const a = document.createElement('a'); a.textContent = 'link'; "
            f"a.href = {json.dumps(href)}; {'a.target = ' + json.dumps(target) + ';' if target else ''} return a; }})()")


def button(script):
    return ("(() => { const b = document.createElement('button'); b.textContent = 'go'; "
            f"b.onclick = () => {{ {script} }}; return b; }})()")


def click_in(s, window, button_number="1"):
    g = s.geometry(window)
    s.x("xdotool", "mousemove", "--sync", str(g["x"] + g["width"] // 2), str(g["y"] + g["height"] // 2))
    s.x("xdotool", "click", button_number)


def check_application_window(s, server, window):
    """The new window is the shell's: titled by its document, with the application's cookie
    and no bridge; the main window keeps its document and its bridge."""
    wait_until(lambda: server.posts.get("/window-probe"), 20, what="the new window's page")
    probe = json.loads(server.posts["/window-probe"][0][1])
    check("session=app-cookie" in probe["cookie"], f"the application's cookie in the new window: {probe}")
    check(probe["bridge"] == "undefined" and probe["handlers"] == [], f"a bridge in the new window: {probe}")
    new = s.find_window("Message 7")
    check(new != window, "the new window is one of its own")
    check(server.evaluate("return location.href;") == ORIGIN + "/", "the main window kept its document")
    check(invoke(server, "app.version")[0] == "ok", "the main window's bridge")
    return new


def case_target_blank_in_scope_opens_an_application_window():
    with Session() as s:
        log = s.install_recording_browser()
        server, shell, window = start_with_app(s, pages=PAGES)
        server.evaluate(full_window(link("/message/7", "_blank")))
        click_in(s, window)
        new = check_application_window(s, server, window)
        check(recorded(log) == [], f"handed to the browser: {recorded(log)}")
        check(server.requests.count("/message/7") == 1, f"one window for one click: {server.requests}")
        # The main window's keys work there too: Ctrl+F opens the find bar (the page moves down).
        g = s.geometry(new)
        before = s.pixel(s.screenshot(s.root / "before.png"), g["x"] + g["width"] - 20, g["y"] + 5)
        s.x("xdotool", "windowactivate", "--sync", new)
        s.x("xdotool", "key", "ctrl+f")
        wait_until(lambda: s.pixel(s.screenshot(s.root / "find.png"), g["x"] + g["width"] - 20, g["y"] + 5) != before,
                   10, 0.3, what="the find bar in the new window")
        terminate(shell)
        check(not s.window_ids("Message 7"), "the new window outlived the application")


def case_window_open_without_features_opens_an_application_window():
    with Session() as s:
        log = s.install_recording_browser()
        server, shell, window = start_with_app(s, pages=PAGES)
        server.evaluate(full_window(button("window.open('/message/7');")))
        click_in(s, window)
        check_application_window(s, server, window)
        check(recorded(log) == [], f"handed to the browser: {recorded(log)}")
        terminate(shell)


def case_middle_click_in_scope_opens_an_application_window():
    with Session() as s:
        server, shell, window = start_with_app(s, pages=PAGES)
        server.evaluate(full_window(link("/message/7")))
        click_in(s, window, "2")
        check_application_window(s, server, window)
        terminate(shell)


def case_context_menu_opens_link_in_new_window():
    with Session() as s:
        log = s.install_recording_browser()
        server, shell, window = start_with_app(s, pages=PAGES)
        server.evaluate(full_window(link("/message/7")))
        click_in(s, window, "3")
        time.sleep(1)
        # The engine's item is "Open Link in New _Window": its mnemonic chooses it.
        s.x("xdotool", "key", "w")
        check_application_window(s, server, window)
        check(recorded(log) == [], f"handed to the browser: {recorded(log)}")
        terminate(shell)


def case_new_windows_of_other_sites_go_to_the_browser():
    with Session() as s:
        log = s.install_recording_browser()
        server, shell, window = start_with_app(s, pages=PAGES)
        server.evaluate(full_window(link(f"{UNTRUSTED}/tab", "_blank")))
        click_in(s, window)
        wait_until(lambda: recorded(log), 20, what="the link to reach the default browser")
        time.sleep(1.2)
        server.evaluate(full_window(button(f"window.open('{UNTRUSTED}/opened');")))
        click_in(s, window)
        wait_until(lambda: len(recorded(log)) == 2, 20, what="window.open to reach the default browser")
        check(recorded(log) == [f"{UNTRUSTED}/tab", f"{UNTRUSTED}/opened"], f"handed over: {recorded(log)}")
        check(s.window_ids("DorvaTak") == [window], "another window appeared")
        terminate(shell)


main(globals())
