// The page developer's side of the DorvaTak desktop shell: typed functions over the raw bridge
// (window.dorvatak), errors with codes, typed events, and the same module working in a plain
// browser, where `available` is false and every call rejects with the code `not_in_desktop`.
// The functions are built from operations.js, which is generated from the bridge's description.
import { knownNames, operations, rejections } from './operations.js';

export class DesktopError extends Error {
  constructor(code, message, command = '') {
    super(message);
    this.name = 'DesktopError';
    this.code = code;
    this.command = command;
  }
}

const NOT_IN_DESKTOP = 'the page is not running in the DorvaTak desktop shell';
const known = new Set(knownNames);
const patterns = rejections.map((r) => ({ ...r, regex: new RegExp(r.pattern, 'u') }));

// The raw bridge, when the shell installed one in this document. Looked up on each use, so that
// a module evaluated before the page's globals settle still finds it.
function bridge() {
  const raw = typeof window === 'undefined' ? undefined : window.dorvatak;
  return raw !== null && typeof raw === 'object' && typeof raw.invoke === 'function' ? raw : null;
}

// The code of a rejection text of the shell: the first pattern of the description that matches.
function codeOf(text, command) {
  for (const r of patterns) {
    if (!r.regex.test(text)) continue;
    if (r.unknownCode !== undefined && !known.has(command)) return r.unknownCode;
    return r.code;
  }
  return 'failed';
}

function errorOf(reason, command) {
  if (reason instanceof DesktopError) return reason;
  const text = typeof reason === 'string' ? reason
    : reason !== null && typeof reason === 'object' && 'message' in reason ? String(reason.message) : String(reason);
  return new DesktopError(codeOf(text, command), text, command);
}

function invoke(command, args) {
  const raw = bridge();
  if (raw === null) return Promise.reject(new DesktopError('not_in_desktop', NOT_IN_DESKTOP, String(command)));
  let pending;
  try {
    pending = raw.invoke(command, args === undefined ? {} : args);
  } catch (e) {
    return Promise.reject(errorOf(e, String(command)));
  }
  return Promise.resolve(pending).catch((e) => { throw errorOf(e, String(command)); });
}

// Handle objects ({handle, …}) stand for their handle wherever a handle is taken.
function handleOf(value) {
  if (Array.isArray(value)) return value.map(handleOf);
  return value !== null && typeof value === 'object' && typeof value.handle === 'number' ? value.handle : value;
}

// Bytes travel as base64 text inside the JSON object.
function base64Of(value) {
  let view = null;
  if (value instanceof ArrayBuffer) view = new Uint8Array(value);
  else if (ArrayBuffer.isView(value)) view = new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
  if (view === null) return value;
  let binary = '';
  for (let i = 0; i < view.length; i += 0x8000) binary += String.fromCharCode.apply(null, view.subarray(i, i + 0x8000));
  return btoa(binary);
}

function bytesOf(base64) {
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function argumentValue(arg, value) {
  if (arg.handle) return handleOf(value);
  if (arg.bytes) return base64Of(value);
  return value;
}

// One function of the package: its parameters become the keys of the argument object, in the
// order of the description; the rest of them go into one trailing options object.
function functionFor(op) {
  return (...params) => {
    const payload = {};
    if (op.rest) {
      payload[op.args[0].name] = params.map((v) => argumentValue(op.args[0], v));
    } else {
      const positional = op.positional === undefined ? op.args.length : op.positional;
      op.args.forEach((arg, index) => {
        let value;
        if (index < positional) {
          value = params[index];
        } else {
          const options = params[positional];
          value = options !== null && typeof options === 'object' ? options[arg.name] : undefined;
        }
        if (value === undefined && 'default' in arg) value = arg.default;
        if (value !== undefined) payload[arg.name] = argumentValue(arg, value);
      });
    }
    const reply = invoke(op.name, payload);
    return op.replyBytes ? reply.then(bytesOf) : reply;
  };
}

function subscribe(event, handler, once) {
  const raw = bridge();
  if (raw === null || typeof handler !== 'function') return { done: Promise.resolve(() => {}), off: () => {} };
  let stop = null;
  let stopped = false;
  const off = () => {
    stopped = true;
    if (stop !== null) { const s = stop; stop = null; s(); }
  };
  const done = Promise.resolve(raw.listen(event, (message) => {
    if (stopped) return;
    if (once) off();
    handler(message.payload, message);
  })).then((unlisten) => {
    if (stopped) unlisten(); else stop = unlisten;
    return off;
  }, (e) => { stopped = true; throw errorOf(e, 'event.listen'); });
  return { done, off };
}

// Subscribes and resolves with the function that ends the subscription, or rejects as a call does.
function listen(event, handler) {
  if (bridge() === null) return Promise.reject(new DesktopError('not_in_desktop', NOT_IN_DESKTOP, 'event.listen'));
  if (typeof handler !== 'function') {
    return Promise.reject(new DesktopError('invalid_args', 'the handler must be a function', 'event.listen'));
  }
  return subscribe(event, handler, false).done;
}

function build() {
  const groups = {};
  for (const op of operations) {
    const [group, name] = op.sdk.split('.');
    groups[group] = groups[group] || {};
    groups[group][name] = op.sdkCustom === 'listen' ? listen : functionFor(op);
  }
  const api = {
    get available() { return bridge() !== null; },
    get version() {
      const raw = bridge();
      return raw !== null && typeof raw.version === 'string' ? raw.version : null;
    },
    // Outside the shell there is no desktop to describe.
    get desktop() {
      const raw = bridge();
      return raw !== null && raw.desktop !== null && typeof raw.desktop === 'object' ? raw.desktop : null;
    },
    invoke: (command, args) => invoke(command, args),
    // A subscription that fails (a name the shell refuses) ends silently; use
    // `event.listen` for a Promise that reports it.
    on: (event, handler) => { const s = subscribe(event, handler, false); s.done.catch(() => {}); return s.off; },
    once: (event, handler) => { const s = subscribe(event, handler, true); s.done.catch(() => {}); return s.off; },
  };
  for (const [group, functions] of Object.entries(groups)) api[group] = Object.freeze(functions);
  return Object.freeze(api);
}

export const desktop = build();
export default desktop;
