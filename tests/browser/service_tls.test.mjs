// The sign service's page over HTTPS (`dotsign-cli serve --tls`, started by
// run.sh with the certificate it made for itself) in the system's Chromium:
//   DOTSIGN_TLS_URL      the service, fresh (no password set yet), https://
//   DOTSIGN_TLS_SPKI     base64 SHA-256 of that certificate's public key, the
//                        one Chromium is told to trust
//   DOTSIGN_TLS_CARD_LOG what its virtual card received
//   DOTSIGN_REF_LOG      what a card receives for the project with the new text
//   DOTSIGN_NEW_TEXT     the text typed into the editable zone
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';
import { programFrames } from './cardlog.mjs';

const env = (name) => {
  const v = process.env[name];
  assert.ok(v, `${name} is not set (run this through run.sh)`);
  return v;
};
const url = env('DOTSIGN_TLS_URL');
const newText = env('DOTSIGN_NEW_TEXT');
const password = 'qiche-2026-dian';
const executablePath = process.env.DOTSIGN_CHROMIUM || '/usr/bin/chromium';
const args = ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'];

let browser;
let context;
let page;

before(async () => {
  browser = await chromium.launch({
    executablePath,
    args: [...args, `--ignore-certificate-errors-spki-list=${env('DOTSIGN_TLS_SPKI')}`],
  });
  context = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, locale: 'zh-CN' });
  page = await context.newPage();
  page.on('pageerror', (e) => assert.fail(`script error on the page: ${e.message}`));
});

after(async () => {
  await browser?.close();
});

test('a browser not told of the certificate does not open the page', async () => {
  const plain = await chromium.launch({ executablePath, args });
  try {
    const p = await (await plain.newContext()).newPage();
    await assert.rejects(p.goto(url), /ERR_CERT/);
  } finally {
    await plain.close();
  }
});

test('over HTTPS: set the password, the session cookie is Secure, edit a zone, the card gets it', async () => {
  const response = await page.goto(url);
  const security = await response.securityDetails();
  assert.ok(security, 'the page came over TLS');
  assert.equal(security.subjectName, 'DotSign sign service');
  await page.locator('#setup').waitFor({ state: 'visible' });
  await page.fill('#setup [name=password]', password);
  await page.fill('#setup [name=again]', password);
  await page.click('#setup button[type=submit]');
  await page.locator('#main').waitFor({ state: 'visible' });

  const cookies = await context.cookies();
  const session = cookies.find((c) => c.name === 'dotsign_session');
  assert.ok(session, 'logged in');
  assert.equal(session.secure, true);
  assert.equal(session.httpOnly, true);

  const editable = page.locator('.zone[data-program="1"][data-zone="1"]');
  await editable.locator('textarea').fill(newText);
  await editable.locator('[data-role=save]').click();
  await editable.locator('[data-role=result]', { hasText: '已保存' }).waitFor();
  // Asked by the page itself: the browser's own TLS and cookie, not the test runner's.
  const zones = await page.evaluate(async () => (await fetch('/api/zones')).json());
  assert.equal(zones.find((z) => z.program === 1 && z.zone === 1).text.replace(/\r?\n$/, ''), newText);

  // The service sends the change by itself; the card then holds what a card
  // receives for the project with this text.
  const ref = programFrames(env('DOTSIGN_REF_LOG'), 1);
  assert.ok(ref.length >= 3, 'the reference send holds program 1');
  for (let i = 0; i < 600 && JSON.stringify(programFrames(env('DOTSIGN_TLS_CARD_LOG'), 1)) !== JSON.stringify(ref); i++)
    await new Promise((r) => setTimeout(r, 100));
  assert.deepEqual(programFrames(env('DOTSIGN_TLS_CARD_LOG'), 1), ref);
  await page.locator('.sign .state', { hasText: '发送完成' }).first().waitFor({ timeout: 60_000 });
});
