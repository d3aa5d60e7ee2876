// ConfigurateurZembrel: plays the user's part on the configurator page in headless Chromium, for the demo and the
// end-to-end test. Sets the door's fields, clicks « Enregistrer la configuration » and waits for the confirmation.
// SPDX-License-Identifier: MIT
//
// Usage: node tools/demo-user.mjs URL [FIELD=VALUE ...] [--capture=PAGE.png]
//   FIELD is an element id of the page: modele, largeur, hauteur, coloris, motorisation, hublots, quantite.
// Progress goes to standard error; standard output gets one JSON line: the fields as set, the prices shown and the
// confirmation. Exit status 0 only when the page confirmed the save.
import { createRequire } from 'node:module';
import { chromiumOnPath, quietFlags } from '../tests/simulator/browser/headlessChromium.mjs';

// playwright-core is installed once, by tools/setup-browser.sh, beside the platform's browser test.
const require = createRequire(new URL('../tests/simulator/browser/package.json', import.meta.url));
let chromium;
try {
    ({ chromium } = require('playwright-core'));
} catch {
    console.error('demo-user : playwright-core est introuvable ; lancez tools/setup-browser.sh.');
    process.exit(3);
}


const selects = new Set(['modele', 'coloris', 'motorisation']);
const numbers = new Set(['largeur', 'hauteur', 'hublots', 'quantite']);

const args = process.argv.slice(2);
const url = args.shift();
let capture = null;
const fields = [];
for (const arg of args) {
    if (arg.startsWith('--capture=')) {
        capture = arg.slice('--capture='.length);
        continue;
    }
    const eq = arg.indexOf('=');
    const name = eq > 0 ? arg.slice(0, eq) : '';
    if (!selects.has(name) && !numbers.has(name)) {
        console.error(`demo-user : champ inconnu « ${arg} ».`);
        process.exit(2);
    }
    fields.push([name, arg.slice(eq + 1)]);
}
if (!url) {
    console.error('Utilisation : node tools/demo-user.mjs ADRESSE [CHAMP=VALEUR ...] [--capture=PAGE.png]');
    process.exit(2);
}
const executablePath = chromiumOnPath();
if (!executablePath) {
    console.error('demo-user : chromium est introuvable sur le PATH (paquet Debian chromium).');
    process.exit(3);
}

// No step may hang: every wait of playwright ends with an error after this long.
const stepTimeout = 20000;
const browser = await chromium.launch({
    executablePath,
    headless: true,
    timeout: 30000,
    args: quietFlags,
});
try {
    const page = await browser.newPage();
    page.setDefaultTimeout(stepTimeout);
    const pageErrors = [];
    page.on('pageerror', (error) => pageErrors.push(String(error)));

    console.error(`demo-user : ouverture de ${url}`);
    await page.goto(url, { waitUntil: 'load' });
    const priceBefore = (await page.textContent('#prix')).trim();
    for (const [name, value] of fields) {
        console.error(`demo-user : ${name} = ${value}`);
        if (selects.has(name)) await page.selectOption(`#${name}`, value);
        else await page.fill(`#${name}`, value);
    }
    // The script recomputes the price on every change; a field it refused shows a message under the form.
    const errors = (await page.textContent('#erreurs')).trim();
    if (errors) throw new Error(`la page refuse la saisie : ${errors}`);
    const price = (await page.textContent('#prix')).trim();
    console.error(`demo-user : prix affiché ${price} HT (avant : ${priceBefore})`);
    if (capture) await page.screenshot({ path: capture, fullPage: true });

    console.error('demo-user : clic sur « Enregistrer la configuration »');
    await Promise.all([page.waitForURL('**/configurateur/enregistrer'), page.click('#enregistrer')]);
    const confirmation = (await page.textContent('#confirmation')).trim();
    console.error(`demo-user : ${confirmation}`);
    if (capture) await page.screenshot({ path: capture.replace(/\.png$/, '') + '-confirmation.png', fullPage: true });
    console.log(JSON.stringify({ fields: Object.fromEntries(fields), priceBefore, price, confirmation, pageErrors }));
    if (!confirmation.startsWith('Configuration enregistrée')) process.exitCode = 1;
} catch (error) {
    console.error(`demo-user : échec : ${error.message}`);
    process.exitCode = 1;
} finally {
    await browser.close();
}
