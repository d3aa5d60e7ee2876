// ConfigurateurZembrel tests: builds a quote on the configurator page in headless Chromium.
// SPDX-License-Identifier: MIT
// Usage: node configurateur.mjs URL WIDTH [SCREENSHOT.png]
// Prints one JSON line: the total before and after the width changed, the confirmation, and every request that
// left the platform's own origin (there must be none).
import { chromium } from 'playwright-core';
import { chromiumOnPath, quietFlags } from './headlessChromium.mjs';


const [url, width, screenshot] = process.argv.slice(2);
if (!url || !width) {
    console.error('usage: node configurateur.mjs URL WIDTH [SCREENSHOT.png]');
    process.exit(2);
}
const executablePath = chromiumOnPath();
if (!executablePath) {
    console.error('chromium is not on PATH (Debian package chromium)');
    process.exit(3);
}

const browser = await chromium.launch({
    executablePath,
    headless: true,
    args: quietFlags,
});
try {
    const page = await browser.newPage();
    const origin = new URL(url).origin;
    const foreign = [];
    page.on('request', (request) => {
        if (new URL(request.url()).origin !== origin) foreign.push(request.url());
    });
    const consoleErrors = [];
    page.on('console', (message) => {
        if (message.type() === 'error') consoleErrors.push(message.text());
    });
    page.on('pageerror', (error) => consoleErrors.push(String(error)));

    await page.goto(url, { waitUntil: 'load' });
    const before = await page.textContent('#prix');
    await page.fill('#largeur', String(width));
    await page.waitForFunction((previous) => document.getElementById('prix').textContent !== previous, before);
    const after = await page.textContent('#prix');
    const unitAfter = await page.textContent('#prix-unitaire');
    if (screenshot) await page.screenshot({ path: screenshot, fullPage: true });

    await Promise.all([page.waitForURL('**/configurateur/enregistrer'), page.click('#enregistrer')]);
    const confirmation = (await page.textContent('#confirmation')).trim();
    if (screenshot) await page.screenshot({ path: screenshot.replace(/\.png$/, '-confirmation.png'), fullPage: true });
    console.log(JSON.stringify({ before, after, unitAfter, confirmation, foreign, consoleErrors }));
} finally {
    await browser.close();
}
