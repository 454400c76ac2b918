// The sign service's page in the system's Chromium, headless, against a
// running `dotsign-cli serve` (started by run.sh, which also passes what the
// checks compare with):
//   DOTSIGN_URL          the service, fresh (no password set yet)
//   DOTSIGN_EXPIRY_URL   a second service whose sessions end after a few idle seconds
//   DOTSIGN_IDLE_SECONDS that idle time
//   DOTSIGN_EXPIRY_TOKEN the setup token that second service printed
//   DOTSIGN_CARD_LOG     what the virtual card received from the service
//   DOTSIGN_REF_LOG      what a card receives for the project with the new text
//   DOTSIGN_NEW_TEXT     the text the test types into the editable zone
//   DOTSIGN_OUT          where screenshots go
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { programFrames } from './cardlog.mjs';
import { openPhone, phone, waitForService } from './phone.mjs';

const env = (name) => {
  const v = process.env[name];
  assert.ok(v, `${name} is not set (run this through run.sh)`);
  return v;
};
const url = env('DOTSIGN_URL');
const out = env('DOTSIGN_OUT');
const newText = env('DOTSIGN_NEW_TEXT');
const password = 'qiche-2026-dian';
const sendTimeout = 60_000;

let browser;
let pictureBeforeEdit; // the sign's picture before the text changed
let page; // one operator's phone, through every step in order

before(async () => {
  ({ browser, page } = await openPhone());
  await waitForService(url);
});

after(async () => {
  await browser?.close();
});

const visible = (p, selector) => p.locator(selector).waitFor({ state: 'visible' });
const formError = (p, form) => p.locator(`#${form} [data-role="error"]`);
// The text of program 1 zone 1 as the service reads it back (its text file ends the last line).
async function zoneText(p) {
  const zones = await (await p.request.get(new URL('/api/zones', url).href)).json();
  return zones.find((z) => z.program === 1 && z.zone === 1).text.replace(/\r?\n$/, '');
}

async function imageBytes(p, name) {
  const r = await p.request.get(new URL(`/api/signs/${encodeURIComponent(name)}/image.png`, url).href);
  assert.equal(r.status(), 200);
  assert.match(r.headers()['content-type'] || '', /image\/png/);
  return r.body();
}

test('first use: the password is set twice, at least 8 characters', async () => {
  await page.goto(url);
  await visible(page, '#setup');
  assert.equal(await page.locator('#login').isVisible(), false);
  const cases = [
    { first: 'kurz7', again: 'kurz7', want: '密码至少需要 8 个字符。' },
    { first: password, again: password + 'x', want: '两次输入的密码不一样。' },
  ];
  for (const c of cases) {
    await page.fill('#setup [name=password]', c.first);
    await page.fill('#setup [name=again]', c.again);
    await page.click('#setup button[type=submit]');
    assert.equal(await formError(page, 'setup').textContent(), c.want);
  }
  await page.fill('#setup [name=password]', password);
  await page.fill('#setup [name=again]', password);
  await page.click('#setup button[type=submit]');
  await visible(page, '#main');
  await page.locator('.sign').first().waitFor();
});

test('a logout that fails says so and keeps the page', async () => {
  await page.route('**/api/logout', (route) => route.abort());
  await page.click('#logout');
  await page.locator('#notice').waitFor({ state: 'visible' });
  assert.match(await page.locator('#notice').textContent(), /^没能退出登录：/);
  assert.equal(await page.locator('#main').isVisible(), true);
  await page.unroute('**/api/logout');
});

test('log out, a wrong password is refused with the server\'s message, the right one lets in', async () => {
  await page.click('#logout');
  await visible(page, '#login');
  assert.equal(await page.locator('#main').isVisible(), false);
  // After logging out the old session is of no use.
  const r = await page.request.get(new URL('/api/signs', url).href);
  assert.equal(r.status(), 401);

  await page.fill('#login [name=password]', 'not-the-password');
  await page.click('#login button[type=submit]');
  await formError(page, 'login').waitFor({ state: 'visible' });
  assert.match(await formError(page, 'login').textContent(), /[\u4e00-\u9fff]/);
  assert.equal(await page.locator('#main').isVisible(), false);

  await page.fill('#login [name=password]', password);
  await page.click('#login button[type=submit]');
  await visible(page, '#main');
  const img = page.locator('.sign img').first();
  await page.waitForFunction((el) => el.complete && el.naturalWidth > 0, await img.elementHandle());
  assert.equal(await img.evaluate((el) => getComputedStyle(el).imageRendering), 'pixelated');
});

test('zones: the editable one saves with findings, the bound one is read-only with its data file', async () => {
  const editable = page.locator('.zone[data-program="1"][data-zone="1"]');
  const bound = page.locator('.zone[data-program="2"][data-zone="2"]');
  await editable.waitFor();
  pictureBeforeEdit = await imageBytes(page, 'lobby');
  assert.equal(await bound.locator('textarea').getAttribute('readonly'), '');
  assert.equal(await bound.locator('[data-role=save]').count(), 0);
  assert.equal(await bound.locator('textarea').inputValue(), fs.readFileSync(env('DOTSIGN_DATA_FILE'), 'utf8').trim());
  assert.match(await bound.locator('[data-role=note]').textContent(), new RegExp(path.basename(env('DOTSIGN_DATA_FILE'))));

  await editable.locator('textarea').fill(newText);
  await editable.locator('[data-role=save]').click();
  await editable.locator('[data-role=result]', { hasText: '已保存' }).waitFor();
  await page.locator('#findings li').first().waitFor();

  assert.equal(await zoneText(page), newText);
});

test('send: progress until done, and the card holds the new text', async () => {
  await page.click('#send');
  assert.equal(await page.locator('#send').isDisabled(), true);
  await page.locator('#send-status', { hasText: '发送完成' }).waitFor({ timeout: sendTimeout });
  assert.equal(await page.locator('.sign .state').first().textContent(), '发送完成');
  assert.equal(await page.locator('.sign progress').first().evaluate((el) => el.value), 100);
  assert.match(await page.locator('.sign [data-role=last]').first().textContent(), /成功/);

  // Byte for byte what a card receives for the project with this text.
  const ref = programFrames(env('DOTSIGN_REF_LOG'), 1);
  assert.ok(ref.length >= 3, 'the reference send holds program 1');
  assert.deepEqual(programFrames(env('DOTSIGN_CARD_LOG'), 1), ref);
  assert.notDeepEqual(programFrames(env('DOTSIGN_BASE_LOG'), 1), ref, 'the new text changes what the card holds');
  assert.notDeepEqual(await imageBytes(page, 'lobby'), pictureBeforeEdit, 'the picture follows what the card holds');
});

test('on a phone nothing runs off the screen sideways', async () => {
  const width = await page.evaluate(() => ({ scroll: document.documentElement.scrollWidth, view: window.innerWidth }));
  assert.ok(width.scroll <= width.view, `page is ${width.scroll}px wide on a ${width.view}px screen`);
  const wide = await page.evaluate(() =>
    [...document.querySelectorAll('#main *')]
      .filter((el) => el.getBoundingClientRect().right > window.innerWidth + 0.5)
      .map((el) => el.tagName + '.' + el.className)
  );
  assert.deepEqual(wide, []);
  await page.screenshot({ path: path.join(out, 'service-phone.png'), fullPage: true });
});

// Each state the service reports has its own caption, colour and outcome
// word: a sign whose card left frames unanswered reads "未确认", never done.
test('a sign the card did not confirm reads unconfirmed, apart from done and failed', async () => {
  const cases = [
    { state: 'unconfirmed', caption: '未确认', outcome: '未确认', error: true },
    { state: 'failed', caption: '发送失败', outcome: '失败', error: true },
    { state: 'done', caption: '发送完成', outcome: '成功', error: false },
  ];
  for (const c of cases) {
    await page.route('**/api/signs', async (route) => {
      const response = await route.fetch();
      const signs = await response.json();
      signs[0] = { ...signs[0], state: c.state, lastOutcome: c.state, message: c.error ? '12帧控制卡没有应答' : '' };
      await route.fulfill({ response, json: signs });
    });
    await page.reload();
    await visible(page, '#main');
    const state = page.locator('.sign .state').first();
    await page.locator('.sign .state', { hasText: c.caption }).first().waitFor();
    assert.equal(await state.textContent(), c.caption, c.state);
    assert.equal(await state.getAttribute('class'), 'state state-' + c.state);
    const message = page.locator('.sign [data-role=message]').first();
    assert.equal(await message.evaluate((el) => el.classList.contains('error')), c.error, c.state);
    assert.match(await page.locator('.sign [data-role=last]').first().textContent(), new RegExp(c.outcome));
    await page.unroute('**/api/signs');
  }
  await page.reload();
  await visible(page, '#main');
});

test('forged requests are refused: no CSRF token, or a foreign Origin', async () => {
  const session = await (await page.request.get(new URL('/api/session', url).href)).json();
  assert.equal(session.authenticated, true);
  const zoneUrl = new URL('/api/zones/1/1', url).href;
  const cases = [
    { name: 'send without token', method: 'post', to: new URL('/api/send', url).href, headers: {}, data: {} },
    { name: 'edit without token', method: 'put', to: zoneUrl, headers: {}, data: { text: 'forged' } },
    { name: 'edit with a wrong token', method: 'put', to: zoneUrl, headers: { 'X-CSRF-Token': '0'.repeat(64) }, data: { text: 'forged' } },
    { name: 'edit from another site', method: 'put', to: zoneUrl, headers: { 'X-CSRF-Token': session.csrf, Origin: 'http://sign-admin.example' }, data: { text: 'forged' } },
  ];
  for (const c of cases) {
    const r = await page.request[c.method](c.to, { headers: c.headers, data: c.data });
    assert.equal(r.status(), 403, c.name);
    assert.ok((await r.json()).error, `${c.name}: the refusal says why`);
  }
  assert.equal(await zoneText(page), newText, 'nothing forged was saved');
});

test('desktop, in English when the browser asks for it', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, locale: 'en-US' });
  const p = await context.newPage();
  await p.goto(url);
  await visible(p, '#login');
  assert.equal(await p.locator('#login h2').textContent(), 'Log in');
  assert.equal(await p.evaluate(() => document.documentElement.lang), 'en');
  await p.fill('#login [name=password]', 'still-not-it');
  await p.click('#login button[type=submit]');
  await formError(p, 'login').waitFor({ state: 'visible' });
  assert.doesNotMatch(await formError(p, 'login').textContent(), /[\u4e00-\u9fff]/);

  await p.fill('#login [name=password]', password);
  await p.click('#login button[type=submit]');
  await visible(p, '#main');
  assert.equal(await p.locator('#send').textContent(), 'Send');
  await p.locator('.zone').first().waitFor();
  await p.waitForFunction(() => {
    const pictures = [...document.querySelectorAll('.sign img')];
    return pictures.length > 0 && pictures.every((i) => i.complete && i.naturalWidth > 0);
  });
  await p.screenshot({ path: path.join(out, 'service-desktop.png'), fullPage: true });
  await context.close();
});

// The second service: its project has a data file missing, its sessions end soon.
let brief;

test('findings: errors first in red, warnings in amber', async () => {
  const expiryUrl = env('DOTSIGN_EXPIRY_URL');
  await waitForService(expiryUrl);
  const context = await browser.newContext({ ...phone, locale: 'zh-CN' });
  brief = await context.newPage();
  await brief.goto(expiryUrl);
  await visible(brief, '#setup');
  await brief.fill('#setup [name=password]', password);
  await brief.fill('#setup [name=again]', password);
  await brief.click('#setup button[type=submit]');
  await visible(brief, '#main');
  await brief.locator('#findings li').first().waitFor();
  const items = await brief.locator('#findings li').evaluateAll((lis) =>
    lis.map((li) => ({ kind: li.className, text: li.textContent, color: getComputedStyle(li).color }))
  );
  assert.equal(items[0].kind, 'error');
  assert.match(items[0].text, /^错误.*节目2 分区2.*gone\.txt/);
  assert.equal(items[0].color, 'rgb(198, 40, 40)');
  const warning = items.find((i) => i.kind === 'warning');
  assert.ok(warning, `the empty zone is a warning: ${JSON.stringify(items)}`);
  assert.match(warning.text, /^警告.*节目3 分区2/);
  assert.equal(warning.color, 'rgb(138, 90, 0)');
});

test('an expired session goes back to the login with the reason', async () => {
  await brief.waitForTimeout((Number(env('DOTSIGN_IDLE_SECONDS')) + 1.5) * 1000);
  await brief.locator('.zone[data-program="1"][data-zone="1"] [data-role=save]').click();
  await visible(brief, '#login');
  assert.equal(await brief.locator('#notice').textContent(), '登录已过期，请重新登录。');
  assert.equal(await brief.locator('#main').isVisible(), false);
});

test('the printed token only sets the first password: once it is set, the token says so, and leaves the address', async () => {
  const context = brief.context(); // its session has ended
  const refused = await context.newPage();
  await refused.goto(`${env('DOTSIGN_EXPIRY_URL')}#token=${'0'.repeat(48)}`);
  await visible(refused, '#login');
  assert.ok((await refused.locator('#notice').textContent()).length > 0, 'a wrong token says why');

  const p = await context.newPage();
  await p.goto(`${env('DOTSIGN_EXPIRY_URL')}#token=${env('DOTSIGN_EXPIRY_TOKEN')}`);
  await visible(p, '#login');
  assert.equal(await p.locator('#notice').textContent(), '设置令牌只能用来设置第一个密码。密码已经设置，请用密码登录。');
  assert.equal(await p.locator('#main').isVisible(), false);
  assert.doesNotMatch(p.url(), /token/);
});
