// The fleet view of the sign service's page in the system's Chromium,
// headless, against `dotsign-cli serve --broker` with two sites whose agents
// drive recording virtual cards (started by sites_fleet.sh, which passes):
//   DOTSIGN_URL              the service, fresh (no password set yet)
//   DOTSIGN_SITE_A, _B       the two sites (a1 is A's sign, b1 is B's)
//   DOTSIGN_AGENT_B_PID      site B's agent, stopped halfway through
//   DOTSIGN_CARD_A_LOG, _B   what each site's card received
//   DOTSIGN_BASE_LOG         what a card receives for the project as it is
//   DOTSIGN_REF_LOG          ... and with the new text
//   DOTSIGN_NEW_TEXT         the text typed into the editable zone
//   DOTSIGN_OUT              where screenshots go
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { programFrames } from './cardlog.mjs';
import { openPhone, waitForService } from './phone.mjs';

const env = (name) => {
  const v = process.env[name];
  assert.ok(v, `${name} is not set (run this through sites_fleet.sh)`);
  return v;
};
const url = env('DOTSIGN_URL');
const siteA = env('DOTSIGN_SITE_A');
const siteB = env('DOTSIGN_SITE_B');
const out = env('DOTSIGN_OUT');
const password = 'fleet-2026-zongbu';
// Agents, cards and the broker all run under the sanitizers: sends take a while.
const settle = 90_000;

let browser;
let page; // one operator's phone, through every step in order
let revisionBefore; // the site signs' revision before the edit
let pictureBefore;

before(async () => {
  ({ browser, page } = await openPhone());
  await waitForService(url);
});

after(async () => {
  await browser?.close();
});

const siteCard = (p, site) => p.locator(`.site[data-site="${site}"]`);
const signCard = (p, sign) => p.locator(`.sign[data-name="${sign}"]`);

async function signsJson(p) {
  return (await p.request.get(new URL('/api/signs', url).href)).json();
}

async function imageBytes(p, name) {
  const r = await p.request.get(new URL(`/api/signs/${encodeURIComponent(name)}/image.png`, url).href);
  assert.equal(r.status(), 200, `${name} has a picture`);
  assert.match(r.headers()['content-type'] || '', /image\/png/);
  return r.body();
}

// Both site signs' pictures are on the page, loaded.
async function picturesShown(p) {
  await p.waitForFunction(
    () => {
      const pictures = [...document.querySelectorAll('.sign img')];
      return pictures.length === 2 && pictures.every((i) => !i.hidden && i.complete && i.naturalWidth > 0);
    },
    null,
    { timeout: settle }
  );
}

// Polls until `check` returns something truthy, or fails with `what`.
async function until(check, what, ms = settle) {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    last = await check();
    if (last) return last;
    await new Promise((r) => setTimeout(r, 250));
  }
  assert.fail(`${what} never happened`);
}

test('log in: both sites are online and green, their signs done with a picture', async () => {
  await page.goto(url);
  await page.locator('#setup').waitFor({ state: 'visible' });
  await page.fill('#setup [name=password]', password);
  await page.fill('#setup [name=again]', password);
  await page.click('#setup button[type=submit]');
  await page.locator('#main').waitFor({ state: 'visible' });
  await page.locator('#fleet').waitFor({ state: 'visible' });
  for (const site of [siteA, siteB]) {
    await page.locator(`.site[data-site="${site}"][data-health="green"]`).waitFor({ timeout: settle });
    const card = siteCard(page, site);
    assert.equal(await card.locator('[data-role=health]').textContent(), '正常');
    assert.match(await card.locator('[data-role=availability]').textContent(), /^在线，/);
    assert.match(await card.locator('[data-role=summary]').textContent(), /^1\/1 块屏已显示当前内容/);
  }
  await picturesShown(page);
  for (const sign of ['a1', 'b1']) {
    assert.equal(await signCard(page, sign).locator('.state').textContent(), '发送完成');
    assert.match(await signCard(page, sign).locator('[data-role=last]').textContent(), /^上次结果：成功/);
  }
  const signs = await signsJson(page);
  revisionBefore = signs.find((s) => s.name === 'a1').revision;
  assert.ok(revisionBefore >= 1);
  pictureBefore = await imageBytes(page, 'a1');
  assert.deepEqual(await imageBytes(page, 'b1'), pictureBefore, 'both sites hold the same content');
  // The cards got the project as a direct send gives it.
  const base = programFrames(env('DOTSIGN_BASE_LOG'), 1);
  assert.ok(base.length >= 3, 'the reference send holds program 1');
  assert.deepEqual(programFrames(env('DOTSIGN_CARD_A_LOG'), 1), base);
  assert.deepEqual(programFrames(env('DOTSIGN_CARD_B_LOG'), 1), base);
});

test('an edit on the page reaches both sites at the next revision, and the view is green again', async () => {
  const zone = page.locator('.zone[data-program="1"][data-zone="1"]');
  await zone.locator('textarea').fill(env('DOTSIGN_NEW_TEXT'));
  await zone.locator('[data-role=save]').click();
  await zone.locator('[data-role=result]', { hasText: '已保存' }).waitFor();
  await until(async () => {
    const signs = await signsJson(page);
    return signs.every((s) => s.state === 'done' && s.revision === revisionBefore + 1);
  }, 'both site signs done at the next revision');
  for (const site of [siteA, siteB])
    await page.locator(`.site[data-site="${site}"][data-health="green"]`).waitFor({ timeout: settle });
  const ref = programFrames(env('DOTSIGN_REF_LOG'), 1);
  assert.notDeepEqual(ref, programFrames(env('DOTSIGN_BASE_LOG'), 1), 'the new text changes what a card holds');
  assert.deepEqual(programFrames(env('DOTSIGN_CARD_A_LOG'), 1), ref);
  assert.deepEqual(programFrames(env('DOTSIGN_CARD_B_LOG'), 1), ref);

  const after = await imageBytes(page, 'a1');
  assert.notDeepEqual(after, pictureBefore, 'the picture follows what the card holds');
  // The page shows the new picture: its address names the digest the agent reported done.
  const held = (await signsJson(page)).find((s) => s.name === 'a1').heldDigest;
  await page.waitForFunction(
    (digest) => {
      const img = document.querySelector('.sign[data-name="a1"] img');
      return img && img.src.endsWith('d=' + digest) && img.complete && img.naturalWidth > 0;
    },
    held,
    { timeout: settle }
  );
});

test('"send" with only signs at sites says nothing was sent from here, not "sent"', async () => {
  const frames = programFrames(env('DOTSIGN_CARD_A_LOG'), 1);
  await page.click('#send');
  await page.locator('#send-status', { hasText: '这台电脑没有要发送的显示屏' }).waitFor({ timeout: settle });
  assert.equal(await page.locator('#send-status', { hasText: '发送完成' }).count(), 0);
  assert.deepEqual(programFrames(env('DOTSIGN_CARD_A_LOG'), 1), frames, 'the site holds what it held');
});

test('a stopped agent: its site turns red, offline with a time; the other stays green', async () => {
  process.kill(Number(env('DOTSIGN_AGENT_B_PID')), 'SIGTERM');
  await page.locator(`.site[data-site="${siteB}"][data-health="red"]`).waitFor({ timeout: settle });
  const availability = await siteCard(page, siteB).locator('[data-role=availability]').textContent();
  assert.match(availability, /^离线，自 \d{2}:\d{2} 起$/);
  assert.equal(await siteCard(page, siteB).locator('[data-role=health]').textContent(), '需要处理');
  await signCard(page, 'b1').locator('[data-role=link]', { hasText: '（代理离线）' }).waitFor();
  assert.equal(await siteCard(page, siteA).getAttribute('data-health'), 'green');
  assert.match(await siteCard(page, siteA).locator('[data-role=availability]').textContent(), /^在线，/);
});

test('the filters narrow the sites and signs, and survive a refresh', async () => {
  const shown = async () => ({
    sites: await page.locator('.site').evaluateAll((els) => els.map((e) => e.dataset.site)),
    signs: await page.locator('.sign').evaluateAll((els) => els.map((e) => e.dataset.name)),
  });
  assert.deepEqual(await shown(), { sites: [siteA, siteB], signs: ['a1', 'b1'] });
  const cases = [
    { site: siteA, group: '', want: { sites: [siteA], signs: ['a1'] } },
    { site: '', group: '南区', want: { sites: [siteB], signs: ['b1'] } },
    { site: siteA, group: '南区', want: { sites: [], signs: [] } },
    { site: '', group: '橱窗', want: { sites: [siteA, siteB], signs: ['a1', 'b1'] } },
  ];
  for (const c of cases) {
    await page.selectOption('#filter-site', c.site);
    await page.selectOption('#filter-group', c.group);
    assert.deepEqual(await shown(), c.want, `site "${c.site}", group "${c.group}"`);
  }
  await page.selectOption('#filter-site', siteB);
  await page.selectOption('#filter-group', '南区');
  await page.reload();
  await page.locator('#fleet').waitFor({ state: 'visible' });
  await siteCard(page, siteB).waitFor();
  assert.equal(await page.locator('#filter-site').inputValue(), siteB);
  assert.equal(await page.locator('#filter-group').inputValue(), '南区');
  assert.deepEqual(await shown(), { sites: [siteB], signs: ['b1'] });
  await page.selectOption('#filter-site', '');
  await page.selectOption('#filter-group', '');
  assert.deepEqual((await shown()).signs, ['a1', 'b1']);
});

// A sign whose content the service no longer has (it restarted since, say)
// shows a note in place of the picture, never another content's picture.
test('a sign whose content the service does not have shows a note, not a picture', async () => {
  const cases = [
    { heldDigest: 'e'.repeat(64), note: /服务没有这块屏现在内容的图/ },
    { heldDigest: '', note: /还没有报告过发送完成/ },
  ];
  for (const c of cases) {
    await page.route('**/api/signs', async (route) => {
      const response = await route.fetch();
      const signs = (await response.json()).map((s) =>
        s.name === 'a1' ? { ...s, heldDigest: c.heldDigest, pictureKnown: false } : s
      );
      await route.fulfill({ response, json: signs });
    });
    await page.reload();
    const note = signCard(page, 'a1').locator('[data-role=picture-note]');
    await note.waitFor({ state: 'visible' });
    assert.match(await note.textContent(), c.note);
    assert.equal(await signCard(page, 'a1').locator('img').isVisible(), false);
    assert.equal(await signCard(page, 'b1').locator('[data-role=picture-note]').isVisible(), false);
    await page.unroute('**/api/signs');
  }
  await page.reload();
  await page.locator('#fleet').waitFor({ state: 'visible' });
});

test('on a phone nothing runs off the screen sideways', async () => {
  await picturesShown(page);
  const width = await page.evaluate(() => ({ scroll: document.documentElement.scrollWidth, view: window.innerWidth }));
  assert.ok(width.scroll <= width.view, `page is ${width.scroll}px wide on a ${width.view}px screen`);
  await page.screenshot({ path: path.join(out, 'sites-phone.png'), fullPage: true });
});

test('desktop, in English', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, locale: 'en-US' });
  const p = await context.newPage();
  p.on('pageerror', (e) => assert.fail(`script error on the page: ${e.message}`));
  await p.goto(url);
  await p.locator('#login').waitFor({ state: 'visible' });
  await p.fill('#login [name=password]', password);
  await p.click('#login button[type=submit]');
  await p.locator('#fleet').waitFor({ state: 'visible' });
  await siteCard(p, siteB).waitFor();
  assert.equal(await p.locator('#fleet h2').textContent(), 'Sites');
  assert.match(await siteCard(p, siteB).locator('[data-role=availability]').textContent(), /^Offline since \d{2}:\d{2}$/);
  assert.equal(await siteCard(p, siteA).locator('[data-role=health]').textContent(), 'Up to date');
  await picturesShown(p);
  await p.screenshot({ path: path.join(out, 'sites-desktop.png'), fullPage: true });
  await context.close();
});
