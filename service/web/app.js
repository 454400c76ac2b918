// The sign service's page: log in, see each sign as it looks now, change the
// texts of the zones the operator opened for the web, read the pre-send
// findings and send. With signs at sites it also shows the fleet: every
// site's agent and how far its signs are, filtered by site and group. Plain script, no build step; every text that comes from
// the server goes into the page as text (textContent, value), never as HTML.
'use strict';

(function () {
  const STRINGS = {
    zh: {
      title: '显示屏管理',
      loading: '正在连接…',
      logout: '退出登录',
      setupTitle: '设置密码',
      setupHint: '第一次使用，请设置登录密码（至少 8 个字符）。',
      setupRemote: '还没有设置密码。请在运行服务的电脑上打开本页设置密码，或者打开服务打印的带设置令牌的地址。',
      tokenSetupOnly: '设置令牌只能用来设置第一个密码。密码已经设置，请用密码登录。',
      tokenRefused: '设置令牌不对或已过期。',
      logoutFailed: '没能退出登录：{message}',
      setupButton: '设置密码',
      password: '密码',
      passwordAgain: '再次输入密码',
      passwordShort: '密码至少需要 8 个字符。',
      passwordMismatch: '两次输入的密码不一样。',
      passwordEmpty: '请输入密码。',
      loginTitle: '登录',
      loginButton: '登录',
      expired: '登录已过期，请重新登录。',
      loggedOut: '已退出登录。',
      offline: '连不上服务，请检查网络后再试。',
      failed: '操作没有成功（{status}）。',
      signs: '显示屏',
      noSigns: '没有显示屏。',
      send: '发送',
      sending: '正在发送…',
      sendDone: '发送完成。',
      sendNothing: '这台电脑没有要发送的显示屏：站点的显示屏由站点的代理在内容改变时更新。',
      sendFailed: '有显示屏发送失败，请看下面的说明。',
      sendUnconfirmed: '有显示屏没有确认收到全部内容，请到现场查看显示屏，并看下面的说明。',
      state_idle: '空闲',
      state_waiting: '等待发送',
      state_sending: '正在发送',
      state_done: '发送完成',
      state_unconfirmed: '未确认',
      state_failed: '发送失败',
      lastSent: '上次发送：{time}，{outcome}',
      atSite: '站点 {site} 的代理，第 {revision} 版',
      neverSent: '还没有发送过',
      outcome_done: '成功',
      outcome_unconfirmed: '未确认',
      outcome_failed: '失败',
      signPicture: '{name} 现在显示的内容',
      zones: '文字',
      noZones: '这个工程没有文字分区。',
      zoneTitle: '节目{program}「{name}」· 分区{zone}',
      zoneTitleNoName: '节目{program} · 分区{zone}',
      save: '保存',
      saving: '正在保存…',
      saved: '已保存。显示屏会自动更新，也可以按“发送”马上发送。',
      count: '{n} / {max} 字',
      boundNote: '内容来自数据文件 {file}，不能在这里修改。',
      boundNoFile: '内容来自数据文件，不能在这里修改。',
      lockedNote: '这个分区不允许在网页上修改。',
      findings: '检查结果',
      noFindings: '没有发现问题。',
      severity_error: '错误',
      severity_warning: '警告',
      sites: '站点',
      filterSite: '站点',
      filterGroup: '分组',
      allSites: '全部站点',
      allGroups: '全部分组',
      localSigns: '本机直接发送的显示屏',
      noMatchSites: '没有符合筛选条件的站点。',
      noMatchSigns: '没有符合筛选条件的显示屏。',
      availability_online: '在线',
      availability_offline: '离线',
      since: '{state}，自 {time} 起',
      sinceBefore: '{state}，{time} 之前就已如此',
      notHeard: '还没有收到这个站点代理的消息',
      health_green: '正常',
      health_amber: '进行中',
      health_red: '需要处理',
      siteSummary: '{current}/{signs} 块屏已显示当前内容',
      siteBusy: '{n} 块正在发送',
      siteFailed: '{n} 块失败',
      lastOutcome: '上次结果：{outcome}，{time}',
      noOutcome: '还没有结果',
      agentOffline: '（代理离线）',
      pictureNone: '服务启动以来这块屏还没有报告过发送完成，没有图。',
      pictureUnknown: '服务没有这块屏现在内容的图（服务重启后还没有再发布过这个内容）。',
    },
    en: {
      title: 'Sign control',
      loading: 'Connecting…',
      logout: 'Log out',
      setupTitle: 'Set a password',
      setupHint: 'First use: set the password for this page (at least 8 characters).',
      setupRemote: 'No password is set yet. Open this page on the computer that runs the service to set one, or open the address with the setup token the service printed.',
      tokenSetupOnly: 'The setup token only sets the first password. The password is set: log in with it.',
      tokenRefused: 'The setup token is wrong or has expired.',
      logoutFailed: 'Could not log out: {message}',
      setupButton: 'Set password',
      password: 'Password',
      passwordAgain: 'Password again',
      passwordShort: 'The password needs at least 8 characters.',
      passwordMismatch: 'The two passwords differ.',
      passwordEmpty: 'Enter the password.',
      loginTitle: 'Log in',
      loginButton: 'Log in',
      expired: 'Session expired, please log in again.',
      loggedOut: 'Logged out.',
      offline: 'Cannot reach the service. Check the network and try again.',
      failed: 'That did not work ({status}).',
      signs: 'Signs',
      noSigns: 'No signs.',
      send: 'Send',
      sending: 'Sending…',
      sendDone: 'Sent.',
      sendNothing: 'No sign is sent to from this computer: signs at sites are updated by their agents when the content changes.',
      sendFailed: 'A sign could not be sent to; see its message below.',
      sendUnconfirmed: 'A sign did not confirm all it was sent; look at the sign, and see its message below.',
      state_idle: 'Idle',
      state_waiting: 'Waiting',
      state_sending: 'Sending',
      state_done: 'Done',
      state_unconfirmed: 'Unconfirmed',
      state_failed: 'Failed',
      lastSent: 'Last sent {time}: {outcome}',
      atSite: "site {site}'s agent, revision {revision}",
      neverSent: 'Not sent yet',
      outcome_done: 'done',
      outcome_unconfirmed: 'unconfirmed',
      outcome_failed: 'failed',
      signPicture: 'What {name} shows now',
      zones: 'Texts',
      noZones: 'This project has no text zones.',
      zoneTitle: 'Program {program} “{name}” · zone {zone}',
      zoneTitleNoName: 'Program {program} · zone {zone}',
      save: 'Save',
      saving: 'Saving…',
      saved: 'Saved. The signs update by themselves; press Send to send now.',
      count: '{n} / {max} characters',
      boundNote: 'Comes from the data file {file}; it cannot be changed here.',
      boundNoFile: 'Comes from a data file; it cannot be changed here.',
      lockedNote: 'This zone cannot be changed from the web page.',
      findings: 'Findings',
      noFindings: 'No problems found.',
      severity_error: 'Error',
      severity_warning: 'Warning',
      sites: 'Sites',
      filterSite: 'Site',
      filterGroup: 'Group',
      allSites: 'All sites',
      allGroups: 'All groups',
      localSigns: 'Signs sent from here',
      noMatchSites: 'No site matches the filter.',
      noMatchSigns: 'No sign matches the filter.',
      availability_online: 'Online',
      availability_offline: 'Offline',
      since: '{state} since {time}',
      sinceBefore: '{state} since before {time}',
      notHeard: "Not heard from the site's agent yet",
      health_green: 'Up to date',
      health_amber: 'In progress',
      health_red: 'Needs attention',
      siteSummary: '{current}/{signs} done at the current content',
      siteBusy: '{n} sending',
      siteFailed: '{n} failed',
      lastOutcome: 'Last outcome {time}: {outcome}',
      noOutcome: 'No outcome yet',
      agentOffline: ' (agent offline)',
      pictureNone: 'No finished send reported by this sign since the service started: no picture.',
      pictureUnknown: 'The service has no picture of what this sign holds now (it restarted since that content went out).',
    },
  };

  // English only when the browser puts English before Chinese; Chinese otherwise.
  function pickLanguage() {
    const prefs = navigator.languages && navigator.languages.length ? navigator.languages : [navigator.language || ''];
    for (const l of prefs) {
      const tag = String(l).toLowerCase();
      if (tag.startsWith('zh')) return 'zh';
      if (tag.startsWith('en')) return 'en';
    }
    return 'zh';
  }

  const lang = pickLanguage();
  const strings = STRINGS[lang];

  function t(key, args) {
    let s = strings[key] !== undefined ? strings[key] : STRINGS.zh[key] || key;
    if (args) s = s.replace(/\{(\w+)\}/g, (m, k) => (args[k] !== undefined ? String(args[k]) : m));
    return s;
  }

  const $ = (id) => document.getElementById(id);
  const POLL_MS = 500;
  // A send the server has just accepted may not show in the signs' states at
  // once; poll at least this long before taking "nobody is sending" as the end.
  const SEND_SETTLE_MS = 3000;

  let csrf = '';
  let polling = false;

  // ---- requests -------------------------------------------------------------

  class HttpError extends Error {
    constructor(status, message) {
      super(message);
      this.status = status;
    }
  }
  class SessionExpired extends Error {}

  async function api(method, path, body, options) {
    const headers = { Accept: 'application/json', 'Accept-Language': lang === 'en' ? 'en' : 'zh-CN' };
    const init = { method, headers, credentials: 'same-origin', cache: 'no-store' };
    if (method !== 'GET') headers['X-CSRF-Token'] = csrf;
    if (body !== undefined) {
      headers['Content-Type'] = 'application/json';
      init.body = JSON.stringify(body);
    }
    let response;
    try {
      response = await fetch(path, init);
    } catch (e) {
      throw new HttpError(0, t('offline'));
    }
    let data = null;
    const text = await response.text();
    if (text) {
      try {
        data = JSON.parse(text);
      } catch (e) {
        data = null;
      }
    }
    // A 401 from login means a wrong password; anywhere else the session is gone.
    if (response.status === 401 && !(options && options.auth)) throw new SessionExpired();
    if (!response.ok) {
      const message = data && typeof data.error === 'string' && data.error ? data.error : t('failed', { status: response.status });
      throw new HttpError(response.status, message);
    }
    return data;
  }

  // Runs an action of the main view: an expired session leads back to the login.
  async function guarded(action, onError) {
    try {
      return await action();
    } catch (e) {
      if (e instanceof SessionExpired) {
        sessionExpired();
      } else if (onError) {
        onError(e instanceof HttpError ? e.message : t('failed', { status: '?' }));
      } else {
        showNotice(e instanceof HttpError ? e.message : String(e), true);
      }
      return undefined;
    }
  }

  // ---- views ----------------------------------------------------------------

  function translateStatic() {
    document.documentElement.lang = lang === 'en' ? 'en' : 'zh-CN';
    document.title = 'DotSign · ' + t('title');
    for (const el of document.querySelectorAll('[data-t]')) el.textContent = t(el.dataset.t);
  }

  function showView(id) {
    for (const v of ['loading', 'setup', 'nosetup', 'login', 'main']) $(v).hidden = v !== id;
    $('logout').hidden = id !== 'main';
    if (id !== 'main') {
      stopPolling();
      stopFleet();
    }
  }

  function showNotice(text, isError) {
    const n = $('notice');
    n.textContent = text || '';
    n.hidden = !text;
    n.classList.toggle('error', !!isError);
  }

  function formError(form, text) {
    const p = form.querySelector('[data-role="error"]');
    p.textContent = text || '';
    p.hidden = !text;
  }

  function sessionExpired() {
    csrf = '';
    showNotice(t('expired'), true);
    showLogin();
  }

  function showLogin() {
    const form = $('login');
    form.reset();
    formError(form, '');
    showView('login');
    form.elements.password.focus();
  }

  // The token `dotsign-cli serve --token` prints may come in the address as
  // #token=…: it sets the first password from another computer, once.
  let setupToken = '';

  async function start() {
    translateStatic();
    const token = new URLSearchParams(location.hash.slice(1)).get('token') || '';
    if (token) history.replaceState(null, '', location.pathname + location.search);
    let session;
    try {
      session = await api('GET', '/api/session' + (token ? '?token=' + encodeURIComponent(token) : ''), undefined, { auth: true });
    } catch (e) {
      showView('loading');
      $('loading').textContent = e.message || t('offline');
      return;
    }
    if (session && session.authenticated) {
      csrf = session.csrf || '';
      return enterMain();
    }
    if (session && !session.passwordSet && session.setupAllowed) {
      setupToken = token;
      showView('setup');
      $('setup').elements.password.focus();
      return;
    }
    if (token && session && session.passwordSet) {
      showLogin();
      return showNotice(t('tokenSetupOnly'), true);
    }
    if (token) {
      showView('nosetup');
      return showNotice(t('tokenRefused'), true);
    }
    if (session && !session.passwordSet) return showView('nosetup');
    showLogin();
  }

  async function submitSetup(event) {
    event.preventDefault();
    const form = $('setup');
    const password = form.elements.password.value;
    if (password.length < 8) return formError(form, t('passwordShort'));
    if (password !== form.elements.again.value) return formError(form, t('passwordMismatch'));
    formError(form, '');
    const button = form.querySelector('button');
    button.disabled = true;
    try {
      const r = await api('POST', '/api/setup', setupToken ? { password, token: setupToken } : { password }, { auth: true });
      setupToken = '';
      form.reset();
      csrf = r && r.csrf ? r.csrf : '';
      if (!csrf) {
        const s = await api('GET', '/api/session', undefined, { auth: true });
        csrf = (s && s.csrf) || '';
      }
      showNotice('');
      await enterMain();
    } catch (e) {
      formError(form, e.message || t('offline'));
    } finally {
      button.disabled = false;
    }
  }

  async function submitLogin(event) {
    event.preventDefault();
    const form = $('login');
    const password = form.elements.password.value;
    if (!password) return formError(form, t('passwordEmpty'));
    formError(form, '');
    const button = form.querySelector('button');
    button.disabled = true;
    try {
      const r = await api('POST', '/api/login', { password }, { auth: true });
      csrf = r && r.csrf ? r.csrf : '';
      form.reset();
      showNotice('');
      await enterMain();
    } catch (e) {
      form.elements.password.select();
      formError(form, e.message || t('offline'));
    } finally {
      button.disabled = false;
    }
  }

  async function logout() {
    try {
      await api('POST', '/api/logout', {}, { auth: true });
    } catch (e) {
      // A session that had already ended is logged out; anything else is said.
      if (!(e instanceof HttpError && e.status === 401))
        return showNotice(t('logoutFailed', { message: e.message || t('offline') }), true);
    }
    csrf = '';
    showNotice(t('loggedOut'));
    showLogin();
  }

  async function enterMain() {
    showView('main');
    $('send-status').textContent = '';
    await guarded(async () => {
      const [signs, zones, findings] = await Promise.all([
        api('GET', '/api/signs'),
        api('GET', '/api/zones'),
        api('GET', '/api/findings'),
      ]);
      if ((signs || []).some((s) => s.site)) renderSites(await api('GET', '/api/sites'));
      renderSigns(signs || [], true);
      renderZones(zones || []);
      renderFindings($('findings'), findings || []);
      if ((signs || []).some(busy)) followSend(signs, false);
    });
  }

  // ---- signs ----------------------------------------------------------------

  // A line saying why a list is empty.
  function mutedNote(text) {
    const p = document.createElement('p');
    p.className = 'muted';
    p.textContent = text;
    return p;
  }

  const busy = (s) => s.state === 'sending' || s.state === 'waiting';

  function formatTime(iso) {
    const d = new Date(iso);
    if (isNaN(d.getTime())) return String(iso);
    return d.toLocaleString(lang === 'en' ? 'en-GB' : 'zh-CN', { dateStyle: 'short', timeStyle: 'medium' });
  }

  function imageUrl(name) {
    return '/api/signs/' + encodeURIComponent(name) + '/image.png?t=' + Date.now();
  }

  function renderSigns(signs, refreshPictures) {
    lastSigns = signs;
    const fleet = signs.some((s) => s.site);
    showFleet(fleet);
    const box = $('signs');
    const cards = new Map();
    for (const el of box.querySelectorAll('.sign')) cards.set(el.dataset.name, el);
    box.textContent = '';
    const shown = fleet ? signs.filter(signMatches) : signs;
    if (!shown.length) {
      box.appendChild(mutedNote(signs.length ? t('noMatchSigns') : t('noSigns')));
      return;
    }
    for (const s of shown) {
      let card = cards.get(s.name);
      const fresh = !card;
      if (fresh) {
        card = $('sign-card').content.firstElementChild.cloneNode(true);
        card.dataset.name = s.name;
        const img = card.querySelector('img');
        img.alt = t('signPicture', { name: s.name });
        img.addEventListener('error', () => img.classList.add('broken'));
        img.addEventListener('load', () => img.classList.remove('broken'));
      }
      fillSign(card, s);
      if (s.site) showSitePicture(card, s);
      else if (fresh || refreshPictures) card.querySelector('img').src = imageUrl(s.name);
      box.appendChild(card);
    }
  }

  function fillSign(card, s) {
    const q = (role) => card.querySelector('[data-role="' + role + '"]');
    q('name').textContent = s.name;
    // A sign at a site is driven by the site's agent: its site and the revision
    // it reported; with the agent gone, what it last said may be out of date.
    let link = s.site ? t('atSite', { site: s.site, revision: s.revision }) : s.link || '';
    if (s.site && s.availability === 'offline') link += t('agentOffline');
    q('link').textContent = link;
    const state = STRINGS[lang]['state_' + s.state] ? t('state_' + s.state) : String(s.state || '');
    const stateEl = q('state');
    stateEl.textContent = state;
    stateEl.className = 'state state-' + (s.state || 'idle');
    const bar = card.querySelector('progress');
    const progress = Math.max(0, Math.min(100, Number(s.progress) || 0));
    const wrong = s.state === 'failed' || s.state === 'unconfirmed';
    bar.value = s.state === 'done' ? 100 : progress;
    bar.hidden = !(busy(s) || s.state === 'done' || wrong);
    bar.classList.toggle('failed', wrong);
    const message = q('message');
    message.textContent = s.message || '';
    message.classList.toggle('error', wrong);
    if (s.site) {
      // What the agent said last, and when it said it.
      q('last').textContent =
        s.lastOutcome && s.lastOutcomeTime
          ? t('lastOutcome', { time: formatTime(s.lastOutcomeTime), outcome: t('outcome_' + s.lastOutcome) })
          : t('noOutcome');
      return;
    }
    q('last').textContent = s.lastSent
      ? t('lastSent', { time: formatTime(s.lastSent), outcome: s.lastOutcome ? t('outcome_' + s.lastOutcome) : '' })
      : t('neverSent');
  }

  // A sign at a site shows the content its agent last reported done, and
  // only that: when the service no longer has it, a note says so instead.
  function showSitePicture(card, s) {
    const img = card.querySelector('img');
    const note = card.querySelector('[data-role="picture-note"]');
    const held = s.heldDigest || '';
    img.hidden = !s.pictureKnown;
    note.hidden = !!s.pictureKnown;
    if (!s.pictureKnown) {
      note.textContent = held ? t('pictureUnknown') : t('pictureNone');
      card.dataset.held = '';
      img.removeAttribute('src');
      return;
    }
    if (card.dataset.held === held) return;
    card.dataset.held = held;
    img.src = '/api/signs/' + encodeURIComponent(s.name) + '/image.png?d=' + encodeURIComponent(held);
  }

  async function send() {
    if (polling && !quietFollow) return;
    stopPolling();
    const button = $('send');
    button.disabled = true;
    $('send-status').textContent = t('sending');
    $('send-status').classList.remove('error');
    const before = await guarded(() => api('GET', '/api/signs'));
    const started = await guarded(
      () => api('POST', '/api/send', {}),
      (message) => {
        $('send-status').textContent = message;
        $('send-status').classList.add('error');
      }
    );
    if (!started) {
      button.disabled = false;
      return;
    }
    followSend(before || [], false);
  }

  let pollTimer = 0;
  let quietFollow = false;

  function stopPolling() {
    polling = false;
    quietFollow = false;
    clearTimeout(pollTimer);
    $('send').disabled = false;
  }

  // Polls the signs every 500 ms until none is waiting or sending, then shows
  // the outcome and fetches the pictures of what the signs now hold. A quiet
  // follow (after a save, when the service may send by itself) says nothing
  // unless a sign gets busy, and leaves the send button alone.
  function followSend(before, quiet) {
    const lastSent = new Map(before.map((s) => [s.name, s.lastSent]));
    const since = Date.now();
    let sawBusy = false;
    polling = true;
    quietFollow = quiet;
    const status = $('send-status');
    if (!quiet) {
      $('send').disabled = true;
      status.textContent = t('sending');
    }
    const tick = async () => {
      if (!polling) return;
      const signs = await guarded(() => api('GET', '/api/signs'));
      if (!polling) return;
      if (!signs) {
        stopPolling();
        return;
      }
      renderSigns(signs, false);
      if (signs.some(busy)) {
        sawBusy = true;
        status.textContent = t('sending');
        status.classList.remove('error');
      }
      const moved = sawBusy || signs.some((s) => s.lastSent !== lastSent.get(s.name));
      const settled = !signs.some(busy) && (moved || Date.now() - since > SEND_SETTLE_MS);
      if (!settled) {
        pollTimer = setTimeout(tick, POLL_MS);
        return;
      }
      stopPolling();
      if (!moved && quiet) return;
      renderSigns(signs, true);
      const failed = signs.some((s) => s.state === 'failed');
      const unconfirmed = signs.some((s) => s.state === 'unconfirmed');
      // Nothing moved and nothing failed: no sign took a send from here
      // (only signs at sites), so nothing was confirmed to say "sent" of.
      status.textContent = failed
        ? t('sendFailed')
        : unconfirmed
          ? t('sendUnconfirmed')
          : moved
            ? t('sendDone')
            : t('sendNothing');
      status.classList.toggle('error', failed || unconfirmed);
    };
    pollTimer = setTimeout(tick, POLL_MS);
  }

  // Back on the page (a phone's tab brought forward): show the signs as they are now.
  function refreshOnReturn() {
    if (document.visibilityState !== 'visible' || $('main').hidden || polling) return;
    guarded(async () => {
      const signs = await api('GET', '/api/signs');
      renderSigns(signs || [], true);
      if ((signs || []).some(busy)) followSend(signs, false);
    });
  }

  // ---- the fleet ------------------------------------------------------------

  // The sites and their signs change by themselves (the agents report as
  // they go): the view asks again every few seconds while it is shown.
  const FLEET_POLL_MS = 2000;
  // Signs sent from this computer in the site filter; no site name holds '/'.
  const LOCAL = '/local';
  let lastSigns = [];
  let lastSites = [];
  let fleetTimer = 0;
  let fleetShown = false;
  const filter = readFilter();

  // The filter lives in the address (#site=…&group=…), so a refresh or a bookmark keeps it.
  function readFilter() {
    const params = new URLSearchParams(location.hash.slice(1));
    return { site: params.get('site') || '', group: params.get('group') || '' };
  }

  function saveFilter() {
    const params = new URLSearchParams();
    if (filter.site) params.set('site', filter.site);
    if (filter.group) params.set('group', filter.group);
    const hash = params.toString();
    history.replaceState(null, '', location.pathname + location.search + (hash ? '#' + hash : ''));
  }

  function signMatches(s) {
    const site = !filter.site || (filter.site === LOCAL ? !s.site : s.site === filter.site);
    return site && (!filter.group || (s.groups || []).includes(filter.group));
  }

  function siteMatches(site) {
    if (filter.site && filter.site !== site.name) return false;
    return !filter.group || lastSigns.some((s) => s.site === site.name && (s.groups || []).includes(filter.group));
  }

  function showFleet(on) {
    $('fleet').hidden = !on;
    if (on === fleetShown) return;
    fleetShown = on;
    if (on) {
      fillFilters();
      scheduleFleet();
    } else {
      stopFleet();
    }
  }

  function scheduleFleet() {
    clearTimeout(fleetTimer);
    fleetTimer = setTimeout(fleetTick, FLEET_POLL_MS);
  }

  function stopFleet() {
    clearTimeout(fleetTimer);
    fleetTimer = 0;
    fleetShown = false;
  }

  async function fleetTick() {
    if ($('main').hidden || !fleetShown) return;
    await guarded(async () => {
      const sites = await api('GET', '/api/sites');
      // A send being followed renders the signs itself.
      const signs = polling ? null : await api('GET', '/api/signs');
      renderSites(sites);
      if (signs) renderSigns(signs, false);
    });
    if (fleetShown && !$('main').hidden) scheduleFleet();
  }

  // One <select>'s options, rebuilt only when they change so an open list stays put.
  function setOptions(select, options, chosen) {
    const key = JSON.stringify(options);
    if (select.dataset.options !== key) {
      select.dataset.options = key;
      select.textContent = '';
      for (const [value, label] of options) {
        const option = document.createElement('option');
        option.value = value;
        option.textContent = label;
        select.appendChild(option);
      }
    }
    select.value = chosen;
  }

  function fillFilters() {
    const sites = [['', t('allSites')]];
    for (const site of lastSites) sites.push([site.name, site.name]);
    for (const s of lastSigns)
      if (s.site && !sites.some(([value]) => value === s.site)) sites.push([s.site, s.site]);
    if (lastSigns.some((s) => !s.site)) sites.push([LOCAL, t('localSigns')]);
    const groups = [['', t('allGroups')]];
    for (const s of lastSigns)
      for (const g of s.groups || []) if (!groups.some(([value]) => value === g)) groups.push([g, g]);
    // A choice the lists do not hold (not loaded yet, or a site that left the
    // list) stays chosen: the view then says nothing matches.
    if (!sites.some(([value]) => value === filter.site))
      sites.push([filter.site, filter.site === LOCAL ? t('localSigns') : filter.site]);
    if (!groups.some(([value]) => value === filter.group)) groups.push([filter.group, filter.group]);
    setOptions($('filter-site'), sites, filter.site);
    setOptions($('filter-group'), groups, filter.group);
  }

  function onFilterChange() {
    filter.site = $('filter-site').value;
    filter.group = $('filter-group').value;
    saveFilter();
    renderSites({ sites: lastSites });
    renderSigns(lastSigns, false);
  }

  // "12:05" today, with the date on other days.
  function formatSince(iso) {
    const d = new Date(iso);
    if (isNaN(d.getTime())) return String(iso);
    const locale = lang === 'en' ? 'en-GB' : 'zh-CN';
    const time = d.toLocaleTimeString(locale, { hour: '2-digit', minute: '2-digit' });
    if (d.toDateString() === new Date().toDateString()) return time;
    return d.toLocaleDateString(locale, { month: 'short', day: 'numeric' }) + ' ' + time;
  }

  function availabilityText(site) {
    if (!site.availability) return t('notHeard');
    const state = t('availability_' + site.availability);
    if (!site.since) return state;
    return t(site.sinceBefore ? 'sinceBefore' : 'since', { state, time: formatSince(site.since) });
  }

  function renderSites(data) {
    lastSites = (data && data.sites) || [];
    fillFilters();
    const box = $('sites');
    box.textContent = '';
    const shown = lastSites.filter(siteMatches);
    if (!shown.length) {
      box.appendChild(mutedNote(t('noMatchSites')));
      return;
    }
    for (const site of shown) box.appendChild(siteCard(site));
  }

  function siteCard(site) {
    const card = $('site-card').content.firstElementChild.cloneNode(true);
    const q = (role) => card.querySelector('[data-role="' + role + '"]');
    const health = ['green', 'amber', 'red'].includes(site.health) ? site.health : 'amber';
    card.dataset.site = site.name;
    card.dataset.health = health;
    card.classList.add('health-' + health);
    q('name').textContent = site.name;
    q('health').textContent = t('health_' + health);
    const availability = q('availability');
    availability.textContent = availabilityText(site);
    availability.classList.toggle('error', site.availability === 'offline');
    const parts = [t('siteSummary', { current: site.current, signs: site.signs })];
    if (site.busy) parts.push(t('siteBusy', { n: site.busy }));
    if (site.failed) parts.push(t('siteFailed', { n: site.failed }));
    q('summary').textContent = parts.join(lang === 'en' ? ', ' : '，');
    return card;
  }

  // ---- zones ----------------------------------------------------------------

  function renderZones(zones) {
    const box = $('zones');
    box.textContent = '';
    if (!zones.length) {
      box.appendChild(mutedNote(t('noZones')));
      return;
    }
    for (const z of zones) box.appendChild(zoneCard(z));
  }

  function zoneCard(z) {
    const card = $('zone-card').content.firstElementChild.cloneNode(true);
    const q = (role) => card.querySelector('[data-role="' + role + '"]');
    card.dataset.program = z.program;
    card.dataset.zone = z.zone;
    // A program still called by its default name ("节目1") is not named twice.
    const named = z.programName && z.programName !== '节目' + z.program && z.programName !== 'Program ' + z.program;
    const title = named
      ? t('zoneTitle', { program: z.program, zone: z.zone, name: z.programName })
      : t('zoneTitleNoName', { program: z.program, zone: z.zone });
    q('title').textContent = title;
    const area = card.querySelector('textarea');
    area.value = z.text || '';
    area.setAttribute('aria-label', title);
    const writable = z.editable && !z.bound;
    const save = q('save');
    save.textContent = t('save');
    if (!writable) {
      area.readOnly = true;
      card.classList.add('readonly');
      save.remove();
      q('count').remove();
      if (z.bound) q('note').textContent = z.dataFile ? t('boundNote', { file: z.dataFile }) : t('boundNoFile');
      else q('note').textContent = t('lockedNote');
      return card;
    }
    q('note').remove();
    const max = Number(z.maxLength) > 0 ? Number(z.maxLength) : 0;
    if (max) area.maxLength = max;
    const count = () => {
      if (max) q('count').textContent = t('count', { n: area.value.length, max });
    };
    count();
    area.addEventListener('input', () => {
      count();
      q('result').textContent = '';
    });
    save.addEventListener('click', () => saveZone(card, z, area, save));
    return card;
  }

  async function saveZone(card, z, area, button) {
    const result = card.querySelector('[data-role="result"]');
    const list = card.querySelector('[data-role="zone-findings"]');
    button.disabled = true;
    result.textContent = t('saving');
    result.classList.remove('error');
    list.textContent = '';
    const r = await guarded(
      () => api('PUT', '/api/zones/' + encodeURIComponent(z.program) + '/' + encodeURIComponent(z.zone), { text: area.value }),
      (message) => {
        result.textContent = message;
        result.classList.add('error');
      }
    );
    button.disabled = false;
    if (!r) return;
    result.textContent = t('saved');
    const own = (r.findings || []).filter((f) => f.program === z.program && f.zone === z.zone);
    if (own.length) renderFindings(list, own);
    const all = await guarded(() => api('GET', '/api/findings'));
    if (all) renderFindings($('findings'), all);
    // The service sends a changed project by itself: show that send as it happens.
    if (!polling) {
      const signs = await guarded(() => api('GET', '/api/signs'));
      if (signs) followSend(signs, true);
    }
  }

  // ---- findings -------------------------------------------------------------

  function renderFindings(list, findings) {
    list.textContent = '';
    if (!findings.length) {
      const li = document.createElement('li');
      li.className = 'ok';
      li.textContent = t('noFindings');
      list.appendChild(li);
      return;
    }
    const order = { error: 0, warning: 1 };
    const sorted = findings.slice().sort((a, b) => (order[a.severity] ?? 2) - (order[b.severity] ?? 2));
    for (const f of sorted) {
      const li = document.createElement('li');
      const severity = f.severity === 'error' ? 'error' : 'warning';
      li.className = severity;
      const badge = document.createElement('span');
      badge.className = 'badge';
      badge.textContent = t('severity_' + severity);
      li.appendChild(badge);
      const text = document.createElement('span');
      text.className = 'text';
      text.textContent = f.message || f.code || '';
      li.appendChild(text);
      list.appendChild(li);
    }
  }

  // ---- wiring ---------------------------------------------------------------

  $('setup').addEventListener('submit', submitSetup);
  $('login').addEventListener('submit', submitLogin);
  $('logout').addEventListener('click', logout);
  $('send').addEventListener('click', send);
  $('filter-site').addEventListener('change', onFilterChange);
  $('filter-group').addEventListener('change', onFilterChange);
  document.addEventListener('visibilitychange', refreshOnReturn);
  start();
})();
