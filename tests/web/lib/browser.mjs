// Debian's Chromium driven by playwright-core; no test reaches the internet.
import { chromium } from 'playwright-core';
import { timeLimit } from '../../lib/time-limit.mjs';

export async function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    timeout: timeLimit(180000),
    args: ['--no-sandbox', '--disable-background-networking', '--disable-gpu', '--disable-quic',
      '--no-first-run', '--disable-component-update', '--disable-sync'],
  });
}

// A fresh context whose every request to a host outside loopback is refused unless a fake answers it.
// `fakes` maps a URL glob (e.g. 'https://queue.fal.run/**') to a handler (route, request) => ...
// Every request is recorded in `requests` so tests can assert where keys went.
export async function newPage(browser, { fakes = {}, viewport = { width: 1440, height: 900 } } = {}) {
  const context = await browser.newContext({ viewport });
  // Playwright's own limit for each wait and action, 30 s, only catches a hang: scaled like every other.
  context.setDefaultTimeout(timeLimit(30000));
  const requests = [];
  context.on('request', (r) => requests.push({ url: r.url(), method: r.method(), headers: r.headers(), body: r.postData() }));
  await context.route(/^https?:\/\/(?!127\.0\.0\.1[:/]|localhost[:/])/, (route) => route.abort('internetdisconnected'));
  for (const [glob, handler] of Object.entries(fakes)) await context.route(glob, handler);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  return { context, page, requests, errors };
}

// JSON answer for a faked provider, with open CORS like the real services.
export function json(route, status, body, headers = {}) {
  return route.fulfill({
    status,
    headers: { 'access-control-allow-origin': '*', 'access-control-allow-headers': '*', ...headers },
    contentType: 'application/json',
    body: typeof body === 'string' ? body : JSON.stringify(body),
  });
}
