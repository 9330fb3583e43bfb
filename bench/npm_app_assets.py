"""A real third-party application from npm: the Monaco editor with its TypeScript service.

Nobody here wrote it: the minified build of the editor (3.6 MiB of JavaScript for the editor,
5.5 MiB for the language services) from its npm package, loaded through its own AMD loader,
with the TypeScript language service in a web worker. The document opens a TypeScript file of
a few thousand lines in the editor; /painted goes two animation frames after the editor is
made, and /ready once the worker has checked the whole file (its semantic diagnostics came
back), which needs the worker started and the TypeScript compiler loaded and run in it.

The package is fetched by scripts/fetch-bench-app.sh, which checks it against the integrity
the registry publishes and that is pinned there; served as a CDN serves a versioned package:
under its version (cached for a year, immutable, text gzip-compressed), the document
revalidated on every load.
"""
import tarfile

from real_app_assets import IMMUTABLE, Asset

VERSION = "0.52.2"
PREFIX = f"/npm/monaco-editor@{VERSION}/min"

TYPES = {".js": "text/javascript; charset=utf-8", ".css": "text/css; charset=utf-8", ".ttf": "font/ttf",
         ".json": "application/json"}


def source_file(lines=3000):
    """A TypeScript module of `lines` lines: classes, generics and calls for the checker."""
    out = ["// A module of the application's, to edit.", "export interface Item<T> { id: number; value: T; tags: string[]; }"]
    i = 0
    while len(out) < lines:
        out += [
            f"export class Store{i}<T extends {{ id: number }}> {{",
            "  private readonly items = new Map<number, T>();",
            "  add(item: T): this { this.items.set(item.id, item); return this; }",
            "  find(id: number): T | undefined { return this.items.get(id); }",
            f"  count(): number {{ return this.items.size + {i}; }}",
            "}",
            f"export function make{i}(count: number): Store{i}<Item<string>> {{",
            f"  const store = new Store{i}<Item<string>>();",
            f"  for (let n = 0; n < count; n++) store.add({{ id: n, value: `item ${{n}}`, tags: ['t{i}'] }});",
            "  return store;",
            "}",
            f"export const total{i}: number = make{i}(3).count() + (make{i}(1).find(0)?.value.length ?? 0);",
        ]
        i += 1
    return "\n".join(out[:lines]) + "\n"


def document():
    source = source_file().replace("\\", "\\\\").replace("`", "\\`").replace("${", "\\${")
    return f"""<!doctype html>
<html lang="en">
<head><meta charset="utf-8"><title>Editor</title>
<style>html,body{{margin:0;height:100%;overflow:hidden}}#editor{{height:100%}}</style>
<script>
const started = performance.now();
// The worker is the package's own, from the same origin.
self.MonacoEnvironment = {{ getWorkerUrl: () => '{PREFIX}/vs/base/worker/workerMain.js' }};
</script>
<script src="{PREFIX}/vs/loader.js"></script>
</head>
<body><div id="editor"></div>
<script>
require.config({{ paths: {{ vs: '{PREFIX}/vs' }} }});
require(['vs/editor/editor.main'], () => {{
  const loaded = performance.now();
  const model = monaco.editor.createModel(`{source}`, 'typescript', monaco.Uri.parse('file:///app.ts'));
  monaco.editor.create(document.getElementById('editor'), {{ model, automaticLayout: true }});
  requestAnimationFrame(() => requestAnimationFrame(() =>
    fetch('/painted', {{ method: 'POST', body: JSON.stringify({{ loaded, painted: performance.now() }}) }})));
  monaco.languages.typescript.getTypeScriptWorker()
    .then(get => get(model.uri))
    .then(worker => worker.getSemanticDiagnostics(model.uri.toString()))
    .then(diagnostics => fetch('/ready', {{ method: 'POST', body: JSON.stringify({{
      timeOrigin: performance.timeOrigin, started, ran: performance.now(), loaded,
      diagnostics: diagnostics.length }}) }}));
}});
</script>
</body>
</html>
""".encode()


def assets(tarball):
    """path -> Asset for the package's minified build and the document."""
    found = {}
    with tarfile.open(tarball) as archive:
        for member in archive.getmembers():
            if not member.isfile() or not member.name.startswith("package/min/"):
                continue
            path = PREFIX + member.name[len("package/min"):]
            suffix = path[path.rfind("."):]
            body = archive.extractfile(member).read()
            kind = TYPES.get(suffix, "application/octet-stream")
            found[path] = Asset(path, body, kind, IMMUTABLE, compress=kind.startswith("text/"))
    found["/"] = Asset("/", document(), "text/html; charset=utf-8", "no-cache", compress=True)
    return found
