// ConfigurateurZembrel: where Debian's Chromium is and how it starts headless, for every script that drives it.
// SPDX-License-Identifier: MIT
import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';

// Users' browsers may live elsewhere than Debian's: the first chromium on PATH is the one.
export function chromiumOnPath() {
    for (const dir of (process.env.PATH || '').split(delimiter)) {
        for (const name of ['chromium', 'chromium-browser']) {
            const candidate = join(dir, name);
            try {
                accessSync(candidate, constants.X_OK);
                return candidate;
            } catch {
                // not in this folder
            }
        }
    }
    return null;
}

// Without these, Chromium reaches for hosts of its own at every start; the machine's network refuses them.
export const quietFlags = ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
                           '--disable-sync', '--no-first-run'];
