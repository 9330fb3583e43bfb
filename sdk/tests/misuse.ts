// Calls that must not compile. Every line marked "expect error" must give tsc an error, and no
// other line may; tools/bridge_kit/check_misuse.py runs tsc and compares the lines.
import { desktop, DesktopError } from '@dorvatak/desktop';

async function misuse(): Promise<void> {
  await desktop.window.isVisible(1);                          // expect error: a label is a string
  await desktop.window.isVisibel();                           // expect error: no such operation
  await desktop.shell.compactWindow('420', 260);              // expect error: a width is a number
  await desktop.shell.compactWindow(420);                     // expect error: the height is required
  await desktop.klasik.file('klasik-8.mp3');                  // expect error: no such track
  await desktop.shell.setTrayTitle();                         // expect error: the text is required
  await desktop.notification.notify({ body: 'no title' });    // expect error: the title is required
  await desktop.tray.new({ menu: 'main' });                   // expect error: a menu is a handle
  await desktop.menu.new({ kind: 'button' });                 // expect error: no such kind
  await desktop.path.resolveDirectory('nowhere');             // expect error: no such directory
  const visible: string = await desktop.window.isVisible();   // expect error: the reply is a boolean
  desktop.on('dt-menu-item', (choice) => choice.label);       // expect error: the payload has no label
  desktop.on('dt-toggle-focus', (payload) => payload.x);      // expect error: the payload is null
  const code: 'denied' = new DesktopError('failed', 'x').code; // expect error: code is a DesktopErrorCode
  desktop.frobnicate();                                       // expect error: no such group
  desktop.on('dt-desktop', (profile) => profile.panel);       // expect error: the record has no panel
  if (desktop.desktop) desktop.desktop.tray = 'sni';          // expect error: the record is read-only
  void visible; void code;
}

// These compile: handle objects stand for handles, and a page's own event has an unknown payload.
async function fine(): Promise<void> {
  const image = await desktop.image.fromPath('/usr/share/icons/x.png');
  const tray = await desktop.tray.new({ icon: image, tooltip: 'x' });
  await desktop.tray.setIcon(tray, image);
  await desktop.tray.setMenu(tray.handle, null);
  await desktop.resources.close(tray);
  const off = desktop.on('my-own-event', (payload: unknown) => payload);
  off();
  const tray2: 'sni' | 'xembed' | null | undefined = desktop.desktop?.tray;
  desktop.on('dt-desktop', (profile) => profile.notifications?.capabilities.includes('actions'));
  void tray2;
  const raw: unknown = await desktop.invoke('window.is_visible', { label: 'main' });
  void raw;
}

void misuse; void fine;
