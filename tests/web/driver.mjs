// What the page's tests and its screenshots share: Chromium on the built page,
// vellumor-cli beside it, and a user's steps on the page, found by label and
// role as a screen reader finds them.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

export const pageUrl = pathToFileURL(process.env.VELLUMOR_PAGE ?? 'build-web/vellumor.html').href;
const cli = process.env.VELLUMOR_CLI ?? 'build/bin/vellumor-cli';
export const work = mkdtempSync(join(tmpdir(), 'vellumor-page-'));
process.on('exit', () => rmSync(work, { recursive: true, force: true }));

// The page's names and the command line's for each algorithm, in the page's order.
export const algorithms = [
    ['Rijndael (AES)', 'rijndael'], ['ICE', 'ice'], ['DES', 'des'],
    ['CAST-128', 'cast128'], ['CAST-256', 'cast256'], ['Twofish', 'twofish'],
];

export function launch() {
    return chromium.launch({ executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium' });
}

// Text of `size` bytes, which every decryption judges data once it is long enough.
export function text(size) {
    let s = '';
    for (let i = 0; s.length < size; ++i)
        s += `line ${i}: a quick brown fox, ${(i * 7919) % 1000} jumps over the lazy dog\n`;
    return Buffer.from(s.slice(0, size));
}

let files = 0;
// vellumor-cli on `input`'s bytes: `args` after the command, the pass phrase from the environment.
export function cliRun(command, input, passphrase, ...args) {
    const from = join(work, `cli-in-${files}`), to = join(work, `cli-out-${files++}`);
    writeFileSync(from, input);
    execFileSync(cli, [command, '-q', '-f', '--passphrase-env', 'VLM_PASS', ...args, from, to],
                 { env: { ...process.env, VLM_PASS: passphrase, LANG: 'C.UTF-8' } });
    return readFileSync(to);
}

export async function open(context) {
    const page = await context.newPage();
    await page.goto(pageUrl);
    await page.getByLabel('Algorithm').locator('option').nth(6).waitFor({ state: 'attached' });
    return page;
}

// Chooses the file, the algorithm and the pass phrase(s), and clicks `action`.
// The file goes through the disk, as large ones must.
export async function fill(page, { name, bytes, algorithm, passphrase, again, stream = false }) {
    const folder = join(work, `chosen-${files++}`);
    mkdirSync(folder);
    writeFileSync(join(folder, name), bytes);
    await page.getByLabel('File').setInputFiles(join(folder, name));
    await page.getByLabel('Algorithm').selectOption({ label: algorithm });
    await page.getByLabel('Pass phrase', { exact: true }).fill(passphrase);
    await page.getByLabel('Pass phrase again').fill(again ?? '');
    const streamBox = page.getByLabel('Save to disk as it is made (asks where first)');
    if (await streamBox.isVisible())
        await streamBox.setChecked(stream);
}

// The page with a stand-in for the picker of "Save to disk as it is made"
// (headless Chromium answers none) and for the picked file's disk, in the
// worker, which writes it: `fine` keeps the chunks in self.written, `hangs`
// never ends a write, `fills` refuses all but the first, `slow` takes 60 ms
// for each, and `drops` forgets them.
export async function openPicking(context, disk) {
    const page = await context.newPage();
    await page.addInitScript(() => {
        window.showSaveFilePicker = async ({ suggestedName }) => ({ name: suggestedName });
    });
    await page.goto(pageUrl);
    await page.getByLabel('Algorithm').locator('option').nth(6).waitFor({ state: 'attached' });
    await page.workers()[0].evaluate((kind) => {
        self.written = [];
        const write = {
            fine: async (data) => { self.written.push(new Uint8Array(data)); },
            hangs: () => new Promise(() => {}),
            fills: async (data) => {
                if (self.written.length)
                    throw new DOMException('the disk is full', 'QuotaExceededError');
                self.written.push(new Uint8Array(data));
            },
            slow: () => new Promise((resolve) => setTimeout(resolve, 60)),
            drops: async () => {},
        }[kind];
        self.writableFor = async () => ({
            write,
            close: async () => { self.finished = true; },
            abort: async () => { self.aborted = true; },
        });
    }, disk);
    return page;
}

export const button = (page, name) => page.getByRole('button', { name, exact: true });
export const saveLink = (page) => page.getByRole('link', { name: /^Save / });
export const message = (page) => page.locator('#message');

// Clicks the Save link of a result kept in the browser: its name and bytes.
export async function download(page) {
    const [file] = await Promise.all([page.waitForEvent('download'), saveLink(page).click()]);
    return { name: file.suggestedFilename(), bytes: readFileSync(await file.path()) };
}

// A whole run on the page up to its download.
export async function pageRun(page, action, options) {
    await fill(page, options);
    await button(page, action).click();
    await saveLink(page).waitFor({ timeout: 120000 });
    return download(page);
}
