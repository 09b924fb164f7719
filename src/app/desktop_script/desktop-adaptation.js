// Runs at the creation of every document of the main window, before the page's own scripts: external links go to
// the default browser, the portal's functions go through the native relay, and the page gets a full-window look.
(function () {
  if (window.__pembloWin) return;
  window.__pembloWin = 1;

  // Filled in by the native side from its own constants, so both always name the same things: the relay's portal,
  // the shell's command bridge (a page function) and its URL-opening command, the program's version and the
  // edition this window is.
  var BW = '@PORTAL_ORIGIN@';
  var BRIDGE = '@BRIDGE_FUNCTION@';
  var OPEN_URL = '@OPEN_URL_COMMAND@';
  var VERSION = '@VERSION@';
  var EDITION = '@EDITION@';
  var MAKER_SITE = 'https://halvorine.de/';

  var nativeOpen = window.open;
  var nativeFetch = window.fetch;

  function inv(cmd, args) {
    return window[BRIDGE](cmd, args);
  }

  // Same local-host rule as the navigation policy: only web addresses off "localhost" leave the window.
  function ext(address) {
    var u;
    try { u = new URL(address, location.href); } catch (e) { return null; }
    if (u.protocol !== 'http:' && u.protocol !== 'https:') return null;
    if (u.hostname === 'localhost' || u.hostname.endsWith('.localhost')) return null;
    return u.href;
  }

  function openExt(address) {
    try { inv(OPEN_URL, { url: address }).catch(function () {}); } catch (e) { /* no bridge: nothing opens */ }
  }

  window.open = function (address) {
    var u = ext(address);
    if (u) { openExt(u); return null; }
    return nativeOpen.apply(window, arguments);
  };

  // Capture phase, so the page's own handlers see the click only after the default action is settled.
  document.addEventListener('click', function (e) {
    var a = e.target && e.target.closest ? e.target.closest('a[href]') : null;
    if (!a) return;
    var u = ext(a.getAttribute('href'));
    if (u && !a.hasAttribute('download')) { e.preventDefault(); openExt(u); }
  }, true);

  function base64Bytes(text) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
    var bin = atob(text);
    var bytes = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    return bytes;
  }

  // A Response for these statuses may not carry a body, even an empty one.
  var NULL_BODY_STATUS = [204, 205, 304];

  function relayResponse(reply) {
    var body = NULL_BODY_STATUS.indexOf(reply.status) >= 0 ? null : base64Bytes(reply.body);
    return new Response(body, { status: reply.status, headers: reply.headers });
  }

  function portalFunction(u) {
    return u.origin === location.origin && (u.pathname.startsWith('/api/') || u.pathname.startsWith('/.netlify/'));
  }

  window.fetch = function (input, init) {
    try {
      var address = typeof input === 'string' ? input : (input && input.url) ? input.url : String(input);
      var u = new URL(address, location.href);
      if (portalFunction(u)) {
        var method = String((init && init.method) || (input && input.method) || 'GET').toUpperCase();
        var body = init && typeof init.body === 'string' ? init.body : null;
        var headers = {};
        try {
          new Headers((init && init.headers) || undefined).forEach(function (v, k) { headers[k] = v; });
        } catch (e) { /* headers the platform refuses are not sent */ }
        return inv('bw_fetch', { url: BW + u.pathname + u.search, method: method, body: body, headers: headers })
          .then(relayResponse);
      }
    } catch (e) { /* anything unexpected: let the platform handle the request */ }
    return nativeFetch.apply(window, arguments);
  };

  var STYLE =
    '.back,.zq-back,.zq-wa{display:none!important}' +
    'body{padding:0!important;background:#1C1C1E!important;background-image:none!important;display:block!important;min-height:100vh}' +
    '.win{width:100%!important;max-width:none!important;min-height:100vh;border-radius:0!important;box-shadow:none!important}' +
    '.tb .l{display:none!important}' +
    '.win{display:flex!important;flex-direction:column}' +
    '.win>.body{flex:1}' +
    '.zql{cursor:pointer;display:inline-block;perspective:700px;line-height:0;vertical-align:middle}' +
    '.zql .flip{display:grid;place-items:center start;transform-style:preserve-3d}' +
    '.zql .face{grid-area:1/1;width:auto!important;max-width:none!important}' +
    '.zql .face.mark{justify-self:center;opacity:0}' +
    '.zql.zq-spin .flip{animation:zqspin .85s linear forwards}' +
    '.zql.zq-spin .word{animation:zqhideA .85s linear forwards}' +
    '.zql.zq-spin .mark{animation:zqshowA .85s linear forwards}' +
    '.zql.zq-unspin .flip{animation:zqspinBack .85s linear forwards}' +
    '.zql.zq-unspin .word{animation:zqshowB .85s linear forwards}' +
    '.zql.zq-unspin .mark{animation:zqhideB .85s linear forwards}' +
    '@keyframes zqspin{from{transform:rotateY(0)}to{transform:rotateY(360deg)}}' +
    '@keyframes zqspinBack{from{transform:rotateY(360deg)}to{transform:rotateY(0)}}' +
    '@keyframes zqhideA{0%,24.9%{opacity:1}25%,100%{opacity:0}}' +
    '@keyframes zqshowA{0%,24.9%{opacity:0}25%,100%{opacity:1}}' +
    '@keyframes zqhideB{0%,74.9%{opacity:1}75%,100%{opacity:0}}' +
    '@keyframes zqshowB{0%,74.9%{opacity:0}75%,100%{opacity:1}}';

  // Applied in this order to every text node; the pages speak of the web edition, the window is the EDITION one.
  var RULES = [
    [/Version 1\.0(\.[01])?(?![.\d])/g, 'Version ' + VERSION],
    [/(Version [0-9.]+) \u00b7 (Web|Browser)\b/g, '$1 \u00b7 ' + EDITION],
    [/Webversion[.:]\s*/g, ''],
    [/ Die Mac-App [^.]*\./g, ''],
    [/in (diesem|deinem) Browser/g, 'auf diesem PC'],
    [/ im Browser/g, ' in der App'],
    [/ \(Internet oder Browser blockiert die Anfrage\)/g, ' (bitte Internet pr\u00fcfen)'],
    [/ und Chrome oder Safari nutzen/g, ''],
    [new RegExp('\u00b7 ' + EDITION + ' \u00b7 macOS', 'g'), '\u00b7 ' + EDITION],
    [new RegExp('\u00b7 macOS \u00b7 ' + EDITION, 'g'), '\u00b7 ' + EDITION],
    [/^(\s*)(Web|Browser|macOS) \u00b7 (\d+\.\d+(\.\d+)?)(\s*)$/, '$1' + EDITION + ' \u00b7 ' + VERSION + '$5'],
    [/Browser-Version/g, EDITION + '-Version'],
    [/\s*[^.!?\n]*Mac-App[^.!?\n]*[.!?]/g, ''],
  ];

  function fix(node) {
    var walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);
    for (var t = walker.nextNode(); t; t = walker.nextNode()) {
      var text = t.nodeValue;
      for (var i = 0; i < RULES.length; i++) text = text.replace(RULES[i][0], RULES[i][1]);
      if (text !== t.nodeValue) t.nodeValue = text;
    }
  }

  function important(el, props) {
    for (var name in props) el.style.setProperty(name, props[name], 'important');
  }

  // The pages draw an imitation window (red dot, rounded shadowed card); the real window has its own frame.
  function chrome() {
    try {
      var body = document.body;
      body.querySelectorAll('*').forEach(function (dot) {
        if (getComputedStyle(dot).backgroundColor !== 'rgb(255, 95, 87)') return;
        if (dot.getBoundingClientRect().width > 16) return;
        var parent = dot.parentElement;
        if (parent && parent.children.length <= 4) important(parent, { display: 'none' });
        for (var el = dot; el && el !== body; el = el.parentElement) {
          var cs = getComputedStyle(el);
          var framed = parseFloat(cs.borderTopLeftRadius) > 0 || cs.boxShadow !== 'none';
          if (framed && el.getBoundingClientRect().width > 500) {
            important(el, { 'border-radius': '0', 'box-shadow': 'none', 'max-width': 'none', width: '100%', margin: '0' });
          }
        }
      });
      important(body, { padding: '0', margin: '0' });
    } catch (e) { /* the look is a nicety; never break the page for it */ }
  }

  function logoCandidate(img) {
    if (img.closest('.zql,.f,footer')) return false;
    var box = img.getBoundingClientRect();
    if (!(box.height > 0 && box.top < 140)) return false;
    var src = img.getAttribute('src') || '';
    return src.indexOf('logo-word-white') >= 0 || (src.startsWith('data:image') && box.width > 3.5 * box.height);
  }

  function logoSpin() {
    if (document.querySelector('.zql')) return;
    var word = Array.prototype.find.call(document.images, logoCandidate);
    if (!word) return;
    var h = word.getBoundingClientRect().height || 14;
    var src = word.getAttribute('src');
    var wrap = document.createElement('span');
    wrap.className = 'zql';
    var flip = document.createElement('span');
    flip.className = 'flip';
    var mark = document.createElement('img');
    mark.className = 'face mark';
    mark.alt = '';
    mark.style.height = 0.72 * h + 'px';
    mark.src = src.indexOf('logo-word-white') >= 0 ? src.replace('logo-word-white', 'logo-mark-white')
      : '/assets/logo-mark-white.png';
    word.parentNode.insertBefore(wrap, word);
    word.classList.add('face', 'word');
    word.style.height = h + 'px';
    flip.appendChild(word);
    flip.appendChild(mark);
    wrap.appendChild(flip);
    wrap.addEventListener('mouseenter', function () {
      wrap.classList.remove('zq-unspin');
      wrap.classList.add('zq-spin');
    });
    wrap.addEventListener('mouseleave', function () {
      if (!wrap.classList.contains('zq-spin')) return;
      wrap.classList.remove('zq-spin');
      void wrap.offsetWidth; // a layout in between, so the reverse turn starts as a fresh animation
      wrap.classList.add('zq-unspin');
    });
  }

  function desktop() {
    var style = document.createElement('style');
    style.textContent = STYLE;
    document.head.appendChild(style);

    document.querySelectorAll('.chip.b').forEach(function (chip) {
      if (chip.textContent.indexOf('Webversion') >= 0) chip.textContent = EDITION + ' \u00b7 ' + VERSION;
    });

    fix(document.body);
    new MutationObserver(function (records) {
      records.forEach(function (r) {
        r.addedNodes.forEach(function (n) {
          if (n.nodeType === Node.ELEMENT_NODE) fix(n);
          else if (n.nodeType === Node.TEXT_NODE && n.parentNode) fix(n.parentNode);
        });
      });
    }).observe(document.body, { childList: true, subtree: true });

    chrome();
    setTimeout(chrome, 600);

    document.addEventListener('click', function (e) {
      if (!(e.target.closest && e.target.closest('.zql'))) return;
      e.preventDefault();
      e.stopPropagation();
      openExt(MAKER_SITE);
    }, true);

    // One medium at a time: a result that starts playing silences the others.
    document.addEventListener('play', function (e) {
      var playing = e.target;
      document.querySelectorAll('audio,video').forEach(function (m) {
        if (m !== playing && !m.paused) m.pause();
      });
    }, true);

    logoSpin();
    setTimeout(logoSpin, 800);
    setTimeout(logoSpin, 2500);
    document.addEventListener('click', function () { setTimeout(logoSpin, 300); });
  }

  function start() {
    if (!window.__pembloCanvasApp) desktop();
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
