"""Trusted content only: the shell's windows show the application, its embedded page and the
trusted origins the build names; every other site goes to the default browser, whoever sends
the window there. The test build trusts the next port up from the application's; the port
after that plays a site nobody vouches for, and the identity provider of a sign-in through
the browser.
"""
import json
import ssl
import subprocess
import time
import urllib.request

from harness import (HERE, ORIGIN, SHELL, AppServer, Session, check, main, start_with_app, terminate, wait_until)
from page_window import bar_gone, bar_shown, click_in, full_window_button, go

APP_PORT = int(ORIGIN.rsplit(":", 1)[1])
TRUSTED_PORT = APP_PORT + 1
UNTRUSTED_PORT = APP_PORT + 2
TRUSTED = f"https://127.0.0.1:{TRUSTED_PORT}"
UNTRUSTED = f"https://127.0.0.1:{UNTRUSTED_PORT}"
APP_PAGE = (HERE / "app_page.html").read_bytes()
TRUSTED_PAGE = APP_PAGE.replace(b"#20a060", b"#a02060").replace(b"remote application", b"trusted site")
APP_BACKGROUND = "20A060"
TRUSTED_BACKGROUND = "A02060"
BLANK_BACKGROUND = "FFFFFF"


def recorded(log):
    return [line for line in log.read_text().splitlines() if line]


def case_redirect_to_an_untrusted_site_goes_to_the_browser():
    with Session() as s:
        log = s.install_recording_browser()
        server = AppServer()
        server.responses["/login"] = (302, {"Location": f"{UNTRUSTED}/authorize?client=dorvatak"}, b"")
        server.start()
        untrusted = AppServer(port=UNTRUSTED_PORT).start()
        _, shell, window = start_with_app(s, server=server)
        go(server, "/login")
        wait_until(lambda: recorded(log), 20, what="the redirect to reach the default browser")
        check(recorded(log) == [f"{UNTRUSTED}/authorize?client=dorvatak"], f"handed over: {recorded(log)}")
        # The load is gone with its redirect: the window goes back to the application's start
        # address, and the bar says where the site went.
        server.wait_loaded(2)
        check(server.loaded[-1] == ORIGIN + "/", f"back at the start address: {server.loaded}")
        wait_until(lambda: bar_shown(s, window, APP_BACKGROUND), 20, 0.3, what="the bar's notice")
        check(untrusted.requests == [], f"the untrusted site was loaded in the shell: {untrusted.requests}")
        time.sleep(2)
        check(len(recorded(log)) == 1, f"the site went to the browser again: {recorded(log)}")
        # The next document of the application has no bar.
        go(server, "/")
        server.wait_loaded(3)
        wait_until(lambda: bar_gone(s, window, APP_BACKGROUND), 20, 0.3, what="the notice to go")
        terminate(shell)


def case_scripts_and_forms_cannot_take_the_window_to_an_untrusted_site():
    with Session() as s:
        log = s.install_recording_browser()
        server, shell, window = start_with_app(s)
        untrusted = AppServer(port=UNTRUSTED_PORT).start()
        go(server, f"{UNTRUSTED}/by-script")
        wait_until(lambda: recorded(log), 20, what="the script's address to reach the default browser")
        server.evaluate(f"""
            const form = document.createElement('form');
            form.method = 'GET'; form.action = {json.dumps(UNTRUSTED + '/by-form')};
            document.body.appendChild(form);
            setTimeout(() => form.submit(), 0);
            return true;""")
        wait_until(lambda: len(recorded(log)) == 2, 20, what="the form's address to reach the default browser")
        check(recorded(log) == [f"{UNTRUSTED}/by-script", f"{UNTRUSTED}/by-form?"], f"handed over: {recorded(log)}")
        check(server.evaluate("return location.href;") == ORIGIN + "/", "the window kept its document")
        check(len(server.loaded) == 1, f"the application loaded again: {server.loaded}")
        check(untrusted.requests == [], f"the untrusted site was loaded in the shell: {untrusted.requests}")
        check(bar_gone(s, window, APP_BACKGROUND), "a bar over the application")
        terminate(shell)


def case_trusted_site_stays_with_the_bar_and_leaves_for_an_untrusted_one():
    with Session() as s:
        log = s.install_recording_browser()
        server, shell, window = start_with_app(s)
        trusted = AppServer(port=TRUSTED_PORT, pages={"/help": TRUSTED_PAGE}).start()
        go(server, f"{TRUSTED}/help")
        trusted.wait_loaded()
        wait_until(lambda: bar_shown(s, window, TRUSTED_BACKGROUND), 20, 0.3, what="the foreign-origin bar")
        # From the trusted site to one nobody vouches for: the browser, and the window stays.
        go(trusted, f"{UNTRUSTED}/elsewhere")
        wait_until(lambda: recorded(log), 20, what="the untrusted site to reach the default browser")
        check(trusted.evaluate("return location.href;") == f"{TRUSTED}/help", "the window left the trusted site")
        check(bar_shown(s, window, TRUSTED_BACKGROUND), "the bar went")
        terminate(shell)


def case_popups_open_only_for_trusted_sites():
    with Session() as s:
        log = s.install_recording_browser()
        server, shell, window = start_with_app(s)
        trusted = AppServer(port=TRUSTED_PORT, pages={"/signin": TRUSTED_PAGE}).start()
        untrusted = AppServer(port=UNTRUSTED_PORT).start()
        server.evaluate(full_window_button(f"window.open('{UNTRUSTED}/pay', 'pay', 'width=480,height=560');"))
        click_in(s, window)
        wait_until(lambda: recorded(log), 20, what="the untrusted pop-up to reach the default browser")
        check(recorded(log) == [f"{UNTRUSTED}/pay"], f"handed over: {recorded(log)}")
        check(untrusted.requests == [], f"the untrusted pop-up was loaded in the shell: {untrusted.requests}")
        time.sleep(1.2)  # the next click is another gesture
        server.evaluate(full_window_button(f"window.open('{TRUSTED}/signin', 'signin', 'width=480,height=560');"))
        click_in(s, window)
        trusted.wait_loaded()
        popup = s.find_window(f"127\\.0\\.0\\.1:{TRUSTED_PORT} · .*")
        check(popup != window, "the trusted pop-up is a window of its own")
        # The trusted pop-up's own way to an untrusted site goes to the browser; it stays.
        go(trusted, f"{UNTRUSTED}/from-popup")
        wait_until(lambda: len(recorded(log)) == 2, 20, what="the pop-up's untrusted site to reach the browser")
        check(trusted.evaluate("return location.href;") == f"{TRUSTED}/signin", "the pop-up left its page")
        check(untrusted.requests == [], f"the untrusted site was loaded in the shell: {untrusted.requests}")
        terminate(shell)


def case_blank_documents_are_named_after_their_site():
    with Session() as s:
        server, shell, window = start_with_app(s)
        trusted = AppServer(port=TRUSTED_PORT, pages={"/page": TRUSTED_PAGE}).start()
        go(server, f"{TRUSTED}/page")
        trusted.wait_loaded()
        wait_until(lambda: bar_shown(s, window, TRUSTED_BACKGROUND), 20, 0.3, what="the foreign-origin bar")
        # A pop-up the foreign site opens on about:blank is named after that site, not the shell.
        trusted.evaluate(full_window_button("window.__w = window.open('', 'blank', 'width=300,height=200');"))
        click_in(s, window)
        popup = s.find_window(f"127\\.0\\.0\\.1:{TRUSTED_PORT} · .*")
        check(popup != window, "the blank pop-up is a window of its own")
        check(s.window_ids("DorvaTak") == [window], f"a window passes for the application: {s.window_ids('DorvaTak')}")
        trusted.evaluate("window.__w.close(); return true;")
        wait_until(lambda: not s.window_ids(f"127\\.0\\.0\\.1:{TRUSTED_PORT} · .*"), 20, what="the pop-up to close")
        # The foreign page goes to about:blank: the bar and its way back stay.
        go(trusted, "about:blank")
        time.sleep(2)
        wait_until(lambda: bar_shown(s, window, BLANK_BACKGROUND), 20, 0.3, what="the bar over the blank page")
        click_in(s, window, dx=40, dy=10)
        server.wait_loaded(2)
        check(server.loaded[-1] == ORIGIN + "/", f"the way back: {server.loaded}")
        terminate(shell)


SIGNED_IN = b"""<!doctype html><meta charset="utf-8"><title>signed in</title>
<body style="background:#20a060">ok</body>"""


def case_sign_in_through_the_browser():
    """The flow of RFC 8252 with the shell: the page opens the identity provider in the
    browser, the provider sends the browser to dorvatak://open/…?code=…&state=…, the desktop
    starts the shell with it, and the running shell hands it to the page, which completes the
    sign-in."""
    with Session() as s:
        log = s.install_recording_browser()
        server = AppServer(pages={"/signed-in": SIGNED_IN})
        server.responses["/token"] = (200, {"Set-Cookie": "session=from-browser; Secure; Path=/"}, b"ok")
        server.start()
        provider = AppServer(port=UNTRUSTED_PORT)
        provider.responses["/authorize"] = (
            302, {"Location": "dorvatak://open/auth/callback?code=c0de-42&state=st-7"}, b"")
        provider.start()
        _, shell, window = start_with_app(s, server=server)
        server.evaluate("""
            window.__done = null;
            await window.dorvatak.listen('dt-open-url', async (m) => {
              const url = new URL(m.payload.url);
              if (url.pathname !== '/auth/callback' || url.searchParams.get('state') !== 'st-7') return;
              await fetch('/token?code=' + url.searchParams.get('code'));
              window.__done = url.searchParams.get('code');
            });
            return true;""")
        authorize = f"{UNTRUSTED}/authorize?client_id=dorvatak&state=st-7&redirect_uri=dorvatak://open/auth/callback"
        server.evaluate(full_window_button(f"window.open({json.dumps(authorize)});"))
        click_in(s, window)
        wait_until(lambda: recorded(log), 20, what="the identity provider to reach the default browser")
        check(recorded(log) == [authorize], f"handed over: {recorded(log)}")
        check(provider.requests == [], f"the provider was loaded in the shell: {provider.requests}")
        # The browser follows the provider's redirect to the application's own scheme, which
        # the desktop hands to `dorvatak`.
        context = ssl.create_default_context()
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE

        class NoRedirect(urllib.request.HTTPRedirectHandler):
            def redirect_request(self, *args, **kwargs):
                return None

        opener = urllib.request.build_opener(urllib.request.HTTPSHandler(context=context), NoRedirect)
        try:
            opener.open(recorded(log)[0], timeout=10)
            check(False, "the provider did not redirect")
        except urllib.error.HTTPError as redirect:
            callback = redirect.headers["Location"]
        check(callback == "dorvatak://open/auth/callback?code=c0de-42&state=st-7", f"the redirect: {callback}")
        result = subprocess.run([SHELL, callback], env=s.env, capture_output=True, text=True, timeout=30)
        check(result.returncode == 0, f"the desktop's launch ended with {result.returncode}: {result.stderr}")
        wait_until(lambda: server.evaluate("return window.__done;") == "c0de-42", 20, what="the page to sign in")
        check(server.requests.count("/token?code=c0de-42") == 1, f"the token request: {server.requests}")
        check("session=from-browser" in server.evaluate("return document.cookie;"), "the application's cookie")
        check(len(server.loaded) == 1, f"the page was reloaded: {server.loaded}")
        terminate(shell)


main(globals())
