// Added to the idle page by bench/background_day.py: notes when the page's clock ticked after
// it was hidden, and tells the benchmark when a message reaches it. No request of its own in
// between: the notes stay in the page until the benchmark asks.
(() => {
  const instance = Math.random().toString(36).slice(2);
  requestAnimationFrame(() => requestAnimationFrame(() => {
    fetch('/day-painted', {method: 'POST', body: JSON.stringify({instance})});
  }));
  let hiddenAt = null, lastTick = null;
  const gaps = [];  // [seconds after hiding, seconds since the tick before]
  setInterval(() => {
    const now = performance.now();
    if (hiddenAt !== null && lastTick !== null) gaps.push([(now - hiddenAt) / 1000, (now - lastTick) / 1000]);
    lastTick = now;
  }, 1000);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden' && hiddenAt === null) hiddenAt = performance.now();
    fetch('/day-visibility', {method: 'POST', body: JSON.stringify({instance, state: document.visibilityState})});
  });
  // A message from the server, through the long poll of page_jobs.js.
  window.report = async sent => {
    const heard = Date.now();
    await fetch('/report', {method: 'POST', body: JSON.stringify({instance, sent, heard, gaps})});
    return true;
  };
  // An event of the shell's own.
  if (window.dorvatak) {
    window.dorvatak.event.listen('dt-open-url', () => {
      fetch('/event', {method: 'POST', body: JSON.stringify({instance, heard: Date.now()})});
    });
  }
})();
