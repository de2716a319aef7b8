// The browser benchmark (scripts/web-bench.sh runs it): live pace standing
// and walking, and the timedemo of every golden demo, in headless Chromium.
// Prints one line per figure. QUARROW_URL is the served folder.
'use strict';
const { launch, openGame, lineMatching } = require('./chromium');

const url = process.env.QUARROW_URL;
const seconds = Number(process.env.BENCH_SECONDS || 10);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Passes per second of a live game over `seconds`, after 3 s of warm-up;
// `walking` holds the Up arrow all the while.
async function livePace(browser, walking) {
  const { page } = await openGame(browser, url + 'index.html');
  await page.waitForFunction(() => document.body.dataset.state === 'ready', { timeout: 60000 });
  const box = await (await page.$('#canvas')).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.up();
  await page.waitForFunction(() => Module.quarrowInput.passes > 0, { timeout: 60000 });
  if (walking) await page.keyboard.down('ArrowUp');
  await sleep(3000);
  const from = await page.evaluate(() => [Module.quarrowInput.passes, performance.now()]);
  await sleep(seconds * 1000);
  const to = await page.evaluate(() => [Module.quarrowInput.passes, performance.now()]);
  await page.close();
  return (to[0] - from[0]) / ((to[1] - from[1]) / 1000);
}

async function timedemo(browser, demo) {
  const { page, messages } = await openGame(browser, url + 'index.html?args=' + encodeURIComponent('--timedemo demos/' + demo));
  const line = await lineMatching(messages, /timedemo .*passes\/s/, 600000);
  const verdict = await lineMatching(messages, /ended at pass/, 60000);
  await page.close();
  return line.replace(/^quarrow: /, '') + (/the world is the one recorded$/.test(verdict) ? '' : ' [WORLD DIFFERS]');
}

(async () => {
  const browser = await launch();
  try {
    console.log(`browser live pace, standing: ${(await livePace(browser, false)).toFixed(1)} passes/s`);
    console.log(`browser live pace, walking (Up held): ${(await livePace(browser, true)).toFixed(1)} passes/s`);
    if (process.env.BENCH_ONLY === 'live') return;
    for (const demo of ['walk.demo', 'edit.demo', 'objects.demo']) console.log('browser ' + (await timedemo(browser, demo)));
  } finally {
    await browser.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
