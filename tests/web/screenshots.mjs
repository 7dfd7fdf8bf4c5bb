// The README's pictures of the page, one per state: as opened, at work,
// asking about noise, done, and on a phone in the dark theme.
//
//   node tests/web/screenshots.mjs [FOLDER]      (default docs/web)
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { button, cliRun, fill, launch, message, openPicking, saveLink, text } from './driver.mjs';

const folder = process.argv[2] ?? 'docs/web';
mkdirSync(folder, { recursive: true });
const browser = await launch();

// A page on a disk that writes each chunk in 60 ms, so that a run can be seen at work.
const page = async (options) =>
    openPicking(await browser.newContext({ viewport: { width: 640, height: 760 }, ...options }), 'slow');
const shot = (tab, name) => tab.screenshot({ path: join(folder, `${name}.png`), fullPage: true });

const tab = await page({});
await shot(tab, 'start');

await fill(tab, { name: 'holiday.mp4', bytes: text(64 << 20), algorithm: 'Twofish', passphrase: 'correct horse',
                  again: 'correct horse', stream: true });
await button(tab, 'Encrypt').click();
await tab.locator('#progress-text').filter({ hasText: /left/ }).waitFor();
await shot(tab, 'progress');
await button(tab, 'Cancel').click();
await message(tab).filter({ hasText: 'Cancelled' }).waitFor();

const encrypted = cliRun('encrypt', text(5000), 'right', '-a', 'rijndael');
await fill(tab, { name: 'letter.txt.vlm', bytes: encrypted, algorithm: 'Rijndael (AES)', passphrase: 'wrong' });
await button(tab, 'Decrypt').click();
await message(tab).filter({ hasText: /noise/ }).waitFor();
await shot(tab, 'noise');

await fill(tab, { name: 'letter.txt.vlm', bytes: encrypted, algorithm: 'Find it (decrypting)', passphrase: 'right' });
await button(tab, 'Decrypt').click();
await saveLink(tab).waitFor();
await shot(tab, 'done');

const phone = await page({ viewport: { width: 390, height: 844 }, colorScheme: 'dark', isMobile: true });
await fill(phone, { name: 'letter.txt.vlm', bytes: encrypted, algorithm: 'Rijndael (AES)', passphrase: 'right' });
await button(phone, 'Decrypt').click();
await saveLink(phone).waitFor();
await shot(phone, 'phone-dark');
await browser.close();
