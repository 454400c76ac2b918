// The phone the page tests drive: the system's Chromium, headless, with a
// phone's screen, and a wait for a service that is still starting.
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

export const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

// The browser and one phone page in Chinese; a script error on the page fails the test.
export async function openPhone() {
  const browser = await chromium.launch({
    executablePath: process.env.DOTSIGN_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
  const context = await browser.newContext({ ...phone, locale: 'zh-CN' });
  const page = await context.newPage();
  page.on('pageerror', (e) => assert.fail(`script error on the page: ${e.message}`));
  return { browser, page };
}

export async function waitForService(base) {
  for (let i = 0; i < 150; i++) {
    try {
      if ((await fetch(new URL('/api/session', base))).ok) return;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 200));
  }
  assert.fail(`${base} never answered`);
}
