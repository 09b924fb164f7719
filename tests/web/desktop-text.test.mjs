// The desktop restyle's text rewriting: every rule on text that the page adds after load.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { setUp, VERSION } from './fixtures/desktop/harness.mjs';

let env;
before(async () => { env = await setUp(); });
after(async () => { await env.close(); });

const cases = [
  ['1: 1.0.1 becomes the program\'s version', 'Version 1.0.1', `Version ${VERSION}`],
  ['1: so does 1.0.0', 'Version 1.0.0', `Version ${VERSION}`],
  ['1: so does a bare 1.0', 'Neu in Version 1.0!', `Neu in Version ${VERSION}!`],
  ['1: 1.0.2 stays', 'Version 1.0.2', 'Version 1.0.2'],
  ['1: 1.05 stays', 'Version 1.05', 'Version 1.05'],
  ['1: 1.0.1.4 stays', 'Version 1.0.1.4', 'Version 1.0.1.4'],
  ['1+2: version then edition', 'Version 1.0.1 · Web', `Version ${VERSION} · Linux`],
  ['2: browser edition', 'Version 2.3 · Browser', 'Version 2.3 · Linux'],
  ['2: needs a word end after Web', 'Version 2 · Webseite', 'Version 2 · Webseite'],
  ['3: web edition label with colon', 'Webversion: Erzeugt wird direkt.', 'Erzeugt wird direkt.'],
  ['3: web edition label with full stop', 'Webversion.  Mehr dazu.', 'Mehr dazu.'],
  ['5: this browser', 'Die Keys bleiben in diesem Browser.', 'Die Keys bleiben auf diesem PC.'],
  ['5: your browser', 'Nur in deinem Browser gespeichert.', 'Nur auf diesem PC gespeichert.'],
  ['6: in the browser', 'Läuft im Browser.', 'Läuft in der App.'],
  ['7: connection error', 'Keine Verbindung zum Dienst (Internet oder Browser blockiert die Anfrage).',
    'Keine Verbindung zum Dienst (bitte Internet prüfen).'],
  ['8: other browsers', 'Bitte Cookies erlauben und Chrome oder Safari nutzen.', 'Bitte Cookies erlauben.'],
  ['1+2+9: footer', 'Version 1.0.0 · Web · macOS', `Version ${VERSION} · Linux`],
  ['9: this edition and macOS', 'Für · Linux · macOS', 'Für · Linux'],
  ['10: the same, other order', 'Für · macOS · Linux', 'Für · Linux'],
  ['9, 10: other editions are named as they are', 'Für · Windows · macOS', 'Für · Windows · macOS'],
  ['11: whole node, white space kept', '  Web · 1.2\n', `  Linux · ${VERSION}\n`],
  ['11: whole node, three numbers', 'macOS · 3.4.5', `Linux · ${VERSION}`],
  ['11: whole node, browser', 'Browser · 0.9', `Linux · ${VERSION}`],
  ['11: not inside a longer text', 'Stand: Web · 1.2', 'Stand: Web · 1.2'],
  ['12: browser edition link', 'Zur Browser-Version', 'Zur Linux-Version'],
  ['13: sentence about the Mac app', 'Super. Hol dir die Mac-App! Weiter.', 'Super. Weiter.'],
  ['13: question about the Mac app', 'Fertig.\nGibt es eine Mac-App? Ja.', 'Fertig. Ja.'],
  ['4: "Die Mac-App" up to its first full stop', 'Los. Die Mac-App v1.2 ist da.', 'Los.2 ist da.'],
  ['4+13: both kinds of sentence', 'Installiere die App. Die Mac-App folgt. Mehr zur Mac-App hier. Ende.',
    'Installiere die App. Ende.'],
  ['no rule applies', 'Ein Fuchs mit Kopfhörern.', 'Ein Fuchs mit Kopfhörern.'],
];

test('each rewriting rule, on text added after load', async () => {
  const { page, context } = await env.open('blank.html');
  const got = await page.evaluate(async (inputs) => {
    const nodes = inputs.map((text) => {
      const p = document.createElement('p');
      p.textContent = text;
      document.body.appendChild(p);
      return p;
    });
    await new Promise((ok) => setTimeout(ok));
    return nodes.map((p) => p.textContent);
  }, cases.map(([, input]) => input));
  for (const [i, [name, , want]] of cases.entries()) assert.equal(got[i], want, name);
  await context.close();
});

test('added subtrees and added text nodes are rewritten; changed text is left alone', async () => {
  const { page, context } = await env.open('blank.html');
  const got = await page.evaluate(async () => {
    const tick = () => new Promise((ok) => setTimeout(ok));
    const deep = document.createElement('div');
    deep.innerHTML = '<ul><li>Läuft im Browser.</li><li><b>Version 1.0.1</b></li></ul>';
    document.body.appendChild(deep);
    const target = document.getElementById('t');
    target.appendChild(document.createTextNode(' in diesem Browser'));
    await tick();
    const kept = document.createTextNode('x');
    document.body.appendChild(kept);
    await tick();
    kept.nodeValue = 'in diesem Browser';
    await tick();
    return { deep: [...deep.querySelectorAll('li')].map((li) => li.textContent), target: target.textContent,
      kept: kept.nodeValue };
  });
  assert.deepEqual(got, {
    deep: ['Läuft in der App.', `Version ${VERSION}`],
    target: 'leer auf diesem PC',
    kept: 'in diesem Browser',
  });
  await context.close();
});
