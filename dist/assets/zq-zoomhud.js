/* Zoom pill: shows the browser zoom level for a moment after it changes (desktop with a mouse only). */
(function () {
  try {
    if (!matchMedia('(pointer:fine)').matches || innerWidth <= 900) return;
  } catch (e) {
    return;
  }

  var LEVELS = [25, 33, 50, 63, 67, 75, 80, 85, 90, 100, 110, 115, 125, 150, 175, 200, 250, 300, 400, 500];
  var EASE = '.3s cubic-bezier(.22,.61,.36,1)';
  var CSS =
    '.zq-zoomhud{position:fixed;z-index:100000;top:calc(env(safe-area-inset-top,0px) + 14px);right:16px;' +
    'display:flex;align-items:center;gap:8px;padding:7px 12px 7px 10px;border-radius:999px;' +
    'background:rgba(24,24,24,.78);-webkit-backdrop-filter:saturate(180%) blur(16px);' +
    'backdrop-filter:saturate(180%) blur(16px);border:1px solid rgba(255,255,255,.12);color:#fff;' +
    'font-family:Benzin,"Helvetica Neue",Helvetica,Arial,sans-serif;font-size:11px;letter-spacing:.08em;' +
    'line-height:1.2;pointer-events:none;opacity:0;transform:translateY(-6px);' +
    'transition:opacity ' + EASE + ',transform ' + EASE + '}' +
    '.zq-zoomhud.on{opacity:1;transform:none}' +
    '.zq-zoomhud i{width:6px;height:6px;border-radius:50%;background:#8567ab;display:block}' +
    '.zq-zoomhud small{font-family:-apple-system,BlinkMacSystemFont,"Helvetica Neue",Arial,sans-serif;' +
    'font-size:10px;letter-spacing:.02em;color:rgba(255,255,255,.55);text-transform:none}' +
    '@media print{.zq-zoomhud{display:none}}';
  var HIDE_AFTER_MS = 1800;
  var last, t;

  // Nearest level to the window/viewport ratio; on a tie the level already held stays, starting from 100.
  function measure() {
    var r = outerWidth / innerWidth * 100, held = 100;
    for (var i = 0; i < LEVELS.length; i++) {
      if (Math.abs(LEVELS[i] - r) < Math.abs(held - r)) held = LEVELS[i];
    }
    return held;
  }

  function setUp() {
    try {
      if (document.querySelector('.zq-zoomhud')) return;
      var style = document.createElement('style');
      style.textContent = CSS;
      document.head.appendChild(style);

      var el = document.createElement('div');
      el.className = el.id = 'zq-zoomhud';
      el.setAttribute('aria-live', 'polite');
      var num = document.createElement('span');
      var word = document.createElement('small');
      el.append(document.createElement('i'), num, word);
      document.body.appendChild(el);

      // A zoomed root would scale the pill too; undo it so the pill keeps its size.
      try {
        var z = parseFloat(getComputedStyle(document.documentElement).zoom);
        if (z && z !== 1) el.style.zoom = String(1 / z);
      } catch (e) { /* a root zoom we cannot read counts as 1 */ }

      last = measure();
      addEventListener('resize', function () {
        try {
          var lv = measure();
          if (lv === last) return;
          last = lv;
          num.textContent = Math.round(lv) + ' %';
          word.textContent = lv === 100 ? 'Standard' : lv < 100 ? 'kleiner' : 'größer';
          el.classList.add('on');
          clearTimeout(t);
          t = setTimeout(function () { el.classList.remove('on'); }, HIDE_AFTER_MS);
        } catch (e) { /* the pill is a courtesy; never disturb the page */ }
      });
    } catch (e) { /* same */ }
  }

  if (document.body) setUp();
  else document.addEventListener('DOMContentLoaded', setUp);
})();
