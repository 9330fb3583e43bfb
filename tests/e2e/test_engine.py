#!/usr/bin/env python3
"""What the engine underneath gives the application, on the Debian release the tests run on:
its version as the shell reports it, the codecs of the video that web applications send, and
files dropped from a file manager."""
import array
import json
import os
import subprocess
import threading
import time

import gi

import harness
from harness import SHELL, Session, TestFailure, check, main, run, start_with_app, wait_until

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gtk, WebKit2  # noqa: E402


def loaded_versions():
    """The engine's and the toolkit's versions as the libraries report them to a program that
    loads them, which is what the shell must print."""
    return (f"{WebKit2.get_major_version()}.{WebKit2.get_minor_version()}.{WebKit2.get_micro_version()}",
            f"{Gtk.get_major_version()}.{Gtk.get_minor_version()}.{Gtk.get_micro_version()}")


def expected_version_text():
    engine, toolkit = loaded_versions()
    version = os.environ.get("DORVATAK_TEST_VERSION", "")
    return f"DorvaTak masaüstü {version}\nWeb motoru: WebKitGTK {engine}\nArayüz: GTK {toolkit}\n"


def ask_version(env):
    result = subprocess.run([SHELL, "--version"], env=env, capture_output=True, text=True, timeout=30)
    return result.returncode, result.stdout, result.stderr


def case_version_is_answered_without_a_display_and_beside_a_running_copy():
    expected = expected_version_text()
    with Session() as session:
        # No display, no session bus: the versions need neither.
        bare = {key: value for key, value in session.env.items()
                if key not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        status, out, err = ask_version(bare)
        check((status, out, err) == (0, expected, ""), f"without a display: {status}, {out!r}, {err!r}")

        server, shell, window = start_with_app(session)
        session.x("xdotool", "windowminimize", window)
        wait_until(lambda: not session.is_mapped(window), 10, what="the window minimized")
        status, out, err = ask_version(session.env)
        check((status, out, err) == (0, expected, ""), f"beside a running copy: {status}, {out!r}, {err!r}")
        # Handed over, it would have brought the window back, as a plain second launch does.
        time.sleep(2)
        check(not session.is_mapped(window), "the running copy showed its window for --version")
        check(shell.poll() is None, f"the running copy ended: {shell.returncode}")
        second = subprocess.run([SHELL], env=session.env, capture_output=True, text=True, timeout=30)
        check(second.returncode == 0, f"a plain second launch ended with {second.returncode}: {second.stderr!r}")
        wait_until(lambda: session.is_mapped(window), 10, what="a plain second launch to show the window")
        server.stop()


# Two seconds of SMPTE colour bars: H.264 with an AAC tone in MP4, the pair most web
# applications send; AV1 with silent Opus in WebM, what newer ones send (so whatever sound
# reaches the sink was decoded from AAC). Made here with GStreamer's encoders (x264enc from
# -ugly, avenc_aac from -libav, av1enc from -bad), so no binary fixture sits in the tree.
MEDIA = {
    "/media/h264-aac.mp4": (
        "videotestsrc num-buffers=60 pattern=smpte ! video/x-raw,width=160,height=120,framerate=30/1 "
        "! x264enc speed-preset=ultrafast ! h264parse ! queue ! mp4mux faststart=true name=mux ! filesink location={out} "
        "audiotestsrc num-buffers=100 samplesperbuffer=882 freq=440 volume=0.5 ! audio/x-raw,rate=44100,channels=2 "
        "! audioconvert ! avenc_aac ! aacparse ! queue ! mux.",
        'video/mp4; codecs="avc1.42E01E, mp4a.40.2"'),
    "/media/av1-opus.webm": (
        "videotestsrc num-buffers=60 pattern=smpte ! video/x-raw,width=160,height=120,framerate=30/1 "
        "! av1enc cpu-used=8 usage-profile=realtime ! av1parse ! queue ! webmmux name=mux ! filesink location={out} "
        "audiotestsrc num-buffers=100 samplesperbuffer=960 wave=silence ! audio/x-raw,rate=48000,channels=2 "
        "! audioconvert ! opusenc ! queue ! mux.",
        'video/webm; codecs="av01.0.00M.08, opus"'),
}


def make_media(directory):
    made = {}
    for path, (pipeline, _) in MEDIA.items():
        out = directory / os.path.basename(path)
        result = run("gst-launch-1.0", "-q", *pipeline.format(out=out).split(), check_status=False, timeout=120)
        check(result.returncode == 0 and out.stat().st_size > 0, f"gst-launch could not make {out.name}: {result.stderr}")
        made[path] = out.read_bytes()
    return made


def case_h264_aac_and_av1_play_to_their_end_with_pictures_and_sound():
    harness.CONTENT_TYPES.update({".mp4": "video/mp4", ".webm": "video/webm"})
    with Session() as session:
        pages = make_media(session.root)
        server, shell, window = start_with_app(session, pages=pages)
        sources = {path: kind for path, (_, kind) in MEDIA.items()}
        support = server.evaluate(f"""
            const v = document.createElement('video');
            return Object.fromEntries(Object.entries({json.dumps(sources)}).map(([p, t]) => [p, v.canPlayType(t)]));
        """)
        check(all(answer == "probably" for answer in support.values()), f"the engine's answers: {support}")
        # Both start from one real click, so their sound may play; while each plays, one
        # picture is drawn to a canvas and read back.
        server.evaluate(f"""
            document.body.innerHTML = '';
            window.media = {{}};
            for (const path of {json.dumps(list(MEDIA))}) {{
              const video = document.createElement('video');
              video.src = path;
              video.preload = 'auto';
              document.body.appendChild(video);
              const record = {{ended: false, error: null, colours: 0, lit: 0, seen: 0, duration: 0}};
              window.media[path] = record;
              video.onerror = () => {{ record.error = video.error && (video.error.code + ' ' + video.error.message); }};
              video.ontimeupdate = () => {{
                if (video.currentTime < 0.5 || record.seen) return;
                const canvas = document.createElement('canvas');
                canvas.width = video.videoWidth; canvas.height = video.videoHeight;
                const context = canvas.getContext('2d');
                context.drawImage(video, 0, 0);
                const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
                const colours = new Set();
                let lit = 0;
                for (let i = 0; i < pixels.length; i += 4) {{
                  colours.add((pixels[i] >> 5) + ',' + (pixels[i + 1] >> 5) + ',' + (pixels[i + 2] >> 5));
                  if (pixels[i] + pixels[i + 1] + pixels[i + 2] > 150) lit++;
                }}
                Object.assign(record, {{colours: colours.size, lit: lit / (pixels.length / 4), seen: video.currentTime,
                                        size: [canvas.width, canvas.height]}});
              }};
              video.onended = () => Object.assign(record, {{ended: true, at: video.currentTime, duration: video.duration}});
            }}
            window.started = new Promise((resolve, reject) => document.addEventListener('click', () =>
              Promise.all([...document.querySelectorAll('video')].map(v => v.play())).then(resolve, e => reject(String(e))),
              {{once: true}}));
            return true;
        """)
        recording = session.root / "sink.raw"
        recorder = session.record_sound(recording)
        g = session.geometry(window)
        session.x("xdotool", "mousemove", str(g["x"] + g["width"] // 2), str(g["y"] + g["height"] // 2), "click", "1")
        server.evaluate("await window.started; return true;", timeout=30)
        results = wait_until(lambda: (lambda r: r if all(v["ended"] or v["error"] for v in r.values()) else None)(
            server.evaluate("return window.media;")), 60, 0.5, what="both videos to end")
        recorder.terminate()
        recorder.wait(5)
        for path, record in results.items():
            check(record["error"] is None, f"{path}: {record['error']}")
            check(record["ended"] and record["at"] >= 1.9 and abs(record["at"] - record["duration"]) < 0.2,
                  f"{path} did not play to its end: {record}")
            # Colour bars: seven bright bars above, darker ones below; a blank or black
            # frame has one colour and nothing lit.
            check(record["size"] == [160, 120] and record["colours"] >= 6 and record["lit"] > 0.4,
                  f"{path}: the decoded picture is not the colour bars: {record}")
        data = recording.read_bytes()
        samples = array.array("h", data[: len(data) // 2 * 2])
        peak = max((abs(v) for v in samples), default=0)
        # The MP4's tone at half volume; 1 % of full scale is unmistakably sound.
        check(peak > 327, f"{len(samples)} samples reached the sink, peak {peak}")
        check(shell.poll() is None, f"the shell ended: {shell.returncode}")
        server.stop()


def drag(session, source_window, target_x, target_y):
    """Presses in the source window, moves to the target in small steps as a hand does (the
    drag starts after a few pixels, and the drop target needs motion events over it), and lets go."""
    g = session.geometry(source_window)
    x, y = g["x"] + g["width"] // 2, g["y"] + g["height"] // 2
    session.x("xdotool", "mousemove", str(x), str(y))
    time.sleep(0.3)
    session.x("xdotool", "mousedown", "1")
    steps = 40
    for step in range(1, steps + 1):
        session.x("xdotool", "mousemove", str(x + (target_x - x) * step // steps), str(y + (target_y - y) * step // steps))
        time.sleep(0.05)
    time.sleep(0.5)
    session.x("xdotool", "mouseup", "1")


def case_files_dropped_from_a_file_manager():
    """The engine's limit, as the README states it: since the engine's fix for CVE-2025-13947
    (a page could name a file in its own drag and read it back), WebKitGTK gives a page no
    File objects for any drop, nor the dropped files' addresses. The drop still reaches the
    page, and a page that does not take it is not sent to the file."""
    with Session() as session:
        dropped = session.root / "dropped"
        dropped.mkdir()
        files = [dropped / "rapor.txt", dropped / "ölçüm verisi.csv"]
        files[0].write_text("bir rapor\n")
        files[1].write_text("a,b\n1,2\n")
        server, shell, window = start_with_app(session)
        source = session.start_helper("drag_source.py", *map(str, files))
        said = []
        threading.Thread(target=lambda: [said.append(line) for line in source.stdout], daemon=True).start()
        wait_until(lambda: session.window_ids("drag source"), 20, what="the drag source's window")
        source_window = session.find_window("drag source")
        server.evaluate("""
            window.drops = [];
            window.takeOver = e => e.preventDefault();
            window.takeDrop = e => {
              e.preventDefault();
              const d = e.dataTransfer;
              window.drops.push({types: [...d.types], files: [...d.files].map(f => [f.name, f.size]),
                                 items: [...d.items].map(i => i.kind + ':' + i.type),
                                 uris: d.getData('text/uri-list'), text: d.getData('text/plain')});
            };
            document.addEventListener('dragover', window.takeOver);
            document.addEventListener('drop', window.takeDrop);
            return true;
        """)
        g = session.geometry(window)
        centre = (g["x"] + g["width"] // 2, g["y"] + g["height"] // 2)
        drag(session, source_window, *centre)
        drops = wait_until(lambda: server.evaluate("return window.drops;"), 15, what="the drop in the page")
        check(len(drops) == 1, f"drops: {drops}")
        drop = drops[0]
        check("text/uri-list" in drop["types"], f"the drop carried no address list: {drop}")
        if drop["files"]:
            raise TestFailure(f"the engine now gives dropped files ({drop}): the README's note on drops and "
                              "this case describe a limit that has gone")
        leaked = [str(path) for path in files if str(path) in json.dumps(drop) or path.as_uri() in json.dumps(drop)]
        check(not leaked and "Files" not in drop["types"], f"the page learnt of the files: {drop}")

        # A page that leaves drops alone: the engine's default would open the dropped file in
        # the window; the window stays on the application.
        server.evaluate("""
            document.removeEventListener('dragover', window.takeOver);
            document.removeEventListener('drop', window.takeDrop);
            return true;
        """)
        asked = len(said)
        drag(session, source_window, *centre)
        # The engine asks for the drag's data as soon as it moves over the view.
        wait_until(lambda: len(said) > asked, 15, what="the second drag to reach the window")
        time.sleep(3)
        here = server.evaluate("return location.href;")
        check(here == harness.ORIGIN + "/" and len(server.loaded) == 1,
              f"the window went to {here} (loads: {server.loaded})")
        check(shell.poll() is None, f"the shell ended: {shell.returncode}")
        source.terminate()
        server.stop()


if __name__ == "__main__":
    main(globals())
