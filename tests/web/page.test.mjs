// The page as a user meets it, in headless Chromium from file://, against
// vellumor-cli: every algorithm both ways on the sizes where the chain and
// the last-block rule differ, a drop, the refusals, noise and the other
// algorithm offered, "Find it" under a Windows code page, both ways of
// saving, the keyboard alone, Cancel, and no request beyond the page itself.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { algorithms, button, cliRun, download, fill, launch, message, open, openPicking, pageRun, pageUrl,
         saveLink, text } from './driver.mjs';

const slow = Boolean(process.env.VELLUMOR_SLOW_TESTS);
const MiB = 1 << 20;
let browser, context, page;
const requests = [];

before(async () => {
    browser = await launch();
    context = await browser.newContext({ acceptDownloads: true });
    context.on('request', (r) => requests.push(r.url()));
    // Counts the bytes the page's thread receives from its worker, in
    // window.fromWorker: the output must not pass through it.
    await context.addInitScript(() => {
        window.fromWorker = 0;
        window.Worker = class extends window.Worker {
            constructor(...args) {
                super(...args);
                this.addEventListener('message', ({ data }) => {
                    for (const value of Object.values(data))
                        window.fromWorker += ArrayBuffer.isView(value) ? value.byteLength : 0;
                });
            }
        };
    });
    page = await open(context);
});
after(() => browser?.close());

async function bothWays(sizes) {
    for (const [label, name] of algorithms)
        for (const size of sizes) {
            const plain = text(size), passphrase = `pass ${name} ${size}`;
            const encrypted = cliRun('encrypt', plain, passphrase, '-a', name);
            const mine = await pageRun(page, 'Encrypt', { name: 'notes.txt', bytes: plain, algorithm: label,
                                                           passphrase, again: passphrase });
            assert.equal(mine.name, 'notes.txt.vlm');
            assert.ok(mine.bytes.equals(encrypted), `${name}, ${size} bytes, encrypted`);
            const back = await pageRun(page, 'Decrypt', { name: 'notes.txt.vlm', bytes: encrypted, algorithm: label,
                                                           passphrase });
            assert.equal(back.name, 'notes.txt');
            assert.ok(back.bytes.equals(plain), `${name}, ${size} bytes, decrypted`);
        }
}

test('every algorithm both ways gives the bytes vellumor-cli gives', () => bothWays([0, 5, 8, 16, 8193, MiB + 3]));

test('64 MiB both ways with every algorithm', { skip: !slow && 'slow: VELLUMOR_SLOW_TESTS=1' },
     () => bothWays([64 * MiB]));

// Past a few chunks each of several workers deciphers more than one, each
// from the cipher block before it, on both block sizes; the output in order.
test('a file of many chunks is deciphered on several workers, in order', async () => {
    for (const [label, name] of algorithms.filter(([, n]) => n === 'des' || n === 'rijndael')) {
        const plain = text(13 * MiB + 5), passphrase = `many ${name}`;
        const encrypted = cliRun('encrypt', plain, passphrase, '-a', name);
        const back = await pageRun(page, 'Decrypt', { name: 'many.vlm', bytes: encrypted, algorithm: label, passphrase });
        assert.ok(back.bytes.equals(plain), name);
    }
    assert.ok(page.workers().length >= 3, 'the page\'s worker and two cipher workers at least');
});

test('a dropped file is decrypted under its natural name', async () => {
    const plain = text(5000), encrypted = cliRun('encrypt', plain, 'dropped', '-a', 'twofish');
    await fill(page, { name: 'chosen', bytes: Buffer.alloc(0), algorithm: 'Twofish', passphrase: 'dropped' });
    const transfer = await page.evaluateHandle((bytes) => {
        const t = new DataTransfer();
        t.items.add(new File([new Uint8Array(bytes)], 'report.pdf.vlm'));
        return t;
    }, [...encrypted]);
    await page.dispatchEvent('#drop', 'drop', { dataTransfer: transfer });
    await button(page, 'Decrypt').click();
    await saveLink(page).waitFor();
    const got = await download(page);
    assert.equal(got.name, 'report.pdf');
    assert.ok(got.bytes.equals(plain));
});

test('refused pass phrases leave no earlier result on the page', async () => {
    const plain = text(100);
    await pageRun(page, 'Encrypt', { name: 'a', bytes: plain, algorithm: 'DES', passphrase: 'one', again: 'one' });
    for (const [passphrase, again, said] of [['one', 'two', 'The pass phrases do not match.'],
                                             ['', '', /^Enter a pass phrase first\./]]) {
        await fill(page, { name: 'a', bytes: plain, algorithm: 'DES', passphrase, again });
        await button(page, 'Encrypt').click();
        await assert.doesNotReject(message(page).filter({ hasText: said }).waitFor());
        assert.equal(await saveLink(page).isVisible(), false);
    }
    await fill(page, { name: 'a', bytes: plain, algorithm: 'Find it (decrypting)', passphrase: 'one', again: 'one' });
    await button(page, 'Encrypt').click();
    await message(page).filter({ hasText: /is for decrypting/ }).waitFor();
});

test('a wrong pass phrase gives noise, downloaded only when asked for', async () => {
    const plain = text(3000), encrypted = cliRun('encrypt', plain, 'right', '-a', 'rijndael');
    const options = { name: 'f.vlm', bytes: encrypted, algorithm: 'Rijndael (AES)', passphrase: 'wrong' };
    await fill(page, options);
    await button(page, 'Decrypt').click();
    await message(page).filter({ hasText: /looks like random noise/ }).waitFor();
    assert.equal(await saveLink(page).isVisible(), false);
    await button(page, 'Don\'t decrypt').click();
    await message(page).filter({ hasText: 'Nothing was decrypted.' }).waitFor();

    assert.equal(await page.getByLabel('Pass phrase', { exact: true }).inputValue(), '');
    await fill(page, options);
    await button(page, 'Decrypt').click();
    await button(page, 'Keep it anyway').click();
    await saveLink(page).waitFor();
    assert.match(await message(page).textContent(), /looks like noise, kept as asked/);
    const kept = await download(page);
    assert.ok(kept.bytes.equals(cliRun('decrypt', encrypted, 'wrong', '-a', 'rijndael', '--accept-noise')));
});

test('the algorithm that opens the file is offered for the one picked', async () => {
    const plain = text(3000), encrypted = cliRun('encrypt', plain, 'offer', '-a', 'twofish');
    await fill(page, { name: 'g.vlm', bytes: encrypted, algorithm: 'DES', passphrase: 'offer' });
    await button(page, 'Decrypt').click();
    await message(page).filter({ hasText: /This file opens with Twofish/ }).waitFor();
    await button(page, 'Decrypt this way').click();
    await saveLink(page).waitFor();
    assert.ok((await download(page)).bytes.equals(plain));
});

test('"Find it" finds a file keyed under Windows-1252, and refuses a wrong pass phrase', async () => {
    const plain = text(4000), passphrase = 'Grüße, Jürgen';
    const encrypted = cliRun('encrypt', plain, passphrase, '-a', 'cast256', '--passphrase-encoding', 'windows-1252');
    const found = await pageRun(page, 'Decrypt', { name: 'h.vlm', bytes: encrypted,
                                                   algorithm: 'Find it (decrypting)', passphrase });
    assert.ok(found.bytes.equals(plain));
    assert.match(await message(page).textContent(), /Found: cast256, pass phrase in windows-1252/);

    await fill(page, { name: 'h.vlm', bytes: encrypted, algorithm: 'Find it (decrypting)', passphrase: 'Grüße' });
    await button(page, 'Decrypt').click();
    await message(page).filter({ hasText: /no algorithm gives plausible data/ }).waitFor();
    assert.equal(await saveLink(page).isVisible(), false);
});

// What the tests read back of the stand-in disk, in the worker.
const disk = (page) => page.workers()[0].evaluate(() => ({ written: self.written.flatMap((c) => [...c]),
                                                           finished: self.finished, aborted: self.aborted }));

test('written to disk as it is made where the browser can', async () => {
    const streamed = await openPicking(context, 'fine');
    const plain = text(2 * MiB + 77);
    await fill(streamed, { name: 'big.txt', bytes: plain, algorithm: 'CAST-128', passphrase: 's', again: 's',
                           stream: true });
    await button(streamed, 'Encrypt').click();
    await message(streamed).filter({ hasText: 'File encrypted, saved as big.txt.vlm.' }).waitFor();
    const { written, finished } = await disk(streamed);
    assert.ok(finished);
    assert.ok(Buffer.from(written).equals(cliRun('encrypt', plain, 's', '-a', 'cast128')));
    await streamed.close();
});

test('the output goes from the worker to the disk or its Blob, not through the page', async () => {
    const keeping = await open(context), picking = await openPicking(context, 'fine');
    for (const [tab, stream] of [[keeping, false], [picking, true]]) {
        await fill(tab, { name: 'm', bytes: text(3 * MiB), algorithm: 'ICE', passphrase: 'm', again: 'm', stream });
        await button(tab, 'Encrypt').click();
        await message(tab).filter({ hasText: /^File encrypted/ }).waitFor();
        assert.equal(await tab.evaluate(() => window.fromWorker), 0, stream ? 'written as made' : 'Blobs');
        await tab.close();
    }
});

test('a write that fails ends the run and says why', async () => {
    const full = await openPicking(context, 'fills');
    await fill(full, { name: 'full', bytes: text(8 * MiB), algorithm: 'DES', passphrase: 'f', again: 'f', stream: true });
    await button(full, 'Encrypt').click();
    await message(full).filter({ hasText: 'Cannot write the result: the disk is full' }).waitFor();
    assert.equal((await disk(full)).aborted, true);
    assert.equal(await button(full, 'Encrypt').isEnabled(), true);
    await full.close();
});

// The disk that hangs holds the run at its first chunks, so Cancel comes
// before the end however fast the machine is.
test('Cancel stops a run, with its rate shown, and keeps nothing', async () => {
    const stalled = await openPicking(context, 'hangs');
    await fill(stalled, { name: 'long', bytes: text(16 * MiB), algorithm: 'ICE', passphrase: 'c', again: 'c',
                          stream: true });
    await button(stalled, 'Encrypt').click();
    await stalled.locator('#progress-text').filter({ hasText: /^\d.* MiB of 16\.0 MiB, .*\/s$/ }).waitFor();
    await button(stalled, 'Cancel').click();
    await message(stalled).filter({ hasText: 'Cancelled: nothing was saved.' }).waitFor();
    assert.equal((await disk(stalled)).aborted, true);
    assert.equal(await button(stalled, 'Encrypt').isEnabled(), true);
    // Nothing of it reaches the next run, which its cipher workers, keyed
    // again, decipher whole.
    const plain = text(5 * MiB + 9), encrypted = cliRun('encrypt', plain, 'c', '-a', 'ice');
    const back = await pageRun(stalled, 'Decrypt', { name: 'long.vlm', bytes: encrypted, algorithm: 'ICE',
                                                     passphrase: 'c' });
    assert.ok(back.bytes.equals(plain));
    await stalled.close();
});

test('the keyboard alone encrypts a file', async () => {
    const keyboard = await open(context);
    const plain = text(999);
    await keyboard.keyboard.press('Tab'); // the file box
    const [chooser] = await Promise.all([keyboard.waitForEvent('filechooser'), keyboard.keyboard.press('Space')]);
    await chooser.setFiles({ name: 'k.txt', mimeType: 'text/plain', buffer: plain });
    await keyboard.keyboard.press('Tab'); // the algorithm, Rijndael
    await keyboard.keyboard.press('ArrowDown'); // ICE
    for (const typed of ['key', 'key']) {
        await keyboard.keyboard.press('Tab');
        await keyboard.keyboard.type(typed);
    }
    await keyboard.keyboard.press('Tab');
    if (await keyboard.evaluate(() => document.activeElement.type === 'checkbox')) {
        await keyboard.keyboard.press('Space');
        await keyboard.keyboard.press('Tab');
    }
    await keyboard.keyboard.press('Enter'); // Encrypt
    await saveLink(keyboard).waitFor();
    assert.equal(await keyboard.evaluate(() => document.activeElement.textContent), 'Save k.txt.vlm');
    const [file] = await Promise.all([keyboard.waitForEvent('download'), keyboard.keyboard.press('Enter')]);
    assert.equal(file.suggestedFilename(), 'k.txt.vlm');
    await keyboard.close();
});

test('the page asked for nothing beyond itself', () => {
    const outside = requests.filter((url) => !url.startsWith(pageUrl) && !/^(blob|data):/.test(url));
    assert.deepEqual(outside, []);
    assert.ok(requests.includes(pageUrl));
});
