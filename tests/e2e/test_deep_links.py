"""Deep links: dorvatak://open/… and addresses of the application, on the first launch and
handed over by a second one."""
import subprocess

from harness import (ORIGIN, SHELL, AppServer, Session, check, invoke, main, start_with_app, terminate,
                     wait_until)
from harness import HERE

APP_PAGE = (HERE / "app_page.html").read_bytes()
PAGES = {"/inbox/42": APP_PAGE, "/route": APP_PAGE}


def second_launch(s, *args):
    result = subprocess.run([SHELL, *args], env=s.env, capture_output=True, text=True, timeout=30)
    check(result.returncode == 0, f"the second copy ended with {result.returncode}: {result.stderr}")
    return result


def case_deep_link_on_first_launch():
    with Session() as s:
        server, shell, window = start_with_app(s, pages=PAGES, args=["dorvatak://open/inbox/42?tab=unread#m-7"])
        check(server.loaded == [ORIGIN + "/inbox/42?tab=unread#m-7"], f"the first load: {server.loaded}")
        check(invoke(server, "app.version")[0] == "ok", "the bridge on the deep link's page")
        _, _, err = terminate(shell)
        check("yok sayıldı" not in err, f"a line about the link: {err!r}")


def case_application_address_on_first_launch():
    with Session() as s:
        server, shell, window = start_with_app(s, pages=PAGES, args=[ORIGIN + "/route?id=5"])
        check(server.loaded == [ORIGIN + "/route?id=5"], f"the first load: {server.loaded}")
        terminate(shell)


def case_second_launch_with_a_listener_routes_in_the_page():
    with Session() as s:
        server, shell, window = start_with_app(s, pages=PAGES)
        server.evaluate("window.__urls = []; await window.dorvatak.listen('dt-open-url', "
                        "(m) => window.__urls.push(m.payload.url)); return true;")
        s.x("xdotool", "windowminimize", "--sync", window)
        second_launch(s, "dorvatak://open/route?id=9#x")
        wait_until(lambda: server.evaluate("return window.__urls;") == [ORIGIN + "/route?id=9#x"], 20,
                   what="dt-open-url in the page")
        check(len(server.loaded) == 1, f"the page was reloaded: {server.loaded}")
        wait_until(lambda: s.is_mapped(window), 10, what="the window to come back")
        wait_until(lambda: s.active_window() == window, 10, what="the window to take the focus")
        terminate(shell)


def case_second_launch_without_a_listener_navigates():
    with Session() as s:
        server, shell, window = start_with_app(s, pages=PAGES)
        second_launch(s, "dorvatak://open/inbox/42")
        server.wait_loaded(2)
        check(server.loaded[-1] == ORIGIN + "/inbox/42", f"the window's new document: {server.loaded}")
        # A listener that is taken back no longer counts.
        server.evaluate("const off = await window.dorvatak.listen('dt-open-url', () => {}); await off(); "
                        "return true;")
        second_launch(s, ORIGIN + "/route?from=mail")
        server.wait_loaded(3)
        check(server.loaded[-1] == ORIGIN + "/route?from=mail", f"the window's new document: {server.loaded}")
        terminate(shell)


REFUSED = [
    "dorvatak://open/../../etc/passwd",
    "dorvatak://open/a/%2e%2e/b",
    "dorvatak://user@open/x",
    "https://evil.example/phish",
    ORIGIN.replace("https://", "https://user:pw@") + "/",
    "dorvatak://open/%zz",
    "--some-option",
    # One argument can be at most 128 KiB long on Linux; the unit table has the 1 MiB one.
    "dorvatak://open/" + "x" * (100 * 1024),
]


def case_refused_deep_links():
    with Session() as s:
        server, shell, window = start_with_app(s, pages=PAGES, args=REFUSED)
        check(server.loaded == [ORIGIN + "/"], f"the first load: {server.loaded}")
        second_launch(s, *REFUSED)
        s.x("xdotool", "windowminimize", "--sync", window)
        second_launch(s, "https://evil.example/")
        wait_until(lambda: s.is_mapped(window), 10, what="the window to come back after a refused link")
        check(len(server.loaded) == 1 and server.evaluate("return location.href;") == ORIGIN + "/",
              f"the window moved: {server.loaded}")
        _, _, err = terminate(shell)
        lines = [line for line in err.splitlines() if "yok sayıldı" in line]
        check(len(lines) == 2 * len(REFUSED) + 1, f"one line per refused argument: {lines}")
        check(all(len(line) < 400 for line in lines), "a line too long")


main(globals())
