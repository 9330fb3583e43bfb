#!/usr/bin/env python3
"""What a browser tab gives for free: zoom, the window's own keys, attention on a notification,
spelling in the user's languages."""
import json
import subprocess

from harness import (AppServer, Session, check, invoke, main, start_with_app, terminate, wait_until)


def focus(session, window):
    session.x("xdotool", "windowactivate", "--sync", window, check_status=False)
    wait_until(lambda: session.active_window() == window, 10, what="the window to take the focus")


def press(session, window, *keys):
    focus(session, window)
    for key in keys:
        session.x("xdotool", "key", "--clearmodifiers", key)


def viewport_width(server):
    return server.evaluate("return window.innerWidth;")


def wait_for_zoom(server, base_width, level):
    """Until the page's CSS viewport is the window's width divided by `level`."""
    expected = base_width / level
    return wait_until(lambda: abs(viewport_width(server) - expected) <= 1.5, 10,
                      what=f"a viewport of {expected:.1f} CSS pixels (zoom {level})")


def zoom_level(session, window, server):
    """The window's width in pixels over the page's in CSS pixels."""
    return session.geometry(window)["width"] / viewport_width(server)


def wait_for_level(session, window, server, level):
    wait_until(lambda: abs(zoom_level(session, window, server) - level) < 0.01, 10, what=f"the zoom level {level}")


def case_zoom_keys_scale_the_page_and_the_level_survives_a_restart():
    with Session() as s:
        server, shell, window = start_with_app(s)
        base = viewport_width(server)
        press(s, window, "ctrl+plus")
        wait_for_zoom(server, base, 1.1)
        press(s, window, "ctrl+minus", "ctrl+minus")
        wait_for_zoom(server, base, 0.9)
        press(s, window, "ctrl+0")
        wait_for_zoom(server, base, 1.0)
        press(s, window, "ctrl+equal", "ctrl+KP_Add")
        wait_for_zoom(server, base, 1.2)
        # Ctrl and the wheel: up zooms in, down zooms out.
        g = s.geometry(window)
        s.x("xdotool", "mousemove", str(g["x"] + 100), str(g["y"] + 100))
        s.x("xdotool", "keydown", "ctrl", "click", "4", "keyup", "ctrl")
        wait_for_zoom(server, base, 1.3)
        s.x("xdotool", "keydown", "ctrl", "click", "5", "keyup", "ctrl")
        wait_for_zoom(server, base, 1.2)
        saved = json.loads(s.preferences_file().read_text())
        check(saved == {"zoom": 1.2}, f"preferences file {saved}")
        terminate(shell)

        server.loaded.clear()
        shell = s.launch()
        # A new copy has a new window; its id may or may not be the old one's.
        window = s.find_window()
        server.wait_loaded()
        wait_for_zoom(server, base, 1.2)
        # The compact window keeps the level.
        check(invoke(server, "compact_window", '{"width": 400, "height": 300}') == ["ok", None], "compact_window")
        wait_until(lambda: s.geometry(window)["width"] == 400, 10, what="the compact window")
        wait_for_level(s, window, server, 1.2)
        terminate(shell)


def case_zoom_stays_within_its_range_and_a_damaged_file_means_100_percent():
    with Session() as s:
        s.preferences_file().parent.mkdir(parents=True, exist_ok=True)
        s.preferences_file().write_text('{"zoom": ')
        server, shell, window = start_with_app(s)
        wait_for_level(s, window, server, 1.0)
        wait_until(lambda: s.preferences_file().read_text().startswith("{"), 10, what="the file written again")
        check(json.loads(s.preferences_file().read_text()) == {"zoom": 1.0},
              f"rewritten as {s.preferences_file().read_text()!r}")
        press(s, window, *["ctrl+minus"] * 10)
        wait_for_level(s, window, server, 0.3)
        check(json.loads(s.preferences_file().read_text()) == {"zoom": 0.3}, "the lowest level saved")
        terminate(shell)

        s.preferences_file().write_text('{"zoom": 40}')
        server.loaded.clear()
        shell = s.launch()
        server.wait_loaded()
        window = s.find_window()
        wait_for_level(s, window, server, 3.0)
        terminate(shell)


def case_reload_full_screen_and_quit_keys():
    with Session() as s:
        server, shell, window = start_with_app(s)
        for key in ("ctrl+r", "F5", "ctrl+shift+r"):
            before = len(server.loaded)
            press(s, window, key)
            server.wait_loaded(before + 1)
        press(s, window, "F11")
        wait_until(lambda: "FULLSCREEN" in s.x("xprop", "-id", window, "_NET_WM_STATE").stdout, 10,
                   what="full screen")
        press(s, window, "F11")
        wait_until(lambda: "FULLSCREEN" not in s.x("xprop", "-id", window, "_NET_WM_STATE").stdout, 10,
                   what="full screen left")
        # A page that takes a key for itself keeps it; quitting is never the page's to stop.
        server.evaluate("window.addEventListener('keydown', e => e.preventDefault(), true); return true;")
        before = len(server.loaded)
        press(s, window, "F5")
        press(s, window, "F11")
        # Something that certainly went through the page after those keys: a marker key.
        server.evaluate("window.__keys = []; window.addEventListener('keydown', e => window.__keys.push(e.key)); return true;")
        press(s, window, "x")
        wait_until(lambda: server.evaluate("return window.__keys;") == ["x"], 10, what="the page's own key")
        check(len(server.loaded) == before, "F5 reloaded a page that prevented it")
        check("FULLSCREEN" not in s.x("xprop", "-id", window, "_NET_WM_STATE").stdout,
              "F11 went full screen for a page that prevented it")
        press(s, window, "ctrl+q")
        try:
            out, err = shell.communicate(timeout=15)
        except Exception:
            raise AssertionError("Ctrl+Q did not end the shell")
        check(shell.returncode == 0, f"Ctrl+Q exit status {shell.returncode}")
        check(err == "", f"standard error: {err!r}")
        check("main" in json.loads(s.state_file().read_text()), "the window state was not written")


def urgent(session, window):
    hints = session.x("xprop", "-id", window, "WM_HINTS", check_status=False).stdout
    state = session.x("xprop", "-id", window, "_NET_WM_STATE", check_status=False).stdout
    return "urgency" in hints.lower() or "DEMANDS_ATTENTION" in state


def case_a_notification_behind_other_windows_asks_for_attention():
    with Session() as s:
        _, log = s.start_notification_server()
        server, shell, window = start_with_app(s)
        focus(s, window)
        check(invoke(server, "notification.notify", '{"title": "Yeni", "body": "öne"}')[0] == "ok",
              "a notification while the window has the focus")
        check(not urgent(s, window), "attention asked while the window has the focus")
        other = subprocess.Popen(["xmessage", "-geometry", "300x100+0+0", "-title", "other", "other"], env=s.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        s.processes.append(other)
        other_window = s.find_window("other")
        s.x("xdotool", "windowactivate", "--sync", other_window, check_status=False)
        wait_until(lambda: s.active_window() == other_window, 10, what="another window in front")
        check(invoke(server, "notification.notify", '{"title": "Yeni", "body": "arkada"}')[0] == "ok",
              "a notification while another window is in front")
        wait_until(lambda: urgent(s, window), 10, what="the window to ask for attention")
        focus(s, window)
        wait_until(lambda: not urgent(s, window), 10, what="the attention cleared by the focus")
        terminate(shell)


def selected_match(server):
    """Which of the page's words is selected (1-based), as the find controller selects a match."""
    return server.evaluate("""
        const selection = window.getSelection();
        if (!selection.rangeCount || selection.toString().toLowerCase() !== 'kedi') return 0;
        const words = [...document.querySelectorAll('span.word')];
        return words.findIndex(w => w.contains(selection.getRangeAt(0).startContainer)) + 1;
    """)


def case_find_bar_steps_through_the_matches_and_escape_gives_the_page_back_its_keys():
    with Session() as s:
        server, shell, window = start_with_app(s)
        server.evaluate("""
            document.body.innerHTML = Array.from({length: 12}, (_, i) => `<p><span class="word">Kedi</span> ${i}</p>`)
                .join('') + '<input id="field">';
            window.__keys = [];
            // Every key but the modifiers and Ctrl+F itself, which the page sees first.
            document.getElementById('field').addEventListener('keydown', e => {
                if (!e.ctrlKey && !['Control', 'Shift'].includes(e.key)) window.__keys.push(e.key);
            });
            document.getElementById('field').focus();
            return true;
        """)
        press(s, window, "ctrl+f")
        s.x("xdotool", "type", "--delay", "50", "kedi")
        wait_until(lambda: selected_match(server) == 1, 10, what="the first match selected")
        press(s, window, "Return", "Return")
        wait_until(lambda: selected_match(server) == 3, 10, what="the third match after two steps")
        press(s, window, "shift+Return")
        wait_until(lambda: selected_match(server) == 2, 10, what="one step back")
        press(s, window, "shift+Return", "shift+Return")
        wait_until(lambda: selected_match(server) == 12, 10, what="the last match, wrapping backwards")
        check(server.evaluate("return window.__keys;") == [], "keys of the find bar reached the page")
        press(s, window, "Escape")
        server.evaluate("document.getElementById('field').focus(); return true;")
        press(s, window, "a")
        wait_until(lambda: server.evaluate("return window.__keys;") == ["a"], 10, what="the page's keys after Escape")
        terminate(shell)


def case_a_page_that_takes_ctrl_f_keeps_it():
    with Session() as s:
        server, shell, window = start_with_app(s)
        server.evaluate("""
            document.body.innerHTML = '<p><span class="word">Kedi</span></p><input id="field">';
            window.__finds = 0; window.__keys = [];
            window.addEventListener('keydown', e => {
                if (e.ctrlKey && e.key === 'f') { e.preventDefault(); window.__finds++; }
                else if (e.key.length === 1) window.__keys.push(e.key);
            });
            document.getElementById('field').focus();
            return true;
        """)
        press(s, window, "ctrl+f")
        wait_until(lambda: server.evaluate("return window.__finds;") == 1, 10, what="the page's own Ctrl+F")
        s.x("xdotool", "type", "--delay", "50", "kedi")
        wait_until(lambda: server.evaluate("return window.__keys.join('');") == "kedi", 10,
                   what="typing staying in the page")
        check(selected_match(server) == 0, "the shell searched although the page took Ctrl+F")
        terminate(shell)


def case_a_misspelled_word_gets_the_engines_suggestions():
    with Session() as s:
        server, shell, window = start_with_app(s)
        server.evaluate("""
            document.body.innerHTML = '<input id="field" style="position:fixed;left:40px;top:40px;width:400px;font-size:24px" spellcheck="true">';
            document.getElementById('field').focus();
            return true;
        """)
        focus(s, window)
        s.x("xdotool", "type", "--delay", "40", "wrng ")
        g = s.geometry(window)
        # The engine's context menu on the misspelled word lists its guesses first; the first
        # one replaces the word.
        shown = lambda: len(s.x("xdotool", "search", "--onlyvisible", "--pid", str(shell.pid),
                                check_status=False).stdout.split())
        windows = shown()
        s.x("xdotool", "mousemove", str(g["x"] + 60), str(g["y"] + 58), "click", "3")
        wait_until(lambda: shown() > windows, 10, what="the context menu")
        s.x("xdotool", "key", "Down", "Return")
        value = wait_until(lambda: (lambda v: v if v.strip() != "wrng" else None)(
            server.evaluate("return document.getElementById('field').value;")), 10, what="a guess taking the word's place")
        check(value.strip() in ("wring", "wrong", "wing", "rang", "ring", "wrung"), f"the first guess gave {value!r}")
        terminate(shell)


if __name__ == "__main__":
    main(globals())
