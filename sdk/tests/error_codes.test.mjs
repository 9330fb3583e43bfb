// The package against a stand-in for window.dorvatak: which code each rejection text of the
// shell gets, what reaches the bridge for handle objects, bytes, defaults and options, and what
// a plain browser sees. The real shell runs the same calls in tests/e2e/test_kit.py.
import assert from 'node:assert/strict';

const sent = [];
let reply = { ok: true, value: null };
globalThis.window = {
  dorvatak: Object.freeze({
    version: '0.3.7',
    desktop: Object.freeze({ session: 'x11', tray: 'sni', notifications: null, launcherCount: null,
      shortcut: 'bound', colorScheme: 'light', autostart: false }),
    invoke(command, args) {
      sent.push([command, args]);
      return reply.ok ? Promise.resolve(reply.value) : Promise.reject(reply.value);
    },
    listen(event, handler) {
      sent.push(['listen', event]);
      globalThis.deliver = (payload) => handler({ event, id: 1, payload });
      return Promise.resolve(() => sent.push(['unlisten', event]));
    },
  }),
};
const { desktop, DesktopError } = await import('../index.js');

async function rejection(text, call) {
  reply = { ok: false, value: text };
  try {
    await call();
  } catch (e) {
    assert.ok(e instanceof DesktopError, `${text}: a DesktopError`);
    assert.ok(e instanceof Error);
    assert.equal(e.message, text, 'the message is the shell\'s text');
    return e.code;
  } finally {
    reply = { ok: true, value: null };
  }
  assert.fail(`${text}: resolved`);
}

const cases = [
  ['Command window.is_visible not allowed by ACL', () => desktop.window.isVisible(), 'not_allowed'],
  ['Command app.hide not allowed by ACL', () => desktop.invoke('app.hide'), 'not_allowed'],
  ['Command window.is_visibel not allowed by ACL', () => desktop.invoke('window.is_visibel'), 'unknown_command'],
  ['Command show_window not found', () => desktop.shell.showWindow(), 'not_found'],
  ['invalid args `label` for command `show_window`: invalid type: integer `1`, expected a string',
    () => desktop.invoke('show_window', { label: 1 }), 'invalid_args'],
  ['invalid args `handle` for command `image.size`: there is no resource with the handle 9',
    () => desktop.image.size(9), 'invalid_args'],
  ['the page has changed', () => desktop.app.version(), 'page_changed'],
  ['bilinmeyen parça', () => desktop.klasik.file('klasik-1.mp3'), 'not_found'],
  ['this desktop has no downloads directory', () => desktop.path.resolveDirectory('downloads'), 'not_found'],
  ["the desktop's notification server cannot be reached", () => desktop.notification.notify({ title: 't' }), 'failed'],
  ['the window state could not be written to /x', () => desktop.windowState.save(), 'failed'],
  ['something else entirely', () => desktop.app.name(), 'failed'],
];
for (const [text, call, code] of cases) assert.equal(await rejection(text, call), code, text);

// What the functions send.
const shapes = [
  [() => desktop.window.isVisible(), ['window.is_visible', { label: 'main' }]],
  [() => desktop.window.isVisible('other'), ['window.is_visible', { label: 'other' }]],
  [() => desktop.klasik.file('klasik-2.mp3'), ['klasik_file', { name: 'klasik-2.mp3' }]],
  [() => desktop.shell.compactWindow(420, 260), ['compact_window', { width: 420, height: 260 }]],
  [() => desktop.tray.new({ icon: { handle: 3, width: 1, height: 1 }, menu: { handle: 4 }, tooltip: 't' }),
    ['tray.new', { icon: 3, menu: 4, tooltip: 't' }]],
  [() => desktop.tray.setMenu({ handle: 5, id: 'x' }, null), ['tray.set_menu', { handle: 5, menu: null }]],
  [() => desktop.menu.append({ handle: 1 }, [{ handle: 2 }, 3]), ['menu.append', { handle: 1, items: [2, 3] }]],
  [() => desktop.menu.popup({ handle: 1 }, { x: 5, y: 6 }), ['menu.popup', { handle: 1, x: 5, y: 6 }]],
  [() => desktop.path.join('a', 'b'), ['path.join', { paths: ['a', 'b'] }]],
  [() => desktop.image.new(new Uint8Array([1, 2, 3, 255]), 1, 1), ['image.new', { rgba: 'AQID/w==', width: 1, height: 1 }]],
  [() => desktop.notification.notify({ title: 't', id: 4 }), ['notification.notify', { title: 't', id: 4 }]],
  [() => desktop.resources.close({ handle: 7 }), ['resources.close', { handle: 7 }]],
];
for (const [call, expected] of shapes) {
  sent.length = 0;
  await call();
  assert.deepEqual(sent[0], expected);
}

reply = { ok: true, value: 'AQID' };
assert.deepEqual(await desktop.image.rgba({ handle: 1 }), new Uint8Array([1, 2, 3]));
reply = { ok: true, value: null };

// Events: typed payload first, unsubscribe stops deliveries.
const seen = [];
const off = desktop.on('dt-menu-item', (payload) => seen.push(payload.id));
await new Promise((resolve) => setTimeout(resolve, 0));
globalThis.deliver({ id: 'a' });
off();
globalThis.deliver({ id: 'b' });
assert.deepEqual(seen, ['a']);
assert.equal(desktop.available, true);
assert.equal(desktop.version, '0.3.7');
assert.equal(desktop.desktop.tray, 'sni');

// A plain browser.
delete globalThis.window;
assert.equal(desktop.available, false);
assert.equal(desktop.version, null);
assert.equal(desktop.desktop, null);
for (const call of [() => desktop.window.isVisible(), () => desktop.invoke('anything'), () => desktop.event.listen('x', () => {})]) {
  await assert.rejects(call(), (e) => e instanceof DesktopError && e.code === 'not_in_desktop');
}
assert.equal(typeof desktop.on('dt-toggle-focus', () => {}), 'function');
console.log('ok');
