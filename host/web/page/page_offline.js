// The site works without a network once visited: its service worker
// (service_worker.js) keeps this build's files. A browser that has no
// service workers, or will not keep one here (a page not served over HTTPS
// or from this machine), plays the site online as before.
export function keepForOffline() {
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('service_worker.js').catch(() => {});
}
