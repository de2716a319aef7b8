// Loading the game: the page fetches quarrow.wasm itself, to show how much
// has come, counted against the size the build wrote into the page (a
// compressing server's Content-Length is the compressed body's), and hands
// the bytes to Emscripten (Module.wasmBinary). A download slower than 10 s
// says so; a failed one is said as a failure (web/failure.js).
'use strict';

window.QuarrowLoading = (function () {
  const slowAfterMs = 10000;

  // Resolves to the bytes; `show(text, fraction)` says how far it is.
  async function fetchWasm(url, expectedBytes, show) {
    const started = Date.now();
    let received = 0;
    let slow = false;
    const kilobytes = (n) => Math.round(n / 1024) + ' KB';
    const say = () => {
      const fraction = expectedBytes > 0 ? Math.min(1, received / expectedBytes) : null;
      let text = 'Loading the game: ' + kilobytes(received) + (expectedBytes > 0 ? ' of ' + kilobytes(expectedBytes) : '');
      if (slow) text += '. The download is slow: ' + Math.round((Date.now() - started) / 1000) + ' s so far';
      show(text, fraction);
    };
    const timer = setInterval(() => {
      if (!slow && Date.now() - started > slowAfterMs) {
        slow = true;
        console.warn('quarrow: the game downloads slowly: ' + kilobytes(received) + ' after 10 s');
      }
      if (slow) say();
    }, 500);
    try {
      say();
      const response = await fetch(url);
      if (!response.ok) throw new Error(url + ' could not be downloaded: ' + response.status + ' ' + response.statusText);
      const chunks = [];
      if (response.body && response.body.getReader) {
        const reader = response.body.getReader();
        for (;;) {
          const { done, value } = await reader.read();
          if (done) break;
          chunks.push(value);
          received += value.length;
          say();
        }
      } else {
        const whole = new Uint8Array(await response.arrayBuffer());
        chunks.push(whole);
        received = whole.length;
      }
      const bytes = new Uint8Array(received);
      let at = 0;
      for (const chunk of chunks) {
        bytes.set(chunk, at);
        at += chunk.length;
      }
      say();
      return bytes;
    } catch (error) {
      if (error instanceof TypeError) throw new Error(url + ' could not be downloaded (' + error.message + ')');
      throw error;
    } finally {
      clearInterval(timer);
    }
  }

  return { fetchWasm };
})();
