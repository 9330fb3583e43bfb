#!/usr/bin/env python3
"""The built-in tracks reach the page whole, and play."""
import array
import hashlib
from pathlib import Path

from harness import AppServer, Session, check, main, terminate

TRACKS = Path(__file__).resolve().parents[2] / "tracks"


def fetch_track_in_page(server, name):
    return server.evaluate(f"""
        const text = await window.dorvatak.invoke('klasik_file', {{name: '{name}'}});
        const raw = atob(text);
        const bytes = new Uint8Array(raw.length);
        for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
        const hex = Array.from(digest, b => b.toString(16).padStart(2, '0')).join('');
        const source = URL.createObjectURL(new Blob([bytes], {{type: 'audio/mpeg'}}));
        const readDuration = () => new Promise((resolve, reject) => {{
          const audio = new Audio();
          // Only what the duration needs: while it buffers a whole large blob, the engine's
          // reader of blob: addresses can fail the range request that its media player makes
          // near the end (reported as an unsupported source).
          audio.preload = 'metadata';
          // The engine may learn the duration after the metadata, once it has read the
          // stream's information frame.
          const settle = () => {{ if (isFinite(audio.duration) && audio.duration > 0) resolve(audio.duration); }};
          audio.onloadedmetadata = settle;
          audio.ondurationchange = settle;
          audio.onerror = () => reject('the audio element cannot read {name}: ' + (audio.error && audio.error.code + ' ' + audio.error.message));
          setTimeout(() => resolve(audio.duration), 20000);
          audio.src = source;
        }});
        const duration = await readDuration();
        return {{length: text.length, tail: text.slice(-2), sha256: hex, size: bytes.length, duration,
                head: raw.slice(0, 4)}};
    """, timeout=60)


def check_track_is_heard(session, window, server, name):
    """Plays a few seconds of the track in the page and checks that sound, not silence,
    reached the session's sound server. The engine lets a page start sound only from a user
    gesture, so playback starts from a real click into the window."""
    server.evaluate(f"""
        const text = await window.dorvatak.invoke('klasik_file', {{name: '{name}'}});
        const raw = atob(text);
        const bytes = new Uint8Array(raw.length);
        for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i);
        const audio = new Audio(URL.createObjectURL(new Blob([bytes], {{type: 'audio/mpeg'}})));
        await new Promise((resolve, reject) => {{
          audio.onerror = () => reject('the audio element cannot play the track: ' + (audio.error && audio.error.code));
          audio.oncanplay = resolve;
        }});
        audio.currentTime = 5;
        window.playing = new Promise((resolve, reject) => {{
          document.addEventListener('click', () => audio.play().then(resolve, e => reject(String(e))), {{once: true}});
        }});
        window.track = audio;
        return true;
    """, timeout=60)
    recording = session.root / "sink.raw"
    recorder = session.record_sound(recording)
    g = session.geometry(window)
    session.x("xdotool", "mousemove", str(g["x"] + g["width"] // 2), str(g["y"] + g["height"] // 2), "click", "1")
    played = server.evaluate("""
        await window.playing;
        await new Promise(resolve => setTimeout(resolve, 2500));
        window.track.pause();
        return window.track.currentTime;
    """, timeout=30)
    recorder.terminate()
    recorder.wait(5)
    check(played > 6, f"{name}: playback stopped at {played} s")
    data = recording.read_bytes()
    samples = array.array("h", data[: len(data) // 2 * 2])
    peak = max((abs(v) for v in samples), default=0)
    # The tracks are at ordinary loudness; a peak of 1 % of full scale is unmistakably sound.
    check(peak > 327, f"{name}: {len(samples)} samples reached the sink, peak {peak}")


def case_tracks_reach_the_page_and_play():
    expected = {"klasik-1.mp3": (681504, 170.3), "klasik-7.mp3": (6405308, 343.1)}
    with Session() as s:
        server = AppServer().start()
        shell = s.launch()
        window = s.find_window()
        server.wait_loaded()
        for name, (characters, seconds) in expected.items():
            data = (TRACKS / name).read_bytes()
            got = fetch_track_in_page(server, name)
            check(got["length"] == characters, f"{name}: {got['length']} characters")
            check(got["size"] == len(data) and got["sha256"] == hashlib.sha256(data).hexdigest(),
                  f"{name}: the decoded bytes differ from the track")
            check(got["head"] == "ID3\x04", f"{name}: starts with {got['head']!r}")
            check(abs(got["duration"] - seconds) < 0.2, f"{name}: the audio element reports {got['duration']} s")
        # Again right after the larger track: the page's process reads it into the byte array
        # it kept from that one, and the page must get this track's text and nothing more.
        again = fetch_track_in_page(server, "klasik-1.mp3")
        check(again["tail"] == "==", "klasik-1 ends in ==")
        first = hashlib.sha256((TRACKS / "klasik-1.mp3").read_bytes()).hexdigest()
        check(again["length"] == 681504 and again["sha256"] == first,
              f"klasik-1 after klasik-7: {again['length']} characters, not its own bytes")
        check_track_is_heard(s, window, server, "klasik-1.mp3")
        unknown = server.evaluate(
            "return await window.dorvatak.invoke('klasik_file', {name: '../tracks/klasik-1.mp3'}).catch(e => e);")
        check(unknown == "bilinmeyen parça", f"a path as a name: {unknown!r}")
        terminate(shell)


if __name__ == "__main__":
    main(globals())
