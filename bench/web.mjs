// The page's speed beside the native portable code on one thread
// (VELLUMOR_PORTABLE=1 vellumor-cli ... --threads 1), in one run: for each
// algorithm and direction the same file through both, in turn, RUNS times;
// the median of each and their ratio. The page's time is a user's, from the
// click to its Save link (reading, cipher and the Blobs the output goes to,
// less the driver's round trip to the click);
// the command's is its process's, its files on a tmpfs.
//
//   node bench/web.mjs [CLI] [MIB] [RUNS] [ALGORITHM...]     (make bench-web)
//
// ALGORITHM: the command line's names of those to time (default all).
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { algorithms, button, fill, launch, open, saveLink, text } from '../tests/web/driver.mjs';

const [cli = 'build/bin/vellumor-cli', mib = '128', runs = '5', ...only] = process.argv.slice(2);
const size = Number(mib) * (1 << 20);
const dir = mkdtempSync('/dev/shm/vellumor-bench-web-');
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];

function native(command, name, input) {
    const started = performance.now();
    execFileSync(cli, [command, '-q', '-f', '--threads', '1', '-a', name, '--passphrase-env', 'P', input,
                       join(dir, 'out')], { env: { ...process.env, P: 'bench', VELLUMOR_PORTABLE: '1' } });
    return performance.now() - started;
}

// Timed in the page, from the click to the Save link's showing: the driver's
// own round trips would add half a second, and its steps before the click
// (finding the button, waiting for it to be still) tens of milliseconds.
async function inPage(page, action, label, bytes) {
    await fill(page, { name: 'in', bytes, algorithm: label, passphrase: 'bench', again: 'bench' });
    await page.evaluate(() => {
        window.took = undefined;
        let started;
        document.addEventListener('click', () => { started = performance.now(); }, { capture: true, once: true });
        const watch = new MutationObserver(() => {
            if (!document.getElementById('save').hidden) {
                window.took = performance.now() - started;
                watch.disconnect();
            }
        });
        watch.observe(document.getElementById('save'), { attributes: true });
    });
    await button(page, action).click();
    await saveLink(page).waitFor({ timeout: 600000 });
    return page.evaluate(() => window.took);
}

const browser = await launch();
const page = await open(await browser.newContext());
const plain = text(size), plainFile = join(dir, 'plain');
writeFileSync(plainFile, plain);
console.log(`${mib} MiB, ${runs} runs each, median MB/s; nproc ${execFileSync('nproc').toString().trim()}`);
console.log('| algorithm | direction | page MB/s | native portable 1 thread MB/s | page / native |');
console.log('|---|---|---:|---:|---:|');
for (const [label, name] of algorithms.filter(([, n]) => !only.length || only.includes(n))) {
    execFileSync(cli, ['encrypt', '-q', '-f', '-a', name, '--passphrase-env', 'P', plainFile, join(dir, 'enc')],
                 { env: { ...process.env, P: 'bench' } });
    const encrypted = execFileSync('cat', [join(dir, 'enc')], { maxBuffer: 2 * size });
    for (const [action, command, bytes, input] of [['Encrypt', 'encrypt', plain, plainFile],
                                                   ['Decrypt', 'decrypt', encrypted, join(dir, 'enc')]]) {
        const mine = [], theirs = [];
        for (let i = 0; i < Number(runs); ++i) {
            theirs.push(native(command, name, input));
            mine.push(await inPage(page, action, label, bytes));
        }
        const rate = (ms) => (size / 1e6 / (ms / 1000)).toFixed(0);
        console.log(`| ${label} | ${command} | ${rate(median(mine))} | ${rate(median(theirs))} | ` +
                    `${(median(theirs) / median(mine)).toFixed(2)} |`);
    }
}
await browser.close();
rmSync(dir, { recursive: true });
