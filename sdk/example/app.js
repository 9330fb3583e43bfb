// @ts-check
// A small page that uses the desktop shell when it runs in it and works as a plain web page
// when it does not. tsc --noEmit --strict checks this file against the package's declarations.
import { desktop, DesktopError } from '@dorvatak/desktop';

/** @param {string} id */
function element(id) {
  const found = document.getElementById(id);
  if (found === null) throw new Error(`the page has no #${id}`);
  return found;
}

/** @param {string} line */
function log(line) {
  element('log').textContent += line + '\n';
}

/** Reports a failed call by its code; the message is the shell's own text.
 * @param {unknown} error */
function report(error) {
  if (error instanceof DesktopError) {
    log(`${error.command}: ${error.code}: ${error.message}`);
  } else {
    log(String(error));
  }
}

/** @param {string} id @param {() => Promise<unknown>} action */
function onClick(id, action) {
  element(id).addEventListener('click', () => { action().catch(report); });
}

async function start() {
  if (!desktop.available) {
    element('where').textContent = 'In a browser: the desktop functions are not available here.';
    return;
  }
  element('where').textContent = `In DorvaTak desktop ${desktop.version}.`;

  /** @type {boolean} */
  const visible = await desktop.window.isVisible();
  const size = await desktop.window.innerSize();
  log(`visible: ${visible}, content: ${size ? `${size.width} × ${size.height}` : 'not on screen yet'}`);

  // The shortcut Control+Alt+P: bring the window forward, or send it away.
  desktop.on('dt-toggle-focus', async () => {
    if (await desktop.window.isFocused()) await desktop.shell.hideWindow();
    else await desktop.shell.showWindow();
  });

  onClick('compact', () => desktop.shell.compactWindow(420, 260));
  onClick('restore', () => desktop.shell.restoreWindow());
  onClick('play', async () => {
    const base64 = await desktop.klasik.file('klasik-1.mp3');
    const player = /** @type {HTMLAudioElement} */ (element('player'));
    player.src = 'data:audio/mpeg;base64,' + base64;
    await player.play();
  });
  onClick('notify', async () => {
    const id = await desktop.notification.notify({ title: 'DorvaTak', body: 'Hello from the page' });
    log(`notification ${id}`);
  });
  onClick('inspector', () => desktop.webview.toggleDevtools());

  // A tray icon of the page's own, with a menu whose choices come back as events.
  const open = await desktop.menu.new({ kind: 'item', id: 'example-open', text: 'Open' });
  const menu = await desktop.menu.new({ kind: 'menu', items: [open] });
  const tray = await desktop.tray.new({ id: 'example', tooltip: 'Example', menu });
  desktop.on('dt-menu-item', (choice) => {
    if (choice.id === 'example-open') desktop.shell.showWindow().catch(report);
  });
  await desktop.tray.setTitle(tray, 'example');

  await desktop.shell.setTrayTitle('ready');
  log('ready');
}

start().catch(report);
