// The page: asks and shows, as the windows do; the worker and the library
// under it decide. Output goes to disk as it is made where the browser can
// write a file it is given (showSaveFilePicker), into Blobs otherwise; the
// worker writes either, so that no chunk passes through this thread.
'use strict';

const $ = (id) => document.getElementById(id);
const FindIt = -1;
const Outcome = {Go: 0, Offer: 1, Noise: 2};

// The worker makes its cipher workers from the same script: a URL made
// here is not its to open, as the page's origin (file://) is opaque.
const workerSource = $('worker-source').textContent;
const worker = new Worker(URL.createObjectURL(new Blob([workerSource], {type: 'text/javascript'})));
worker.postMessage({type: 'source', text: workerSource});
let dropped = null; // a file dropped, which the file box cannot hold
let run = null;     // the run under way, or waiting for the user's word
let saved = null;   // the last result's object URL, revoked when a new run starts

const canStream = typeof window.showSaveFilePicker === 'function';
$('stream-choice').hidden = !canStream;

function chosenFile() { return dropped || $('file').files[0] || null; }

function showFile() {
    const file = chosenFile();
    $('chosen').textContent = file ? `${file.name}, ${file.size.toLocaleString()} bytes` : 'or drop a file here';
}

function say(message, warning = false) {
    $('message').textContent = message;
    $('message').className = warning ? 'warning' : '';
}

// Clears what a run before showed: nothing stale stays next to a new outcome.
function clearResult() {
    say('');
    $('question').hidden = true;
    $('save').hidden = true;
    if (saved)
        URL.revokeObjectURL(saved);
    saved = null;
}

function setWorking(working) {
    $('working').hidden = !working;
    for (const id of ['encrypt', 'decrypt', 'file', 'algorithm'])
        $(id).disabled = working;
    if (working) {
        $('progress').value = 0;
        $('progress-text').textContent = 'Starting';
        $('cancel').focus();
    }
}

function ask(question, yes, no) {
    say(question, true);
    $('yes').textContent = yes;
    $('no').textContent = no;
    $('question').hidden = false;
    $('yes').focus();
}

// The file to write as it is made, or null for Blobs.
function pickOutput(name) {
    return canStream && $('stream').checked ? window.showSaveFilePicker({suggestedName: name}) : null;
}

async function go(takeOffer) {
    $('question').hidden = true;
    say('');
    try {
        run.handle = await pickOutput(run.outputName);
    } catch (error) {
        // The picker dismissed: nothing was asked to happen.
        worker.postMessage({type: 'drop'});
        run = null;
        return say(error.name === 'AbortError' ? '' : `Cannot save there: ${error.message}`, true);
    }
    setWorking(true);
    worker.postMessage({type: 'go', takeOffer, handle: run.handle});
}

function begin(encrypt) {
    clearResult();
    const file = chosenFile();
    if (!file)
        return say('Choose a file first.', true);
    const algorithm = Number($('algorithm').value);
    if (encrypt && algorithm === FindIt)
        return say('Choose the algorithm to encrypt with: "Find it" is for decrypting.', true);
    // Taken out of the boxes at once, as the windows' pass phrase dialogs
    // leave theirs empty: the page holds no pass phrase between runs.
    const encoder = new TextEncoder();
    const passphrase = encoder.encode($('passphrase').value);
    const confirm = encoder.encode(encrypt ? $('again').value : '');
    $('passphrase').value = $('again').value = '';
    // A run into Blobs that the worker finds nothing to ask about goes ahead
    // at once, without waiting for this thread's word.
    const goAhead = !(canStream && $('stream').checked);
    run = {encrypt, noise: false, goAhead};
    worker.postMessage({type: 'start', file, encrypt, algorithm, passphrase, confirm, goAhead});
    passphrase.fill(0);
    confirm.fill(0);
}

function verdict(m) {
    run.outputName = m.outputName;
    run.question = m.outcome;
    if (m.outcome === Outcome.Offer)
        return ask(m.text, 'Decrypt this way', 'Don\'t decrypt');
    if (m.outcome === Outcome.Noise)
        return ask(m.text, 'Keep it anyway', 'Don\'t decrypt');
    run.found = m.text;
    if (run.goAhead)
        return setWorking(true);
    go(false);
}

function progress(m) {
    $('progress').value = m.total ? Math.round(1000 * m.done / m.total) : 1000;
    $('progress-text').textContent = m.text;
}

function finished(m) {
    const current = run;
    run = null;
    setWorking(false);
    const what = current.encrypt ? 'File encrypted' : 'File decrypted';
    const noise = current.noise ? ': it looks like noise, kept as asked' : '';
    const found = current.found ? ` ${current.found}` : '';
    if (current.handle)
        return say(`${what}${noise}, saved as ${current.handle.name}.${found}`);
    saved = URL.createObjectURL(m.blob);
    $('save-link').href = saved;
    $('save-link').download = current.outputName;
    $('save-link').textContent = `Save ${current.outputName}`;
    $('save').hidden = false;
    say(`${what}${noise}.${found} The browser keeps the result until you save it.`);
    $('save-link').focus();
}

function failed(m) {
    run = null;
    setWorking(false);
    say(m.text, true);
}

worker.onmessage = ({data: m}) => {
    if (m.type === 'ready') {
        m.algorithms.forEach((name, i) => $('algorithm').add(new Option(name, String(i))));
        $('algorithm').add(new Option('Find it (decrypting)', String(FindIt)));
        return;
    }
    if (m.type === 'refused' || m.type === 'failed')
        return failed(m);
    if (!run)
        return;
    if (m.type === 'verdict')
        verdict(m);
    else if (m.type === 'progress')
        progress(m);
    else if (m.type === 'done')
        finished(m);
    else if (m.type === 'cancelled') {
        run = null;
        setWorking(false);
        say('Cancelled: nothing was saved.');
    }
};

$('encrypt').addEventListener('click', () => begin(true));
$('decrypt').addEventListener('click', () => begin(false));
$('cancel').addEventListener('click', () => worker.postMessage({type: 'cancel'}));
$('yes').addEventListener('click', () => {
    run.noise = run.question === Outcome.Noise;
    go(run.question === Outcome.Offer);
});
$('no').addEventListener('click', () => {
    worker.postMessage({type: 'drop'});
    run = null;
    clearResult();
    say('Nothing was decrypted.');
});
$('file').addEventListener('change', () => { dropped = null; showFile(); });
$('form').addEventListener('submit', (e) => e.preventDefault());

const drop = $('drop');
for (const name of ['dragenter', 'dragover'])
    drop.addEventListener(name, (e) => { e.preventDefault(); drop.classList.add('over'); });
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    if (e.dataTransfer.files.length) {
        dropped = e.dataTransfer.files[0];
        $('file').value = '';
        showFile();
    }
});
