// The page's peak memory on a large file, on each way of saving: Blobs the
// browser keeps, and the file written as it is made. Headless Chromium cannot
// answer the picker of the second, so a stand-in for the picked file's
// stream, in the worker that writes it, takes the chunks and drops them:
// what is measured is the page's part, not the browser's own writing
// (the origin's private file system, which could stand in for a real file,
// is not there under file:// and holds 1.5 GiB at most under the test
// profile). Memory is the proportional set size (shared pages split between
// their processes), sampled every 100 ms, of the tab's process (the page
// and its workers) and of all of Chromium's together. Each file is encrypted,
// on one cipher worker, and decrypted, on several (zeros decipher to one
// block over and over, which is no noise).
//
//   node bench/web-memory.mjs GIB...      (make bench-web-memory)
import { readFileSync, readdirSync, rmSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { button, fill, launch, message, open, openPicking, work } from '../tests/web/driver.mjs';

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

async function measure(gib, stream, action) {
    const browser = await launch();
    const context = await browser.newContext();
    const tab = stream ? await openPicking(context, 'drops') : await open(context);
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
    await button(tab, action).click();
    await tab.locator('#working').waitFor({ state: 'visible' });
    await tab.locator('#working').waitFor({ state: 'hidden', timeout: 1800000 });
    const said = await message(tab).textContent();
    const seconds = (performance.now() - started) / 1000;
    clearInterval(sampler);
    await browser.close();
    rmSync(input);
    const mib = (b) => (b / 2 ** 20).toFixed(0);
    console.log(`| ${gib} GiB | ${action} | ${stream ? 'written as made' : 'Blobs'} | ${mib(tabPeak)} | ${mib(allPeak)} | ` +
                `${seconds.toFixed(0)} | ${said} |`);
}

console.log(`nproc ${execFileSync('nproc').toString().trim()}; Twofish`);
console.log('| file | run | output | tab peak MiB | all of Chromium peak MiB | seconds | outcome |');
console.log('|---|---|---|---:|---:|---:|---|');
for (const gib of process.argv.slice(2).map(Number))
    for (const action of ['Encrypt', 'Decrypt'])
        for (const stream of [true, false])
            await measure(gib, stream, action);
