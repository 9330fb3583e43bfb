"""The assets of a realistic application, generated the same way on every run.

What a production single-page application sends: an HTML document that the CDN revalidates
on every load, and under content-hashed names (cached for a year, immutable) a 2 MB
JavaScript bundle that must run before the first paint, 300 KB of CSS, a web font and 20
images. Nothing of it is checked in; `assets()` builds it from a fixed seed.

The bundle is modules in the manner of a bundler's output: each module is a function the
bundle's loader runs once at start (tables, helpers, a class of state); when the document
is parsed the bundle mounts the application's view from them and posts /ready.
"""
import gzip
import hashlib
import random
from pathlib import Path

from lifecycle import picture

FONT = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")  # Debian: fonts-dejavu-core
BUNDLE_BYTES = 2 * 1024 * 1024
CSS_BYTES = 300 * 1024
IMAGES = 20
IMAGE_SIZE = 160
WORDS = ("account", "message", "folder", "draft", "invoice", "contact", "project", "upload", "archive", "label",
         "settings", "profile", "search", "filter", "report", "status", "member", "channel", "thread", "notice")

IMMUTABLE = "public, max-age=31536000, immutable"


class Asset:
    def __init__(self, path, body, content_type, cache_control, compress=False):
        self.path, self.body, self.content_type, self.cache_control = path, body, content_type, cache_control
        self.etag = '"' + hashlib.sha256(body).hexdigest()[:16] + '"'
        self.gzipped = gzip.compress(body, 6, mtime=0) if compress else None


def hashed(stem, suffix, body):
    return f"/assets/{stem}.{hashlib.sha256(body).hexdigest()[:10]}{suffix}"


def module_source(rng, index):
    words = [rng.choice(WORDS) for _ in range(12)]
    table = ", ".join(str(rng.randrange(1 << 20)) for _ in range(24))
    labels = ", ".join(f'"{w}{i}": "{w.title()} {rng.choice(WORDS)} {rng.randrange(1000)}"' for i, w in enumerate(words))
    field = rng.choice(WORDS)
    return f"""/* {index} */ function (module, require) {{
  "use strict";
  const table = [{table}];
  const labels = {{{labels}}};
  function checksum(seed) {{
    let sum = seed | 0;
    for (let i = 0; i < table.length; i++) sum = (Math.imul(sum, 31) + (table[i] ^ seed)) | 0;
    return sum >>> 0;
  }}
  function format(item) {{
    const name = labels[item.key] || item.key;
    return `${{name}} #${{item.id}} (${{item.count}} ${{item.count === 1 ? "item" : "items"}})`;
  }}
  class {field.title()}Store{index} {{
    constructor() {{ this.items = new Map(); this.version = 0; }}
    add(key, count) {{ const id = this.items.size + 1; this.items.set(id, {{id, key, count}}); this.version++; return id; }}
    remove(id) {{ if (this.items.delete(id)) this.version++; }}
    list() {{ return Array.from(this.items.values()).sort((a, b) => a.count - b.count || a.id - b.id); }}
    get size() {{ return this.items.size; }}
  }}
  const store = new {field.title()}Store{index}();
  store.add("{words[0]}0", checksum({index}) % 97);
  module.exports = {{checksum, format, store, first: store.list()[0], uses: {rng.randrange(max(1, index)) if index else 0}}};
}}"""


def bundle(seed):
    rng = random.Random(seed)
    head = """(function () {
"use strict";
const started = performance.now();
const modules = [
"""
    tail = r"""
];
const exports = new Array(modules.length);
function require(i) {
  if (exports[i] === undefined) { const module = {exports: {}}; exports[i] = module.exports; modules[i](module, require); exports[i] = module.exports; }
  return exports[i];
}
let total = 0;
for (let i = 0; i < modules.length; i++) { const m = require(i); require(m.uses); total = (total + m.checksum(i)) >>> 0; }
function mount() {
  const app = document.getElementById("app");
  const list = document.createElement("ul");
  list.className = "c1 c7 list";
  for (let i = 0; i < 200; i++) {
    const m = exports[(i * 7919) % exports.length];
    const row = document.createElement("li");
    row.className = "c" + (i % 400) + " row";
    row.textContent = m.format(m.first);
    list.appendChild(row);
  }
  app.appendChild(list);
  const ran = performance.now();
  fetch("/ready", {method: "POST", body: JSON.stringify({modules: modules.length, total, started, ran,
                                                   timeOrigin: performance.timeOrigin})});
}
if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", mount); else mount();
})();
"""
    parts, size, index = [], len(head) + len(tail), 0
    while size < BUNDLE_BYTES:
        source = module_source(rng, index)
        parts.append(source)
        size += len(source) + 2
        index += 1
    return (head + ",\n".join(parts) + tail).encode()


def stylesheet(seed, font_path):
    rng = random.Random(seed + 1)
    rules = [f"@font-face{{font-family:AppSans;src:url({font_path}) format('truetype');font-display:swap}}",
             "html,body{margin:0;background:#f4f5f7;color:#1d2330;font:15px/1.4 AppSans,sans-serif}",
             ".bar{height:56px;background:#23408e;color:#fff;display:flex;align-items:center;padding:0 16px}",
             ".grid{display:grid;grid-template-columns:repeat(5,160px);gap:8px;padding:16px}",
             ".grid img{width:160px;height:160px;display:block}"]
    size, index = sum(map(len, rules)), 0
    while size < CSS_BYTES:
        colour = "".join(rng.choice("0123456789abcdef") for _ in range(6))
        rule = (f".c{index}{{color:#{colour};padding:{rng.randrange(12)}px {rng.randrange(16)}px;"
                f"margin:0 0 {rng.randrange(8)}px;border-left:{rng.randrange(4)}px solid #{colour[::-1]};"
                f"font-weight:{rng.choice((400, 500, 600))};letter-spacing:.0{rng.randrange(9)}em}}")
        if index % 10 == 0:
            rule += f"@media (max-width:{600 + index % 800}px){{.c{index}{{padding:2px;display:block}}}}"
        rules.append(rule)
        size += len(rule) + 1
        index += 1
    return "\n".join(rules).encode()


def document(css_path, js_path, image_paths):
    images = "\n".join(f'<img src="{p}" alt="" width="160" height="160">' for p in image_paths)
    return f"""<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Realistic application</title>
<link rel="stylesheet" href="{css_path}">
<script src="{js_path}"></script>
</head>
<body>
<script>
// The first frame painted after the bundle ran: two animation frames after the body starts.
requestAnimationFrame(() => requestAnimationFrame(() => {{
  fetch('/painted', {{method: 'POST', body: JSON.stringify({{painted: performance.now()}})}});
}}));
</script>
<div class="bar">Realistic application</div>
<div id="app"></div>
<div class="grid">
{images}
</div>
</body>
</html>
""".encode()


def assets(seed=2026):
    """path -> Asset for every file of the application."""
    font = FONT.read_bytes()
    font_path = hashed("app-sans", ".ttf", font)
    css = stylesheet(seed, font_path)
    js = bundle(seed)
    css_path, js_path = hashed("app", ".css", css), hashed("app", ".js", js)
    found = {
        css_path: Asset(css_path, css, "text/css; charset=utf-8", IMMUTABLE, compress=True),
        js_path: Asset(js_path, js, "text/javascript; charset=utf-8", IMMUTABLE, compress=True),
        font_path: Asset(font_path, font, "font/ttf", IMMUTABLE),
    }
    image_paths = []
    for i in range(IMAGES):
        body = picture(seed + i, IMAGE_SIZE)
        path = hashed(f"photo-{i}", ".png", body)
        found[path] = Asset(path, body, "image/png", IMMUTABLE)
        image_paths.append(path)
    # The document itself: revalidated on every load, as a CDN serves an application's HTML.
    found["/"] = Asset("/", document(css_path, js_path, image_paths), "text/html; charset=utf-8", "no-cache",
                       compress=True)
    return found
