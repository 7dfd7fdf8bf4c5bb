// The page's peak memory on a large file, on each way of saving: Blobs the
// browser keeps, and the file written as it is made. The second needs a
// file the picker gives, which headless Chromium cannot answer; a file of the
// origin's private file system stands in, written through the same stream
// interface, so the page is served from 127.0.0.1 here (file:// has no such
// file system). Memory is the proportional set size (shared pages split
// between their processes), sampled every 100 ms, of the tab's process (the
// page and its worker) and of all of Chromium's together.
//
//   node bench/web-memory.mjs GIB...      (make bench-web-memory)
import { readFileSync, readdirSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { button, fill, launch, message, work } from '../tests/web/driver.mjs';

const page = readFileSync(process.env.VELLUMOR_PAGE ?? 'build-web/vellumor.html');
const server = createServer((_, response) => response.end(page)).listen(0, '127.0.0.1');
await new Promise((resolve) => server.on('listening', resolve));
const url = `http://127.0.0.1:${server.address().port}/vellumor.html`;

// Every process under `root`, with its proportional set in bytes and whether it is a renderer.
function processes(root) {
    const all = readdirSync('/proc').filter((p) => /^\d+$/.test(p)).map((pid) => {
        try {
            const stat = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
            const rss = 1024 * Number(/Pss:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))[1]);
            const renderer = readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
            return { pid: Number(pid), ppid: Number(stat[1]), rss, renderer };
        } catch {
            return null;
        }
    }).filter(Boolean);
    const mine = new Set([root]);
    for (let grew = true; grew;) {
        grew = false;
        for (const p of all)
            if (!mine.has(p.pid) && mine.has(p.ppid))
                mine.add(p.pid), grew = true;
    }
    return all.filter((p) => mine.has(p.pid));
}

async function measure(gib, stream) {
    const browser = await launch();
    const context = await browser.newContext();
    const tab = await context.newPage();
    if (stream)
        await tab.addInitScript(() => {
            window.showSaveFilePicker = async ({ suggestedName }) =>
                (await navigator.storage.getDirectory()).getFileHandle(suggestedName, { create: true });
        });
    await tab.goto(url);
    await tab.getByLabel('Algorithm').locator('option').nth(6).waitFor({ state: 'attached' });
    const input = join(work, `zero-${gib}`);
    execFileSync('truncate', ['-s', String(Math.round(gib * 2 ** 30)), input]);
    await tab.getByLabel('File').setInputFiles(input);
    await fill(tab, { name: 'unused', bytes: Buffer.alloc(0), algorithm: 'Twofish', passphrase: 'm', again: 'm',
                      stream });
    await tab.getByLabel('File').setInputFiles(input);
    let tabPeak = 0, allPeak = 0;
    const sampler = setInterval(() => {
        const list = processes(process.pid); // Chromium is this process's child
        tabPeak = Math.max(tabPeak, ...list.filter((p) => p.renderer).map((p) => p.rss));
        allPeak = Math.max(allPeak, list.reduce((sum, p) => sum + p.rss, 0));
    }, 100);
    const started = performance.now();
    await button(tab, 'Encrypt').click();
    await message(tab).filter({ hasText: 'File encrypted' }).waitFor({ timeout: 1800000 });
    const seconds = (performance.now() - started) / 1000;
    clearInterval(sampler);
    await browser.close();
    rmSync(input);
    const mib = (b) => (b / 2 ** 20).toFixed(0);
    console.log(`| ${gib} GiB | ${stream ? 'written as made' : 'Blobs'} | ${mib(tabPeak)} | ${mib(allPeak)} | ` +
                `${seconds.toFixed(0)} |`);
}

console.log(`nproc ${execFileSync('nproc').toString().trim()}; Twofish, encrypting`);
console.log('| file | output | tab peak MiB | all of Chromium peak MiB | seconds |');
console.log('|---|---|---:|---:|---:|');
for (const gib of process.argv.slice(2).map(Number))
    for (const stream of [true, false])
        await measure(gib, stream);
server.close();
