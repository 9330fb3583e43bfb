// What the benchmark pages share: they run the harness's snippets of script (the AppServer's
// /next and /result) as the end-to-end test page does.
(async function serve() {
  for (;;) {
    try {
      const response = await fetch('/next', {cache: 'no-store'});
      if (response.status !== 200) continue;
      const job = await response.json();
      let result = null, error = null;
      try { result = await (new Function('return (async () => {' + job.code + '\n})()'))(); }
      catch (e) { error = String(e && e.message !== undefined ? e.message : e); }
      await fetch('/result', {method: 'POST', body: JSON.stringify({id: job.id, result, error})});
    } catch (e) { await new Promise(r => setTimeout(r, 200)); }
  }
})();
