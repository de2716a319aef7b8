// The service worker (sw.js, written by the build) that keeps the site for a
// second visit offline. Service workers need a secure context (https, or
// the page on localhost / 127.0.0.1): elsewhere the page works online as
// before. The worker never takes over a page that was started with another
// build (no skipWaiting): when a new build waits, the page says so.
'use strict';

window.QuarrowOffline = (function () {
  // A browser keeps the old page until the new one's answer comes, so the
  // reload of the last tab of the old build is still a page of the old
  // build, and the new build still waits: the reload asked for is noted in
  // the tab's session store, and the page reloaded says what it then takes.
  const reloadAsked = 'quarrow-reload-for-new-version';

  function sayNewVersion() {
    if (document.getElementById('newVersion')) return;
    const bar = document.createElement('div');
    bar.id = 'newVersion';
    if (sessionStorage.getItem(reloadAsked) !== null) {
      bar.textContent = 'A new version is ready: it starts once every tab of the game is closed';
    } else {
      bar.textContent = 'A new version is ready: ';
      const reload = document.createElement('button');
      reload.textContent = 'reload';
      reload.addEventListener('click', () => {
        sessionStorage.setItem(reloadAsked, '1');
        location.reload();
      });
      bar.appendChild(reload);
    }
    (document.getElementById('stage') || document.body).appendChild(bar);
  }

  function watchForNewBuild(registration) {
    if (!registration.waiting) sessionStorage.removeItem(reloadAsked);
    const waiting = () => {
      if (registration.waiting && navigator.serviceWorker.controller) sayNewVersion();
    };
    waiting();
    registration.addEventListener('updatefound', () => {
      const worker = registration.installing;
      if (worker) worker.addEventListener('statechange', waiting);
    });
  }

  function register() {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('sw.js').then(watchForNewBuild, (error) => {
      console.warn('quarrow: this page will not play offline: ' + (error && error.message ? error.message : error));
    });
  }

  return { register };
})();
