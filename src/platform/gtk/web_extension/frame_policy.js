// Runs in a script world of the shell's own in each document that runs scripts, before any of
// the document's own. No frame inside a page may use the camera, microphone, screen, location
// or clipboard contents, whatever the embedding page's allow attribute says: the user answers
// for the application's top document alone, and the engine does not tell the shell which
// frame of a page asks. Each frame is given a policy that refuses those features to it and to
// every frame it nests, whether or not they run scripts; the attribute is rewritten as the
// frame is added or the attribute changes, before the frame's own document exists. The world
// is the shell's, so the page can neither see this observer nor stop it.
(() => {
  const guarded = ["camera", "microphone", "display-capture", "geolocation", "clipboard-read"];
  const refusals = guarded.map((feature) => `${feature} 'none'`);

  const restricted = (value) => {
    const kept = String(value || "").split(";").map((directive) => directive.trim()).filter((directive) => {
      const feature = directive.split(/\s+/, 1)[0].toLowerCase();
      return directive && !guarded.includes(feature);
    });
    return [...kept, ...refusals].join("; ");
  };

  const restrict = (frame) => {
    const wanted = restricted(frame.getAttribute("allow"));
    if (frame.getAttribute("allow") !== wanted) frame.setAttribute("allow", wanted);
  };

  const observer = new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === "attributes") {
        if (record.target instanceof HTMLIFrameElement) restrict(record.target);
        continue;
      }
      for (const node of record.addedNodes) visit(node);
    }
  });
  const watch = (root) =>
    observer.observe(root, { childList: true, subtree: true, attributes: true, attributeFilter: ["allow"] });

  // Frames in open shadow trees are reached through their hosts.
  const visit = (node) => {
    if (!(node instanceof Element)) return;
    for (const element of [node, ...node.querySelectorAll("*")]) {
      if (element instanceof HTMLIFrameElement) restrict(element);
      if (element.shadowRoot) {
        watch(element.shadowRoot);
        visit(element.shadowRoot);
      }
    }
  };

  watch(document);
})();
