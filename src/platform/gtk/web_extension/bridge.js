// The page side of the bridge. The web-process extension evaluates this in the top frame
// of every document before the document's own scripts run, and calls it with the native
// function that carries one call to the shell. It defines window.dorvatak and gives the
// extension back the two functions through which replies and events come in.
(function (post) {
  'use strict';
  // Captured now, before any page script can replace them.
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const freeze = Object.freeze;
  const isView = ArrayBuffer.isView;
  const Uint8ArrayOf = Uint8Array;
  const ArrayBufferOf = ArrayBuffer;
  const PromiseOf = Promise;
  const MapOf = Map;
  const queue = (fn) => PromiseOf.resolve().then(fn);
  // The address of this document, read through the getter of the document's own Location:
  // every call carries it, and the shell judges the call by it.
  const hrefGetter = Object.getOwnPropertyDescriptor(location, 'href').get;
  const ownLocation = location;
  const address = () => hrefGetter.call(ownLocation);
  const text = (e) => (e !== null && typeof e === 'object' && 'message' in e) ? String(e.message) : String(e);

  const pending = new MapOf();
  let nextCall = 1;
  const handlers = new MapOf();  // handler id -> { event, fn }
  let nextHandler = 1;

  function invoke(command, args) {
    return new PromiseOf(function (resolve, reject) {
      let json = null;
      let bytes = null;
      if (args instanceof ArrayBufferOf) {
        bytes = new Uint8ArrayOf(args);
      } else if (isView(args)) {
        bytes = new Uint8ArrayOf(args.buffer, args.byteOffset, args.byteLength);
      } else {
        try {
          json = stringify(args === undefined ? {} : args);
        } catch (e) {
          reject(text(e));
          return;
        }
        if (json === undefined) json = 'null';
      }
      const id = nextCall++;
      pending.set(id, { resolve, reject });
      try {
        post(id, String(command), json, bytes, address());
      } catch (e) {
        pending.delete(id);
        reject(text(e));
      }
    });
  }

  // A reply: `value` is JSON text, or for a text reply the text itself.
  // Large text replies arrive as their UTF-8 bytes; decoding them is one pass in the engine
  // (for ASCII such as base64, a plain copy), far cheaper than building the string natively.
  const utf8 = new TextDecoder('utf-8');
  function settle(id, resolved, value, isJson) {
    const call = pending.get(id);
    if (call === undefined) return;
    pending.delete(id);
    let result = value;
    if (isView(value)) result = utf8.decode(value);
    if (isJson) {
      try { result = parse(value); } catch (e) { result = value; }
    }
    (resolved ? call.resolve : call.reject)(result);
  }

  function deliver(event, payloadJson) {
    let payload = null;
    try { payload = parse(payloadJson); } catch (e) { payload = null; }
    for (const [id, handler] of [...handlers]) {
      if (handler.event !== event) continue;
      try {
        handler.fn({ event, id, payload });
      } catch (e) {
        queue(() => { throw e; });
      }
    }
  }

  function unlistenFor(event, id) {
    return function unlisten() {
      if (!handlers.delete(id)) return PromiseOf.resolve();
      return invoke('event.unlisten', { event, eventId: id }).then(() => undefined, () => undefined);
    };
  }

  function listen(event, handler) {
    if (typeof handler !== 'function') return PromiseOf.reject('the handler must be a function');
    const id = nextHandler++;
    // Registered before the shell answers, so that an event emitted right after the
    // subscription is not missed; taken back if the shell refuses it.
    handlers.set(id, { event, fn: handler });
    return invoke('event.listen', { event, handler: id }).then(
      () => unlistenFor(event, id),
      (error) => { handlers.delete(id); throw error; });
  }

  function once(event, handler) {
    if (typeof handler !== 'function') return PromiseOf.reject('the handler must be a function');
    let unlisten = null;
    let fired = false;
    return listen(event, function (message) {
      if (fired) return;
      fired = true;
      if (unlisten) unlisten(); else queue(() => unlisten && unlisten());
      handler(message);
    }).then((fn) => { unlisten = fn; if (fired) fn(); return fn; });
  }

  function emit(event, payload) {
    return invoke('event.emit', payload === undefined ? { event } : { event, payload }).then(() => undefined);
  }

  function emitTo(target, event, payload) {
    return invoke('event.emit_to', payload === undefined ? { target, event } : { target, event, payload })
      .then(() => undefined);
  }

  const api = freeze({ invoke, listen, once, emit, emitTo });
  Object.defineProperty(window, 'dorvatak', { value: api, writable: false, enumerable: false, configurable: false });
  return { settle, deliver };
})
