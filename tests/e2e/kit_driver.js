// Added to the example page by the kit's end-to-end cases: imports the package as the page
// does, hands it to the test's snippets as window.desktop, and runs them as app_page.html does.
import { desktop, DesktopError } from '@dorvatak/desktop';

window.desktop = desktop;
window.DesktopError = DesktopError;
(async function serve() {
  for (;;) {
    try {
      const response = await fetch('/next', { cache: 'no-store' });
      if (response.status !== 200) continue;
      const job = await response.json();
      let result = null, error = null;
      try {
        result = await (new Function('return (async () => {' + job.code + '\n})()'))();
      } catch (e) {
        error = (e && e.message !== undefined) ? String(e.message) : String(e);
      }
      let body;
      try { body = JSON.stringify({ id: job.id, result, error }); }
      catch (e) { body = JSON.stringify({ id: job.id, result: null, error: 'unserializable: ' + e }); }
      await fetch('/result', { method: 'POST', body });
    } catch (e) {
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
  }
})();
fetch('/loaded', { method: 'POST', body: location.href });
