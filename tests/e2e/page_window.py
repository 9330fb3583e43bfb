"""What the link and trusted-content cases do to a window and read off it: send its page
somewhere by script, cover it with a button to click, click in it, and tell from the pixels
whether the foreign-origin bar is above the page."""
import json


def go(page, address):
    """Sends the page's window to `address` by script. The page's answer would race the
    navigation, so none is awaited."""
    page.jobs.put({"id": -1, "code": f"location.href = {json.dumps(address)};"})


def click_in(s, window, dx=None, dy=None):
    g = s.geometry(window)
    x = g["x"] + (g["width"] // 2 if dx is None else dx)
    y = g["y"] + (g["height"] // 2 if dy is None else dy)
    s.x("xdotool", "mousemove", "--sync", str(x), str(y))
    s.x("xdotool", "click", "1")


def top_of_client(s, window):
    """The colours down the client area's right side, clear of the page's text: where the
    bar ends and the page starts."""
    g = s.geometry(window)
    shot = s.screenshot(s.root / "bar.png")
    return [s.pixel(shot, g["x"] + g["width"] - 20, g["y"] + dy) for dy in (2, 12, 24, 60, 120)]


def bar_shown(s, window, page_colour):
    """The bar is above the page: the client area's top rows are not the page's colour,
    while further down they are."""
    colours = top_of_client(s, window)
    return colours[0] != page_colour and colours[-1] == page_colour


def bar_gone(s, window, page_colour):
    return all(colour == page_colour for colour in top_of_client(s, window))


def full_window_button(script):
    """A button over the whole page that runs `script` when the user clicks it."""
    return f"""
const b = document.createElement('button');
b.textContent = 'go';
b.style.cssText = 'position:fixed;left:0;top:0;width:100%;height:100%';
b.onclick = () => {{ {script} }};
document.body.appendChild(b);
return true;"""
