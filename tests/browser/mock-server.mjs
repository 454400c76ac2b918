// A stand-in for the sign service's HTTP API, in memory, for working on the
// page without the C++ build: node mock-server.mjs [PORT]. It keeps the same
// rules as the service (session cookie, CSRF header, same Origin) so the page
// meets them while it is being written; the browser test runs against the
// real service.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import crypto from 'node:crypto';
import { fileURLToPath } from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../service/web');
const lifetimeMs = Number(process.env.MOCK_SESSION_SECONDS || 3600) * 1000;

let password = null;
const sessions = new Map(); // id -> { csrf, expires }
const zones = [
  { program: 1, zone: 1, programName: '春季上新', text: '本店新到一批春季服装', editable: true, bound: false, dataFile: null, maxLength: 200 },
  { program: 1, zone: 2, programName: '春季上新', text: '营业时间 9:00-21:00', editable: false, bound: false, dataFile: null, maxLength: 200 },
  { program: 2, zone: 1, programName: '金价', text: '今日金价 612 元/克', editable: false, bound: true, dataFile: '/srv/shop/gold.json', maxLength: 200 },
];
const signs = [
  { name: '一楼大厅', link: '/dev/ttyUSB0', state: 'idle', progress: 0, message: '', lastSent: null, lastOutcome: null },
  { name: 'cashier', link: 'tcp://192.168.1.20:4001', state: 'idle', progress: 0, message: '', lastSent: null, lastOutcome: null },
];

function crc32(buf) {
  let c = ~0;
  for (const b of buf) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = c & 1 ? (c >>> 1) ^ 0xedb88320 : c >>> 1;
  }
  return ~c >>> 0;
}
function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}
// A red sign of 128x32 LEDs with a pattern that changes with the text.
function picture(seed) {
  const w = 128, h = 32;
  const rows = [];
  for (let y = 0; y < h; y++) {
    const row = Buffer.alloc(1 + w * 3);
    for (let x = 0; x < w; x++) {
      const on = ((x * 7 + y * 3 + seed) % 11) < 4 && y > 3 && y < 28;
      row[1 + x * 3] = on ? 255 : 40;
    }
    rows.push(row);
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w, 0);
  ihdr.writeUInt32BE(h, 4);
  ihdr[8] = 8;
  ihdr[9] = 2;
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
let shownSeed = 1;

function findings(en) {
  const out = [];
  for (const z of zones)
    if (z.text.length > 40)
      out.push({ severity: 'warning', program: z.program, zone: z.zone, code: 'text-overflow', message: en ? 'The text does not fit the zone.' : '文字超出分区。' });
  return out;
}

function send(res, status, body, headers = {}) {
  const data = Buffer.isBuffer(body) ? body : Buffer.from(JSON.stringify(body));
  res.writeHead(status, { 'Content-Type': Buffer.isBuffer(body) ? headers.type : 'application/json; charset=utf-8', 'Cache-Control': 'no-store', ...headers.extra });
  res.end(data);
}

const server = http.createServer((req, res) => {
  let raw = '';
  req.on('data', (d) => (raw += d));
  req.on('end', () => handle(req, res, raw));
});

function handle(req, res, raw) {
  const url = new URL(req.url, 'http://x');
  const en = /^en/i.test(req.headers['accept-language'] || '');
  const cookie = /dotsign_session=([^;]+)/.exec(req.headers.cookie || '');
  const session = cookie && sessions.get(cookie[1]);
  const live = session && session.expires > Date.now();
  const err = (status, zh, english) => send(res, status, { error: en ? english : zh });
  const statics = { '/': 'index.html', '/app.js': 'app.js', '/style.css': 'style.css' };
  if (req.method === 'GET' && statics[url.pathname]) {
    const file = statics[url.pathname];
    const type = { html: 'text/html', js: 'text/javascript', css: 'text/css' }[file.split('.').pop()];
    return send(res, 200, fs.readFileSync(path.join(web, file)), { type: type + '; charset=utf-8' });
  }
  if (req.method === 'GET' && url.pathname === '/api/session')
    return send(res, 200, { authenticated: !!live, passwordSet: password !== null, setupAllowed: password === null, ...(live ? { csrf: session.csrf } : {}), lang: en ? 'en' : 'zh' });
  if (req.method !== 'GET') {
    const origin = req.headers.origin;
    if (origin && origin !== 'http://' + req.headers.host) return err(403, '请求来源不对。', 'Wrong origin.');
  }
  let body = {};
  try {
    body = raw ? JSON.parse(raw) : {};
  } catch {
    return err(400, '请求格式不对。', 'Bad request.');
  }
  const login = () => {
    const id = crypto.randomBytes(16).toString('hex');
    const csrf = crypto.randomBytes(16).toString('hex');
    sessions.set(id, { csrf, expires: Date.now() + lifetimeMs });
    send(res, 200, { csrf }, { extra: { 'Set-Cookie': `dotsign_session=${id}; HttpOnly; SameSite=Strict; Path=/` } });
  };
  if (req.method === 'POST' && url.pathname === '/api/setup') {
    if (password !== null) return err(403, '密码已经设置过了。', 'A password is already set.');
    if (typeof body.password !== 'string' || body.password.length < 8) return err(400, '密码至少需要 8 个字符。', 'At least 8 characters.');
    password = body.password;
    return login();
  }
  if (req.method === 'POST' && url.pathname === '/api/login') {
    if (password === null || body.password !== password) return err(401, '密码不对。', 'Wrong password.');
    return login();
  }
  if (!live) return err(401, '请先登录。', 'Please log in.');
  if (req.method !== 'GET' && req.headers['x-csrf-token'] !== session.csrf) return err(403, '请求没有通过校验。', 'Forged request refused.');
  if (req.method === 'POST' && url.pathname === '/api/logout') {
    sessions.delete(cookie[1]);
    return send(res, 200, {});
  }
  if (req.method === 'GET' && url.pathname === '/api/signs') return send(res, 200, signs);
  const image = /^\/api\/signs\/([^/]+)\/image\.png$/.exec(url.pathname);
  if (req.method === 'GET' && image) return send(res, 200, picture(shownSeed), { type: 'image/png' });
  if (req.method === 'GET' && url.pathname === '/api/zones') return send(res, 200, zones);
  if (req.method === 'GET' && url.pathname === '/api/findings') return send(res, 200, findings(en));
  const put = /^\/api\/zones\/(\d+)\/(\d+)$/.exec(url.pathname);
  if (req.method === 'PUT' && put) {
    const z = zones.find((z) => z.program === +put[1] && z.zone === +put[2]);
    if (!z) return err(404, '没有这个分区。', 'No such zone.');
    if (!z.editable || z.bound) return err(403, '这个分区不允许在网页上修改。', 'This zone cannot be changed from the web.');
    if (typeof body.text !== 'string') return err(400, '请求格式不对。', 'Bad request.');
    if (body.text.length > z.maxLength) return err(413, '文字太长。', 'The text is too long.');
    z.text = body.text;
    return send(res, 200, { findings: findings(en) });
  }
  if (req.method === 'POST' && url.pathname === '/api/send') {
    const seed = zones.reduce((n, z) => n + z.text.length, 0);
    signs.forEach((s, i) => {
      Object.assign(s, { state: 'waiting', progress: 0, message: '' });
      let p = 0;
      const timer = setInterval(() => {
        p += 20;
        Object.assign(s, { state: 'sending', progress: Math.min(p, 100), message: en ? `Sending program 1 (${p}%)` : `正在发送节目1（${p}%）` });
        if (p >= 100) {
          clearInterval(timer);
          const ok = i === 0 || !process.env.MOCK_FAIL_SECOND;
          Object.assign(s, { state: ok ? 'done' : 'failed', message: ok ? '' : en ? 'The sign did not answer.' : '显示屏没有应答。', lastSent: new Date().toISOString(), lastOutcome: ok ? 'done' : 'failed' });
          shownSeed = seed;
        }
      }, 300);
    });
    return send(res, 202, { started: true });
  }
  return err(404, '没有这个地址。', 'Not found.');
}

server.listen(Number(process.argv[2] || 0), '127.0.0.1', () => console.log(`http://127.0.0.1:${server.address().port}/`));
