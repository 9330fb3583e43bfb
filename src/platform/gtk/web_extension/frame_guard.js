// Runs in every frame inside a page before the frame's own scripts, never in the top
// document. A frame gets no camera, microphone, screen, location or clipboard contents,
// whoever embeds it and whatever the embedding page allows it: the user is only ever asked
// about the application's own top document. The methods are replaced where the frame's
// scripts look them up, and cannot be put back.
(() => {
  const reason = "Only the application's top document may ask for this.";
  const refuse = () => Promise.reject(new DOMException(reason, "NotAllowedError"));
  const lock = (prototype, name, value) => {
    if (!prototype || !(name in prototype)) return;
    Object.defineProperty(prototype, name, { value, writable: false, configurable: false, enumerable: true });
  };
  const deniedPosition = Object.freeze({
    code: 1, message: reason, PERMISSION_DENIED: 1, POSITION_UNAVAILABLE: 2, TIMEOUT: 3,
  });
  const reportDenied = (error) => {
    if (typeof error === "function") setTimeout(() => error(deniedPosition), 0);
  };

  const media = globalThis.MediaDevices && MediaDevices.prototype;
  lock(media, "getUserMedia", function getUserMedia() { return refuse(); });
  lock(media, "getDisplayMedia", function getDisplayMedia() { return refuse(); });
  const navigatorPrototype = globalThis.Navigator && Navigator.prototype;
  for (const legacy of ["getUserMedia", "webkitGetUserMedia"]) {
    lock(navigatorPrototype, legacy, function getUserMedia(constraints, success, error) {
      if (typeof error === "function") setTimeout(() => error(new DOMException(reason, "NotAllowedError")), 0);
    });
  }
  const geolocation = globalThis.Geolocation && Geolocation.prototype;
  lock(geolocation, "getCurrentPosition", function getCurrentPosition(success, error) { reportDenied(error); });
  lock(geolocation, "watchPosition", function watchPosition(success, error) { reportDenied(error); return 0; });
  const clipboard = globalThis.Clipboard && Clipboard.prototype;
  lock(clipboard, "read", function read() { return refuse(); });
  lock(clipboard, "readText", function readText() { return refuse(); });
})();
